// The walk over the directories of a TIFF-structured block (portable engine).
#include "metadata/ifd_walk.h"

namespace {

// The kinds in the order they are entered, each with the kinds that can only
// be reached through it.
struct IfdStep {
    Ifd ifd;
    // A kind is entered when the caller wants at least one of these bits. Asking for Interop alone
    // still enters the 0th and Exif directories, because their entries hold the pointers that lead
    // there.
    unsigned reaches;
};
// A directory that points onward must stand before its target: the walk makes one pass over this
// table and learns each offset from entries it has already read.
constexpr IfdStep kIfdOrder[kIfdKinds] = {
    {Ifd::Zeroth, ~0u},
    {Ifd::Exif, IfdBit(Ifd::Exif) | IfdBit(Ifd::Interop)},
    {Ifd::Gps, IfdBit(Ifd::Gps)},
    {Ifd::Interop, IfdBit(Ifd::Interop)},
    {Ifd::First, IfdBit(Ifd::First)},
};

// The header's 8 bytes come first: no directory starts inside them.
constexpr uint32_t kFirstDirectoryOffset = 8;

}  // namespace

bool IsIfdPointer(uint16_t tag, Ifd in) {
    for (const IfdPointerTag& pointer : kIfdPointerTags)
        if (pointer.tag == tag && pointer.in == in) return true;
    return false;
}

// On TooShort and BadByteOrder *reader is left as it was; on BadMagic it is already set, but
// *first_ifd is still 0.
TiffHeader ReadTiffHeader(const uint8_t* tiff, size_t size, ByteReader* reader,
                          uint32_t* first_ifd) {
    *first_ifd = 0;
    if (size < 8) return TiffHeader::TooShort;
    if (!((tiff[0] == 'I' && tiff[1] == 'I') || (tiff[0] == 'M' && tiff[1] == 'M')))
        return TiffHeader::BadByteOrder;
    *reader = {tiff, size, tiff[0] == 'I'};
    uint16_t magic = 0;
    Read16At(reader, 2, &magic);
    if (magic != 42) return TiffHeader::BadMagic;
    Read32At(reader, 4, first_ifd);
    return TiffHeader::Valid;
}

// Two 2-byte elements make 4 bytes and lie in the entry itself at entry.at + 8; one 8-byte element
// lies at the offset stored there. *size is set even when the result is false.
bool IfdValueRange(const ByteReader* reader, const IfdEntry& entry, uint64_t element_size,
                   uint64_t* offset, uint64_t* size) {
    uint64_t total = element_size * entry.count;  // at most 8 * (2^32 - 1): no overflow
    *offset = entry.at + 8;
    *size = total;
    if (total == 0) return false;
    if (total > 4) {
        uint32_t pointer = 0;
        if (!Read32At(reader, entry.at + 8, &pointer)) return false;
        *offset = pointer;
    }
    return ByteRangeInside(reader, *offset, total);
}

uint32_t IfdPointerValue(const ByteReader* reader, const IfdEntry& entry) {
    uint32_t value = 0;
    Read32At(reader, entry.at + 8, &value);
    return value;
}

bool WalkIfdsWith(const ByteReader* reader, uint32_t first_ifd, unsigned directories,
                  IfdVisitor visit, void* user) {
    uint32_t offsets[kIfdKinds] = {};
    offsets[static_cast<int>(Ifd::Zeroth)] = first_ifd;
    uint32_t entered[kIfdKinds] = {};
    int entered_count = 0;
    bool whole = true;
    for (const IfdStep& step : kIfdOrder) {
        uint32_t offset = offsets[static_cast<int>(step.ifd)];
        // An offset below 8, including the initial 0 of a kind no pointer named, means there is no
        // such directory; that does not make the walk incomplete.
        if ((directories & step.reaches) == 0 || offset < kFirstDirectoryOffset) continue;
        bool again = false;
        for (int i = 0; i < entered_count; ++i) again = again || entered[i] == offset;
        if (again) continue;
        // Recorded before its entries are read, so a pointer back to this directory is refused
        // later. Each kind adds at most one offset, which keeps the array within kIfdKinds.
        entered[entered_count++] = offset;
        // A directory entered only as a way to another has its pointers followed, but its entries
        // are not handed to the visitor.
        bool visited = (directories & IfdBit(step.ifd)) != 0;
        uint16_t count = 0;
        if (!Read16At(reader, offset, &count)) {
            whole = false;
            continue;
        }
        uint32_t read = 0;
        for (; read < count; ++read) {
            // Entries follow the 2-byte count: with offset 8, the third entry (read = 2) is at 8 +
            // 2 + 24 = 34. The 64-bit sum cannot wrap for offsets near 2^32.
            IfdEntry entry = {step.ifd, 0, 0, 0, uint64_t{offset} + 2 + 12 * uint64_t{read}};
            if (!ByteRangeInside(reader, entry.at, 12)) break;
            Read16At(reader, entry.at, &entry.tag);
            Read16At(reader, entry.at + 2, &entry.type);
            Read32At(reader, entry.at + 4, &entry.count);
            for (const IfdPointerTag& pointer : kIfdPointerTags)
                if (pointer.tag == entry.tag && pointer.in == step.ifd)
                    offsets[static_cast<int>(pointer.to)] = IfdPointerValue(reader, entry);
            if (visited && !visit(user, entry)) return false;
        }
        // Damage here does not stop the walk: pointers gathered before the break are still
        // followed. For the 0th directory the next-directory offset is skipped, as its place after
        // the last entry was not reached.
        if (read < count) {
            whole = false;
            continue;
        }
        if (step.ifd == Ifd::Zeroth) {
            uint32_t next = 0;
            if (Read32At(reader, uint64_t{offset} + 2 + 12 * uint64_t{count}, &next))
                offsets[static_cast<int>(Ifd::First)] = next;
        }
    }
    return whole;
}
