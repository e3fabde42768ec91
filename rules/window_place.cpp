// Where a small window goes beside a main window (portable engine).
#include "rules/window_place.h"

#include <algorithm>

void PlaceBesideMain(const PlaceRect& main, const PlaceRect& work, int width, int height,
                     bool has_stored, int stored_x, int stored_y, int* x, int* y) {
    if (main.right + width <= work.right) {
        *x = main.right;
        *y = main.top;
    } else if (main.left - width >= work.left) {
        *x = main.left - width;
        *y = main.top;
    } else if (has_stored) {
        *x = stored_x;
        *y = stored_y;
    } else {
        *x = main.left;
        *y = main.bottom - height;
    }
    // On the work area, its top-left corner first when it is larger.
    *x = std::max(work.left, std::min(*x, work.right - width));
    *y = std::max(work.top, std::min(*y, work.bottom - height));
}

PlaceRect FirstStartPlace(const PlaceRect& work) {
    int width = (work.right - work.left) * 4 / 5;
    int height = (work.bottom - work.top) * 4 / 5;
    int left = work.left + (work.right - work.left - width) / 2;
    int top = work.top + (work.bottom - work.top - height) / 2;
    return {left, top, left + width, top + height};
}
