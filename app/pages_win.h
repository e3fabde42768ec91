// The command pages: every control of the six tab pages in the page panel,
// page switching, the owner-drawn frames and links, the image commands'
// enabling and the number field filter (Win32 user interface).
#pragma once

#include <windows.h>

struct AppState;

constexpr int kPageCount = 6;
constexpr int kPagePanelWidth = 330;

// Creates every page control in the panel, page by page and row by row, then
// moves the frames 228, 332 and 333 to the bottom of the z-order.
// The Settings page starts from the options, folder and date format of state.
void CreatePageControls(AppState* state);
// The window's DPI (96 when the system cannot say).
int WindowDpi(HWND window);
// Places every page control for state->dpi and the texts they show now:
// scaled from the 96-DPI table, widened where a text does not fit, the
// controls behind a widened one moved along.
void LayOutPageControls(AppState* state);
// The bottom of the lowest page control at 96 DPI.
int PagesHeight();
// The page panel's width found by the last layout (330 at 96 DPI when every text fits).
int PagePanelWidth();
// The image page's pictures loaded at the size of state->dpi.
void ScaleBitmapButtons(AppState* state);

// Fills the edge block list with its three choices in the current language
// and selects one (0 keep, 1 trim, 2 refuse).
void FillEdgeBlocksList(HWND panel, int selected);
// The filter list of the Image page, its entries in the language and the
// ListFilter selected.
void FillFilterList(HWND panel, int selected);
// Shows the controls of the tab control's selected page, hides all others.
void ShowPageControls(HWND tab, HWND panel);
// Draws the frames 228, 332, 333 and the links 330, 331; false for other controls.
bool DrawPageItem(const DRAWITEMSTRUCT* item, HBRUSH face_brush);
// Controls 229, 231, 230 and 254 follow enable; 232 also needs the clipboard's EXIF block.
void EnableImageCommands(HWND panel, bool enable, bool clipboard_has_exif);
// Keeps only digits and the first minus sign in the number fields (centred or
// digits-only edits); false only when the guard was already set.
bool FilterNumericField(HWND window, int id, bool* guard);

// The tab control of the pages inside the information container.
HWND TabControl(const AppState* app);
