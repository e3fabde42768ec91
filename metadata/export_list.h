// The list export: the header data and EXIF entries of many images written
// into one file as tab-separated text, an HTML page or an SQL script
// (portable engine; the Windows progress dialog and the command line both
// drive it).
#pragma once

#include <cstdint>

// Called before each image with the number of images read so far, their
// total and the next image's path; returns false to stop (Cancel). The
// images read before the stop are still written.
using ExportProgress = bool (*)(void* user, int32_t done, int32_t count, const char* path);

// Writes the export of paths[0..count) to output_path, in the format of its
// extension and the code page of the current language; EXIF entries are read
// only when with_exif is set. Null paths are passed over. An image that
// cannot be read contributes what its reading filled. False only when the
// output cannot be created or written.
bool ExportList(const char* output_path, const char* const* paths, int32_t count, bool with_exif,
                ExportProgress progress, void* progress_user);
