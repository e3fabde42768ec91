// Helpers of the batch operation tests: a folder of files shown in the real
// main window's file list, names and bytes on disk, prompts answered by the
// test and the progress positions seen.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "operations/batch_loop_win.h"

using FileBytes = std::vector<uint8_t>;

// The batch host of the running main window, as its command table gives it.
const BatchHost* TestHost();
// A click on the page control id, sent as the button sends it.
void PressButton(int id);
// Renames the one selected row of the file list as a user does: F2 in the
// list, the name typed into its label editor, Enter. False when no editor opened.
bool RenameSelectedRowByF2(const wchar_t* name);

FileBytes ReadAll(const std::string& path);
void WriteAll(const std::string& path, const FileBytes& bytes);
// The batch fixture photo (96 x 64, EXIF, JFIF), committed with the tests.
FileBytes FixturePhoto();

// Names of the files in folder as they are on disk, sorted.
std::vector<std::string> NamesOnDisk(const std::string& folder);
std::vector<std::string> ListNames();  // column 0 of the file list, in display order

// Starts the main window on a new scratch folder (returned with a trailing
// backslash) holding the files; the file list shows them.
std::string StartOnFolder(const std::string& name, const std::vector<std::string>& files,
                          const FileBytes& bytes);
// Refills the file list from the current folder.
void ShowCurrentFolder();
// Selects exactly the rows with these names (none: no selection).
void SelectNames(const std::vector<std::string>& names);

uint64_t WriteTime(const std::string& path);
void SetWriteTime(const std::string& path, uint64_t time);
DWORD Attributes(const std::string& path);

// Every prompt of the program (a box with the message text control) while
// armed: its text and caption are recorded and the next button of presses is
// clicked (the last one again when they run out).
struct PromptRecord {
    std::string text;
    std::string caption;
};
struct PromptAnswers {
    std::vector<int> presses;
    std::vector<PromptRecord> seen;
};
void ArmPrompts(PromptAnswers* answers);
void DisarmPrompts();

// Every SetProgressPosition while recording.
struct ProgressRecord {
    int bar;
    int percent;
};
void RecordProgress(std::vector<ProgressRecord>* records);
void StopRecordingProgress();

// The new files of the rewrites in place made while armed.
void RecordNewFiles(std::vector<std::string>* paths);
void StopRecordingNewFiles();
