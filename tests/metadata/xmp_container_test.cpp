// The XMP container directory: the items, lengths, paddings and video offset
// found in the forms packets write them, the rewrite of their digits with and
// without padding to take from or give to, and damaged packets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "metadata/xmp_container.h"

namespace {

const char kDirectory[] =
    "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
    "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
    "<rdf:Description xmlns:Container=\"http://ns.google.com/photos/1.0/container/\" "
    "xmlns:Item=\"http://ns.google.com/photos/1.0/container/item/\" "
    "xmlns:GCamera=\"http://ns.google.com/photos/1.0/camera/\" GCamera:MicroVideoOffset=\"5000\">"
    "<Container:Directory><rdf:Seq>"
    "<rdf:li rdf:parseType=\"Resource\"><Container:Item Item:Semantic=\"Primary\" "
    "Item:Mime=\"image/jpeg\" "
    "Item:Padding=\"0\"/></rdf:li>"
    "<rdf:li rdf:parseType=\"Resource\"><Container:Item Item:Semantic=\"GainMap\" "
    "Item:Mime=\"image/jpeg\" "
    "Item:Length=\"999\"/></rdf:li>"
    "<rdf:li rdf:parseType=\"Resource\"><Container:Item Item:Semantic=\"MotionPhoto\" "
    "Item:Mime=\"video/mp4\" "
    "Item:Length=\"5000\" Item:Padding=\"0\"/></rdf:li>"
    "</rdf:Seq></Container:Directory></rdf:Description></rdf:RDF></x:xmpmeta>";

std::string Padded(const std::string& packet, size_t padding) {
    return "<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>" + packet + "\n" +
           std::string(padding, ' ') + "<?xpacket end=\"w\"?>";
}

TEST(XmpContainer, ReadsTheDirectoryInEachForm) {
    struct Case {
        const char* name;
        std::string packet;
        std::vector<std::string> semantics;
        std::vector<long long> lengths;  // -1 where absent
        long long video;                 // -1 where absent
    };
    const Case cases[] = {
        {"attributes", kDirectory, {"Primary", "GainMap", "MotionPhoto"}, {-1, 999, 5000}, 5000},
        // Properties as elements, other prefixes, single quotes and spaces around '='.
        {"elements",
         "<rdf:Description xmlns:C='http://ns.google.com/photos/1.0/container/' "
         "xmlns:I='http://ns.google.com/photos/1.0/container/item/'><C:Directory><rdf:Seq>"
         "<rdf:li "
         "rdf:parseType='Resource'><C:Item><I:Semantic>Primary</I:Semantic></C:Item></rdf:li>"
         "<rdf:li rdf:parseType='Resource'><C:Item I:Semantic = 'GainMap'><I:Length> 1234 "
         "</I:Length>"
         "</C:Item></rdf:li></rdf:Seq></C:Directory></rdf:Description>",
         {"Primary", "GainMap"},
         {-1, 1234},
         -1},
        // A name that only ends like the property is not the property.
        {"longer name",
         "<Container:Directory><rdf:li><Container:Item Item:Semantic=\"GainMap\" "
         "OtherItem:Length=\"7\" "
         "Item:Lengths=\"8\"/></rdf:li></Container:Directory>",
         {"GainMap"},
         {-1},
         -1},
        {"not a number",
         "<Container:Directory><rdf:li><Container:Item Item:Length=\"12a\"/></rdf:li><rdf:li>"
         "<Container:Item Item:Length=\"\"/></rdf:li></Container:Directory>",
         {"", ""},
         {-1, -1},
         -1},
        {"video offset alone", "<rdf:Description GCamera:MicroVideoOffset=\"77\"/>", {}, {}, 77},
        {"no directory", "<x:xmpmeta><rdf:RDF/></x:xmpmeta>", {}, {}, -1},
        {"unclosed directory", "<Container:Directory><rdf:li Item:Length=\"5\"", {}, {}, -1},
    };
    for (const Case& c : cases) {
        XmpContainer container;
        bool found = ReadXmpContainer(c.packet, &container);
        EXPECT_EQ(found, !c.semantics.empty() || c.video >= 0) << c.name;
        ASSERT_EQ(container.items.size(), c.semantics.size()) << c.name;
        for (size_t i = 0; i < c.semantics.size(); ++i) {
            EXPECT_EQ(container.items[i].semantic, c.semantics[i]) << c.name << " " << i;
            const XmpNumber& length = container.items[i].length;
            EXPECT_EQ(length.present ? static_cast<long long>(length.value) : -1, c.lengths[i])
                << c.name << " " << i;
            if (length.present) {
                EXPECT_EQ(c.packet.substr(length.offset, length.size), std::to_string(length.value))
                    << c.name;
            }
        }
        const XmpNumber& video = container.micro_video_offset;
        EXPECT_EQ(video.present ? static_cast<long long>(video.value) : -1, c.video) << c.name;
    }
}

TEST(XmpContainer, EditsTakeFromAndGiveToThePadding) {
    struct Case {
        const char* name;
        size_t padding;  // 0: no xpacket wrapper
        uint64_t length;
        bool same_size;
        long long growth;  // of the packet when its size changes
    };
    const Case cases[] = {
        {"same digits", 0, 123, true, 0},
        {"one more digit, no padding", 0, 1000, false, 1},
        {"one less digit, no padding", 0, 99, false, -1},
        {"one more digit from the padding", 100, 1000, true, 0},
        {"three more digits from the padding", 3, 999999, true, 0},
        {"more digits than the padding holds", 1, 999999, false, 3},
        {"fewer digits given to the padding", 100, 7, true, 0},
        {"fewer digits given to a short padding", 1, 7, true, 0},
    };
    for (const Case& c : cases) {
        std::string packet =
            c.padding > 0 ? Padded(kDirectory, c.padding) : std::string(kDirectory);
        XmpContainer container;
        ASSERT_TRUE(ReadXmpContainer(packet, &container)) << c.name;
        std::string edited = EditXmpNumbers(packet, {{container.items[1].length, c.length}});
        if (c.same_size) {
            EXPECT_EQ(edited.size(), packet.size()) << c.name;
        } else {
            EXPECT_EQ(static_cast<long long>(edited.size()) - static_cast<long long>(packet.size()),
                      c.growth)
                << c.name;
        }
        XmpContainer after;
        ASSERT_TRUE(ReadXmpContainer(edited, &after)) << c.name;
        ASSERT_EQ(after.items.size(), 3u) << c.name;
        EXPECT_EQ(after.items[1].length.value, c.length) << c.name;
        EXPECT_EQ(after.items[2].length.value, 5000u) << c.name;
        EXPECT_EQ(after.micro_video_offset.value, 5000u) << c.name;
        // Outside the digits and the padding every byte stays.
        std::string expected = packet;
        expected.replace(container.items[1].length.offset, container.items[1].length.size,
                         std::to_string(c.length));
        auto without_padding = [](std::string text) {
            size_t close = text.rfind("<?xpacket end");
            if (close == std::string::npos) return text;
            size_t start = text.find_last_not_of(" \n", close - 1) + 1;
            return text.erase(start, close - start);
        };
        EXPECT_EQ(without_padding(edited), without_padding(expected)) << c.name;
        EXPECT_EQ(edited.rfind("<?xpacket end=\"w\"?>") == std::string::npos, c.padding == 0)
            << c.name;
    }
    // Several numbers at once, in any order.
    XmpContainer container;
    ASSERT_TRUE(ReadXmpContainer(kDirectory, &container));
    std::string edited = EditXmpNumbers(kDirectory, {{container.micro_video_offset, 42},
                                                     {container.items[2].length, 10},
                                                     {container.items[1].length, 123456}});
    XmpContainer after;
    ASSERT_TRUE(ReadXmpContainer(edited, &after));
    EXPECT_EQ(after.items[1].length.value, 123456u);
    EXPECT_EQ(after.items[2].length.value, 10u);
    EXPECT_EQ(after.micro_video_offset.value, 42u);
}

TEST(XmpContainer, FindsEveryNumberOfAProperty) {
    const std::string packet =
        "<rdf:Description tiff:ImageWidth=\"152\" exif:PixelXDimensions=\"1\" "
        "x:exif:PixelXDimension=\"2\">"
        "<exif:PixelXDimension>152</exif:PixelXDimension><exif:PixelXDimension>n/a</"
        "exif:PixelXDimension>"
        "<rdf:li exif:PixelXDimension = '7'/></rdf:Description>";
    struct Case {
        const char* name;
        std::vector<uint64_t> values;
    };
    const Case cases[] = {
        {"tiff:ImageWidth", {152}},
        {"exif:PixelXDimension", {152, 7}},
        {"exif:PixelYDimension", {}},
    };
    for (const Case& c : cases) {
        std::vector<XmpNumber> numbers = FindXmpNumbers(packet, c.name);
        ASSERT_EQ(numbers.size(), c.values.size()) << c.name;
        for (size_t i = 0; i < numbers.size(); ++i) {
            EXPECT_EQ(numbers[i].value, c.values[i]) << c.name;
            EXPECT_EQ(packet.substr(numbers[i].offset, numbers[i].size),
                      std::to_string(c.values[i]))
                << c.name;
        }
    }
}

// Every cut of a packet reads without going outside it.
TEST(XmpContainer, CutPacketsStayInside) {
    std::string packet = Padded(kDirectory, 20);
    for (size_t cut = 0; cut <= packet.size(); ++cut) {
        std::string part = packet.substr(0, cut);
        XmpContainer container;
        ReadXmpContainer(part, &container);
        for (const XmpContainerItem& item : container.items) {
            for (const XmpNumber* number : {&item.length, &item.padding}) {
                if (number->present) {
                    EXPECT_LE(number->offset + number->size, part.size()) << cut;
                }
            }
        }
        std::vector<XmpEdit> edits;
        for (const XmpContainerItem& item : container.items)
            edits.push_back({item.length, 123456789});
        EditXmpNumbers(part, edits);
        for (const XmpNumber& number : FindXmpNumbers(part, "Item:Length")) {
            EXPECT_LE(number.offset + number.size, part.size()) << cut;
        }
    }
}

}  // namespace
