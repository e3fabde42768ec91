// vistarium-cli share [--all] IN OUT: a copy of the photo for sharing,
// without its GPS directory and the location fields of its XMP packet (with
// --all also without the maker notes, serial numbers and owner name); every
// other byte as in the photo, which is only read.
#include <cstdio>
#include <cstring>

#include "base/texts.h"
#include "metadata/sharing_copy.h"
#include "tools/cli/commands.h"

int RunShare(int argc, char** argv) {
    SharingWrite write = {{false}};
    int i = 0;
    if (i < argc && std::strcmp(argv[i], "--all") == 0) {
        write.options.personal = true;
        ++i;
    }
    if (argc - i != 2 || std::strcmp(argv[i], argv[i + 1]) == 0) return 2;
    const char* source = argv[i];
    const char* output = argv[i + 1];
    JpegFilePtr file = MakeJpegFile();
    if (!file) return 1;
    DurableReplace replace;
    if (WriteOutputWhole(file.get(), source, output, SharingCopyInto, &write, &replace)) return 0;
    if (ReportOutputStep(output, replace)) return 1;
    std::fprintf(stderr, "vistarium-cli: %s: %s\n", source,
                 CliErrorText(file->error, "no copy was made"));
    return 1;
}
