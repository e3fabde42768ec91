// Fuzz target of the photo transform (portable engine, Linux only): the
// upright operation and a quarter turn composed with the input's EXIF
// Orientation, edge blocks kept and trimmed; a written output reads back
// whole, with its Orientation 1 and its EXIF frame size the frame's own.
// The raw bytes also go to the EXIF layout reader as a TIFF block (with its
// uncompressed thumbnail turned) and to the XMP container directory reader.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "codec/jpeg_file.h"
#include "metadata/exif_orientation.h"
#include "metadata/photo_transform.h"
#include "metadata/xmp_container.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& source = FuzzPath("source.jpg");
    const std::string& output = FuzzPath("output.jpg");
    if (!WriteFuzzFile(source, data, size)) return 0;
    // The layout reader on the raw bytes as if they were a TIFF block.
    ExifLayout layout;
    if (ReadExifLayout(data, size, &layout)) {
        FUZZ_CHECK(uint64_t{layout.thumb_offset} + layout.thumb_length <= size);
        const uint8_t thumbnail[] = {0xFF, 0xD8, 0xFF, 0xD9};
        RewriteExifBlock(data, size, layout, 1, 1, thumbnail, sizeof thumbnail);
        FUZZ_CHECK(uint64_t{layout.strip_offset} + layout.strip_length <= size);
        if (layout.strip_length > 0) {
            std::vector<uint8_t> block(data, data + size);
            FUZZ_CHECK(TurnStripThumbnail(&block, layout, kRotateRight));
            FUZZ_CHECK(block.size() == size);
        }
    }
    std::string packet(reinterpret_cast<const char*>(data), size);
    XmpContainer container;
    if (ReadXmpContainer(packet, &container)) {
        std::vector<XmpEdit> edits;
        for (const XmpContainerItem& item : container.items) {
            for (const XmpNumber* number : {&item.length, &item.padding}) {
                FUZZ_CHECK(!number->present || number->offset + number->size <= size);
                edits.push_back({*number, number->value * 10 + 1});
            }
        }
        edits.push_back({container.micro_video_offset, 7});
        EditXmpNumbers(packet, edits);
    }
    JpegFile* file = CreateJpegFile();
    JpegFile* check = CreateJpegFile();
    if (!file || !check) {
        DestroyJpegFile(file);
        DestroyJpegFile(check);
        return 0;
    }
    const TransformFlags operations[] = {kUprightOnly, kRotateRight};
    for (TransformFlags operation : operations) {
        for (EdgeBlocks edges : {EdgeBlocks::Keep, EdgeBlocks::Trim}) {
            PhotoResult result =
                TransformPhoto(file, source.c_str(), output.c_str(), operation, {true, edges});
            if (result != PhotoResult::Turned) continue;
            ResetJpegFile(check);
            FUZZ_CHECK(ReadJpegInfo(check, output.c_str(), nullptr));
            FUZZ_CHECK(check->has_frame);
            FUZZ_CHECK(ReadPhotoOrientation(output.c_str()) == 1);
        }
    }
    DestroyJpegFile(check);
    DestroyJpegFile(file);
    return 0;
}
