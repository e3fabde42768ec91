// vistarium-cli share [--all] IN OUT: a copy of the photo for sharing,
// without its GPS directory and the location fields of its XMP packet (with
// --all also without the maker notes, serial numbers and owner name); every
// other byte as in the photo, which is only read. OUT takes its name only
// after it read back as the copy's bytes.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "base/safe_write.h"
#include "base/texts.h"
#include "metadata/date_taken_shift.h"
#include "metadata/sharing_copy.h"
#include "tools/cli/commands.h"

namespace {

// IN and OUT name one file (the same text, or another spelling of its path):
// the copy would replace the photo itself.
bool NameOneFile(const char* a, const char* b) {
    if (std::strcmp(a, b) == 0) return true;
    std::error_code error;
    bool same = std::filesystem::equivalent(
        std::filesystem::path(reinterpret_cast<const char8_t*>(a)),
        std::filesystem::path(reinterpret_cast<const char8_t*>(b)), error);
    return !error && same;
}

}  // namespace

int RunShare(int argc, char** argv) {
    SharingOptions options = {false};
    int i = 0;
    if (i < argc && std::strcmp(argv[i], "--all") == 0) {
        options.personal = true;
        ++i;
    }
    if (argc - i != 2 || NameOneFile(argv[i], argv[i + 1])) return 2;
    const char* source = argv[i];
    const char* output = argv[i + 1];
    std::vector<uint8_t> photo, copy;
    bool opened = false;
    int refusal = 0;
    if (!ReadPhotoBytes(source, &photo, &opened))
        refusal = ErrorTextNumber(opened ? FileReadError : CannotOpenImage);
    else if (!MakeSharingCopy(photo.data(), photo.size(), options, &copy))
        refusal = ErrorTextNumber(InvalidValue);
    if (refusal == 0) {
        DurableReplace replace;
        if (WriteSharingCopyFile(output, copy, &replace)) return 0;
        if (ReportOutputStep(output, replace)) return 1;
    }
    const char* text = refusal ? LoadText(refusal) : "";
    std::fprintf(stderr, "vistarium-cli: %s: %s\n", source, text[0] ? text : "no copy was made");
    return 1;
}
