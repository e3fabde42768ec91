// DecodePreview on Windows: the project's own decoder first, and for the
// JPEG kinds it leaves aside (progressive, arithmetic, CMYK, several scans)
// the Windows Imaging Component at full size, reduced by averaging blocks of
// 2^n x 2^n pixels (Win32 side).
//
// WIC offers no reduced-size decoding under Wine (no IWICBitmapSourceTransform),
// so the reduction is done here, a band of rows at a time.
#include <windows.h>
#include <wincodec.h>

#include <cstdlib>
#include <cstring>

#include "base/file_io.h"
#include "platform/holders_win.h"
#include "codec/preview_decoder.h"

namespace {

// Decodes through WIC into the preview layout. Greyscale goes through
// 32bppBGR (8bppGray to 24bppBGR fails under Wine) and keeps one channel;
// everything else, CMYK included, converts to 24bppBGR.
bool DecodeWithWic(const char* path, int target_width, int target_height, uint8_t** header,
                   uint8_t** pixels) {
    *header = NewPreviewHeader();
    // The header belongs to the caller from here on, even when a later step returns false.
    if (*header == nullptr) return false;
    // Declared before the interface pointers, so it is destroyed after them: COM has to stay
    // initialised until they are released.
    ComApartment apartment;
    ComPtr<IWICImagingFactory> factory;
    if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                IID_IWICImagingFactory, reinterpret_cast<void**>(factory.Out()))))
        return false;
    std::wstring wide = Utf8ToWide(path);
    ComPtr<IWICBitmapDecoder> decoder;
    if (FAILED(factory->CreateDecoderFromFilename(wide.c_str(), nullptr, GENERIC_READ,
                                                  WICDecodeMetadataCacheOnDemand, decoder.Out())))
        return false;
    ComPtr<IWICBitmapFrameDecode> frame;
    if (FAILED(decoder->GetFrame(0, frame.Out()))) return false;
    UINT width = 0;
    UINT height = 0;
    WICPixelFormatGUID format{};
    if (FAILED(frame->GetSize(&width, &height)) || FAILED(frame->GetPixelFormat(&format)))
        return false;
    // The upper limit also keeps the row size small: 65535 pixels of 4 bytes are 262140 bytes.
    if (width == 0 || height == 0 || width > 65535 || height > 65535) return false;
    const bool grey = IsEqualGUID(format, GUID_WICPixelFormat8bppGray);
    const int channels = grey ? 1 : 3;
    const int source_bytes = grey ? 4 : 3;
    ComPtr<IWICFormatConverter> converter;
    if (FAILED(factory->CreateFormatConverter(converter.Out())) ||
        FAILED(converter->Initialize(
            frame.Get(), grey ? GUID_WICPixelFormat32bppBGR : GUID_WICPixelFormat24bppBGR,
            WICBitmapDitherTypeNone, nullptr, 0.0, WICBitmapPaletteTypeCustom)))
        return false;

    const int divisor = ChoosePreviewDivisor(static_cast<int>(width), static_cast<int>(height),
                                             target_width, target_height);
    // Rounded up, so a partial block at the edge gets its own pixel: 1001 columns with a divisor
    // of 8 give 126, the last one made from a single column.
    const int out_width = static_cast<int>((width + divisor - 1) / divisor);
    const int out_height = static_cast<int>((height + divisor - 1) / divisor);
    const int64_t stride = PreviewStride(out_width, channels);
    // The product is formed in 64 bits and tested before anything is allocated from it.
    if (stride * out_height > kPreviewMaxPixelBytes) return false;
    SetPreviewImage(*header, out_width, out_height, channels);
    *pixels = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(stride * out_height)));
    const UINT source_stride = width * source_bytes;
    uint8_t* band =
        static_cast<uint8_t*>(std::malloc(static_cast<size_t>(source_stride) * divisor));
    // Three sums per output pixel, also for greyscale, which uses just the first. With a divisor
    // of 8 a sum reaches at most 255 * 64 = 16320.
    uint32_t* sums =
        static_cast<uint32_t*>(std::malloc(sizeof(uint32_t) * 3 * static_cast<size_t>(out_width)));
    // A failed allocation skips the loop and still reaches the shared clean-up.
    bool ok = *pixels != nullptr && band != nullptr && sums != nullptr;
    for (int oy = 0; ok && oy < out_height; ++oy) {
        int first = oy * divisor;
        // The last band may be shorter, and CopyPixels must not be asked for rows beyond the
        // image.
        int rows =
            static_cast<int>(height) - first < divisor ? static_cast<int>(height) - first : divisor;
        WICRect rect{0, first, static_cast<INT>(width), rows};
        // WIC decodes on demand, so a damaged file may fail here, after earlier bands have
        // succeeded.
        if (FAILED(converter->CopyPixels(&rect, source_stride, source_stride * rows, band))) {
            ok = false;
            break;
        }
        std::memset(sums, 0, sizeof(uint32_t) * 3 * out_width);
        for (int r = 0; r < rows; ++r) {
            const uint8_t* in = band + static_cast<size_t>(r) * source_stride;
            for (UINT x = 0; x < width; ++x, in += source_bytes) {
                uint32_t* s = sums + 3 * (x / divisor);
                // In a greyscale source the three colour bytes are equal, so the first is enough.
                s[0] += in[0];
                if (!grey) {
                    s[1] += in[1];
                    s[2] += in[2];
                }
            }
        }
        uint8_t* out = *pixels + oy * stride;
        for (int ox = 0; ox < out_width; ++ox) {
            int columns = static_cast<int>(width) - ox * divisor < divisor
                              ? static_cast<int>(width) - ox * divisor
                              : divisor;
            // The number of pixels really summed; dividing by the full block would darken the
            // right and bottom edges.
            uint32_t count = static_cast<uint32_t>(columns * rows);
            // Adding half the count rounds to the nearest value: a sum of 6432 over 64 pixels is
            // 100.5 and gives 101.
            for (int c = 0; c < channels; ++c)
                out[ox * channels + c] =
                    static_cast<uint8_t>((sums[3 * ox + c] + count / 2) / count);
        }
        // The buffer comes from malloc, so the padding at the end of each row is cleared by hand.
        for (int64_t k = int64_t{out_width} * channels; k < stride; ++k) out[k] = 0;
    }
    // The pixel buffer is not freed on failure; like the header, it is left to the caller.
    std::free(band);
    std::free(sums);
    return ok;
}

}  // namespace

bool DecodePreview(const char* path, int target_width, int target_height, uint8_t** header,
                   uint8_t** pixels) {
    // Both results are set to null, so the caller can free them without a special case.
    if (path == nullptr) {
        *header = *pixels = nullptr;
        return false;
    }
    PreviewStatus status =
        DecodeOwnPreview(path, target_width, target_height, 0, header, pixels, nullptr);
    // WIC is tried just for files the first decoder declines; when it takes a file and fails, that
    // result is final.
    if (status != PreviewNotHandled) return status == PreviewDecoded;
    // Needed before the second attempt: DecodeWithWic overwrites the header pointer and may return
    // without setting pixels, which must then be null.
    std::free(*header);
    std::free(*pixels);
    *header = *pixels = nullptr;
    return DecodeWithWic(path, target_width, target_height, header, pixels);
}
