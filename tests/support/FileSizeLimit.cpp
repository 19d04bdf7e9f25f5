#include "tests/support/FileSizeLimit.h"

FileSizeLimit::FileSizeLimit(rlim_t bytes) {
    if (getrlimit(RLIMIT_FSIZE, &FPrevious) != 0) return;
    FPreviousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = FPrevious;
    limited.rlim_cur = bytes;
    FHolds = setrlimit(RLIMIT_FSIZE, &limited) == 0;
    if (!FHolds) std::signal(SIGXFSZ, FPreviousHandler);
}

FileSizeLimit::~FileSizeLimit() {
    if (!FHolds) return;
    setrlimit(RLIMIT_FSIZE, &FPrevious);
    std::signal(SIGXFSZ, FPreviousHandler);
}
