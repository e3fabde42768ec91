// Writing and starting the deletion program "_del.exe" that removes what the
// uninstaller could not remove while it ran (Win32 side of the uninstaller).
#pragma once

#include "uninstall/deferred_paths.h"

// When there are deferred paths: writes the resource "DeleteExecutable" to
// "_del.exe" in the temporary folder and starts it with the paths on its
// command line, without waiting. The deferred paths are released. True when
// the program was started.
bool StartDeletionProgram(DeferredPaths* deferred);
