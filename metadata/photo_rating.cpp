// The rating of a photo in its XMP packet and its Windows rating tags
// (portable engine): a small reader of the packet's tags with their
// namespaces in scope, the edit of the rating's text, and the rewrite of the
// photo's head segments around it.
#include "metadata/photo_rating.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "base/byte_reader.h"
#include "base/checked_writer.h"
#include "base/safe_write.h"
#include "base/file_io.h"
#include "base/text_ids.h"
#include "codec/segment_walk.h"
#include "metadata/ifd_walk.h"
#include "metadata/mpf_index.h"
#include "metadata/xmp_container.h"

namespace {

constexpr char kXmpNamespace[] = "http://ns.adobe.com/xap/1.0/";
constexpr char kRdfNamespace[] = "http://www.w3.org/1999/02/22-rdf-syntax-ns#";
constexpr char kXmlnsPrefix[] = "xmlns:";
// The length field has 16 bits and counts itself: 65535 - 2.
constexpr size_t kMaxSegmentData = 65533;  // a segment's bytes after its length field
// Limits how many elements may be open at once; a packet nested deeper is refused as not
// well-formed.
constexpr size_t kMaxDepth = 256;
constexpr size_t kNewPacketPadding = 2048;
constexpr uint16_t kWindowsRatingTag = 0x4746;
constexpr uint16_t kWindowsRatingPercentTag = 0x4749;

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The colon counts as a name character, so a qualified name such as "xmp:Rating" is read in one
// piece and split later by IsName. Bytes from 0x80 up are accepted whole, since ParsePacket has
// checked the UTF-8 before.
bool IsNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == '.' || c == ':' || static_cast<unsigned char>(c) >= 0x80;
}

bool ValidUtf8(const std::string& text) {
    size_t i = 0;
    while (i < text.size()) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        // The lead byte tells how many continuation bytes follow; 9 marks a byte that cannot lead.
        // For example 0xE2 gives 2, so the two bytes after it must have the form 10xxxxxx.
        size_t more = c < 0x80             ? 0
                      : (c & 0xE0) == 0xC0 ? 1
                      : (c & 0xF0) == 0xE0 ? 2
                      : (c & 0xF8) == 0xF0 ? 3
                                           : 9;
        // Lead bytes 0xC0 and 0xC1 could only encode ASCII in two bytes, which UTF-8 forbids. The
        // last test refuses a sequence cut off by the end of the text.
        if (more == 9 || (more == 1 && c < 0xC2) || (more > 0 && i + more >= text.size()))
            return false;
        for (size_t k = 1; k <= more; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
        i += more + 1;
    }
    return true;
}

// Holds offsets into the packet's text rather than the value itself, so that an edit can replace
// or remove exactly these bytes.
struct Attribute {
    std::string name;
    size_t start;        // of the whitespace before the name
    size_t value_start;  // after the opening quote
    size_t value_end;    // at the closing quote
};

// A start tag, with the namespace declarations in scope where it stands.
struct StartTag {
    std::string name;
    size_t start;  // its '<'
    size_t close;  // its '/>' or '>'
    bool empty;    // "/>"
    std::vector<Attribute> attributes;
    size_t scope;      // index into Packet::scopes
    size_t end_start;  // the '<' of its end tag (its own '<' when empty)
    size_t end_close;  // after the end tag's '>'
    bool text_only;    // no child element between start and end tag
};

// Scopes form chains through parent. A tag without declarations shares the scope of its parent
// element, so there are usually far fewer scopes than tags.
struct Scope {
    size_t parent;                                              // SIZE_MAX for the outermost
    std::vector<std::pair<std::string, std::string>> prefixes;  // prefix, namespace
};

struct Packet {
    std::vector<StartTag> tags;
    std::vector<Scope> scopes;
};

// Enters with *at just after the tag's name and leaves it after the closing '>'. On false neither
// *at nor the tag's close is set, and the caller gives up the whole packet.
bool ReadAttributes(const std::string& text, size_t* at, StartTag* tag) {
    size_t i = *at;
    for (;;) {
        // Kept as the attribute's start, so that removing the attribute takes the whitespace
        // before it along.
        size_t space = i;
        while (i < text.size() && IsSpace(text[i])) ++i;
        if (i >= text.size()) return false;
        if (text[i] == '>' || (text[i] == '/' && i + 1 < text.size() && text[i + 1] == '>')) {
            tag->empty = text[i] == '/';
            // For an empty tag this is the '/', so text inserted at close lands inside the tag in
            // both forms.
            tag->close = i;
            *at = i + (tag->empty ? 2 : 1);
            return true;
        }
        if (i == space) return false;  // attributes are separated by whitespace
        size_t name = i;
        while (i < text.size() && IsNameChar(text[i])) ++i;
        if (i == name) return false;
        Attribute attribute = {text.substr(name, i - name), space, 0, 0};
        while (i < text.size() && IsSpace(text[i])) ++i;
        if (i >= text.size() || text[i] != '=') return false;
        ++i;
        while (i < text.size() && IsSpace(text[i])) ++i;
        if (i >= text.size() || (text[i] != '"' && text[i] != '\'')) return false;
        // Looks for the same quote that opened the value; the other kind may stand inside it.
        size_t close = text.find(text[i], i + 1);
        if (close == std::string::npos) return false;
        attribute.value_start = i + 1;
        attribute.value_end = close;
        // XML allows no bare '<' in an attribute value. Without this test a missing closing quote
        // could swallow the tags that follow.
        if (text.find('<', i + 1) < close) return false;
        tag->attributes.push_back(attribute);
        i = close + 1;
    }
}

// Reads the packet's tags; false when it is not well-formed.
bool ParsePacket(const std::string& text, Packet* packet) {
    *packet = {};
    if (!ValidUtf8(text)) return false;
    // Scope 0 is the end of each chain. It holds the "xml" prefix, which XML binds without a
    // declaration.
    packet->scopes.push_back({SIZE_MAX, {{"xml", "http://www.w3.org/XML/1998/namespace"}}});
    // Works as a stack: an end tag must match the last one. Indexes are kept instead of pointers
    // because packet->tags moves its elements as it grows.
    std::vector<size_t> open;  // indexes of the tags not yet closed
    bool any_element = false;
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] != '<') {
            if (text[i] == '\0') {
                // NUL bytes may only pad the packet at its end.
                for (size_t k = i; k < text.size(); ++k)
                    if (text[k] != '\0' && !IsSpace(text[k])) return false;
                break;
            }
            // Characters inside an element are passed over here; a property's text is later cut
            // out between the offsets of its tags.
            if (open.empty() && !IsSpace(text[i])) return false;  // text outside the elements
            ++i;
            continue;
        }
        if (text.compare(i, 4, "<!--") == 0) {
            size_t end = text.find("-->", i + 4);
            if (end == std::string::npos) return false;
            i = end + 3;
        } else if (text.compare(i, 2, "<?") == 0) {
            size_t end = text.find("?>", i + 2);
            if (end == std::string::npos) return false;
            i = end + 2;
        } else if (text.compare(i, 9, "<![CDATA[") == 0) {
            // The section is skipped as a whole, so a '<' in it starts no tag. Like a comment, it
            // leaves text_only true for the element around it.
            size_t end = text.find("]]>", i + 9);
            if (end == std::string::npos || open.empty()) return false;
            i = end + 3;
        } else if (text.compare(i, 2, "<!") == 0) {
            return false;  // no document type in a packet
        } else if (text.compare(i, 2, "</") == 0) {
            size_t name = i + 2;
            size_t k = name;
            while (k < text.size() && IsNameChar(text[k])) ++k;
            size_t end = k;
            while (end < text.size() && IsSpace(text[end])) ++end;
            // Also refuses an end tag when nothing is open, before open.back() is used below.
            if (open.empty() || end >= text.size() || text[end] != '>') return false;
            StartTag& tag = packet->tags[open.back()];
            if (text.compare(name, k - name, tag.name) != 0 || k - name != tag.name.size())
                return false;
            // Completes the start tag stored earlier; until its end tag comes, both offsets are 0.
            tag.end_start = i;
            tag.end_close = end + 1;
            open.pop_back();
            i = end + 1;
        } else {
            size_t name = i + 1;
            size_t k = name;
            while (k < text.size() && IsNameChar(text[k])) ++k;
            if (k == name || open.size() >= kMaxDepth) return false;
            // text_only starts out true and is cleared by the first child element. The zeros for
            // close, scope and the end offsets are filled in further down or at the end tag.
            StartTag tag = {text.substr(name, k - name), i, 0, false, {}, 0, 0, 0, true};
            if (!ReadAttributes(text, &k, &tag)) return false;
            if (!open.empty()) packet->tags[open.back()].text_only = false;
            // The declarations of this tag open a scope of their own.
            size_t parent = open.empty() ? 0 : packet->tags[open.back()].scope;
            Scope scope = {parent, {}};
            // Only prefixed declarations are recorded, with "xmlns:" cut off. A plain xmlns
            // attribute is not, so names without a prefix match no namespace in IsName.
            for (const Attribute& attribute : tag.attributes)
                if (attribute.name.rfind(kXmlnsPrefix, 0) == 0)
                    scope.prefixes.push_back(
                        {attribute.name.substr(6),
                         text.substr(attribute.value_start,
                                     attribute.value_end - attribute.value_start)});
            if (scope.prefixes.empty()) {
                tag.scope = parent;
            } else {
                tag.scope = packet->scopes.size();
                packet->scopes.push_back(scope);
            }
            any_element = true;
            if (tag.empty) {
                // An empty element has no end tag: end_start falls on its own '<' and end_close
                // after its "/>".
                tag.end_start = i;
                tag.end_close = k;
            }
            packet->tags.push_back(tag);
            if (!tag.empty) open.push_back(packet->tags.size() - 1);
            i = k;
        }
    }
    // A packet needs at least one element, and each start tag must have been closed.
    return any_element && open.empty();
}

// The namespace a prefix has in a scope, or "" when it has none there.
std::string NamespaceOf(const Packet& packet, size_t scope, const std::string& prefix) {
    // Goes from the innermost scope outwards, so a prefix declared again on an inner element hides
    // the outer declaration.
    for (size_t at = scope; at != SIZE_MAX; at = packet.scopes[at].parent)
        for (const auto& declared : packet.scopes[at].prefixes)
            if (declared.first == prefix) return declared.second;
    return "";
}

bool SameNamespace(const std::string& found, const char* wanted) {
    std::string want = wanted;
    // Some writers leave the closing slash off the namespace.
    return found == want || (want.back() == '/' && found + "/" == want);
}

// True when the qualified name stands for local in the namespace wanted.
bool IsName(const Packet& packet, size_t scope, const std::string& name, const char* wanted,
            const char* local) {
    // The prefix itself carries no meaning: "xap:Rating" and "xmp:Rating" are the same property
    // when both prefixes are bound to the XMP namespace. A name without a colon never matches.
    size_t colon = name.find(':');
    if (colon == std::string::npos || name.compare(colon + 1, std::string::npos, local) != 0)
        return false;
    return SameNamespace(NamespaceOf(packet, scope, name.substr(0, colon)), wanted);
}

// The prefix that stands for the namespace in a scope, or "".
std::string PrefixFor(const Packet& packet, size_t scope, const char* wanted) {
    // A prefix found in an outer scope may be bound to something else further in. The second
    // lookup from the starting scope drops such a prefix; using it would put the new attribute in
    // the wrong namespace.
    for (size_t at = scope; at != SIZE_MAX; at = packet.scopes[at].parent)
        for (const auto& declared : packet.scopes[at].prefixes)
            if (SameNamespace(declared.second, wanted) &&
                NamespaceOf(packet, scope, declared.first) == declared.second)
                return declared.first;
    return "";
}

// A number's text: optional sign, digits, optional fraction; rounded.
bool ParseRatingValue(const std::string& text, int* value) {
    size_t i = 0, end = text.size();
    while (i < end && IsSpace(text[i])) ++i;
    while (end > i && IsSpace(text[end - 1])) --end;
    bool negative = i < end && text[i] == '-';
    if (i < end && (text[i] == '-' || text[i] == '+')) ++i;
    size_t digits = i;
    long whole = 0;
    while (i < end && text[i] >= '0' && text[i] <= '9') {
        // Further digits are still read but no longer added once the value has reached 1000, so a
        // long run of digits cannot overflow. Such a value stays far outside the rating range.
        if (whole < 1000) whole = whole * 10 + (text[i] - '0');
        ++i;
    }
    // A digit must stand before the fraction: ".5" is refused, "4." is accepted.
    if (i == digits) return false;
    bool round_up = false;
    if (i < end && text[i] == '.') {
        ++i;
        // The first decimal alone decides the rounding, applied before the sign: "3.5" gives 4,
        // "3.49" gives 3 and "-1.5" gives -2.
        if (i < end && text[i] >= '5' && text[i] <= '9') round_up = true;
        while (i < end && text[i] >= '0' && text[i] <= '9') ++i;
    }
    // Anything left over, such as a unit or an entity, makes the text no number.
    if (i != end) return false;
    if (round_up) ++whole;
    *value = static_cast<int>(negative ? -whole : whole);
    return true;
}

// Where a property's value lies: an attribute's or a text-only element's.
struct Property {
    // Offsets into the packet's text, with the end one past the last byte. The value range is what
    // a new rating overwrites; the wider removal range also takes the name and the tags or quotes.
    size_t value_start;
    size_t value_end;
    size_t remove_start;  // what removing the property takes away
    size_t remove_end;
};

// Gathers a property in both of its XMP spellings, as an attribute of an element or as an element
// with plain text, in the order of the start tags. An element with children or an empty one yields
// nothing.
std::vector<Property> FindProperties(const std::string& text, const Packet& packet,
                                     const char* wanted, const char* local) {
    std::vector<Property> found;
    for (const StartTag& tag : packet.tags) {
        for (const Attribute& attribute : tag.attributes)
            if (IsName(packet, tag.scope, attribute.name, wanted, local))
                found.push_back({attribute.value_start, attribute.value_end, attribute.start,
                                 attribute.value_end + 1});
        if (tag.text_only && !tag.empty && IsName(packet, tag.scope, tag.name, wanted, local)) {
            // In "\n  <xmp:Rating>3</xmp:Rating>\n" the removal begins at the first line end and
            // stops after the end tag, so one line end remains and no blank line is left behind.
            size_t from = tag.start;
            // The element's own line: the indentation before it, and its line end.
            while (from > 0 && (text[from - 1] == ' ' || text[from - 1] == '\t')) --from;
            if (from > 0 && text[from - 1] == '\n') --from;
            if (from > 0 && text[from - 1] == '\r') --from;
            // An element that is not empty ends its start tag with a single '>', so the value
            // begins at close + 1.
            found.push_back({tag.close + 1, tag.end_start, from, tag.end_close});
        }
    }
    return found;
}

// Replaces the bytes from start up to end; with start equal to end it inserts, and with an empty
// text it removes. Offsets refer to the text before any edit.
struct TextEdit {
    size_t start;
    size_t end;
    std::string text;
};

// Because offsets belong to the unedited text, the edits are sorted and merged in one pass, so no
// edit shifts another. Replacing bytes 2 to 3 of "ab3cd" with "5" copies "ab", adds "5" and then
// copies "cd".
std::string ApplyEdits(const std::string& text, std::vector<TextEdit> edits) {
    std::sort(edits.begin(), edits.end(),
              [](const TextEdit& a, const TextEdit& b) { return a.start < b.start; });
    std::string result;
    size_t copied = 0;
    for (const TextEdit& edit : edits) {
        // An edit that starts inside a range already replaced is dropped. This happens when a
        // removed element also carries a removed attribute: the element's range starts first and
        // covers both.
        if (edit.start < copied) continue;
        result.append(text, copied, edit.start - copied);
        result += edit.text;
        copied = edit.end;
    }
    result.append(text, copied, std::string::npos);
    return result;
}

// Gives the packet back its old size from or to the padding before
// "<?xpacket end" where there is room; otherwise leaves it as it is. The
// line ends at either end of the padding stay.
void KeepPacketSize(std::string* packet, size_t old_size) {
    // Text without this trailer, as NewRatingPacket makes for a sidecar, has no padding to draw on
    // and keeps its new size.
    size_t close = packet->rfind("<?xpacket end");
    if (close == std::string::npos || packet->size() == old_size) return;
    size_t padding = close;
    while (padding > 0 && IsSpace((*packet)[padding - 1])) --padding;
    size_t last = close;
    // Moves both bounds inwards past a line end, so that just the bytes between them count as
    // room.
    if (last > padding && (*packet)[last - 1] == '\n') --last;
    if (last > padding && (*packet)[padding] == '\n') ++padding;
    if (packet->size() > old_size) {
        size_t growth = packet->size() - old_size;
        // If a packet grew by 15 bytes and has 2000 bytes of padding, 15 are cut from the
        // padding's end. With less room than growth nothing is cut, and the packet stays larger.
        if (growth <= last - padding) packet->erase(last - growth, growth);
    } else {
        // A shortened packet is filled up with spaces. An unchanged size matters to
        // RatePhotoBytes: nothing behind the segment moves, and the MP index can stay as it is.
        packet->insert(last, old_size - packet->size(), ' ');
    }
}

// Turns stars into the percent scale of the Microsoft properties: 3 gives 50 and 5 gives 99.
// Ratings outside 1 to 5, such as a rejected one, give 0.
int MicrosoftPercent(int rating) {
    static const int kPercent[] = {0, 1, 25, 50, 75, 99};
    return rating >= 1 && rating <= 5 ? kPercent[rating] : 0;
}

constexpr char kMicrosoftNamespace[] = "http://ns.microsoft.com/photo/1.0/";

// The photo's head segments that a rating touches.
struct Head {
    // SIZE_MAX stands for absent in the offsets of this struct; test for it before using one,
    // since the sizes are then 0.
    size_t exif = SIZE_MAX;  // offset of the segment's 0xFF
    size_t exif_size = 0;    // its whole size, marker and length field included
    size_t xmp = SIZE_MAX;
    size_t xmp_size = 0;
    size_t mpf = SIZE_MAX;
    size_t mpf_size = 0;
    size_t leading_app0_end = 2;  // after SOI and the APP0 segments that follow it
    bool complete = false;        // the walk reached a scan or EOI
};

// False means that the bytes do not begin as a JPEG. True with complete unset means that the
// segments ran out early: ReadPhotoRatingStream then reads more, while RatePhotoBytes refuses the
// photo. What was found up to that point stays in head.
bool ReadHead(const uint8_t* bytes, size_t size, Head* head) {
    *head = {};
    if (size < 4 || bytes[0] != 0xFF || bytes[1] != kMarkerSoi) return false;
    std::unique_ptr<JpegStream> in(new JpegStream);
    JpegStreamBeginMemory(in.get(), bytes, size);
    SegmentWalk walk;
    BeginSegmentWalk(&walk, in.get(), 2);
    JpegSegment segment;
    bool leading = true;
    while (NextSegment(&walk, &segment) == SegmentStep::Segment) {
        if (segment.code == kMarkerSos || segment.code == kMarkerEoi) {
            head->complete = true;
            return true;
        }
        // A segment cut by the end of the bytes ends the head unfinished.
        size_t start = static_cast<size_t>(segment.start);
        // The length counts its own two bytes, and the marker adds two more. Checking against size
        // here lets the payload tests below read the data.
        if (segment.length < 2 || start + 2 + static_cast<size_t>(segment.length) > size)
            return true;
        const uint8_t* data = bytes + segment.payload;
        size_t data_size = static_cast<size_t>(segment.length - 2);
        // Marker and length field take 4 bytes, so whole spans everything a replacement must take
        // out.
        size_t whole = data_size + 4;
        int code = segment.code;
        // The first EXIF segment is the one every reader takes, an empty one too.
        if (code == kMarkerApp1 && head->exif == SIZE_MAX && IsExifPayload(data, data_size)) {
            head->exif = start;
            head->exif_size = whole;
        } else if (code == kMarkerApp1 && head->xmp == SIZE_MAX &&
                   data_size >= kXmpSegmentHeaderSize &&
                   std::memcmp(data, kXmpSegmentHeader, kXmpSegmentHeaderSize) == 0) {
            head->xmp = start;
            head->xmp_size = whole;
        } else if (code == kMarkerApp2 && head->mpf == SIZE_MAX && IsMpfPayload(data, data_size)) {
            head->mpf = start;
            head->mpf_size = whole;
        }
        // Once another segment has come, a later APP0 no longer counts, so leading_app0_end marks
        // the end of the unbroken run after SOI.
        if (code != kMarkerApp0) leading = false;
        if (leading) head->leading_app0_end = static_cast<size_t>(segment.next);
    }
    return true;
}

// Needs head.xmp to be set. The packet starts after marker and length (4 bytes) and the XMP
// identifier, and reaches to the segment's end, padding included.
std::string PacketOf(const uint8_t* bytes, const Head& head) {
    size_t start = head.xmp + 4 + kXmpSegmentHeaderSize;
    return std::string(reinterpret_cast<const char*>(bytes) + start,
                       head.xmp + head.xmp_size - start);
}

// Sets the Windows rating tags of IFD0 that the EXIF segment (marker and
// length field included) has, in place; the segment keeps its length.
void SetWindowsRating(uint8_t* segment, size_t size, int rating) {
    // Marker and length take 4 bytes, "Exif" and its two bytes 6. Offsets in the entries count
    // from the TIFF header that follows.
    constexpr size_t kTiffStart = 4 + 6;
    if (size < kTiffStart) return;
    uint8_t* tiff = segment + kTiffStart;
    ByteReader reader;
    uint32_t first_ifd = 0;
    if (ReadTiffHeader(tiff, size - kTiffStart, &reader, &first_ifd) != TiffHeader::Valid) return;
    WalkIfds(&reader, first_ifd, IfdBit(Ifd::Zeroth), [&](const IfdEntry& entry) {
        // Types 3 and 4 are SHORT and LONG. A single one of either fits in the entry's own 4-byte
        // value field, 8 bytes into the entry, so it can be overwritten without moving anything.
        // Entries of another shape stay as they are, and tags that are absent are not added.
        if ((entry.tag != kWindowsRatingTag && entry.tag != kWindowsRatingPercentTag) ||
            entry.count != 1 || (entry.type != 3 && entry.type != 4) ||
            !ByteRangeInside(&reader, entry.at + 8, 4))
            return;
        uint32_t value = static_cast<uint32_t>(
            entry.tag == kWindowsRatingTag ? (rating > 0 ? rating : 0) : MicrosoftPercent(rating));
        uint8_t* field = tiff + entry.at + 8;
        size_t width = entry.type == 3 ? 2 : 4;
        // Writes in the block's own byte order: a SHORT rating of 4 becomes 04 00 in a
        // little-endian block and 00 04 in a big-endian one. The other two bytes of a SHORT's
        // field are not touched.
        for (size_t b = 0; b < width; ++b)
            field[b] =
                static_cast<uint8_t>(value >> (8 * (reader.little_endian ? b : width - 1 - b)));
    });
}

// Builds the whole segment around a packet. It does not check the size: a length above 65535 loses
// its upper bits in the two-byte field, so the caller must test the result before using it, as
// RatePhotoBytes does.
std::vector<uint8_t> XmpSegment(const std::string& packet) {
    size_t length = 2 + kXmpSegmentHeaderSize + packet.size();
    std::vector<uint8_t> segment(2 + length);
    segment[0] = 0xFF;
    segment[1] = 0xE1;
    segment[2] = static_cast<uint8_t>(length >> 8);
    segment[3] = static_cast<uint8_t>(length);
    std::memcpy(segment.data() + 4, kXmpSegmentHeader, kXmpSegmentHeaderSize);
    std::memcpy(segment.data() + 4 + kXmpSegmentHeaderSize, packet.data(), packet.size());
    return segment;
}

// On failure, opened tells a file that could not be opened from one that broke off while being
// read. RateSidecarFile depends on the difference: it starts a new packet in the first case and
// refuses in the second.
bool ReadWholeFile(const char* path, std::vector<uint8_t>* bytes, bool* opened) {
    *opened = false;
    std::FILE* stream = OpenFileUtf8(path, "rb");
    if (!stream) return false;
    *opened = true;
    bytes->clear();
    uint8_t buffer[1 << 16];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, stream)) > 0)
        bytes->insert(bytes->end(), buffer, buffer + got);
    // fread returns 0 at the end of the file and on an error alike; the stream must be asked
    // before it is closed.
    bool ok = !std::ferror(stream);
    std::fclose(stream);
    return ok;
}

}  // namespace

bool XmpPacketWellFormed(const std::string& packet) {
    Packet parsed;
    return ParsePacket(packet, &parsed);
}

// The first property whose text is a number decides, and texts that are no number are skipped.
// That number is final even when out of range: "4.6" gives 5, while "7" gives kNoRating without a
// look at later ones.
int XmpPacketRating(const std::string& packet) {
    Packet parsed;
    if (!ParsePacket(packet, &parsed)) return kNoRating;
    for (const Property& property : FindProperties(packet, parsed, kXmpNamespace, "Rating")) {
        int value = 0;
        if (ParseRatingValue(
                packet.substr(property.value_start, property.value_end - property.value_start),
                &value))
            return value >= kRatingRejected && value <= 5 ? value : kNoRating;
    }
    return kNoRating;
}

// Collects edits against the parsed packet and applies them together at the end, so a refusal
// leaves *rated untouched. Properties that exist are rewritten where they stand, which keeps the
// rest of the packet byte for byte, apart from its padding. A rating is inserted only when the
// packet has none.
bool RateXmpPacket(const std::string& packet, int rating, std::string* rated,
                   RatingRefusal* refusal) {
    *refusal = RatingRefusal::None;
    Packet parsed;
    if (!ParsePacket(packet, &parsed)) {
        *refusal = RatingRefusal::DamagedPacket;
        return false;
    }
    std::vector<TextEdit> edits;
    std::vector<Property> ratings = FindProperties(packet, parsed, kXmpNamespace, "Rating");
    for (const Property& property : ratings) {
        int value = 0;
        // Stricter than reading: one XMP rating that is no number refuses the whole edit, even if
        // another could be read.
        if (!ParseRatingValue(
                packet.substr(property.value_start, property.value_end - property.value_start),
                &value)) {
            *refusal = RatingRefusal::DamagedPacket;
            return false;
        }
        // Taking the rating away removes the properties; a new value goes into each of them, so
        // that duplicates cannot disagree.
        if (rating == kNoRating)
            edits.push_back({property.remove_start, property.remove_end, ""});
        else
            edits.push_back({property.value_start, property.value_end, std::to_string(rating)});
    }
    // The Microsoft property follows along where it is present and is not added otherwise. Its old
    // text is not checked.
    for (const Property& property : FindProperties(packet, parsed, kMicrosoftNamespace, "Rating")) {
        if (rating == kNoRating)
            edits.push_back({property.remove_start, property.remove_end, ""});
        else
            edits.push_back({property.value_start, property.value_end,
                             std::to_string(MicrosoftPercent(rating))});
    }
    if (ratings.empty() && rating != kNoRating) {
        // The first description takes the property, declaring its namespace
        // there when no prefix for it is in scope.
        const StartTag* description = nullptr;
        const StartTag* rdf = nullptr;
        // Finds the first of each in document order. The pointers stay valid because parsed is not
        // changed any more.
        for (const StartTag& tag : parsed.tags) {
            if (!description && IsName(parsed, tag.scope, tag.name, kRdfNamespace, "Description"))
                description = &tag;
            if (!rdf && IsName(parsed, tag.scope, tag.name, kRdfNamespace, "RDF")) rdf = &tag;
        }
        if (description) {
            std::string prefix = PrefixFor(parsed, description->scope, kXmpNamespace);
            std::string added;
            if (prefix.empty()) {
                prefix = "xmp";
                // "xmp" may already be bound to another namespace here; declaring it again on this
                // tag would change the meaning of names that use it.
                if (!NamespaceOf(parsed, description->scope, prefix).empty()) prefix = "xmpRating";
                added = " xmlns:" + prefix + "=\"" + kXmpNamespace + "\"";
            }
            added += " " + prefix + ":Rating=\"" + std::to_string(rating) + "\"";
            // An insertion before the tag's '>' or "/>": with "xmp" in scope and a rating of 4,
            // <rdf:Description rdf:about=""/> becomes <rdf:Description rdf:about=""
            // xmp:Rating="4"/>.
            edits.push_back({description->close, description->close, added});
        } else if (rdf && !rdf->empty) {
            // IsName has matched this tag, so its name has a colon and a prefix. The new
            // description reuses that prefix, which may be other than "rdf", and goes right before
            // the end tag. An empty RDF element has no such place and is refused.
            std::string rdf_prefix = rdf->name.substr(0, rdf->name.find(':'));
            edits.push_back({rdf->end_start, rdf->end_start,
                             "<" + rdf_prefix + ":Description " + rdf_prefix +
                                 ":about=\"\" xmlns:xmp=\"" + kXmpNamespace + "\" xmp:Rating=\"" +
                                 std::to_string(rating) + "\"/>"});
        } else {
            *refusal = RatingRefusal::DamagedPacket;
            return false;
        }
    }
    *rated = ApplyEdits(packet, edits);
    // Done last, since only the finished text shows how far the edits changed the size.
    KeepPacketSize(rated, packet.size());
    return true;
}

// For a sidecar the plain XML is enough; a packet inside a photo also gets the xpacket wrapper and
// padding, which KeepPacketSize can use up in later edits.
std::string NewRatingPacket(int rating, bool for_sidecar) {
    std::string body = std::string("<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n") +
                       " <rdf:RDF xmlns:rdf=\"" + kRdfNamespace + "\">\n" +
                       "  <rdf:Description rdf:about=\"\" xmlns:xmp=\"" + kXmpNamespace + "\"";
    if (rating != kNoRating) body += " xmp:Rating=\"" + std::to_string(rating) + "\"";
    body += "/>\n </rdf:RDF>\n</x:xmpmeta>\n";
    if (for_sidecar) return body;
    std::string padding;
    // 2048 / 100 gives 20 lines of 99 spaces and a line end, 2000 bytes in all.
    for (size_t line = 0; line < kNewPacketPadding / 100; ++line)
        padding += std::string(99, ' ') + "\n";
    // The begin attribute holds the UTF-8 byte order mark, and "w" in the trailer marks the packet
    // as one that may be edited in place.
    return "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n" + body + padding +
           "<?xpacket end=\"w\"?>";
}

// Does not ask for a complete head, so the start of a photo is enough as long as it holds the
// whole XMP segment.
int PhotoRatingOfBytes(const uint8_t* bytes, size_t size) {
    Head head;
    if (!ReadHead(bytes, size, &head) || head.xmp == SIZE_MAX) return kNoRating;
    return XmpPacketRating(PacketOf(bytes, head));
}

// Reads on from the stream's present position, which must be the start of the photo, and leaves
// the closing to the caller.
int ReadPhotoRatingStream(std::FILE* stream) {
    // The head segments: read in pieces up to the packet or the first scan.
    std::vector<uint8_t> head;
    uint8_t buffer[1 << 14];
    size_t got = 0;
    // Stops at 64 MiB for a file whose head never comes to an end.
    while (head.size() < (64u << 20) && (got = std::fread(buffer, 1, sizeof buffer, stream)) > 0) {
        head.insert(head.end(), buffer, buffer + got);
        // Each round walks the head again from its start, as ReadHead keeps no state between
        // calls. A segment cut off by the end of a piece is found in a later round.
        Head found;
        if (!ReadHead(head.data(), head.size(), &found)) return kNoRating;
        if (found.xmp != SIZE_MAX) return XmpPacketRating(PacketOf(head.data(), found));
        if (found.complete) return kNoRating;
    }
    return kNoRating;
}

// A file that cannot be opened gives kNoRating, the same as a photo without a rating.
int ReadPhotoRating(const char* path) {
    std::FILE* stream = OpenFileUtf8(path, "rb");
    if (!stream) return kNoRating;
    int rating = ReadPhotoRatingStream(stream);
    std::fclose(stream);
    return rating;
}

// Builds the rated photo in a second buffer: the bytes before the XMP segment, the new segment,
// then the rest, with the tags in the EXIF block set in the copy. *rated is first touched after
// the last refusal, and must not be the same vector as photo, because it is cleared before photo
// is copied.
bool RatePhotoBytes(const std::vector<uint8_t>& photo, int rating, std::vector<uint8_t>* rated,
                    RatingRefusal* refusal) {
    *refusal = RatingRefusal::None;
    Head head;
    if (!ReadHead(photo.data(), photo.size(), &head) || !head.complete) {
        *refusal = RatingRefusal::NotJpeg;
        return false;
    }
    // Stays empty when there is no packet and no rating to store; nothing is then inserted, but
    // Windows rating tags that exist are still set to 0.
    std::vector<uint8_t> segment;
    size_t replace_at = 0, replace_size = 0;
    if (head.xmp != SIZE_MAX) {
        std::string packet = PacketOf(photo.data(), head);
        std::string new_packet;
        if (!RateXmpPacket(packet, rating, &new_packet, refusal)) return false;
        segment = XmpSegment(new_packet);
        replace_at = head.xmp;
        replace_size = head.xmp_size;
    } else if (rating != kNoRating) {
        segment = XmpSegment(NewRatingPacket(rating, false));
        // With no packet to replace, replace_size stays 0 and the segment is inserted: behind the
        // EXIF segment if there is one, otherwise behind the leading APP0 segments.
        replace_at = head.exif != SIZE_MAX ? head.exif + head.exif_size : head.leading_app0_end;
    }
    // The 4 are marker and length field. Checked on the finished segment, before its possibly
    // truncated length can reach the output.
    if (segment.size() > 4 + kMaxSegmentData) {
        *refusal = RatingRefusal::PacketTooLarge;
        return false;
    }
    // Signed, because a segment can shrink: 3000 bytes replaced by 2990 give -10.
    long long growth =
        static_cast<long long>(segment.size()) - static_cast<long long>(replace_size);
    // The offsets in the MP index count from the MP header. A change before that segment moves
    // header and later images alike, so the offsets still hold; a change after it would move the
    // images alone.
    if (growth != 0 && head.mpf != SIZE_MAX && replace_at > head.mpf) {
        *refusal = RatingRefusal::MovesSecondImages;
        return false;
    }
    rated->clear();
    rated->reserve(photo.size() + segment.size());
    rated->insert(rated->end(), photo.begin(),
                  photo.begin() + static_cast<std::ptrdiff_t>(replace_at));
    rated->insert(rated->end(), segment.begin(), segment.end());
    rated->insert(rated->end(),
                  photo.begin() + static_cast<std::ptrdiff_t>(replace_at + replace_size),
                  photo.end());
    // Where a segment after the changed one now stands.
    auto moved = [&](size_t offset) {
        return offset > replace_at ? static_cast<size_t>(static_cast<long long>(offset) + growth)
                                   : offset;
    };
    if (head.exif != SIZE_MAX)
        SetWindowsRating(rated->data() + moved(head.exif), head.exif_size, rating);
    if (growth != 0 && head.mpf != SIZE_MAX) {
        // The first image of the MP index is this one, and its size changed.
        uint8_t* data = rated->data() + moved(head.mpf) + 4;
        // The index is read from the data after marker and length field, so those 4 bytes come off
        // the size as well as the start.
        size_t data_size = head.mpf_size - 4;
        MpfIndex index;
        if (ReadMpfIndex(data, data_size, &index) && !index.images.empty() &&
            index.images[0].size != 0)
            WriteMpfEntry(
                data, index, index.images[0],
                static_cast<uint32_t>(static_cast<long long>(index.images[0].size) + growth),
                index.images[0].offset);
    }
    return true;
}

// user must point to a RatingWrite: its rating is read and its refusal written. A file that cannot
// be read also gets the refusal NotJpeg, and file->error tells the cases apart.
bool RatePhotoInto(JpegFile* file, const char* source_path, CheckedWriter* out, void* user) {
    RatingWrite* write = static_cast<RatingWrite*>(user);
    std::vector<uint8_t> photo;
    bool opened = false;
    if (!ReadWholeFile(source_path, &photo, &opened)) {
        file->error = opened ? FileReadError : CannotOpenImage;
        write->refusal = RatingRefusal::NotJpeg;
        return false;
    }
    std::vector<uint8_t> rated;
    if (!RatePhotoBytes(photo, write->rating, &rated, &write->refusal)) {
        file->error = InvalidValue;
        return false;
    }
    return WriteChecked(out, rated.data(), rated.size());
}

// Edits the sidecar if it can be read and otherwise starts one with the new rating. False with the
// refusal None means that the writing itself failed.
bool RateSidecarFile(const char* path, int rating, RatingRefusal* refusal) {
    *refusal = RatingRefusal::None;
    std::vector<uint8_t> bytes;
    bool opened = false;
    std::string text;
    if (ReadWholeFile(path, &bytes, &opened)) {
        std::string old_text(bytes.begin(), bytes.end());
        if (!RateXmpPacket(old_text, rating, &text, refusal)) return false;
        // Nothing has changed, so the file is not written again.
        if (text == old_text) return true;
    } else if (opened) {
        *refusal = RatingRefusal::NotJpeg;
        return false;
    } else if (rating == kNoRating) {
        return true;  // no sidecar, no rating to take away
    } else {
        text = NewRatingPacket(rating, true);
    }
    return ReplaceWholeFile(path, text.data(), text.size());
}

// 0 stands for no text. The switch has no default, and the return after it covers a value outside
// the enumeration.
int RatingRefusalTextNumber(RatingRefusal refusal) {
    switch (refusal) {
        case RatingRefusal::None:
            return 0;
        case RatingRefusal::NotJpeg:
            return kTextRatingNotJpeg;
        case RatingRefusal::DamagedPacket:
            return kTextRatingDamagedXmp;
        case RatingRefusal::PacketTooLarge:
            return kTextRatingTooLarge;
        case RatingRefusal::MovesSecondImages:
            return kTextRatingMovesImages;
    }
    return 0;
}

// ParseRatingName compares against these names, so changing one also changes what is accepted as
// input.
const char* RatingName(int rating) {
    static const char* const kNames[] = {"0", "1", "2", "3", "4", "5"};
    if (rating == kRatingRejected) return "reject";
    if (rating >= 0 && rating <= 5) return kNames[rating];
    return "none";
}

// Searches the values from kNoRating up to 5 for an exact match with RatingName, case included,
// instead of keeping a second table. Without a match *rating keeps its old value.
bool ParseRatingName(const char* text, int* rating) {
    for (int value = kNoRating; value <= 5; ++value)
        if (std::strcmp(text, RatingName(value)) == 0) {
            *rating = value;
            return true;
        }
    return false;
}
