// Rewriting a photo in place for the batch rotate and mirror and the EXIF
// replace, through the durable replace, and telling the user what a rewrite
// that did not succeed left (Win32 user interface).
#pragma once

#include <windows.h>

#include <string>

#include "rules/jpeg_rewrite.h"

// Rewrites the photo at path with what produce writes; see RewriteJpegInPlace.
// A failure leaves the photo byte-identical and no new file beside it.
bool RewritePhoto(JpegFile* file, const char* path, JpegProducer produce, void* user,
                  DurableReplace* replace);

// The message of a rewrite that did not succeed: the file's error report
// when the content could not be produced (nothing for a cancel and the codes
// without a message) or the photo cannot be rewritten now ("Cannot open
// image file"); for a later step its text ("Cannot write file" for a full
// disk) with the photo's path as caption.
// The message of a photo that cannot be opened for writing: the step, the
// photo and why (read-only, or the system's reason).
std::string CannotOpenForWritingText(const DurableReplace& replace);

void ReportRewriteFailure(HINSTANCE instance, HWND owner, const JpegFile* file,
                          const DurableReplace& replace);

// Seen by tests: called with the new file's path once it is created, before
// the content is written.
void SetRewriteObserver(void (*observer)(const DurableReplace& replace));
