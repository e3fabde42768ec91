// The DCT coefficients of a JPEG file as its scan decodes them, without a
// transform: what a lossless operation must keep (test support).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The coefficients of a file as decoded without transform, a plane per
// component with its sampling factors.
struct Coefficients {
    int width = 0;
    int height = 0;
    int count = 0;
    std::vector<std::vector<int16_t>> planes;
    int h[4] = {};
    int v[4] = {};
};

bool ReadCoefficients(const std::string& path, Coefficients* out);
