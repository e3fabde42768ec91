// vistarium-cli: the engine's command-line face, for scripting and measurement.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/text_table.h"
#include "base/file_io.h"

#include "rules/undo_journal.h"
#include "tools/cli/commands.h"

namespace {

// Looks up the first argument in a table of commands and runs the matching function with the
// arguments after it. The table also holds the usage texts, so a new command needs only its row
// here and its declaration. RunCli installs the texts and stores the program path before it calls
// a command, since rename and undo find their journal through that path.
struct CliCommand {
    const char* name;
    int (*run)(int argc, char** argv);
    const char* usage;
};

const CliCommand kCommands[] = {
    {"info", RunInfo, "info [--lang en|sl] [--rows both|image|exif] [--readable] FILE..."},
    {"qtable", RunQtable, "qtable N FILE"},
    {"exif-save", RunExifSave, "exif-save IMAGE XIF"},
    {"exif-replace", RunExifReplace, "exif-replace IMAGE XIF [OUT]"},
    {"export", RunExport,
     "export [--lang en|sl] [--no-metadata] [--utf8] [--readable] [--separator C] OUT FILE..."},
    {"transform", RunTransform,
     "transform [--upright] [--edges keep|trim|refuse] "
     "mirror-x|mirror-y|rotate-right|rotate-180|rotate-left|upright IN OUT"},
    {"decode", RunDecode, "decode [--scale 1|2|4|8] [--best-effort] FILE OUT"},
    {"thumbnail", RunThumbnail, "thumbnail [--size N] [--verbose] IN OUT.ppm [IN OUT.ppm...]"},
    {"datetaken", RunDateTaken, "datetaken FILE..."},
    {"shiftdate", RunShiftDate, "shiftdate [--apply] [+|-][D:]HH:MM:SS FILE..."},
    {"share", RunShare, "share [--all] IN OUT"},
    {"settime", RunSetTime, "settime --from-date-taken FILE..."},
    {"rename", RunRename, "rename [--apply] [--offset N] PATTERN FILE..."},
    {"rate", RunRate, "rate [--apply] 0-5|reject|none FILE..."},
    {"undo", RunUndo, "undo"},
    {"recover", RunRecover, "recover [--finish|--rollback]"},
};

int Usage() {
    std::fputs("usage: vistarium-cli COMMAND ARGS...\n", stderr);
    for (const CliCommand& command : kCommands)
        std::fprintf(stderr, "  vistarium-cli %s\n", command.usage);
    return 2;
}

std::string g_program_path;

}  // namespace

const char* CliProgramPath() {
    return g_program_path.c_str();
}

static int RunCli(int argc, char** argv) {
#ifndef _WIN32
    // A file-size limit fails the write past it (EFBIG), which every writer
    // reports, instead of ending the process without a word.
    signal(SIGXFSZ, SIG_IGN);
#endif
    UseVistariumTexts();
    // The undo of a date-shift batch rewrites photos as shiftdate does.
    g_shift_photo_dates = CliShiftPhotoDates;
    if (argc < 2) return Usage();
#ifdef _WIN32
    g_program_path = argv[0];
#else
    std::error_code error;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    g_program_path = error ? argv[0] : self.string();
#endif
    for (const CliCommand& command : kCommands) {
        if (std::strcmp(argv[1], command.name) == 0) {
            int status = command.run(argc - 2, argv + 2);
            if (status == 2) std::fprintf(stderr, "usage: vistarium-cli %s\n", command.usage);
            return status;
        }
    }
    return Usage();
}

#ifdef _WIN32
// Windows hands the arguments over as UTF-16; the engine takes UTF-8 paths, so
// names outside the ANSI code page work too.
int wmain(int argc, wchar_t** wargv) {
    std::vector<std::string> args;
    for (int i = 0; i < argc; ++i) args.push_back(WideToUtf8(wargv[i]));
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    return RunCli(argc, argv.data());
}
#else
int main(int argc, char** argv) {
    return RunCli(argc, argv);
}
#endif
