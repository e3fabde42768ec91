// Rewriting a photo in place through the durable replace, with the check
// that the new file reads back as a whole image (portable engine).
#pragma once

#include "base/safe_write.h"
#include "codec/jpeg_file.h"

// Writes the new content of the photo at source_path into out (TransformJpegInto,
// ReplaceExifFromFileInto, ...); false with file->error set when it refuses.
using JpegProducer = bool (*)(JpegFile* file, const char* source_path, CheckedWriter* out,
                              void* user);

// True when the photo at path now holds what produce wrote, with its old
// name, file times and attributes. False: the photo is byte-identical to
// what it was and no new file is left; replace->failed tells the step that
// failed, or is None when produce refused the photo (file->error says why).
bool RewriteJpegInPlace(JpegFile* file, const char* path, JpegProducer produce, void* user,
                        DurableReplace* replace);

// The read-back check: the entropy-coded data of the new file's main image,
// EXIF thumbnail and MPF second images decodes whole (every block of the
// frame's MCU count, no extraneous bytes) where the photo's did, and the new
// file's marker walk gets as far as the photo's (through the scan to EOI
// when the photo's does).
bool NewJpegReadsBack(const char* new_path, const char* path, void* user);

// True when the file's marker walk runs through the scan to EOI: a new file
// left by an interrupted rewrite is complete.
bool JpegReadsToEnd(const char* path);

// What to do with a new file left beside a photo by an interrupted rewrite.
enum class LeftOverAction : uint8_t {
    Remove,  // the photo is there (the rewrite never replaced it), or the new file is incomplete
    OfferPutBack,  // the photo is missing or empty and the new file complete: the user decides
};
// photo_length is -1 for a missing photo.
LeftOverAction DecideLeftOver(int64_t photo_length, bool new_file_complete);

// The text that tells the user what failed at step (base/text_ids.h):
// kTextCannotWriteFile for the new file, kTextCannotOpenImage for a photo
// that cannot be rewritten now, kTextNewFileDoesNotReadBack,
// kTextCannotKeepFileState and kTextCannotPutNewFileInPlace for the later
// steps; 0 for None.
int ReplaceStepTextNumber(ReplaceStep step);
