// The media items that an XMP packet lists after the primary image (the
// container directory of gain-map and motion photos) and the lengths and
// offsets it states for them, found and rewritten in the packet's text
// without touching any other byte (portable engine).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A decimal number in the packet's text: where its digits lie and its value.
struct XmpNumber {
    bool present;
    size_t offset;  // of the first digit
    size_t size;    // count of digits
    uint64_t value;
};

// One entry of the container directory, in file order.
struct XmpContainerItem {
    std::string semantic;  // "Primary", "GainMap", "MotionPhoto", ...
    XmpNumber length;      // bytes of the item
    XmpNumber padding;     // bytes between the end of the item and the next one
};

struct XmpContainer {
    std::vector<XmpContainerItem> items;
    // The older motion-photo form: the start of the video counted back from
    // the end of the file.
    XmpNumber micro_video_offset;
};

// The header of an XMP APP1 segment, with its terminating zero.
constexpr char kXmpSegmentHeader[] = "http://ns.adobe.com/xap/1.0/";
constexpr size_t kXmpSegmentHeaderSize = sizeof kXmpSegmentHeader;

// Reads the container directory and the video offset of a packet (the text
// after the segment header). False when it states neither.
bool ReadXmpContainer(const std::string& packet, XmpContainer* container);

// Every number stated for the property `name` (prefix and local name as the
// packet writes them), as an attribute or as an element, in packet order.
std::vector<XmpNumber> FindXmpNumbers(const std::string& packet, const std::string& name);

struct XmpEdit {
    XmpNumber number;
    uint64_t value;
};

// The packet with each number given its new value. Where the count of digits
// changes, the difference is taken from or given to the whitespace padding
// before the closing "<?xpacket end" instruction when the packet has one
// with room enough, so that the packet keeps its size; otherwise it grows or
// shrinks by the difference.
std::string EditXmpNumbers(const std::string& packet, std::vector<XmpEdit> edits);
