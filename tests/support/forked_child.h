// A part of the program run in a forked child process, so that what it
// leaves behind (its document, its window layer, its threads) does not
// reach the caller: the child writes its report into the pipe end it is
// given and ends.
#pragma once
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>

// Runs child(pipe end) in a forked process and reads `size` bytes of its
// report into `out`; false when they did not all come within timeoutMs (a
// child that overstays is killed).
template <class Child>
bool RunForkedChild(void* out, size_t size, int timeoutMs, Child child) {
  int ends[2];
  if (pipe(ends) != 0) return false;
  const pid_t pid = fork();
  if (pid == 0) {
    close(ends[0]);
    child(ends[1]);
    _exit(1);
  }
  close(ends[1]);
  bool read = false;
  if (pid > 0) {
    pollfd ready{ends[0], POLLIN, 0};
    if (poll(&ready, 1, timeoutMs) == 1) read = ::read(ends[0], out, size) == ssize_t(size);
    if (!read) kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  close(ends[0]);
  return read;
}
