// vistarium-cli datetaken: the date each photo was taken, one line per file.
#include <cstdio>
#include <cstring>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include "metadata/date_taken.h"
#include "tools/cli/commands.h"

int RunDateTaken(int argc, char** argv) {
    int first_file = 0;
    if (first_file < argc && std::strcmp(argv[first_file], "--") == 0) ++first_file;
    if (first_file >= argc) return 2;
#ifdef _WIN32
    _setmode(_fileno(stdout), _O_BINARY);  // one line feed per line, as on every platform
#endif
    int status = 0;
    for (int i = first_file; i < argc; ++i) {
        DateTaken date;
        if (!ReadDateTaken(argv[i], &date)) {
            std::fprintf(stderr, "vistarium-cli: %s: cannot read the file as a JPEG image\n", argv[i]);
            status = 1;
        }
        char text[kDateTakenTextSize];
        FormatDateTaken(&date, text, sizeof text);
        std::printf("%s\t%s\n", argv[i], text);
    }
    return status;
}
