// The copy of a photo for sharing: without the GPS directory and the
// location fields of its XMP packet and, when asked, without the maker
// notes, the camera and lens serial numbers and the owner's name. The
// entries go from their directories and their bytes are cleared in place,
// so the copy keeps the photo's length and every other byte, the scan and
// the thumbnail included (portable engine).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct DurableReplace;

struct SharingOptions {
    bool personal;  // also the maker notes, serial numbers and owner name
};

// The copy of the photo in memory. False when it cannot be read as a JPEG
// up to its scan (nothing is written then).
bool MakeSharingCopy(const uint8_t* photo, size_t size, const SharingOptions& options,
                     std::vector<uint8_t>* copy);

// Writes copy as the whole file at path through the whole-file replace
// (base/safe_write.h); it takes the name only after it read back as exactly
// these bytes (length and SHA-256). On failure nothing is left under the
// name that was not there before; replace tells what failed.
bool WriteSharingCopyFile(const char* path, const std::vector<uint8_t>& copy,
                          DurableReplace* replace);
