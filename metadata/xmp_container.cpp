// The container directory of an XMP packet (portable engine): a reader of
// the few properties it needs, each found as an attribute (name="N") or as
// an element (<name>N</name>) under the prefix the packet declares for its
// namespace, and a rewrite that keeps the packet's size where its padding
// allows.
#include "metadata/xmp_container.h"

#include <algorithm>

namespace {

// Reads and edits an XMP packet as plain text with string searches, without building an XML tree.
// ReadXmpContainer first resolves the three namespace prefixes, then passes prefixed names and
// offset ranges down through FindNumber and FindText to FindProperty, where attribute and element
// forms are matched. Numbers come back with the place of their digits, and EditXmpNumbers relies
// on those offsets. They hold only for the exact text they were read from, so after an edit they
// must be read again.
constexpr char kContainerNamespace[] = "http://ns.google.com/photos/1.0/container/";
constexpr char kItemNamespace[] = "http://ns.google.com/photos/1.0/container/item/";
constexpr char kCameraNamespace[] = "http://ns.google.com/photos/1.0/camera/";
constexpr size_t kMaxItems = 64;
// At most 18 digits keeps the value below 10^18, so the sum in FindNumber cannot overflow 64 bits.
// A longer number leaves digits over and is reported as not present, not cut short.
constexpr size_t kMaxDigits = 18;

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool IsNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == '.' || c == ':';
}

// The prefix that the packet declares for a namespace (xmlns:P="uri"), or
// the usual one when it declares none.
std::string PrefixOf(const std::string& packet, const char* uri, const char* usual) {
    for (char quote : {'"', '\''}) {
        std::string value = std::string("=") + quote + uri + quote;
        for (size_t at = packet.find(value); at != std::string::npos;
             at = packet.find(value, at + 1)) {
            size_t end = at;
            size_t start = end;
            while (start > 0 && IsNameChar(packet[start - 1])) --start;
            std::string name = packet.substr(start, end - start);
            if (name.rfind("xmlns:", 0) == 0 && name.size() > 6) return name.substr(6);
        }
    }
    return usual;
}

// A value's text between from and to: after name="..." or <name>...</name>.
// Returns the offset of the value and its end, or npos.
size_t FindProperty(const std::string& packet, size_t from, size_t to, const std::string& name,
                    size_t* end) {
    for (size_t at = packet.find(name, from); at != std::string::npos && at + name.size() < to;
         at = packet.find(name, at + 1)) {
        if (at == 0 || !(IsSpace(packet[at - 1]) || packet[at - 1] == '<')) continue;
        size_t next = at + name.size();
        if (packet[at - 1] == '<') {
            if (packet[next] != '>') continue;
            size_t value = next + 1;
            size_t close = packet.find('<', value);
            if (close == std::string::npos || close > to) return std::string::npos;
            *end = close;
            return value;
        }
        while (next < to && IsSpace(packet[next])) ++next;
        if (next >= to || packet[next] != '=') continue;
        ++next;
        while (next < to && IsSpace(packet[next])) ++next;
        if (next >= to || (packet[next] != '"' && packet[next] != '\'')) continue;
        size_t close = packet.find(packet[next], next + 1);
        if (close == std::string::npos || close > to) return std::string::npos;
        *end = close;
        return next + 1;
    }
    return std::string::npos;
}

XmpNumber FindNumber(const std::string& packet, size_t from, size_t to, const std::string& name) {
    XmpNumber number = {};
    size_t end = 0;
    size_t value = FindProperty(packet, from, to, name, &end);
    if (value == std::string::npos) return number;
    // Surrounding whitespace of an element's text is allowed; the digits are the value.
    while (value < end && IsSpace(packet[value])) ++value;
    size_t digits = value;
    uint64_t parsed = 0;
    while (digits < end && packet[digits] >= '0' && packet[digits] <= '9' &&
           digits - value < kMaxDigits) {
        parsed = parsed * 10 + static_cast<uint64_t>(packet[digits] - '0');
        ++digits;
    }
    size_t rest = digits;
    while (rest < end && IsSpace(packet[rest])) ++rest;
    if (digits == value || rest != end) return number;
    number = {true, value, digits - value, parsed};
    return number;
}

std::string FindText(const std::string& packet, size_t from, size_t to, const std::string& name) {
    size_t end = 0;
    size_t value = FindProperty(packet, from, to, name, &end);
    return value == std::string::npos ? std::string() : packet.substr(value, end - value);
}

}  // namespace

bool ReadXmpContainer(const std::string& packet, XmpContainer* container) {
    *container = {};
    std::string directory_prefix = PrefixOf(packet, kContainerNamespace, "Container");
    std::string item_prefix = PrefixOf(packet, kItemNamespace, "Item");
    std::string camera_prefix = PrefixOf(packet, kCameraNamespace, "GCamera");
    container->micro_video_offset =
        FindNumber(packet, 0, packet.size(), camera_prefix + ":MicroVideoOffset");
    std::string open = "<" + directory_prefix + ":Directory";
    size_t start = packet.find(open);
    size_t stop =
        packet.find("</" + directory_prefix + ":Directory", start == std::string::npos ? 0 : start);
    if (start != std::string::npos && stop != std::string::npos) {
        // Each list item of the directory, up to the next one.
        const std::string li = "<rdf:li";
        size_t at = packet.find(li, start);
        while (at != std::string::npos && at < stop && container->items.size() < kMaxItems) {
            size_t next = packet.find(li, at + li.size());
            size_t end = next == std::string::npos || next > stop ? stop : next;
            XmpContainerItem item;
            item.semantic = FindText(packet, at, end, item_prefix + ":Semantic");
            item.length = FindNumber(packet, at, end, item_prefix + ":Length");
            item.padding = FindNumber(packet, at, end, item_prefix + ":Padding");
            container->items.push_back(item);
            at = next;
        }
    }
    return !container->items.empty() || container->micro_video_offset.present;
}

std::vector<XmpNumber> FindXmpNumbers(const std::string& packet, const std::string& name) {
    std::vector<XmpNumber> numbers;
    size_t from = 0;
    while (from < packet.size() && numbers.size() < kMaxItems) {
        size_t at = packet.find(name, from);
        if (at == std::string::npos) break;
        // The property whose name starts here, or the next one after it.
        XmpNumber number = FindNumber(packet, at > 0 ? at - 1 : 0, packet.size(), name);
        if (!number.present) {
            // Moves on by one name only, so that a mention without a usable number does not hide
            // later ones.
            from = at + name.size();
            continue;
        }
        numbers.push_back(number);
        // Continues after the digits just found, since FindNumber may have skipped ahead to a
        // later mention and would otherwise return the same number twice.
        from = number.offset + number.size;
    }
    return numbers;
}

std::string EditXmpNumbers(const std::string& packet, std::vector<XmpEdit> edits) {
    std::sort(edits.begin(), edits.end(),
              [](const XmpEdit& a, const XmpEdit& b) { return a.number.offset < b.number.offset; });
    std::string result;
    size_t copied = 0;
    long long growth = 0;
    for (const XmpEdit& edit : edits) {
        if (!edit.number.present || edit.number.offset < copied ||
            edit.number.offset + edit.number.size > packet.size())
            continue;
        std::string digits = std::to_string(edit.value);
        result.append(packet, copied, edit.number.offset - copied);
        result += digits;
        copied = edit.number.offset + edit.number.size;
        growth += static_cast<long long>(digits.size()) - static_cast<long long>(edit.number.size);
    }
    result.append(packet, copied, std::string::npos);
    if (growth == 0) return result;
    // The padding: the whitespace run that ends at the closing instruction.
    size_t close = result.rfind("<?xpacket end");
    if (close == std::string::npos) return result;
    size_t padding = close;
    while (padding > 0 && IsSpace(result[padding - 1])) --padding;
    size_t room = close - padding;
    if (growth > 0) {
        if (static_cast<size_t>(growth) > room) return result;
        result.erase(close - static_cast<size_t>(growth), static_cast<size_t>(growth));
    } else {
        result.insert(close, static_cast<size_t>(-growth), ' ');
    }
    return result;
}
