// vistarium-cli: the messages of an engine error and of a rewrite that did
// not succeed, and the whole-file write of an output.
#include <cstdio>
#include <cstring>

#include "base/texts.h"
#include "codec/jpeg_file.h"
#include "rules/jpeg_rewrite.h"
#include "tools/cli/commands.h"

const char* CliErrorText(int code, const char* fallback) {
    const JpegErrorInfo* info = code == NoError ? nullptr : JpegErrorInfoOf(code);
    if (info == nullptr) return fallback;
    const char* text = info->text ? LoadText(info->text) : "";
    return text && *text ? text : info->cli_name;
}

bool ReportReplaceStep(const char* path, const DurableReplace& replace) {
    int number = ReplaceStepTextNumber(replace.failed);
    if (number == 0) return false;
    const char* text = LoadText(number);
    std::fprintf(stderr, "vistarium-cli: %s: %s", path,
                 text && *text ? text : "the rewrite failed");
    if (replace.error != 0) std::fprintf(stderr, " (system code %d)", replace.error);
    std::fprintf(stderr, "; the photo is as it was\n");
    return true;
}

bool ReportOutputStep(const char* path, const DurableReplace& replace) {
    if (replace.failed == ReplaceStep::None) return false;
    // The output could not be created, written or put in place: for an
    // output that is always "Cannot write file".
    int number = ReplaceStepTextNumber(replace.failed);
    if (replace.failed == ReplaceStep::Unavailable || replace.failed == ReplaceStep::Create)
        number = ReplaceStepTextNumber(ReplaceStep::Write);
    const char* text = LoadText(number);
    std::fprintf(stderr, "vistarium-cli: %s: %s", path, text && *text ? text : "Cannot write file");
    if (replace.error != 0) std::fprintf(stderr, " (system code %d)", replace.error);
    std::fprintf(stderr,
                 replace.had_target ? "; the file is as it was\n" : "; no file was written\n");
    return true;
}

bool WriteOutputWhole(JpegFile* file, const char* source, const char* output, JpegProducer produce,
                      void* user, DurableReplace* replace) {
    if (!BeginWholeFileReplace(replace, output)) return false;
    if (!produce(file, source, &replace->writer, user)) {
        // failed stays None when the photo was refused, Write when writing failed.
        AbandonDurableReplace(replace);
        return false;
    }
    return CommitDurableReplace(replace, nullptr, nullptr);
}
