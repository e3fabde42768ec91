// vistarium-cli transform (not built yet).
#include <cstdio>

#include "tools/cli/commands.h"

int RunTransform(int, char**) {
    std::fputs("vistarium-cli: this command is not available yet\n", stderr);
    return 1;
}

