/*
 * Launches a built binary as a child process and turns the way it ends into one number. A start
 * makes a new folder for the run, merges the test's environment with the caller's entries, and
 * spawns the child with its output going to files there. The wait blocks until the child ends or
 * the bound passes, then reaps it and clears the pid in the ProgramRun the two steps share. The
 * output files are complete only after that wait.
 */
#include "tests/support/program_runs.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "tests/support/test_env.h"

extern char** environ;

namespace {

// A sanitizer report must not pass for an expected exit status.
constexpr int kSanitizerExit = 86;

}  // namespace

// MakeTestFolder deletes a folder of the same name first, so a second call with one name wipes the
// earlier home. The plug-in folders are only named in the environment, not created here.
ProgramHome FreshProgramHome(const std::string& name) {
  ProgramHome home;
  home.path = MakeTestFolder(name);
  std::filesystem::create_directories(home.path + "/tmp");
  home.environment = {"KESTEL_HOME=" + home.path, "TMPDIR=" + home.path + "/tmp"};
  for (const auto& [variable, folder] : TestPluginFolderVariables(home.path))
    home.environment.push_back(variable + "=" + folder);
  return home;
}

std::string ProgramPath() { return TestBinaryDir() + "/kestel"; }
std::string DemoSongPath() { return TestBinaryDir() + "/share/kestel/demo.bysq"; }
std::string DemoMidiPath() { return TestBinaryDir() + "/tools/demo_song/demo.mid"; }

// The search resumes one character after each hit, so overlapping matches count: "aa" stands twice
// in "aaa". An empty part matches at every position and at the end, giving size + 1.
size_t TimesIn(const std::string& text, const std::string& part) {
  size_t times = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++times;
  return times;
}

std::string WriteScript(const std::string& folder, const std::string& name, const std::string& text) {
  const std::string path = folder + "/" + name;
  // The temporary stream closes at the end of the statement, so the text is on file before the
  // path is returned.
  std::ofstream(path) << text;
  return path;
}

ProgramRun StartProgram(const std::vector<std::string>& arguments, const std::vector<std::string>& environment) {
  return StartProgramAt(ProgramPath(), arguments, environment);
}

ProgramRun StartProgramAt(const std::string& program, const std::vector<std::string>& arguments,
                          const std::vector<std::string>& environment) {
  static int serial = 0;
  ProgramRun run;
  // The pid and the serial give each run its own folder; a repeated name would make MakeTestFolder
  // delete an earlier run's output.
  const std::string folder = MakeTestFolder("run-" + std::to_string(getpid()) + "-" + std::to_string(++serial));
  run.out = folder + "/out.txt";
  run.err = folder + "/err.txt";

  std::vector<std::string> env;
  // A name given in `environment` replaces the test's own value.
  auto replaced = [&](const char* entry) {
    if (std::strncmp(entry, "KESTEL_DEBUG=", 13) == 0 || std::strncmp(entry, "ASAN_OPTIONS=", 13) == 0 ||
        std::strncmp(entry, "UBSAN_OPTIONS=", 14) == 0)
      return true;
    for (const std::string& extra : environment) {
      const size_t name = extra.find('=');
      // The comparison runs through the equals sign, so "HOME=/x" (five characters compared)
      // replaces "HOME=/root" but leaves "HOMEPAGE=y" alone.
      if (name != std::string::npos && std::strncmp(entry, extra.c_str(), name + 1) == 0) return true;
    }
    return false;
  };
  for (char** e = environ; *e != nullptr; ++e) {
    if (replaced(*e)) continue;
    env.emplace_back(*e);
    // The leak report names the suppressions it used unless told not to.
    if (std::strncmp(*e, "LSAN_OPTIONS=", 13) == 0) env.back() += ":print_suppressions=0";
  }
  const std::vector<std::string> sanitizers = {"ASAN_OPTIONS=exitcode=" + std::to_string(kSanitizerExit),
                                                "UBSAN_OPTIONS=halt_on_error=1:exitcode=" + std::to_string(kSanitizerExit)};
  for (const std::string& option : sanitizers) {
    const std::string name = option.substr(0, option.find('=') + 1);
    bool given = false;
    for (const std::string& extra : environment) given = given || extra.rfind(name, 0) == 0;
    if (!given) env.push_back(option);
  }
  for (const std::string& extra : environment) env.push_back(extra);
  std::vector<char*> envp;
  // Pointers are taken only once the list is complete: a later push_back could move the strings
  // and leave envp dangling.
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  std::vector<std::string> args = {program};
  args.insert(args.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, run.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, run.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (posix_spawn(&run.pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) run.pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return run;
}

namespace {

// Blocks until the child has ended or the deadline has passed, on a
// descriptor of the process: true when it ended (it is left to be reaped).
// Looking at the child every few milliseconds instead cost the test a few
// percent of a core for as long as the program ran.
bool ProcessEndsBy(pid_t pid, std::chrono::steady_clock::time_point deadline) {
  const int process = int(syscall(SYS_pidfd_open, pid, 0));
  if (process < 0) {
    // A kernel without process descriptors: the child is looked at in turns.
    for (;;) {
      siginfo_t info{};
      // With WNOHANG the call also returns 0 while the child still runs, leaving si_pid at 0, so
      // the pid must be checked as well.
      if (waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid) return true;
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  int ready = 0;
  do {
    // The time left is worked out anew after each interrupting signal, so signals can't stretch
    // the bound. It is clamped to 0 because poll takes a negative timeout as waiting forever.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd ended{process, POLLIN, 0};
    ready = poll(&ended, 1, int(std::max<std::chrono::milliseconds::rep>(left.count(), 0)));
  } while (ready < 0 && errno == EINTR);
  close(process);
  return ready > 0;
}

}  // namespace

int WaitForProgram(ProgramRun* run, std::chrono::milliseconds bound) {
  if (run->pid < 0) return -1;
  int status = 0;
  if (!ProcessEndsBy(run->pid, std::chrono::steady_clock::now() + bound)) {
    // The child has not been reaped yet, so its pid can't have passed to another process.
    kill(run->pid, SIGKILL);
    waitpid(run->pid, &status, 0);
    run->pid = -1;
    return -1;
  }
  while (waitpid(run->pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A second wait on the same run returns -1 at once instead of waiting on a pid that is gone.
  run->pid = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int RunProgramToEnd(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
                    std::string* err) {
  ProgramRun run = StartProgram(arguments, environment);
  const int status = WaitForProgram(&run);
  // Read after the wait, and also when the run was killed, so the caller still gets what it wrote
  // until then.
  if (err != nullptr) *err = ReadFileBytes(run.err);
  return status;
}
