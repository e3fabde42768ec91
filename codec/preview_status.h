// The outcome of the preview decoder and of its frame reader (portable codec).
#pragma once

#include <cstdint>

enum PreviewStatus : int32_t {
    PreviewDecoded = 0,
    PreviewNotHandled = 1,  // a valid JPEG of a kind this decoder does not decode
    PreviewFailed = 2,      // not a JPEG, unreadable, damaged headers, or memory short
};
