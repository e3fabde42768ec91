// The commands on the information pane's rows: the bytes of a value shown as
// its size, "Show on map", and the "Readable values" box that chooses the
// pane's texts (Win32 user interface).
#pragma once

#include <string>

struct AppState;

// Opens the data display of the first bytes of the pane's row when its
// value is shown as its size; false (nothing opened) for any other row.
bool ShowInfoRowBytes(AppState* app, int row);
// The pane's menu at the cursor: "Show on map", available when the photo
// states a position. The chosen entry arrives as a WM_COMMAND of its id.
void ShowInfoPaneMenu(AppState* app);
// Opens the OpenStreetMap page of the shown photo's position with the
// system's browser; false, nothing opened, without a position.
bool ShowShownPhotoOnMap(AppState* app);
// The pane shows the readable value texts (on) or the original ones.
void SetReadableValues(AppState* app, bool on);

// The address "Show on map" opens for the pane's photo, or "" without a position.
std::string ShownPhotoMapUrl(const AppState* app);

// Opens url (UTF-8) with the system's browser; tests put their own opener here.
extern bool (*g_open_url)(const char* url);
