// The program as a whole, run as a separate process: the time from start
// to its first service pass (a script that quits there) beside spawning
// /bin/true, and the processor time it takes while it idles with no song
// playing, as a share of one core, beside a process that only sleeps. The
// idle share is read from the process's own processor clock over two seconds
// once its start is over, so the start's cost stays out of it.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_state.h"

namespace {

// The settings folder of the programs a benchmark runs: its own, made when
// the benchmark starts and removed when it ends.
const ScratchFolder* gHome = nullptr;

struct ProgramHome {
  ScratchFolder folder{"kestel-bench"};
  ProgramHome() { gHome = &folder; }
  ~ProgramHome() { gHome = nullptr; }
};

std::string Script(const std::string& name, const std::string& text) {
  const std::string path = gHome->Path() + "/" + name;
  std::ofstream(path) << text;
  return path;
}

pid_t Spawn(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> environment = EnvironmentWith("KESTEL_HOME", gHome != nullptr ? gHome->Path() : "");
  std::vector<char*> envp;
  for (std::string& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0) std::abort();
  return pid;
}

// Waits for the process to end; its processor time (user + system, seconds).
double Reap(pid_t pid) {
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Runs the command to its end; its processor time goes to *cpu.
void Run(std::vector<std::string> args, double* cpu = nullptr) {
  const double used = Reap(Spawn(std::move(args)));
  if (cpu != nullptr) *cpu = used;
}

// The processor time of a running process so far, in seconds, to the
// nanosecond.
double ProcessCpu(pid_t pid) {
  clockid_t clock{};
  timespec t{};
  if (clock_getcpuclockid(pid, &clock) != 0 || clock_gettime(clock, &t) != 0) return 0;
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// The processor time so far of the process's threads that bear the name, in
// seconds; the kernel counts it per thread only in clock ticks (10 ms).
double ThreadsCpu(pid_t pid, const std::string& name) {
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  double total = 0;
  DIR* folder = opendir(tasks.c_str());
  if (folder == nullptr) return 0;
  while (dirent* entry = readdir(folder)) {
    const std::string task = tasks + "/" + entry->d_name;
    std::string comm;
    std::getline(std::ifstream(task + "/comm"), comm);
    if (comm != name) continue;
    std::string stat;
    std::getline(std::ifstream(task + "/stat"), stat);
    // The fields after the name: state is the 3rd field, utime the 14th.
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string field;
    double ticks = 0;
    for (int32_t i = 3; i <= 15 && fields >> field; ++i) {
      if (i >= 14) ticks += std::stod(field);
    }
    total += ticks / double(sysconf(_SC_CLK_TCK));
  }
  closedir(folder);
  return total;
}

std::string LoadAverage() {
  std::string load;
  std::ifstream("/proc/loadavg") >> load;
  return "load " + load;
}

const std::string kProgram = std::string(KESTEL_BINARY_DIR) + "/kestel";

void BM_SpawnTrue(benchmark::State& state) {
  const ProgramHome home;
  for (auto _ : state) Run({"/bin/true"});
}
BENCHMARK(BM_SpawnTrue)->Unit(benchmark::kMillisecond);

void BM_StartToFirstServicePass(benchmark::State& state) {
  const ProgramHome home;
  const std::string script = Script("quit.ks", "quit\n");
  double total = 0;
  for (auto _ : state) {
    double cpu = 0;
    Run({kProgram, "--headless", "--script", script}, &cpu);
    total += cpu;
  }
  // What the start itself costs (the idle shares below leave it out).
  state.counters["cpu_s"] = total / double(state.iterations());
}
BENCHMARK(BM_StartToFirstServicePass)->Unit(benchmark::kMillisecond);

// The same start shown in a window: run the benchmarks under a display
// (xvfb-run, say); without one the program runs headless and the figure
// says nothing, so it is skipped.
void BM_StartToFirstServicePassInAWindow(benchmark::State& state) {
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0') {
    state.SkipWithError("no display");
    return;
  }
  const ProgramHome home;
  const std::string script = Script("quit.ks", "quit\n");
  for (auto _ : state) Run({kProgram, "--script", script});
}
BENCHMARK(BM_StartToFirstServicePassInAWindow)->Unit(benchmark::kMillisecond);

constexpr auto kSettle = std::chrono::seconds(1);  // the program's start is over by then
constexpr double kIdleSeconds = 2;

// The command idles for kSettle + kIdleSeconds + 1 s; measured: its processor
// time over the kIdleSeconds after kSettle, as a percentage of one core, and
// the share of its clock thread (named by the timer layer).
void IdleCpu(benchmark::State& state, std::vector<std::string> command) {
  double process = 0;
  double clock = 0;
  for (auto _ : state) {
    const pid_t pid = Spawn(command);
    std::this_thread::sleep_for(kSettle);
    const double process0 = ProcessCpu(pid);
    const double clock0 = ThreadsCpu(pid, "mm timer");
    std::this_thread::sleep_for(std::chrono::duration<double>(kIdleSeconds));
    process += ProcessCpu(pid) - process0;
    clock += ThreadsCpu(pid, "mm timer") - clock0;
    Reap(pid);
  }
  const double runs = double(state.iterations()) * kIdleSeconds;
  state.counters["cpu_percent"] = 100 * process / runs;
  state.counters["clock_thread_percent"] = 100 * clock / runs;
  state.SetLabel(LoadAverage());
}

void BM_IdleSleepingProcess(benchmark::State& state) {
  const ProgramHome home;
  IdleCpu(state, {"/bin/sleep", "4"});
}
BENCHMARK(BM_IdleSleepingProcess)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_IdleProgram(benchmark::State& state) {
  const ProgramHome home;
  IdleCpu(state, {kProgram, "--headless", "--script", Script("idle.ks", "wait ms 4000\nquit\n")});
}
BENCHMARK(BM_IdleProgram)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
