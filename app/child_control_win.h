// Child controls made with the app font (Win32 user interface).
#pragma once

#include <windows.h>

// A child, visible window of the given style (plus clip-siblings and
// clip-children when clip is set) with the app font set on it.
HWND CreateChildControl(DWORD ex_style, const wchar_t* class_name, const wchar_t* text, DWORD style, int x, int y,
                        int width, int height, HWND parent, int id, bool clip);
// The font CreateChildControl gives every control.
void SetChildControlFont(HFONT font);
