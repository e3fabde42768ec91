// The information rows of a file as one text, to compare two ways of reading
// them (test support).
#pragma once

#include <string>

#include "codec/jpeg_file.h"

// Every English row with its EXIF rows, and the error code of the read.
std::string InfoRowsText(const std::string& path, ScanPass pass);
