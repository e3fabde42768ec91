// Batch rotate and mirror of the target files of the file list, each file
// rewritten in place through its safety copy (Win32 user interface).
#pragma once

#include "codec/entropy_codec.h"

struct AppState;

// Transforms every target file with flags, the two-bar progress following
// the decode (0 to 50) and the re-encode (50 to 100) of each. False only when
// the targets could not be collected.
bool BatchTransform(AppState* app, TransformFlags flags);

// The five image commands (248 to 252).
void MirrorImageX(AppState* app);
void MirrorImageY(AppState* app);
void RotateImageRight(AppState* app);
void RotateImageHalf(AppState* app);
void RotateImageLeft(AppState* app);
