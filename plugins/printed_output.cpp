#include "plugins/printed_output.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "platform/debug_output.h"

void PrintedLines::Append(const char* bytes, size_t count) {
  while (count > 0) {
    const auto* newline = static_cast<const char*>(std::memchr(bytes, '\n', count));
    const size_t take = newline != nullptr ? size_t(newline - bytes) : count;
    const size_t room = kCapacity - used_;
    if (take > room) {
      // A line longer than the buffer: the buffer's worth goes out now.
      std::memcpy(line_ + used_, bytes, room);
      used_ = kCapacity;
      bytes += room;
      count -= room;
      Emit();
      continue;
    }
    std::memcpy(line_ + used_, bytes, take);
    used_ += take;
    bytes += take;
    count -= take;
    if (newline != nullptr) {
      Emit();
      ++bytes;
      --count;
    }
  }
}

void PrintedLines::Flush() {
  if (used_ > 0) Emit();
}

void PrintedLines::Emit() {
  line_[used_] = '\0';
  OutputDebugStringA(line_);
  used_ = 0;
}

namespace {

// The catch of the process: held by the thread whose catch is open, for as
// long as it is, so that two threads never swap the descriptors at once.
std::recursive_mutex gCatchLock;
int gCatchDepth = 0;
int gCaught = -1;                  // the memory file the output goes to
int gSavedOutput = -1, gSavedError = -1;

void RestoreDescriptor(int saved, int target) {
  if (saved < 0) return;
  while (dup2(saved, target) < 0 && errno == EINTR) {
  }
  close(saved);
}

// What the catch holds, to the debug output.
void HandOnCaught(int file) {
  if (lseek(file, 0, SEEK_SET) != 0) return;
  PrintedLines lines;
  char chunk[4096];
  for (;;) {
    const ssize_t got = read(file, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    lines.Append(chunk, size_t(got));
  }
  lines.Flush();
}

}  // namespace

CatchPrintedOutput::CatchPrintedOutput() {
  gCatchLock.lock();
  if (gCatchDepth++ > 0) return;
  // A memory file rather than a pipe: a plug-in that prints more than a
  // pipe holds would wait for a reader that only reads after it.
  gCaught = memfd_create("kestel-plugin-output", MFD_CLOEXEC);
  if (gCaught < 0) return;
  std::fflush(stdout);
  std::fflush(stderr);
  gSavedOutput = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
  gSavedError = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
  if (gSavedOutput >= 0) dup2(gCaught, STDOUT_FILENO);
  if (gSavedError >= 0) dup2(gCaught, STDERR_FILENO);
}

CatchPrintedOutput::~CatchPrintedOutput() {
  if (--gCatchDepth == 0 && gCaught >= 0) {
    // What the plug-in left in the C library's buffers belongs to the catch.
    std::fflush(stdout);
    std::fflush(stderr);
    RestoreDescriptor(gSavedOutput, STDOUT_FILENO);
    RestoreDescriptor(gSavedError, STDERR_FILENO);
    gSavedOutput = gSavedError = -1;
    HandOnCaught(gCaught);
    close(gCaught);
    gCaught = -1;
  }
  gCatchLock.unlock();
}
