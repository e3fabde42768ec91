// The progress dialog of the batch operations: file name, one or two bars and
// Cancel, the dialog's cancel flag, the message pump and the transform's
// progress callback (Win32 user interface).
#pragma once

#include <windows.h>

// The open dialog's window; null when it could not be made (the batch then
// runs without visible progress).
using ProgressDialog = HWND;

constexpr int kProgressTextId = 100;
constexpr int kProgressBarId = 101;        // the overall bar
constexpr int kProgressSecondBarId = 102;  // the two-bar layout's second bar

// Creates the modeless dialog ("ProcessingAbortDialog", or
// with bars == 2 "ProcessingAbortExDialog", in the interface language) centred
// on the screen, and disables the owner.
ProgressDialog OpenProgressDialog(HWND owner, int bars);
// Text of control 100 (UTF-8).
void SetProgressText(ProgressDialog dialog, const char* text);
// Bar 101 or 102 to percent (0 to 100).
void SetProgressPosition(ProgressDialog dialog, int bar, int percent);
// Dispatches every waiting message of the thread without waiting; true when
// the user has cancelled the dialog (Cancel, its close box) or the program is
// quitting.
bool PumpMessages(ProgressDialog dialog);
// True once the user has cancelled the open dialog.
bool ProgressCancelled(ProgressDialog dialog);
// Enables the owner again, gives it the focus and destroys a non-null dialog
// with what it knew.
void CloseProgressDialog(HWND owner, ProgressDialog dialog);

// The lossless transform's ProgressCallback; user is the two-bar dialog. Bar
// 102 goes from 0 to 50 while decoding (pass 0) and from 50 to 100 while
// encoding (pass 1), moved only when its value changes; the queue is drained
// every 25 ms at most. False once the user has cancelled.
bool TransformProgress(void* user, int pass, int percent);

// Seen by tests: called after every SetProgressPosition with the dialog, the
// bar and the percentage. Null to stop.
using ProgressObserver = void (*)(void* user, ProgressDialog dialog, int bar, int percent);
void SetProgressObserver(ProgressObserver observer, void* user);
