// The program's side of the probing helper. The helper is a program of its
// own, started afresh rather than forked from this one: a forked copy would
// inherit locks that other threads (audio, MIDI, the allocator) held at
// that moment, and a plug-in that starts threads while it loads needs a
// process in which that is safe. Requests and answers share one socket, so
// that a helper gone away reads as an end of file rather than a signal;
// what the libraries print comes through a pipe of its own and is handed
// to the debug sink line by line. The helper has a process group of its
// own, ended with it, so that a child a library started cannot hold the
// pipe, and the program's start, for as long as it lives.
#include "plugins/plugin_probe.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <string>

#include "platform/debug_output.h"
#include "platform/files.h"
#include "platform/program_path.h"
#include "platform/status.h"
#include "plugins/plugin_list.h"
#include "plugins/plugin_probe_wire.h"
#include "plugins/printed_output.h"

extern char** environ;

namespace {

constexpr int32_t kDefaultTimeLimitMs = 10000;
constexpr int32_t kHelperPathSize = 4096;

struct ProbeHelper {
  pid_t pid = -1;       // also its process group, which its children join
  int channel = -1;     // the socket
  int output = -1;      // the helper's standard output and error
  PrintedLines printed;  // printed text not yet ended by a newline
};
ProbeHelper gHelper;
int32_t gTimeLimitMs = kDefaultTimeLimitMs;
// Reads of the helper's output in one go before the time limit is looked
// at again: a library that prints without pause cannot hold the wait.
constexpr int kReadsPerDrain = 64;

int64_t NowMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

std::string HelperPath() {
  char path[kHelperPathSize];
  if (ProgramFilePath(path, sizeof path) != noErr) return kProbeHelperName;
  std::string folder(path);
  return folder.substr(0, folder.rfind('/') + 1) + kProbeHelperName;
}

// Hands on what the helper printed that is there now, a bounded amount at
// a time; false at the end of its output.
bool DrainOutput() {
  char buffer[4096];
  for (int reads = 0; reads < kReadsPerDrain; ++reads) {
    const ssize_t got = read(gHelper.output, buffer, sizeof buffer);
    if (got > 0) {
      gHelper.printed.Append(buffer, size_t(got));
      continue;
    }
    return got < 0 && (errno == EAGAIN || errno == EINTR);
  }
  return true;
}

// Reads the helper's output to its end, or until the time limit: a child a
// library started may hold the output open for as long as it lives.
void DrainUntilEnd() {
  const int64_t deadline = NowMs() + gTimeLimitMs;
  for (int64_t left = gTimeLimitMs; left > 0; left = deadline - NowMs()) {
    pollfd watched = {gHelper.output, POLLIN, 0};
    const int ready = poll(&watched, 1, int(left));
    if (ready < 0 && errno != EINTR) break;
    if (ready > 0 && !DrainOutput()) break;
  }
  gHelper.printed.Flush();
}

void StopHelper(bool kill) {
  if (gHelper.pid <= 0) return;
  if (gHelper.channel >= 0) close(gHelper.channel);
  // The whole group: what the libraries started goes with the helper.
  if (kill) ::kill(-gHelper.pid, SIGKILL);
  // The helper leaves at the end of its requests; what it still printed
  // arrives before the end of its output.
  if (gHelper.output >= 0) {
    DrainUntilEnd();
    close(gHelper.output);
  }
  // Not yet waited for, the helper keeps its group's id its own: a child
  // that held the output past the time limit goes now.
  ::kill(-gHelper.pid, SIGKILL);
  int status = 0;
  while (waitpid(gHelper.pid, &status, 0) < 0 && errno == EINTR) {
  }
  gHelper = ProbeHelper{};
}

OSErr StartHelper() {
  int channel[2];
  int output[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, channel) != 0) return StatusFromErrno(errno);
  if (pipe2(output, O_CLOEXEC) != 0) {
    const int error = errno;
    close(channel[0]);
    close(channel[1]);
    return StatusFromErrno(error);
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, output[1], 1);
  posix_spawn_file_actions_adddup2(&actions, output[1], 2);
  posix_spawn_file_actions_adddup2(&actions, channel[1], kProbeChannelFd);
  // The helper starts with every signal at its default and none blocked,
  // whatever this program set up for its own threads.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none;
  sigset_t all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  // A process group of its own (its id the helper's), which the children a
  // library starts join: the group is ended with the helper.
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
  const std::string path = HelperPath();
  char* const arguments[] = {const_cast<char*>(path.c_str()), nullptr};
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, path.c_str(), &actions, &attributes, arguments, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  close(channel[1]);
  close(output[1]);
  if (spawned != 0) {
    close(channel[0]);
    close(output[0]);
    OutputDebugStringA(("The plug-in probe " + path + " could not be started: " + std::strerror(spawned)).c_str());
    return StatusFromErrno(spawned);
  }
  fcntl(output[0], F_SETFL, fcntl(output[0], F_GETFL) | O_NONBLOCK);
  gHelper.pid = pid;
  gHelper.channel = channel[0];
  gHelper.output = output[0];
  return noErr;
}

bool SendRequest(const char* path) {
  const uint32_t length = uint32_t(std::strlen(path));
  std::string request(reinterpret_cast<const char*>(&length), sizeof length);
  request.append(path, length);
  size_t sent = 0;
  while (sent < request.size()) {
    const ssize_t put = send(gHelper.channel, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    sent += size_t(put);
  }
  return true;
}

// Waits for the answer while passing on what the helper prints: noErr,
// kErrProbeCrashed when the helper ended, kErrProbeTimedOut.
OSErr AwaitAnswer(ProbeAnswer* answer) {
  const int64_t deadline = NowMs() + gTimeLimitMs;
  size_t received = 0;
  auto* bytes = reinterpret_cast<char*>(answer);
  bool outputOpen = true;
  while (received < sizeof *answer) {
    const int64_t left = deadline - NowMs();
    if (left <= 0) return kErrProbeTimedOut;
    pollfd watched[2] = {{gHelper.channel, POLLIN, 0}, {gHelper.output, short(outputOpen ? POLLIN : 0), 0}};
    const int ready = poll(watched, 2, int(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return kErrProbeCrashed;
    if (watched[1].revents != 0) outputOpen = DrainOutput();
    if (watched[0].revents != 0) {
      const ssize_t got = recv(gHelper.channel, bytes + received, sizeof *answer - received, 0);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return kErrProbeCrashed;
      received += size_t(got);
    }
  }
  DrainOutput();
  return noErr;
}

}  // namespace

void SetPluginProbeTimeLimit(int32_t milliseconds) {
  gTimeLimitMs = milliseconds > 0 ? milliseconds : kDefaultTimeLimitMs;
}

OSErr ProbePluginLibrary(const char* path, PluginProbeResult* result) {
  std::memset(result, 0, sizeof *result);
  result->kind = kPluginKindInvalid;
  if (path == nullptr || path[0] == '\0' || std::strlen(path) > kProbeMaxPath) return kErrParam;
  if (gHelper.pid <= 0) {
    if (const OSErr status = StartHelper(); status != noErr) return status;
  }
  ProbeAnswer answer{};
  OSErr status = SendRequest(path) ? AwaitAnswer(&answer) : kErrProbeCrashed;
  if (status != noErr) {
    OutputDebugStringA((std::string(path) + (status == kErrProbeTimedOut ? ": the plug-in probe timed out"
                                                                          : ": the plug-in probe ended"))
                           .c_str());
    StopHelper(true);
    return status;
  }
  if (answer.format == kProbeFormatUnloadable) result->unloadable = 1;
  if (answer.format == kProbeFormatNone || answer.format == kProbeFormatUnloadable) return noErr;
  result->kind = answer.format == kProbeFormatClap ? kPluginKindClap : kPluginKindVst;
  result->stateFlags = answer.stateFlags;
  result->inputCount = answer.inputCount;
  result->outputCount = answer.outputCount;
  result->uniqueId = answer.uniqueId;
  result->category = answer.category;
  std::memcpy(result->features, answer.features, sizeof result->features);
  result->features[sizeof result->features - 1] = '\0';
  return noErr;
}

void EndPluginProbes() { StopHelper(true); }
