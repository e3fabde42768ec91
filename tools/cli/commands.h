// Subcommands of vistarium-cli, the engine's command-line face.
// Each returns the process exit status: 0 success, 1 failure, 2 usage error.
#pragma once

#include <string>

#include "rules/jpeg_rewrite.h"

int RunInfo(int argc, char** argv);         // cmd_info.cpp
int RunQtable(int argc, char** argv);       // cmd_info.cpp
int RunExifSave(int argc, char** argv);     // cmd_exif.cpp
int RunExifReplace(int argc, char** argv);  // cmd_exif.cpp
int RunExport(int argc, char** argv);       // cmd_export.cpp
int RunTransform(int argc, char** argv);    // cmd_transform.cpp
int RunDecode(int argc, char** argv);       // cmd_decode.cpp
int RunThumbnail(int argc, char** argv);    // cmd_thumbnail.cpp

// The message of an engine error code from the one table of errors: its
// text where it has one, else its name there; otherwise (no error code, or a
// code outside the table) fallback (rewrite_report.cpp).
const char* CliErrorText(int code, const char* fallback);

// For a rewrite in place that failed at one of the durable replace's steps,
// prints the step's message naming path and returns true; false when the
// step is None (the command reports the file's own error code).
bool ReportReplaceStep(const char* path, const DurableReplace& replace);  // rewrite_report.cpp
// The same for an output other than the photo, replaced whole: a failure
// leaves a file that was at path as it was (rewrite_report.cpp).
bool ReportOutputStep(const char* path, const DurableReplace& replace);
// Writes what produce makes of the photo at source as the whole new content
// of output (another file than source), through a new file beside output.
// False: a file that was at output is as it was and no new file is left;
// replace->failed tells the step, or is None when produce refused the photo
// (file->error says why) (rewrite_report.cpp).
bool WriteOutputWhole(JpegFile* file, const char* source, const char* output, JpegProducer produce,
                      void* user, DurableReplace* replace);
int RunDateTaken(int argc, char** argv);  // cmd_date.cpp
int RunSetTime(int argc, char** argv);    // cmd_date.cpp
int RunRename(int argc, char** argv);     // cmd_rename.cpp
int RunUndo(int argc, char** argv);       // cmd_rename.cpp
int RunRecover(int argc, char** argv);    // cmd_rename.cpp
int RunShiftDate(int argc, char** argv);  // cmd_shiftdate.cpp
// One photo's date shift through the durable rewrite, for the undo of a
// date-shift batch (cmd_shiftdate.cpp).
bool CliShiftPhotoDates(const std::string& path, int64_t seconds);
int RunShare(int argc, char** argv);  // cmd_share.cpp

// The journals beside the program, and the refusal of a new batch while the
// last one is interrupted (with the message; true: refused) (cmd_rename.cpp).
std::string CliUndoJournalPath();
std::string CliBatchJournalPath();
bool RefuseWhileInterrupted();
int RunRate(int argc, char** argv);  // cmd_rate.cpp

// The path of the running program (UTF-8); the undo journal lies beside it.
const char* CliProgramPath();
