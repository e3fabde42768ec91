// The thumbnail of a photo for a square cell, upright (portable engine): the
// photo's EXIF thumbnail when it is good enough for the cell, otherwise the
// eighth-size decode of the photo (only the DC term of each block), fitted
// into the cell without aliasing and turned as its EXIF Orientation says.
#pragma once

#include <cstdint>
#include <vector>

// Why the EXIF thumbnail was not used (None when it was).
enum class ThumbnailRefusal : int32_t {
    None = 0,
    Absent = 1,       // no EXIF block, or no JPEG thumbnail inside it
    NotBaseline = 2,  // progressive or another kind the decoder does not take
    TooSmall = 3,     // its longer side below 3/4 of the cell's
    WrongAspect = 4,  // its aspect ratio more than 2 % from the photo's
    Damaged = 5,      // its headers or its image data are damaged
};

enum class ThumbnailStatus : int32_t {
    Made = 0,
    CannotOpen = 1,  // the file cannot be opened or read
    NotHandled = 2,  // a JPEG of a kind the decoder does not take (progressive...)
    Damaged = 3,     // not a JPEG, damaged headers or damaged image data
    NoMemory = 4,
};

struct Thumbnail {
    int width = 0;  // fitted into the cell, upright
    int height = 0;
    int64_t stride = 0;           // bytes a row, a multiple of 4
    std::vector<uint8_t> pixels;  // blue-green-red, top row first
    int photo_width = 0;          // the photo's frame as stored
    int photo_height = 0;
    int orientation = 1;                                  // its EXIF Orientation, 1 to 8
    bool from_exif = false;                               // made from the EXIF thumbnail
    ThumbnailRefusal refusal = ThumbnailRefusal::Absent;  // why not, when not
};

// True when an EXIF thumbnail of thumb_width x thumb_height may stand for a
// photo of photo_width x photo_height in a cell of cell pixels: its longer
// side at least 3/4 of the cell and its aspect ratio within 2 % of the
// photo's (cameras pad the thumbnail of a 3:2 photo to 4:3 with black bars).
// *refusal says why not.
bool ExifThumbnailFits(int thumb_width, int thumb_height, int photo_width, int photo_height,
                       int cell, ThumbnailRefusal* refusal);

// What the thumbnail view reads of a photo's head before it decodes: the
// first frame header before the scan and the first EXIF segment there.
struct ThumbnailHead {
    int frame_code = 0;  // the SOFn marker code
    int width = 0;
    int height = 0;
    int orientation = 1;       // EXIF Orientation, 1 to 8
    int64_t thumb_offset = 0;  // the EXIF thumbnail's first byte in the file
    int64_t thumb_length = 0;  // 0 without one inside the EXIF segment
};

// Reads the head of the photo at path (UTF-8); false when it cannot be
// opened, is no JPEG, has no frame header before its scan or a segment
// before that is damaged.
bool ReadThumbnailHead(const char* path, ThumbnailHead* head);

// Makes the thumbnail of the photo at path (UTF-8) for a cell of cell x cell
// pixels (16 to 1024). upright turns it as its EXIF Orientation says (as the
// photos are shown); false leaves it as stored. A photo smaller than the cell
// keeps its size.
ThumbnailStatus MakeThumbnail(const char* path, int cell, bool upright, Thumbnail* thumbnail);
