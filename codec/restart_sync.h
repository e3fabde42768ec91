// Finding the way back into damaged entropy-coded data at restart markers,
// for the preview decoder (portable engine).
//
// Undamaged data reaches each restart interval boundary standing on the
// expected RSTn marker. Otherwise the data is searched forward for a marker
// and the reference decoder's rules apply: bytes that are no marker and
// restart markers one or two behind are passed over; a restart marker one or
// two ahead means this interval is lost; any other restart marker is taken
// as the expected one; any other marker ends the image data.
#pragma once

#include <cstdint>

#include "codec/jpeg_stream.h"
#include "codec/huffman_decoder.h"

// True when the reader has used its interval's data exactly and stands on
// the restart marker number expected (0 to 7).
bool AtExpectedRestart(const EntropyReader* reader, int expected);

enum RestartSync : int32_t {
    RestartResume = 0,    // go on at *offset, just after the marker
    RestartLost = 1,      // this interval is lost; the marker at *offset is for a later one
    RestartDataOver = 2,  // no more image data
};

// Searches from the file offset from for the marker of the boundary whose
// expected restart number is given.
RestartSync FindRestart(JpegStream* source, int64_t from, int expected, int64_t* offset);
