// A copy of a photo that is trusted only once it has been read back: written
// under a temporary name beside its destination with every byte count
// checked, compared by length and SHA-256 with the source, and only then
// renamed to its final name (Win32 user interface).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A file's length and the SHA-256 of its bytes.
struct FileDigest {
    uint64_t size = 0;
    std::string hash;
};

// Reads the whole file (UTF-8 path); false when it cannot be opened or read to its end.
bool DigestFile(const std::string& path, FileDigest* digest);

// The temporary name of a copy in progress: ".NAME.vistarium-part" beside target.
std::string PartialCopyPath(const std::string& target);

// Copies source to target, which must not exist, keeping the source's
// attributes and file times, and sets *digest to the bytes copied. When
// `known` is set, *digest already holds the source's bytes as read before
// and the source must still have them. Nothing is ever left under the
// target's name unless the copy read back equal to the source; on failure
// the temporary file is removed and false returned. The source is only read.
bool CopyFileVerified(const std::string& source, const std::string& target, bool known, FileDigest* digest);

// The same for a copy whose bytes differ from the source's (a copy for
// sharing): bytes are written under the temporary name with the source's
// file times, read back and compared by length and SHA-256 with bytes, and
// only then renamed to target, which must not exist.
bool WriteCopyVerified(const std::string& source, const std::string& target,
                       const std::vector<uint8_t>& bytes);

// Removes the temporary files of copies that a crash or a power cut left in folder.
void RemovePartialCopies(const std::string& folder);
