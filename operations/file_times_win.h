// The time page's batch operations on the last-write time of the target
// files: set to a local time, or repaired by a calendar offset (Win32 user
// interface). Creation and last-access times and the attributes are kept.
#pragma once

#include <windows.h>

#include "rules/date_shift.h"

struct AppState;

// Every target gets local_time (converted to UTC). False when the targets
// could not be collected.
bool SetFileTimes(AppState* app, const SYSTEMTIME& local_time);
// Every target's last-write time, broken down in UTC, shifted by offsets.
bool RepairFileTimes(AppState* app, const TimeOffsets& offsets);

// The time page's commands, reading (and for the repair resetting) its fields.
void SetCurrentTimeCommand(AppState* app);  // 222
void SetChosenTimeCommand(AppState* app);   // 225, pickers 223 and 224
void RepairTimeCommand(AppState* app);      // 221, fields 271 to 281 set back to 0
