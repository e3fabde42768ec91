// vistarium-cli export: the list export of the given files, format by the
// output's extension, in UTF-8 on request and with a chosen CSV separator.
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/text_ids.h"
#include "base/texts.h"
#include "metadata/export_list.h"
#include "tools/cli/commands.h"

// Turns the command's arguments into one ExportList call: leading "--" options, then the output
// path, then one or more input files. A bad option or too few paths returns 2 before the language
// is set or a file is written, a failed export returns 1 with a message on standard error, and
// success returns 0.
int RunExport(int argc, char** argv) {
    int language = kEnglish;
    bool with_exif = true;
    ExportOptions options = kExportDefaults;
    int i = 0;
    for (; i < argc && argv[i][0] == '-' && argv[i][1] == '-'; ++i) {
        if (std::strcmp(argv[i], "--no-metadata") == 0) {
            with_exif = false;
        } else if (std::strcmp(argv[i], "--utf8") == 0) {
            options.utf8 = true;
        } else if (std::strcmp(argv[i], "--readable") == 0) {
            options.readable = true;
        } else if (std::strcmp(argv[i], "--separator") == 0 && i + 1 < argc) {
            // One ASCII character that a CSV field can be quoted around.
            const char* separator = argv[++i];
            // Unsigned, so that bytes from 0x80 up fail the range test instead of turning
            // negative.
            unsigned char c = static_cast<unsigned char>(separator[0]);
            bool usable = (c > 0x20 && c < 0x7F && c != '"') || c == '\t';
            // An empty argument fails on its terminating zero, so separator[1] is read only when
            // there is a first character.
            if (!usable || separator[1] != '\0') return 2;
            options.separator = separator[0];
        } else if (std::strcmp(argv[i], "--lang") == 0 && i + 1 < argc) {
            ++i;
            if (std::strcmp(argv[i], "en") == 0) {
                language = kEnglish;
            } else if (std::strcmp(argv[i], "sl") == 0) {
                language = kSlovenian;
            } else {
                return 2;
            }
        } else {
            return 2;
        }
    }
    // "--utf8 out.csv" leaves one argument, an output without inputs, and is refused.
    if (argc - i < 2) return 2;
    SetLanguageOffset(language);
    const char* output = argv[i];
    std::vector<const char*> paths(argv + i + 1, argv + argc);
    if (!ExportList(output, paths.data(), static_cast<int32_t>(paths.size()), with_exif, nullptr,
                    nullptr, options)) {
        const char* text = LoadText(kTextCannotWriteFile);
        std::fprintf(stderr, "vistarium-cli: %s: %s\n", output,
                     text[0] ? text : "Cannot write file");
        return 1;
    }
    return 0;
}
