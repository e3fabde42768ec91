// DecodePreview outside Windows: the project's own decoder alone (the
// Windows build adds the Windows Imaging Component for the files it does
// not decode, in controls/preview_wic_win.cpp).
#include "codec/preview_decoder.h"

bool DecodePreview(const char* path, int target_width, int target_height, uint8_t** header,
                   uint8_t** pixels) {
    return DecodeOwnPreview(path, target_width, target_height, 0, header, pixels, nullptr) ==
           PreviewDecoded;
}
