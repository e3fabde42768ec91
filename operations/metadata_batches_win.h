// The metadata batches of the window: the date taken of the targets shifted
// by one offset, with a preview of old and new dates before anything is
// written, and copies of the targets for sharing written to a folder
// through the verified copy (Win32 user interface).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "operations/batch_loop_win.h"

// One line of the shift's preview.
struct DateShiftPreviewLine {
    std::string path;
    std::string old_date;  // "" when the photo cannot be shifted
    std::string new_date;  // the new date, or the reason it is not shifted
};

// The preview of shifting the targets' date taken by seconds: one line per
// target, read without changing anything.
std::vector<DateShiftPreviewLine> PreviewDateShift(const TargetFiles& targets, int64_t seconds);

// Shows the preview (the first lines and the counts) with OK and Cancel and,
// on OK, shifts each photo that can be shifted through the durable rewrite;
// a photo that fails is reported and left as it was. The list is refreshed
// after. False when nothing was shifted (declined, no targets, no photo
// that can be shifted). Seen by tests: answer, when set, replaces the
// question's box and receives its text.
// The batch is journaled: "Undo last batch" shifts back the photos whose
// date taken is still the one the batch gave them.
bool ShiftDateTakenCommand(const BatchHost* host, int64_t seconds);
// One photo's shift through the durable rewrite, for the undo of a
// date-shift batch (g_shift_photo_dates of rules/undo_journal.h).
bool ShiftPhotoDatesDurably(const std::string& path, int64_t seconds);
extern int (*g_date_shift_answer)(const char* preview);

// "From a reference photo...": reference shows a clock whose true time is
// true_time ("YYYY:MM:DD HH:MM:SS"); every photo of the host's folder by the
// same camera is shifted by the difference, with the same preview. Refused
// with a message when the reference states no date or no camera.
bool ShiftDateTakenByReference(const BatchHost* host, const std::string& reference,
                               const std::string& true_time);

// The offset that makes the reference photo's date taken the true time it
// was taken (true_time "YYYY:MM:DD HH:MM:SS"), and the photos of folder_paths
// made by the same camera (Make, Model and serial number where stated).
// False when the reference has no date or no camera.
bool ReferencePhotoShift(const std::string& reference, const std::string& true_time,
                         const std::vector<std::string>& folder_paths, int64_t* seconds,
                         std::vector<std::string>* same_camera);

// Copies of the targets for sharing in folder (UTF-8, existing), each named
// as its photo; personal also takes the maker notes, serial numbers and
// owner name. A name already taken in the folder is not overwritten: that
// photo is reported and passed over. Returns the number of copies written.
int CopyForSharing(const BatchHost* host, const std::string& folder, bool personal);
