#include "platform/debug_output.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {
constexpr size_t kDebugOutputRoom = 64 * 1024;

std::mutex gDebugOutputLock;
std::string gDebugOutput;

bool DebugOutputOnStderr() {
  static const bool enabled = [] {
    const char* value = std::getenv("KESTEL_DEBUG");
    return value != nullptr && std::strcmp(value, "1") == 0;
  }();
  return enabled;
}
}  // namespace

void OutputDebugStringA(const char* text) {
  if (text == nullptr) return;
  std::string line = text;
  if (line.empty() || line.back() != '\n') line += '\n';
  if (DebugOutputOnStderr()) std::fputs(line.c_str(), stderr);
  std::lock_guard<std::mutex> guard(gDebugOutputLock);
  gDebugOutput += line;
  // The oldest lines go once the buffer holds twice its room, not at every
  // line: a plug-in that prints a line at a time would otherwise move the
  // whole room for each.
  if (gDebugOutput.size() > 2 * kDebugOutputRoom) gDebugOutput.erase(0, gDebugOutput.size() - kDebugOutputRoom);
}

std::string DebugOutputText() {
  std::lock_guard<std::mutex> guard(gDebugOutputLock);
  const size_t size = gDebugOutput.size();
  return size > kDebugOutputRoom ? gDebugOutput.substr(size - kDebugOutputRoom) : gDebugOutput;
}

void DebugOutputClear() {
  std::lock_guard<std::mutex> guard(gDebugOutputLock);
  gDebugOutput.clear();
}
