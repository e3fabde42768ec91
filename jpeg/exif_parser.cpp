// The EXIF parser (portable engine).
#include "jpeg/exif_parser.h"

bool ParseExifData(JpegFile*, const uint8_t*, size_t) { return true; }
