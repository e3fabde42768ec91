// vistarium-cli export (not built yet).
#include <cstdio>

#include "tools/cli/commands.h"

int RunExport(int, char**) {
    std::fputs("vistarium-cli: this command is not available yet\n", stderr);
    return 1;
}

