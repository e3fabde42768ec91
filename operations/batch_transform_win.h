// Batch rotate and mirror of the target files of the file list, each file
// rewritten in place through the durable replace (Win32 user interface).
#pragma once

#include "codec/entropy_codec.h"
#include "operations/batch_loop_win.h"

// Transforms every target file with flags, the two-bar progress following
// the decode (0 to 50) and the re-encode (50 to 100) of each. False only when
// the targets could not be collected. The list keeps its old sizes until the
// next fill.
bool BatchTransform(const BatchHost* host, TransformFlags flags);
