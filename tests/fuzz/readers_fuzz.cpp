// Fuzz target holding every reader of a JPEG file against the others
// (portable engine, Linux only): the walks of the information rows and of
// the transform, the rows, the preview decoder's header, the segment search,
// the date and orientation readers must agree on the frame size, the EXIF
// block's place, the date taken and whether the file is damaged.
#include <cstdint>
#include <cstdio>

#include "fuzz/fuzz_support.h"
#include "support/reader_agreement.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& path = FuzzPath("readers.jpg");
    if (!WriteFuzzFile(path, data, size)) return 0;
    std::string disagreement = ReaderDisagreement(path.c_str());
    if (!disagreement.empty()) std::fprintf(stderr, "readers disagree: %s\n", disagreement.c_str());
    FUZZ_CHECK(disagreement.empty());
    return 0;
}
