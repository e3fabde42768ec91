// Fuzz target of the uninstaller's install-log reader (portable engine,
// Linux only): every line through the section rules, the removal rules and
// the deletion program's command lines.
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "uninstall/deferred_paths.h"
#include "uninstall/install_log.h"
#include "uninstall/removal_rules.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& path = FuzzPath("install.log");
    if (!WriteFuzzFile(path, data, size)) return 0;
    InstallLog log;
    if (!OpenInstallLog(&log, path.c_str())) return 0;
    DeferredPaths deferred;
    LogLine line;
    int lines = 0;
    while (ReadInstallLogLine(&log, &line)) {
        ++lines;
        // Lines count from 1, and the total is already known while reading: a log of three lines
        // must give 1, 2, 3, each against a total of 3.
        FUZZ_CHECK(log.line_number == lines && lines <= log.total_lines);
        int progress = RemovalProgress(log.line_number, log.total_lines);
        FUZZ_CHECK(progress >= 0 && progress <= 65535);
        FUZZ_CHECK(line.item.find_first_of("\r\n") == std::string::npos);
        // Keys and other sections stop here, having passed only the checks above; the path helpers
        // see file items alone.
        if (line.is_key || line.section != LogSection::Files) continue;
        std::string full = JoinLogPath(line.base, line.item);
        // The answers of these two calls are dropped: they run only to meet arbitrary bytes, and
        // the path is deferred whatever they say.
        IsComServerPath(full);
        IsAbsoluteWindowsPath(full);
        std::string folder;
        // A strictly shorter folder guarantees that climbing from parent to parent ends.
        if (FolderOfPath(full, &folder)) FUZZ_CHECK(folder.size() < full.size());
        DeferPath(&deferred, full);
    }
    // Catches a reader that stops before the counted end.
    FUZZ_CHECK(lines == log.total_lines);
    CloseInstallLog(&log);
    std::string one = BuildDeletionCommandLine("C:\\Temp\\_del.exe", deferred);
    FUZZ_CHECK(one.find(' ') != std::string::npos || deferred.paths.empty() || one.size() > 0);
    // The program path alone has 16 characters, so 64 leaves little room and long paths test the
    // splitting.
    for (size_t limit : {size_t{64}, kMaxCommandLine}) {
        std::vector<std::string> pieces =
            BuildDeletionCommandLines("C:\\Temp\\_del.exe", deferred, limit);
        for (const std::string& piece : pieces) FUZZ_CHECK(!piece.empty());
    }
    ReleaseDeferredPaths(&deferred);
    return 0;
}
