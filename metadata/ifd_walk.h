// The one walk over the image file directories of a TIFF-structured block:
// an EXIF block's 0th, Exif, GPS, Interoperability and 1st directories, an
// MPF segment's index (portable engine).
//
// Every read goes through a ByteReader bounded by the block; the directories
// a block points to are entered by one table of pointer tags, each kind at
// most once and no offset twice, so that a block whose pointers run in a
// circle is still read to an end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "base/byte_reader.h"

// The directories of an EXIF block. An MPF index is read as a 0th directory.
enum class Ifd : uint8_t {
    Zeroth = 0,
    Exif = 1,
    Gps = 2,
    Interop = 3,
    First = 4,  // the thumbnail's, by the 0th directory's next-directory offset
};
constexpr int kIfdKinds = 5;

// The set of directories a walk enters, as bits.
constexpr unsigned IfdBit(Ifd ifd) {
    return 1u << static_cast<unsigned>(ifd);
}
constexpr unsigned kIfdMain = IfdBit(Ifd::Zeroth) | IfdBit(Ifd::Exif);

// A tag whose value is the offset of another directory.
struct IfdPointerTag {
    uint16_t tag;
    Ifd in;  // the directory where the tag points onward
    Ifd to;
};
constexpr IfdPointerTag kIfdPointerTags[] = {
    {0x8769, Ifd::Zeroth, Ifd::Exif},
    {0x8825, Ifd::Zeroth, Ifd::Gps},
    {0xA005, Ifd::Exif, Ifd::Interop},
};

// The tag that points to directory `to` (0 for the 0th and the 1st, which
// no tag points to).
constexpr uint16_t IfdPointerTagOf(Ifd to) {
    for (const IfdPointerTag& pointer : kIfdPointerTags)
        if (pointer.to == to) return pointer.tag;
    return 0;
}

// True when tag, standing in directory `in`, points to another directory.
bool IsIfdPointer(uint16_t tag, Ifd in);

enum class TiffHeader {
    Valid,
    TooShort,      // fewer than the header's 8 bytes
    BadByteOrder,  // neither "II" nor "MM"
    BadMagic,      // not 42
};

// Reads the 8-byte header at the start of tiff: *reader is set to the data
// in its byte order and *first_ifd to the 0th directory's offset.
TiffHeader ReadTiffHeader(const uint8_t* tiff, size_t size, ByteReader* reader,
                          uint32_t* first_ifd);

// One 12-byte directory entry.
struct IfdEntry {
    Ifd ifd;
    uint16_t tag;
    uint16_t type;
    uint32_t count;
    uint64_t at;  // offset of the entry in the data
};

// Where the entry's value of element_size * count bytes lies: in the value
// field when it fits four bytes, else at the offset the field holds. False
// when it has no bytes or does not lie wholly inside the data.
bool IfdValueRange(const ByteReader* reader, const IfdEntry& entry, uint64_t element_size,
                   uint64_t* offset, uint64_t* size);

// The value of a pointer entry: the offset in its value field.
uint32_t IfdPointerValue(const ByteReader* reader, const IfdEntry& entry);

// Returns false to end the walk.
using IfdVisitor = bool (*)(void* user, const IfdEntry& entry);

// Visits every entry of the directories named by `directories` (IfdBit
// values), reachable from the 0th at first_ifd: the 0th, then Exif, GPS,
// Interoperability and the 1st, each in file order, pointer entries included.
// A directory starts at offset 8 or later; a directory already entered, under
// any kind, is not entered again; the entries of a directory are read up to
// the first one that does not lie inside the data. The last pointer entry of
// a kind decides where that directory stands. Returns false when a directory
// entered was not whole (its count or an entry outside the data), or the
// visitor ended the walk.
bool WalkIfdsWith(const ByteReader* reader, uint32_t first_ifd, unsigned directories,
                  IfdVisitor visit, void* user);

// The same with a callable taking const IfdEntry& and returning bool (false
// ends the walk) or nothing.
template <typename Visit>
bool WalkIfds(const ByteReader* reader, uint32_t first_ifd, unsigned directories, Visit&& visit) {
    using Callable = std::remove_reference_t<Visit>;
    IfdVisitor adapter = [](void* user, const IfdEntry& entry) -> bool {
        Callable& callable = *static_cast<Callable*>(user);
        if constexpr (std::is_void_v<decltype(callable(entry))>) {
            callable(entry);
            return true;
        } else {
            return callable(entry);
        }
    };
    return WalkIfdsWith(reader, first_ifd, directories, adapter,
                        const_cast<void*>(static_cast<const void*>(&visit)));
}
