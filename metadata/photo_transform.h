// Turning a photo as the user sees it (portable engine): the EXIF
// Orientation composed with the operation into one lossless transform, the
// EXIF block made true for the result (Orientation 1, dimensions, the
// thumbnail turned alike), the second images of an MPF file turned alike and
// their index rewritten, and the edge blocks kept, trimmed or refused.
#pragma once

#include <cstdio>
#include <vector>

#include "codec/jpeg_transform.h"
#include "codec/orientation.h"

// What a turn did beyond the photo itself, for the progress text.
struct PhotoTransformReport {
    bool thumbnail_trimmed;  // the thumbnail lost its partial edge blocks
};

struct PhotoTransformOptions {
    // Compose with the file's Orientation and rewrite the metadata; without
    // it the transform is the plain one that leaves the metadata as it is.
    bool upright;
    EdgeBlocks edges;
    // When set, receives what the turn did (cleared at the start).
    PhotoTransformReport* report = nullptr;
};

enum class PhotoResult {
    Turned,   // the output holds the turned photo
    Upright,  // nothing to do: the output holds an unchanged copy
    Failed,   // file->error tells why; the output may hold an incomplete file
};

// The identity operation: with upright set, turns each photo by its own
// Orientation ("Rotate upright").
constexpr TransformFlags kUprightOnly = {false, false, false};

// Writes the turned photo of source_path into an open writer that the caller
// closes. With an identity transform to do (a photo already upright for
// kUprightOnly) the output is a byte copy and the result Upright.
PhotoResult TransformPhotoInto(JpegFile* file, const char* source_path, CheckedWriter* out,
                               TransformFlags operation, const PhotoTransformOptions& options);
// The same to output_path; on failure no file is left at output_path.
PhotoResult TransformPhoto(JpegFile* file, const char* source_path, const char* output_path,
                           TransformFlags operation, const PhotoTransformOptions& options);

// The size of the frame after the transform, for a source of width x height
// pixels with the given MCU size.
void TransformedSize(int32_t width, int32_t height, int32_t mcu_width, int32_t mcu_height,
                     TransformFlags flags, bool trim, int32_t* new_width, int32_t* new_height);

// A JPEG image inside a file, by its first byte and its length.
struct JpegPart {
    int64_t offset;
    int64_t size;
};
// The JPEG images of a file: the main one first (offset 0, the file's
// length), then the EXIF thumbnail and the MPF second images that its first
// EXIF and MPF segments point at inside the file.
std::vector<JpegPart> JpegPartsOf(std::FILE* stream);
