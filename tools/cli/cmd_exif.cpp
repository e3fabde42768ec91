// vistarium-cli exif (not built yet).
#include <cstdio>

#include "tools/cli/commands.h"

int RunExifSave(int, char**) {
    std::fputs("vistarium-cli: this command is not available yet\n", stderr);
    return 1;
}

int RunExifReplace(int, char**) {
    std::fputs("vistarium-cli: this command is not available yet\n", stderr);
    return 1;
}

