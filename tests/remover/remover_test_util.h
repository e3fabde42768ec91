// Helpers of the uninstaller's tests: files, registry keys, and finding and
// pressing the windows of a running program (Win32, under Wine).
#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "support/process_window_win.h"

std::wstring Wide(const std::string& utf8);
std::string Narrow(const std::wstring& wide);

// A file with the given content; folders on the way are made.
void WriteTextFile(const std::wstring& path, const std::string& content);
bool PathExists(const std::wstring& path);
// The built program or library of the build folder, as a Windows path.
std::wstring BuildOutput(const char* name);

// Creates hive\path (with the keys on the way) and, when value is given,
// sets a string value of that name.
void CreateRegistryKey(HKEY hive, const std::wstring& path, const wchar_t* value = nullptr);
bool RegistryKeyExists(HKEY hive, const std::wstring& path);
bool RegistryValueExists(HKEY hive, const std::wstring& path, const wchar_t* value);
// Deletes hive\path with everything below it.
void DeleteRegistryTree(HKEY hive, const std::wstring& path);

// The program's message box offering the button id, the uninstaller's dialog.
bool IsMessageBoxWithButton(HWND window, int button_id);
bool IsRemoverDialogWindow(HWND window);
std::wstring WindowText(HWND window);
// Presses the button id of a dialog as a click would.
void PressButton(HWND dialog, int button_id);
