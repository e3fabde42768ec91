// Batch rotate and mirror of the target files of the file list, each file
// rewritten in place through the durable replace (Win32 user interface).
#pragma once

#include "codec/entropy_codec.h"
#include "metadata/photo_transform.h"
#include "operations/batch_loop_win.h"

// Transforms every target file with flags, the two-bar progress following
// the decode (0 to 50) and the re-encode (50 to 100) of each. False only when
// the targets could not be collected. The list keeps its old sizes until the
// next fill.
bool BatchTransform(const BatchHost* host, TransformFlags flags);

// The same through the photo-level transform: with options.upright the flags
// turn each photo as it is shown (its Orientation composed in and reset,
// thumbnail and second images turned alike), kUprightOnly turning it by its
// own Orientation, and files already upright are reported as skipped in the
// progress dialog and left untouched; options.edges keeps, trims or refuses
// partial edge blocks.
bool BatchTransformPhotos(const BatchHost* host, TransformFlags flags,
                          PhotoTransformOptions options);
