// Histogram counting and graph smoothing (portable engine).
#include "codec/histogram.h"

#include <cstdlib>
#include <cstring>

#include "codec/preview_decoder.h"

// Counts the channel values of a decoded bitmap and turns the counts into graph heights.
// HistogramOfFile decodes a file and hands its pixels to ComputeHistogram, which puts colour
// pixels through LuminanceBin. SmoothHistogram then takes one array of counts, and the maximum it
// reports is the scale that HistogramBarHeight divides by. Nothing is kept between calls: the
// arrays belong to the caller and must hold kHistogramBins entries.
int LuminanceBin(int red, int green, int blue) {
    // The sum is rounded to double precision step by step in this order; a
    // neutral grey therefore lands one bin low for some levels (128 gives 127).
    double sum = 0.3 * red + 0.59 * green;
    sum += 0.11 * blue;
    int bin = static_cast<int>(sum);
    return bin > 255 ? 255 : bin;
}

bool ComputeHistogram(int width, int height, int bytes_per_pixel, const uint8_t* pixels,
                      int32_t* red, int32_t* green, int32_t* blue, int32_t* luminance) {
    std::memset(red, 0, sizeof(int32_t) * kHistogramBins);
    std::memset(green, 0, sizeof(int32_t) * kHistogramBins);
    std::memset(blue, 0, sizeof(int32_t) * kHistogramBins);
    std::memset(luminance, 0, sizeof(int32_t) * kHistogramBins);
    if (pixels == nullptr) return false;
    if (width <= 0 || height <= 0 || (bytes_per_pixel != 1 && bytes_per_pixel != 3)) return true;
    // A row of 3 colour pixels has 9 bytes and takes (9 + 3) & ~3 = 12. The 64-bit type keeps y *
    // stride from overflowing on large images.
    const int64_t stride = (int64_t{width} * bytes_per_pixel + 3) & ~int64_t{3};
    for (int y = 0; y < height; ++y) {
        const uint8_t* p = pixels + y * stride;
        if (bytes_per_pixel == 1) {
            for (int x = 0; x < width; ++x) ++luminance[p[x]];
        } else {
            for (int x = 0; x < width; ++x, p += 3) {
                int b = p[0];
                int g = p[1];
                int r = p[2];
                ++red[r];
                ++green[g];
                ++blue[b];
                ++luminance[LuminanceBin(r, g, b)];
            }
        }
    }
    return true;
}

void SmoothHistogram(const int32_t* counts, int32_t* graph, int32_t* maximum) {
    const float a = 0.5f;
    float s[kHistogramBins];
    s[0] = static_cast<float>(counts[0]);
    for (int i = 1; i < kHistogramBins; ++i)
        s[i] = a * static_cast<float>(counts[i]) + (1 - a) * s[i - 1];
    // The backward pass starts from the raw last count, as the forward pass did at bin 0. A lone
    // count of 8 in bin 100 is 4 after the first pass and about 2.67 after the second, so its
    // graph value is 682.
    s[255] = static_cast<float>(counts[255]);
    for (int i = 254; i >= 0; --i) s[i] = (1 - a) * s[i + 1] + a * s[i];
    *maximum = 0;
    for (int i = 0; i < kHistogramBins; ++i) {
        float scaled = s[i] * 256.0f;
        // Counts above 2^23 in a bin (a big, clipped full-size image) would
        // overflow 32 bits in units of 1/256: such bins stand at the limit.
        graph[i] = scaled >= 2147483520.0f ? 2147483520 : static_cast<int32_t>(scaled);
        if (i >= 2 && i <= 253 && graph[i] > *maximum) *maximum = graph[i];
    }
}

int HistogramBarHeight(int32_t value, int32_t maximum) {
    if (maximum <= 0 || value <= 0) return 0;
    // Half the maximum is added to round to nearest. With maximum 1000, value 500 gives 32500 /
    // 1000 = 32, and value 1000 gives 64, which is cut to 63.
    int64_t y = (int64_t{value} * 64 + maximum / 2) / maximum;
    return y > 63 ? 63 : static_cast<int>(y);
}

bool HistogramOfFile(const char* path, int32_t* red, int32_t* green, int32_t* blue,
                     int32_t* luminance) {
    std::memset(red, 0, sizeof(int32_t) * kHistogramBins);
    std::memset(green, 0, sizeof(int32_t) * kHistogramBins);
    std::memset(blue, 0, sizeof(int32_t) * kHistogramBins);
    std::memset(luminance, 0, sizeof(int32_t) * kHistogramBins);
    // Both start null so that the frees at the end are harmless when the decoder sets neither.
    uint8_t* header = nullptr;
    uint8_t* pixels = nullptr;
    if (DecodePreview(path, -1, -1, &header, &pixels)) {
        DibHeader dib;
        std::memcpy(&dib, header, sizeof dib);
        ComputeHistogram(dib.width, dib.height, dib.bit_count / 8, pixels, red, green, blue,
                         luminance);
    }
    std::free(header);
    std::free(pixels);
    return true;
}
