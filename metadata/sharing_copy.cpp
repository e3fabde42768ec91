// The copy of a photo for sharing (portable engine).
//
// An entry leaves its directory by moving the entries after it (and the
// next-directory offset) up by one place and clearing the freed 12 bytes;
// its value's bytes outside the entry are cleared as well, so that the data
// is gone and not only unreferenced. An XMP property is overwritten with
// spaces, which the packet's XML reads as the whitespace between elements.
#include "metadata/sharing_copy.h"

#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "base/byte_reader.h"
#include "base/checked_writer.h"
#include "base/safe_write.h"
#include "base/sha256.h"
#include "metadata/ifd_walk.h"
#include "metadata/photo_head.h"
#include "codec/jpeg_stream.h"
#include "codec/segment_walk.h"
#include "metadata/value_text.h"
#include "metadata/xmp_container.h"

namespace {

constexpr uint16_t kGpsPointerTag = IfdPointerTagOf(Ifd::Gps);
// The personal entries: the Exif sub-directory's, the DNG serial number of
// the 0th directory, and the owner and serial number that Photoshop's raw
// converter writes into the Exif sub-directory (exiftool's OwnerName and
// SerialNumber as well).
constexpr uint16_t kPersonalTags[] = {
    0x927C,  // MakerNote
    0xA430,  // CameraOwnerName
    0xA431,  // BodySerialNumber
    0xA435,  // LensSerialNumber
    0xC62F,  // CameraSerialNumber
    0xFDE8,  // OwnerName (Photoshop)
    0xFDE9,  // SerialNumber (Photoshop)
};

// The XMP properties of a place besides those named GPS... (IsXmpLocation).
const char* const kXmpLocationNames[] = {
    "photoshop:City",
    "photoshop:State",
    "photoshop:Country",
    "Iptc4xmpCore:Location",
    "Iptc4xmpCore:CountryCode",
    "Iptc4xmpExt:LocationCreated",
    "Iptc4xmpExt:LocationShown",
    "drone-dji:AbsoluteAltitude",
};
const char* const kXmpPersonalNames[] = {
    "aux:SerialNumber",        "aux:LensSerialNumber",    "aux:OwnerName",
    "exifEX:BodySerialNumber", "exifEX:LensSerialNumber", "exifEX:CameraOwnerName",
    "exif:MakerNote",
};

bool IsPersonal(uint16_t tag) {
    for (uint16_t personal : kPersonalTags)
        if (tag == personal) return true;
    return false;
}

// Clears count bytes at offset where they lie inside the block.
void Clear(uint8_t* tiff, size_t size, uint64_t offset, uint64_t count) {
    if (offset >= size) return;
    if (count > size - offset) count = size - offset;
    std::memset(tiff + offset, 0, static_cast<size_t>(count));
}

// Clears the out-of-line value of the entry at `at`.
void ClearValue(uint8_t* tiff, const ByteReader* reader, uint64_t at) {
    uint16_t type = 0;
    uint32_t count = 0;
    if (!Read16At(reader, at + 2, &type) || !Read32At(reader, at + 4, &count)) return;
    uint64_t total = uint64_t(ExifElementSize(type)) * count;
    uint32_t offset = 0;
    if (total > 4 && Read32At(reader, at + 8, &offset)) Clear(tiff, reader->size, offset, total);
}

// Removes the entries of the directory at `directory` whose tags `drop`
// names, clearing their values. The values of the GPS pointers removed are
// added to *gps. The directories are found by the IFD walk; this loop and
// ClearDirectory's step through the entries themselves only because they
// move and clear bytes as they go, and they read a directory by the walk's
// rules: it starts at offset 8 or later, and its entries end at the first
// one that does not lie inside the data.
template <typename Drop>
void RemoveEntries(uint8_t* tiff, const ByteReader* reader, uint32_t directory,
                   std::vector<uint32_t>* gps, Drop drop) {
    uint16_t count = 0;
    if (directory < 8 || !Read16At(reader, directory, &count)) return;
    uint32_t i = 0;
    while (i < count) {
        uint64_t at = uint64_t{directory} + 2 + 12 * uint64_t{i};
        uint16_t tag = 0;
        if (!ByteRangeInside(reader, at, 12) || !Read16At(reader, at, &tag)) break;
        if (!drop(tag)) {
            ++i;
            continue;
        }
        uint32_t pointer = 0;
        if (tag == kGpsPointerTag && Read32At(reader, at + 8, &pointer)) gps->push_back(pointer);
        ClearValue(tiff, reader, at);
        // The entries after it and the next-directory offset move up one place.
        uint64_t end = uint64_t{directory} + 2 + 12 * uint64_t{count} + 4;
        if (end > reader->size) end = reader->size;
        std::memmove(tiff + at, tiff + at + 12, static_cast<size_t>(end - at - 12));
        std::memset(tiff + end - 12, 0, 12);
        count -= 1;
        tiff[directory] = static_cast<uint8_t>(reader->little_endian ? count & 0xFF : count >> 8);
        tiff[directory + 1] =
            static_cast<uint8_t>(reader->little_endian ? count >> 8 : count & 0xFF);
    }
}

// Clears a whole directory: its entries' values, then the directory itself.
void ClearDirectory(uint8_t* tiff, const ByteReader* reader, uint32_t directory) {
    uint16_t count = 0;
    if (directory < 8 || !Read16At(reader, directory, &count)) return;
    for (uint32_t i = 0; i < count; ++i) {
        uint64_t at = uint64_t{directory} + 2 + 12 * uint64_t{i};
        if (!ByteRangeInside(reader, at, 12)) break;
        ClearValue(tiff, reader, at);
    }
    Clear(tiff, reader->size, directory, 2 + 12 * uint64_t{count} + 4);
}

bool IsNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ':' ||
           c == '_' || c == '-' || c == '.';
}

// Overwrites with spaces every property of the packet whose qualified name
// `drop` accepts, as an attribute (name="value") or an element (<name
// ...>...</name> or <name/>). One pass: a property blanked whole takes the
// properties inside it along.
template <typename Drop>
void BlankXmpProperties(char* packet, size_t size, Drop drop) {
    std::string text(packet, size);
    for (size_t at = 1; at < size; ++at) {
        char before = text[at - 1];
        bool element = before == '<';
        bool attribute = before == ' ' || before == '\t' || before == '\n' || before == '\r';
        if ((!element && !attribute) || !IsNameChar(text[at])) continue;
        size_t name_end = at;
        while (name_end < size && IsNameChar(text[name_end])) ++name_end;
        std::string name = text.substr(at, name_end - at);
        size_t from = 0, to = 0;  // the run to blank, [from, to)
        if (!drop(name)) {
            // The rest of the name is no property's start.
        } else if (element) {
            from = at - 1;
            size_t open_end = text.find('>', name_end);
            if (open_end != std::string::npos && text[open_end - 1] == '/') {
                to = open_end + 1;
            } else if (open_end != std::string::npos) {
                size_t close = text.find("</" + name + ">", open_end);
                if (close != std::string::npos) to = close + name.size() + 3;
            }
        } else if (name_end + 1 < size && text[name_end] == '=' &&
                   (text[name_end + 1] == '"' || text[name_end + 1] == '\'')) {
            from = at;
            size_t close = text.find(text[name_end + 1], name_end + 2);
            if (close != std::string::npos) to = close + 1;
        }
        if (to == 0) {
            at = name_end - 1;
            continue;
        }
        std::memset(packet + from, ' ', to - from);
        for (size_t k = from; k < to; ++k) text[k] = ' ';
        at = to - 1;
    }
}

bool NamedIn(const std::string& name, const char* const* names, size_t count) {
    for (size_t i = 0; i < count; ++i)
        if (name == names[i]) return true;
    return false;
}

// A property of a place: the named ones, and every property whose local
// name begins with "GPS" in any letter case, whatever its namespace
// (exif:GPSLatitude, and the positions drones write, drone-dji:GpsLatitude).
bool IsXmpLocation(const std::string& name) {
    if (NamedIn(name, kXmpLocationNames, std::size(kXmpLocationNames))) return true;
    size_t colon = name.find(':');
    if (colon == std::string::npos || colon == 0 || name.compare(0, colon, "xmlns") == 0 ||
        name.size() < colon + 4)
        return false;
    auto lower = [](char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); };
    return lower(name[colon + 1]) == 'g' && lower(name[colon + 2]) == 'p' &&
           lower(name[colon + 3]) == 's';
}

}  // namespace

namespace {

void StripExifBlock(uint8_t* tiff, size_t size, bool personal) {
    ByteReader reader = {};
    uint32_t first = 0;
    if (ReadTiffHeader(tiff, size, &reader, &first) != TiffHeader::Valid) return;
    // Where each directory the readers enter stands, before anything moves:
    // its first entry's place. The GPS pointer belongs in the 0th directory,
    // but some writers put it in another one, where exiftool follows it too:
    // it goes from every directory.
    constexpr unsigned kOthers = kIfdMain | IfdBit(Ifd::Interop) | IfdBit(Ifd::First);
    uint64_t directory[kIfdKinds] = {};
    WalkIfds(&reader, first, kOthers, [&](const IfdEntry& entry) {
        uint64_t& at = directory[static_cast<int>(entry.ifd)];
        if (at == 0 && entry.at >= 2) at = entry.at - 2;
    });
    std::vector<uint32_t> gps;
    for (int kind = 0; kind < kIfdKinds; ++kind) {
        uint64_t at = directory[kind];
        if (at == 0 || at > UINT32_MAX) continue;
        // The personal entries belong in the Exif sub-directory; some writers
        // put them in the 0th, where they go as well.
        bool main = kind == static_cast<int>(Ifd::Zeroth) || kind == static_cast<int>(Ifd::Exif);
        RemoveEntries(tiff, &reader, static_cast<uint32_t>(at), &gps, [&](uint16_t tag) {
            return tag == kGpsPointerTag || (personal && main && IsPersonal(tag));
        });
    }
    // A GPS directory that shares its place with another one is only
    // unlinked: clearing it would clear the other.
    for (uint32_t at : gps) {
        bool shared = false;
        for (uint64_t other : directory) shared = shared || other == at;
        if (at != 0 && !shared) ClearDirectory(tiff, &reader, at);
    }
}

void StripXmpPacket(char* packet, size_t size, bool personal) {
    BlankXmpProperties(packet, size, [personal](const std::string& name) {
        return IsXmpLocation(name) ||
               (personal && NamedIn(name, kXmpPersonalNames, std::size(kXmpPersonalNames)));
    });
}

}  // namespace

namespace {

// One pass of the sharing copy: the photo's bytes with every EXIF and XMP
// segment its walk meets stripped; false when the photo has no head.
bool StripSharingPass(const uint8_t* photo, size_t size, const SharingOptions& options,
                      std::vector<uint8_t>* copy) {
    PhotoHead head;
    if (!FindPhotoHead(photo, size, &head)) return false;
    copy->assign(photo, photo + size);
    // Every EXIF and XMP segment the readers' walk meets up to the end of
    // the image, not only the head's: a progressive photo may carry
    // segments between its scans. The walk goes over the photo's own bytes;
    // the copy is changed at the same offsets.
    std::unique_ptr<JpegStream> in(new JpegStream);
    JpegStreamBeginMemory(in.get(), photo, size);
    SegmentWalk walk;
    BeginSegmentWalk(&walk, in.get(), 2);
    JpegSegment segment;
    while (NextSegment(&walk, &segment) == SegmentStep::Segment) {
        if (segment.code == kMarkerEoi) break;
        if (segment.code == kMarkerSos) {
            int components = 0;
            PassScan(&walk, &segment, &components);
            continue;
        }
        if (segment.code != kMarkerApp1 || segment.length < 2) continue;
        size_t payload = static_cast<size_t>(segment.payload);
        if (payload > size) break;
        size_t data_size = static_cast<size_t>(segment.length - 2);
        if (data_size > size - payload)
            data_size = size - payload;  // a segment cut short: what is there
        uint8_t* data = copy->data() + payload;
        if (IsExifPayload(photo + payload, data_size))
            StripExifBlock(data + kExifPayloadHeader, data_size - kExifPayloadHeader,
                           options.personal);
        else if (data_size >= kXmpSegmentHeaderSize &&
                 std::memcmp(data, kXmpSegmentHeader, kXmpSegmentHeaderSize) == 0)
            StripXmpPacket(reinterpret_cast<char*>(data + kXmpSegmentHeaderSize),
                           data_size - kXmpSegmentHeaderSize, options.personal);
    }
    return true;
}

}  // namespace

bool MakeSharingCopy(const uint8_t* photo, size_t size, const SharingOptions& options,
                     std::vector<uint8_t>* copy) {
    // Clearing an entry can change what a damaged file's walk meets next, so
    // the passes repeat until one changes nothing: the copy then carries
    // nothing a reader of it could still find. A file that never settles is
    // refused rather than shared half stripped.
    constexpr int kMaxPasses = 8;
    if (!StripSharingPass(photo, size, options, copy)) return false;
    std::vector<uint8_t> again;
    for (int pass = 1; pass < kMaxPasses; ++pass) {
        if (!StripSharingPass(copy->data(), copy->size(), options, &again)) return false;
        if (again == *copy) return true;
        copy->swap(again);
    }
    return false;
}

namespace {

// The read-back check of a copy: the new file holds exactly the bytes meant
// for it.
bool ReadsBackAs(const char* new_path, const char*, void* user) {
    const FileDigest* expected = static_cast<const FileDigest*>(user);
    FileDigest digest;
    return DigestFile(new_path, &digest) && digest.size == expected->size &&
           digest.hash == expected->hash;
}

}  // namespace

bool WriteSharingCopyFile(const char* path, const std::vector<uint8_t>& copy,
                          DurableReplace* replace) {
    Sha256 hash;
    Sha256Begin(&hash);
    Sha256Update(&hash, copy.data(), copy.size());
    FileDigest expected = {copy.size(), Sha256FinishHex(&hash)};
    if (!BeginWholeFileReplace(replace, path)) return false;
    if (!WriteChecked(&replace->writer, copy.data(), copy.size())) {
        AbandonDurableReplace(replace);
        return false;
    }
    return CommitDurableReplace(replace, ReadsBackAs, &expected);
}
