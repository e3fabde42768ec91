// Restart marker resynchronisation (portable engine).
#include "codec/restart_sync.h"

bool AtExpectedRestart(const EntropyReader* reader, int expected) {
    if (reader->bits >= 8) return false;  // whole bytes of this interval left unused
    if (reader->stop == kEntropyAtEnd || reader->limit - reader->next < 2) return false;
    return reader->next[0] == 0xFF && reader->next[1] == 0xD0 + expected;
}

namespace {

// The next marker code from the source, with *at the offset of its 0xFF
// (fill bytes before it belong to it); -1 at the end of the file.
int NextMarker(JpegStream* source, int64_t* at) {
    for (;;) {
        int byte = JpegStreamByte(source);
        if (byte < 0) return -1;
        if (byte != 0xFF) continue;
        int64_t start = JpegStreamTell(source) - 1;
        int code = JpegStreamByte(source);
        while (code == 0xFF) {
            start = JpegStreamTell(source) - 1;
            code = JpegStreamByte(source);
        }
        if (code < 0) return -1;
        if (code != 0) {
            *at = start;
            return code;
        }
    }
}

}  // namespace

RestartSync FindRestart(JpegStream* source, int64_t from, int expected, int64_t* offset) {
    JpegStreamSeek(source, from);
    int64_t at = 0;
    int code = NextMarker(source, &at);
    for (;;) {
        if (code < 0) return RestartDataOver;
        if (code < 0xC0) {  // no marker at all: damaged data
            code = NextMarker(source, &at);
            continue;
        }
        if (code < 0xD0 || code > 0xD7) return RestartDataOver;
        int n = code - 0xD0;
        if (n == ((expected + 1) & 7) || n == ((expected + 2) & 7)) {
            *offset = at;
            return RestartLost;
        }
        if (n == ((expected + 7) & 7) || n == ((expected + 6) & 7)) {
            code = NextMarker(source, &at);
            continue;
        }
        *offset = at + 2;
        return RestartResume;
    }
}
