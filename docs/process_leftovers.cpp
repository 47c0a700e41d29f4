/*
 * Clears files left by ended processes: the caller's `ownerOf` maps each name to a process id,
 * where 0 means the name carries none and the file stays.
 */
#include "docs/process_leftovers.h"

#include <vector>

#include "platform/files.h"
#include "platform/threads.h"

namespace {
constexpr size_t kMaxIdDigits = 19;  // the digits of the largest int64_t
}  // namespace

int64_t ProcessIdFromDigits(const std::string& digits) {
  if (digits.empty() || digits.size() > kMaxIdDigits || digits[0] == '0') return 0;
  int64_t id = 0;
  for (char digit : digits) {
    if (digit < '0' || digit > '9') return 0;
    // Tests before multiplying, since signed overflow is undefined: after 922337203685477580 a
    // final 7 still fits, but for 8 the limit drops to 922337203685477579 and the result is 0.
    if (id > (INT64_MAX - (digit - '0')) / 10) return 0;
    id = id * 10 + (digit - '0');
  }
  return id;
}

void RemoveLeftoversOfDeadProcesses(const std::string& folder, int64_t (*ownerOf)(const std::string& name)) {
  std::vector<std::string> names;
  if (NativeFolderList(folder.empty() ? "." : folder.c_str(), &names) != noErr) return;
  const int64_t self = CurrentProcessId();
  for (const std::string& name : names) {
    const int64_t owner = ownerOf(name);
    if (owner == 0 || owner == self || ProcessIsRunning(owner)) continue;
    NativeFileDeleteUnused((folder + name).c_str());
  }
}
