// A file size limit for the process, standing in for a full disk in the
// native tests (POSIX only).
#pragma once

#include <signal.h>
#include <sys/resource.h>

// Limits the size of every file this process writes, as a full disk does;
// writes past the limit fail with EFBIG instead of raising SIGXFSZ.
struct FileSizeLimit {
    rlimit saved;
    explicit FileSizeLimit(rlim_t bytes) {
        signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &saved);
        rlimit limit = {bytes, saved.rlim_max};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &saved); }
};
