// Starts the real main window of vistarium inside the test process on a
// scratch settings file and folder, and pumps its messages.
#pragma once

#include <windows.h>

#include <string>

// Writes settings_text (may be empty: no file) as the settings file and starts
// the application on it. False when start-up failed.
bool StartMainWindow(const std::string& settings_text);
// Closes the main window (settings written, panes released) and pumps until quiet.
void CloseMainWindow();
// The settings file's path and its text after a close.
std::string SettingsPath();
std::string ReadSettingsText();
// Runs the posted messages of the thread.
void PumpPostedMessages();
// A click on the file list's column header, as the list reports it.
void ClickColumn(int column);
// A Windows path in the Linux scratch folder with a trailing backslash.
std::string WindowsFolder(const std::string& dir);
