// The opener runs as a child process of its own. Its end is collected at
// the next open (and by nobody when there is none), so a finished opener
// never lingers long; nothing here waits for one that is still running,
// since some openers stay for as long as what they opened.
#include "platform/shell.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "platform/files.h"

// Starts the desktop's helper commands as child processes and moves files into the trash. Opening
// an address or the sound settings goes through Spawn, which keeps the child's id in a shared list
// that the next Spawn sweeps; suspending goes through RunToEnd, which waits and leaves that list
// alone. Each of the three first tries a replacement function held in a function-local static and
// falls back to a command when it is empty. MoveToTrash starts no process: it claims a name with
// an info file, then renames the file into place.
extern char** environ;

namespace {

// Built on first use and empty until SetDesktopOpener fills it; an empty function tests false,
// which selects the command instead.
DesktopOpener& Replacement() {
  static DesktopOpener opener;
  return opener;
}

SoundSettingsOpener& SoundSettingsReplacement() {
  static SoundSettingsOpener opener;
  return opener;
}

ComputerSuspender& SuspenderReplacement() {
  static ComputerSuspender suspender;
  return suspender;
}

std::vector<pid_t>& Running() {
  static std::vector<pid_t> running;
  return running;
}

// Asks for each recorded child by its own id, so other children of the process keep their exit
// status for whoever waits on them.
void CollectFinished() {
  std::vector<pid_t>& running = Running();
  for (size_t index = 0; index < running.size();) {
    const pid_t ended = waitpid(running[index], nullptr, WNOHANG);
    // A result of 0 means still running. ECHILD means there is no such child left to collect, so
    // its id is dropped too. After an erase the next id slides into this index, hence no
    // increment.
    if (ended == running[index] || (ended < 0 && errno == ECHILD)) {
      running.erase(running.begin() + long(index));
    } else {
      ++index;
    }
  }
}

// Starts a command with at most one argument.
OSErr StartChild(const char* command, const std::string* argument, pid_t* child) {
  // The argument array needs writable char pointers, so both strings are copied; they must outlive
  // the spawn call.
  std::string program = command, text = argument != nullptr ? *argument : std::string();
  char* arguments[] = {program.data(), argument != nullptr ? text.data() : nullptr, nullptr};
  // posix_spawnp returns the error number itself rather than setting errno. No shell is involved,
  // so spaces in an address do not split it.
  const int failed = posix_spawnp(child, command, nullptr, nullptr, arguments, environ);
  return failed != 0 ? StatusFromErrno(failed) : noErr;
}

OSErr Spawn(const char* command, const std::string* argument) {
  CollectFinished();
  pid_t child = 0;
  if (const OSErr status = StartChild(command, argument, &child); status != noErr) return status;
  Running().push_back(child);
  return noErr;
}

// Runs a command to its end: noErr when it exited with 0.
OSErr RunToEnd(const char* command, const std::string* argument) {
  pid_t child = 0;
  if (const OSErr started = StartChild(command, argument, &child); started != noErr) return started;
  int status = 0;
  // A signal can interrupt the wait while the child still runs, so EINTR waits again.
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return StatusFromErrno(errno);
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? noErr : kErrIo;
}

// The trash's folder, or empty when neither variable names a home for it.
std::string TrashFolder() {
  // A relative value counts as unset and falls through to HOME.
  const char* data = std::getenv("XDG_DATA_HOME");
  if (data != nullptr && data[0] == '/') return std::string(data) + "/Trash";
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return std::string(home) + "/.local/share/Trash";
  return std::string();
}

// Creates each level in turn: "/a/b" makes "/a", then "/a/b" once no slash is left. The search
// starts at 1 to skip the root, and existing levels are accepted.
OSErr MakeFolderChain(const std::string& folder) {
  for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
    const std::string part = folder.substr(0, slash);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return StatusFromErrno(errno);
    if (slash == std::string::npos) return noErr;
  }
}

// The path as the trash's info file writes it: bytes outside the
// unreserved ones and '/' percent-encoded.
std::string TrashInfoPath(const std::string& path) {
  std::string encoded;
  // Unsigned, since isalnum must not get a negative value and a byte must print as two digits: a
  // space becomes %20.
  for (const unsigned char c : path) {
    if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
      encoded += char(c);
    } else {
      char escape[4];
      std::snprintf(escape, sizeof escape, "%%%02X", c);
      encoded += escape;
    }
  }
  return encoded;
}

}  // namespace

OSErr MoveToTrash(const std::string& path) {
  struct stat facts {};
  if (path.empty() || path[0] != '/') return kErrParam;
  if (lstat(path.c_str(), &facts) != 0) return StatusFromErrno(errno);
  const std::string trash = TrashFolder();
  if (trash.empty()) return kErrFileNotFound;
  if (OSErr status = MakeFolderChain(trash + "/files"); status != noErr) return status;
  if (OSErr status = MakeFolderChain(trash + "/info"); status != noErr) return status;
  // Trailing slashes go first, so "/x/song/" yields the name "song".
  std::string base = path;
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  base = base.substr(base.rfind('/') + 1);
  // The info file is made first and exclusively: it claims the name.
  constexpr int kMostNames = 10000;
  std::string name, info;
  int descriptor = -1;
  for (int number = 1; number <= kMostNames && descriptor < 0; ++number) {
    // Tries "song", then "song 2", "song 3" and so on.
    name = number == 1 ? base : base + " " + std::to_string(number);
    info = trash + "/info/" + name + ".trashinfo";
    struct stat taken {};
    // A name can be taken in files without an info file; the later rename could replace that
    // entry, so it is passed over.
    if (lstat((trash + "/files/" + name).c_str(), &taken) == 0) continue;
    descriptor = open(info.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (descriptor < 0 && errno != EEXIST) return StatusFromErrno(errno);
  }
  if (descriptor < 0) return kErrDuplicateFile;
  char when[32];
  const time_t now = time(nullptr);
  struct tm local {};
  localtime_r(&now, &local);
  strftime(when, sizeof when, "%Y-%m-%dT%H:%M:%S", &local);
  const std::string text = "[Trash Info]\nPath=" + TrashInfoPath(path) + "\nDeletionDate=" + when + "\n";
  const bool written = write(descriptor, text.data(), text.size()) == ssize_t(text.size());
  // Saved before close, which may change errno.
  const int writeError = errno;
  close(descriptor);
  OSErr status = written ? noErr : StatusFromErrno(writeError);
  if (status == noErr && rename(path.c_str(), (trash + "/files/" + name).c_str()) != 0) status = StatusFromErrno(errno);
  // Gives the claimed name back, so no info file describes something that never reached the trash.
  if (status != noErr) unlink(info.c_str());
  return status;
}

OSErr OpenWithDesktop(const std::string& address) {
  if (Replacement()) return Replacement()(address);
  const char* command = std::getenv("KESTEL_OPEN_COMMAND");
  if (command == nullptr || command[0] == '\0') command = "xdg-open";
  return Spawn(command, &address);
}

OSErr OpenSoundSettings() {
  if (SoundSettingsReplacement()) return SoundSettingsReplacement()();
  const char* command = std::getenv("KESTEL_SOUND_SETTINGS_COMMAND");
  if (command == nullptr || command[0] == '\0') return kErrFileNotFound;
  return Spawn(command, nullptr);
}

void SetSoundSettingsOpener(SoundSettingsOpener opener) { SoundSettingsReplacement() = std::move(opener); }

void SetDesktopOpener(DesktopOpener opener) { Replacement() = std::move(opener); }

OSErr SuspendComputer() {
  if (SuspenderReplacement()) return SuspenderReplacement()();
  const char* command = std::getenv("KESTEL_SUSPEND_COMMAND");
  if (command != nullptr && command[0] != '\0') return RunToEnd(command, nullptr);
  const std::string suspend = "suspend";
  return RunToEnd("systemctl", &suspend);
}

void SetComputerSuspender(ComputerSuspender suspender) { SuspenderReplacement() = std::move(suspender); }
