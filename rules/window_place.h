// Where a small window goes beside a main window so that it is on the screen
// and covers none of the panes the user reads (portable engine).
#pragma once

struct PlaceRect {
    int left, top, right, bottom;
};

// The top-left corner for a window of width x height: right of the main
// window at its top when it fits on the work area, else left of it, else the
// stored place when there is one, else the main window's bottom-left corner.
// The result is moved inside the work area in every case.
void PlaceBesideMain(const PlaceRect& main, const PlaceRect& work, int width, int height,
                     bool has_stored, int stored_x, int stored_y, int* x, int* y);

// The main window of a first start: 80 % of the work area each way, centred on it.
PlaceRect FirstStartPlace(const PlaceRect& work);
