#pragma once
// A cap on the size of the files the process writes, which binds every user, the superuser
// included: the write that would pass it fails with EFBIG, and nothing else changes.
#include <sys/resource.h>

#include <csignal>

// While it lives, the process writes no file past bytes; a write that would is cut short
// instead of the process being stopped by SIGXFSZ. The previous limit and handler come back
// when it goes.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    // False when the limit could not be set; the process is then as it was.
    bool Holds() const { return FHolds; }

  private:
    rlimit FPrevious{};
    void (*FPreviousHandler)(int) = SIG_DFL;
    bool FHolds = false;
};
