// The kernel names the executable of a process through /proc/self/exe,
// whatever name or link it was started by, and the machine through uname.
#include "platform/program_path.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <cerrno>

#include "platform/files.h"

OSErr ProgramFilePath(char* out, int32_t size) {
  if (size <= 0) return kErrParam;
  const ssize_t length = readlink("/proc/self/exe", out, size_t(size));
  if (length < 0) return StatusFromErrno(errno);
  if (length >= size) return kErrPathTooLong;
  out[length] = '\0';
  return noErr;
}

std::string MachineArchitecture() {
  utsname names{};
  if (uname(&names) != 0 || names.machine[0] == '\0') return "unknown";
  return names.machine;
}
