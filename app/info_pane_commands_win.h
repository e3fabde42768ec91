// The commands on the information pane's rows: the bytes of a value shown as
// its size, "Show on map", and the "Readable values" box that chooses the
// pane's texts (Win32 user interface).
#pragma once

#include <windows.h>

#include <string>

#include "app/commands_win.h"

struct AppState;

// A double click on a row whose value is its size opens the data display
// of its first bytes.
bool OnInfoPaneDoubleClick(AppState* app, const ControlEvent& event, LRESULT* result);
// A right click on the pane opens its menu ("Show on map", available when
// the photo states a position).
bool OnInfoPaneRightClick(AppState* app, const ControlEvent& event, LRESULT* result);
// Opens the OpenStreetMap page of the shown photo's position with the
// system's browser; nothing without a position.
bool OnShowOnMap(AppState* app, const ControlEvent& event, LRESULT* result);
bool OnReadableValuesBox(AppState* app, const ControlEvent& event, LRESULT* result);

// The address "Show on map" opens for the pane's photo, or "" without a position.
std::string ShownPhotoMapUrl(const AppState* app);

// Opens url (UTF-8) with the system's browser; tests put their own opener here.
extern bool (*g_open_url)(const char* url);
