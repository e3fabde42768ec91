// The histogram window: a hidden-by-default, always-on-top tool window of
// class "HistogramClass" with four stacked graphs, red, green, blue and
// luminance, each 256 one-pixel bars wide (Win32 user interface).
#pragma once

#include <windows.h>

#include <cstdint>

#include "codec/histogram.h"

struct HistogramWindow {
    uint8_t visible;                    // whether the window is meant to be shown
    int32_t command_id;                 // reported to the owner when the user closes the window
    int32_t graphs[4][kHistogramBins];  // smoothed, in units of 1/256 count
    int32_t maxima[4];                  // per graph, the largest value of bins 2 to 253
    HWND owner;                         // receives the close notification
    HWND window;                        // null after destruction
    int32_t dpi = 96;                   // the window's size and graphs are scaled by dpi / 96
};

// The client size at 96 DPI.
constexpr int kHistogramClientWidth = 264;
constexpr int kHistogramClientHeight = 288;
// Notification code of WM_COMMAND posted to the owner when the user closes it.
constexpr int kHistogramClosed = 1;
constexpr int kHistogramMoved = 2;  // the user moved the window; the command's lparam is 0

// Registers the class and creates the hidden window; caption is UTF-8.
HistogramWindow* CreateHistogramWindow(HistogramWindow* histogram, HINSTANCE instance, HWND owner,
                                       int command_id, const char* caption);
void DestroyHistogramWindow(HistogramWindow* histogram);
void ShowHistogramWindow(HistogramWindow* histogram, bool show);
void SetHistogramTitle(HistogramWindow* histogram, const char* text);
// Scales the client size and the graphs for dpi (96 when created); the
// window keeps its top-left corner.
void SetHistogramDpi(HistogramWindow* histogram, int dpi);
// Copies, smooths and scales the four arrays (red, green, blue, luminance) and repaints.
void SetHistogramData(HistogramWindow* histogram, const int32_t* red, const int32_t* green,
                      const int32_t* blue, const int32_t* luminance);
// Paints the four graphs, scaled by the window's DPI, into a device context
// of the client's size.
void HistogramPaintInto(const HistogramWindow* histogram, HDC dc);
