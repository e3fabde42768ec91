// vistarium-cli: the message of a rewrite in place that did not succeed.
#include <cstdio>
#include <cstring>

#include "base/texts.h"
#include "rules/jpeg_rewrite.h"
#include "tools/cli/commands.h"

bool ReportReplaceStep(const char* path, const DurableReplace& replace) {
    int number = ReplaceStepTextNumber(replace.failed);
    if (number == 0) return false;
    const char* text = LoadText(number);
    std::fprintf(stderr, "vistarium-cli: %s: %s", path, text && *text ? text : "the rewrite failed");
    if (replace.error != 0) std::fprintf(stderr, " (system code %d)", replace.error);
    std::fprintf(stderr, "; the photo is as it was\n");
    return true;
}
