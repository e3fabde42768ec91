// Open-with for the viewer's double click and the file list's activated row
// (Win32 user interface).
#include "app/open_with_win.h"

#include <shellapi.h>

#include <cstdio>
#include <string>

#include "app/app_state_win.h"
#include "base/file_io.h"
#include "controls/file_list_win.h"

namespace {

constexpr INT_PTR kNoAssociation = 31;  // SE_ERR_NOASSOC

}  // namespace

bool OpenWithAssociatedProgram(AppState* app, const char* path) {
    if (!path || !path[0]) return false;
    std::wstring wide_path = Utf8ToWide(path);
    auto answer = reinterpret_cast<INT_PTR>(
        ShellExecuteW(app->main_window, L"open", wide_path.c_str(), nullptr, nullptr, SW_SHOW));
    if (answer == kNoAssociation) {
        // The open-with dialog takes the file's path as the rest of its parameters.
        snprintf(app->scratch, sizeof app->scratch, "shell32.dll,OpenAs_RunDLL %s", path);
        ShellExecuteW(app->main_window, nullptr, L"rundll32.exe", Utf8ToWide(app->scratch).c_str(),
                      nullptr, SW_SHOWNORMAL);
    }
    return true;
}

bool OpenListItem(AppState* app, int row) {
    std::string path = app->current_folder;
    if (!path.empty() && path.back() != '\\') path += '\\';
    path += CellText(app->file_list, row, 0, 511);
    snprintf(app->scratch, sizeof app->scratch, "%s", path.c_str());
    std::string kept = app->scratch;  // the open-with fallback reuses the scratch text
    return OpenWithAssociatedProgram(app, kept.c_str());
}
