// The information rows of a file as one text, to compare files and readers
// (test support).
#pragma once

#include <string>

#include "codec/jpeg_file.h"

// Every English row with its EXIF rows, and the error code of the read.
std::string InfoRowsText(const std::string& path);
