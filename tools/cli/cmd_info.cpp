// vistarium-cli info (not built yet).
#include <cstdio>

#include "tools/cli/commands.h"

int RunInfo(int, char**) {
    std::fputs("vistarium-cli: this command is not available yet\n", stderr);
    return 1;
}

int RunQtable(int, char**) {
    std::fputs("vistarium-cli: this command is not available yet\n", stderr);
    return 1;
}

