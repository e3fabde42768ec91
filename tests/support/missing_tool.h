// A test that compares with another program (exiftool, djpeg, ImageMagick,
// MariaDB, chromium...) or needs a facility of the machine (a RAM disk, a
// Python module) skips when it is missing, except under CI (CI=true), where
// every one of them must be there (tools/install-deps.sh installs them) and
// a missing one fails the test, so that CI never stays green while testing
// nothing of it.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

// Whether the tests run under CI (CI=true).
inline bool UnderCi() {
    const char* ci = std::getenv("CI");
    return ci && std::strcmp(ci, "true") == 0;
}

// Ends the test for the missing tool what (a text): a failure under CI, a
// skip elsewhere. Use in the test's body or in a function returning void.
#define MISSING_TOOL(what)                                                                       \
    do {                                                                                         \
        if (UnderCi()) {                                                                         \
            GTEST_FAIL() << (what)                                                               \
                         << " is missing: under CI=true it is required (tools/install-deps.sh)"; \
        }                                                                                        \
        GTEST_SKIP() << (what) << " is missing";                                                 \
    } while (false)
