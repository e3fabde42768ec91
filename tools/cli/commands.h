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
int RunRename(int argc, char** argv);       // cmd_rename.cpp
int RunUndo(int argc, char** argv);         // cmd_rename.cpp

// The path of the running program (UTF-8); the undo journal lies beside it.
const char* CliProgramPath();
