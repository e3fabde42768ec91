// Scaling a picture of 8-bit samples to another size without aliasing
// (portable engine): area averaging when it shrinks, so that every source
// pixel counts by the part of it that a target pixel covers, and linear
// interpolation when it grows. Used by the thumbnails and the viewer.
#pragma once

#include <cstdint>

// The size of a width x height picture fitted into a box of box_width x
// box_height with its aspect ratio kept: the larger of the two that touches
// the box on one side, each side at least 1. A picture that fits already is
// scaled up only when grow is true.
void FitInBox(int width, int height, int box_width, int box_height, bool grow, int* fitted_width,
              int* fitted_height);

// Scales source (source_width x source_height, rows of source_stride bytes,
// channels samples a pixel) into target (target_width x target_height, rows
// of target_stride bytes). False when a size is not positive or memory for
// the weights is short.
bool ResamplePixels(const uint8_t* source, int source_width, int source_height,
                    int64_t source_stride, int channels, uint8_t* target, int target_width,
                    int target_height, int64_t target_stride);
