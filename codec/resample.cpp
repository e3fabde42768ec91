// Area-averaging and linear scaling of 8-bit pictures (portable engine).
//
// The scale is separable: each target column gets a list of source columns
// with weights in units of 1/16384 that sum to 16384 (and the same for the
// rows). The horizontal pass keeps 8 fractional bits in 16-bit samples, the
// vertical pass rounds once at the end, so a flat picture stays exactly flat.
#include "codec/resample.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kWeightBits = 14;
constexpr int kWeightOne = 1 << kWeightBits;

struct Taps {
    std::vector<int32_t> first;   // first source index of each target index
    std::vector<int32_t> count;   // how many source indices follow
    std::vector<int32_t> offset;  // where its weights start in weights
    std::vector<int32_t> weights;
};

// The weights of each of target target indices over source source indices.
void BuildTaps(int source, int target, Taps* taps) {
    taps->first.resize(static_cast<size_t>(target));
    taps->count.resize(static_cast<size_t>(target));
    taps->offset.resize(static_cast<size_t>(target));
    taps->weights.clear();
    double scale = static_cast<double>(source) / target;
    std::vector<double> raw;
    for (int d = 0; d < target; ++d) {
        raw.clear();
        int first = 0;
        if (scale >= 1.0) {
            // The source interval [d, d + 1) * scale, each pixel by its covered part.
            double low = d * scale;
            double high = std::min<double>(source, (d + 1) * scale);
            first = static_cast<int>(low);
            for (int s = first; s < source && s < high; ++s) {
                double covered = std::min<double>(high, s + 1) - std::max<double>(low, s);
                raw.push_back(std::max(0.0, covered));
            }
        } else {
            // Between the two source centres around the target centre.
            double centre = (d + 0.5) * scale - 0.5;
            double base = std::floor(centre);
            double fraction = centre - base;
            int left = static_cast<int>(base);
            int right = left + 1;
            left = std::clamp(left, 0, source - 1);
            right = std::clamp(right, 0, source - 1);
            first = left;
            if (right == left) {
                raw.push_back(1.0);
            } else {
                raw.push_back(1.0 - fraction);
                raw.push_back(fraction);
            }
        }
        double total = 0;
        for (double w : raw) total += w;
        if (raw.empty() || total <= 0) {
            raw.assign(1, 1.0);
            total = 1.0;
            first = std::min(first, source - 1);
        }
        taps->first[static_cast<size_t>(d)] = first;
        taps->count[static_cast<size_t>(d)] = static_cast<int32_t>(raw.size());
        taps->offset[static_cast<size_t>(d)] = static_cast<int32_t>(taps->weights.size());
        int32_t sum = 0;
        for (double w : raw) {
            int32_t q = static_cast<int32_t>(std::lround(w / total * kWeightOne));
            taps->weights.push_back(q);
            sum += q;
        }
        // The rounding error goes to the largest weight: the weights sum to one.
        size_t start = static_cast<size_t>(taps->offset[static_cast<size_t>(d)]);
        size_t biggest = start;
        for (size_t i = start; i < taps->weights.size(); ++i) {
            if (taps->weights[i] > taps->weights[biggest]) biggest = i;
        }
        taps->weights[biggest] += kWeightOne - sum;
    }
}

}  // namespace

void FitInBox(int width, int height, int box_width, int box_height, bool grow, int* fitted_width,
              int* fitted_height) {
    if (width <= 0 || height <= 0 || box_width <= 0 || box_height <= 0) {
        *fitted_width = std::max(1, std::min(width, box_width));
        *fitted_height = std::max(1, std::min(height, box_height));
        return;
    }
    if (!grow && width <= box_width && height <= box_height) {
        *fitted_width = width;
        *fitted_height = height;
        return;
    }
    // Width-bound when width / height >= box_width / box_height.
    if (int64_t{width} * box_height >= int64_t{height} * box_width) {
        *fitted_width = box_width;
        *fitted_height = static_cast<int>(
            std::max<int64_t>(1, (int64_t{height} * box_width * 2 + width) / (int64_t{width} * 2)));
    } else {
        *fitted_height = box_height;
        *fitted_width = static_cast<int>(std::max<int64_t>(
            1, (int64_t{width} * box_height * 2 + height) / (int64_t{height} * 2)));
    }
}

bool ResamplePixels(const uint8_t* source, int source_width, int source_height,
                    int64_t source_stride, int channels, uint8_t* target, int target_width,
                    int target_height, int64_t target_stride) {
    if (source_width <= 0 || source_height <= 0 || target_width <= 0 || target_height <= 0 ||
        channels <= 0 || channels > 4)
        return false;
    Taps columns;
    Taps rows;
    BuildTaps(source_width, target_width, &columns);
    BuildTaps(source_height, target_height, &rows);
    // Only the source rows some target row uses are scaled across, each once,
    // kept in a ring as tall as the widest row list.
    int ring_rows = 1;
    for (int32_t c : rows.count) ring_rows = std::max(ring_rows, static_cast<int>(c));
    size_t line = static_cast<size_t>(target_width) * static_cast<size_t>(channels);
    std::vector<uint16_t> ring(line * static_cast<size_t>(ring_rows));
    std::vector<int32_t> ring_source(static_cast<size_t>(ring_rows), -1);
    std::vector<int32_t> sum(line);
    for (int ty = 0; ty < target_height; ++ty) {
        std::fill(sum.begin(), sum.end(), 0);
        int first_row = rows.first[static_cast<size_t>(ty)];
        int count_rows = rows.count[static_cast<size_t>(ty)];
        const int32_t* row_weights =
            &rows.weights[static_cast<size_t>(rows.offset[static_cast<size_t>(ty)])];
        for (int k = 0; k < count_rows; ++k) {
            int sy = first_row + k;
            size_t slot = static_cast<size_t>(sy % ring_rows);
            uint16_t* across = &ring[slot * line];
            if (ring_source[slot] != sy) {
                ring_source[slot] = sy;
                const uint8_t* in = source + static_cast<int64_t>(sy) * source_stride;
                for (int tx = 0; tx < target_width; ++tx) {
                    int first = columns.first[static_cast<size_t>(tx)];
                    int count = columns.count[static_cast<size_t>(tx)];
                    const int32_t* w =
                        &columns
                             .weights[static_cast<size_t>(columns.offset[static_cast<size_t>(tx)])];
                    for (int ch = 0; ch < channels; ++ch) {
                        const uint8_t* p = in + static_cast<int64_t>(first) * channels + ch;
                        int32_t acc = 0;
                        for (int i = 0; i < count; ++i)
                            acc += w[i] * p[static_cast<int64_t>(i) * channels];
                        across[static_cast<size_t>(tx) * static_cast<size_t>(channels) +
                               static_cast<size_t>(ch)] =
                            static_cast<uint16_t>((acc + (1 << (kWeightBits - 9))) >>
                                                  (kWeightBits - 8));
                    }
                }
            }
            int32_t w = row_weights[k];
            for (size_t i = 0; i < line; ++i) sum[i] += w * across[i];
        }
        uint8_t* out = target + static_cast<int64_t>(ty) * target_stride;
        for (size_t i = 0; i < line; ++i) {
            int32_t v = (sum[i] + (1 << (kWeightBits + 7))) >> (kWeightBits + 8);
            out[i] = static_cast<uint8_t>(std::clamp(v, 0, 255));
        }
    }
    return true;
}
