// A file-size limit for the test process: while one lives, a write that
// would take a file past the limit fails (EFBIG) instead of raising
// SIGXFSZ, as on a full disk. Restored when it goes.
#pragma once
#include <sys/resource.h>

#include <csignal>

class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved_;
    small.rlim_cur = bytes;
    set_ = setrlimit(RLIMIT_FSIZE, &small) == 0;
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;
  ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &saved_); }
  bool Set() const { return set_; }

 private:
  rlimit saved_ = {};
  bool set_ = false;
};
