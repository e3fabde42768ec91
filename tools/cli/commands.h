// Subcommands of vistarium-cli, the engine's command-line face.
// Each returns the process exit status: 0 success, 1 failure, 2 usage error.
#pragma once

int RunInfo(int argc, char** argv);         // cmd_info.cpp
int RunQtable(int argc, char** argv);       // cmd_info.cpp
int RunExifSave(int argc, char** argv);     // cmd_exif.cpp
int RunExifReplace(int argc, char** argv);  // cmd_exif.cpp
int RunExport(int argc, char** argv);       // cmd_export.cpp
int RunTransform(int argc, char** argv);    // cmd_transform.cpp
int RunDecode(int argc, char** argv);       // cmd_decode.cpp

struct DurableReplace;
// For a rewrite in place that failed at one of the durable replace's steps,
// prints the step's message naming path and returns true; false when the
// step is None (the command reports the file's own error code).
bool ReportReplaceStep(const char* path, const DurableReplace& replace);  // rewrite_report.cpp
int RunDateTaken(int argc, char** argv);    // cmd_date.cpp
int RunSetTime(int argc, char** argv);      // cmd_date.cpp
int RunRename(int argc, char** argv);       // cmd_rename.cpp
int RunUndo(int argc, char** argv);         // cmd_rename.cpp

// The path of the running program (UTF-8); the undo journal lies beside it.
const char* CliProgramPath();
