// Histograms of a decoded image for the histogram window: counting the red,
// green, blue and luminance values, and the smoothing and scaling of the
// graphs (portable engine).
#pragma once

#include <cstdint>

constexpr int kHistogramBins = 256;
// Array order everywhere: red, green, blue, luminance.
enum HistogramChannel {
    HistogramRed = 0,
    HistogramGreen = 1,
    HistogramBlue = 2,
    HistogramLuminance = 3
};

// Counts the values of a bitmap of rows padded to multiples of 4 bytes:
// 1 byte per pixel counts grey levels in luminance only; 3 bytes per pixel
// (blue, green, red) count each channel and the luminance
// trunc((0.3 r + 0.59 g) + 0.11 b) in double precision. The four arrays are
// zeroed first; false (and nothing counted) when pixels is null.
bool ComputeHistogram(int width, int height, int bytes_per_pixel, const uint8_t* pixels,
                      int32_t* red, int32_t* green, int32_t* blue, int32_t* luminance);

// The luminance bin of one colour pixel.
int LuminanceBin(int red, int green, int blue);

// One graph of the window: the counts smoothed by a forward and a backward
// exponential filter (weight 1/2, single precision) in units of 1/256 count,
// and its maximum over bins 2 to 253 (the extreme bins are left out so that
// clipped blacks and whites do not flatten the graph).
void SmoothHistogram(const int32_t* counts, int32_t* graph, int32_t* maximum);

// Height in pixels, 0 to 63, of the bar of a graph value against the
// graph's maximum (greater than 0): value x 64 / maximum rounded to nearest.
int HistogramBarHeight(int32_t value, int32_t maximum);

// Decodes the file at full size and counts its values; the four arrays stay
// zero when it cannot be decoded. Always true.
bool HistogramOfFile(const char* path, int32_t* red, int32_t* green, int32_t* blue,
                     int32_t* luminance);
