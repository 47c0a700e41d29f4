// The opener runs as a child process of its own. Its end is collected at
// the next open (and by nobody when there is none), so a finished opener
// never lingers long; nothing here waits for one that is still running,
// since some openers stay for as long as what they opened.
#include "platform/shell.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "platform/files.h"

extern char** environ;

namespace {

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

void CollectFinished() {
  std::vector<pid_t>& running = Running();
  for (size_t index = 0; index < running.size();) {
    const pid_t ended = waitpid(running[index], nullptr, WNOHANG);
    if (ended == running[index] || (ended < 0 && errno == ECHILD)) {
      running.erase(running.begin() + long(index));
    } else {
      ++index;
    }
  }
}

// Starts a command with at most one argument.
OSErr StartChild(const char* command, const std::string* argument, pid_t* child) {
  std::string program = command, text = argument != nullptr ? *argument : std::string();
  char* arguments[] = {program.data(), argument != nullptr ? text.data() : nullptr, nullptr};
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
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return StatusFromErrno(errno);
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? noErr : kErrIo;
}

}  // namespace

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
