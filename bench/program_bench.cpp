// The program as a whole, run as a separate process: the time from start
// to its first service pass (a script that quits there) beside spawning
// /bin/true, and the processor time it takes while it idles with no song
// playing, per second of wall time, beside a process that only sleeps.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

std::string Home() {
  static const std::string home = [] {
    char folder[] = "/tmp/kestel-bench-XXXXXX";
    return std::string(mkdtemp(folder));
  }();
  return home;
}

std::string Script(const std::string& name, const std::string& text) {
  const std::string path = Home() + "/" + name;
  std::ofstream(path) << text;
  return path;
}

// Runs the command to its end; its processor time (user + system, seconds)
// goes to *cpu.
void Run(std::vector<std::string> args, double* cpu = nullptr) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  setenv("KESTEL_HOME", Home().c_str(), 1);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) std::abort();
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  if (cpu != nullptr)
    *cpu = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

const std::string kProgram = std::string(KESTEL_BINARY_DIR) + "/kestel";

void BM_SpawnTrue(benchmark::State& state) {
  for (auto _ : state) Run({"/bin/true"});
}
BENCHMARK(BM_SpawnTrue)->Unit(benchmark::kMillisecond);

void BM_StartToFirstServicePass(benchmark::State& state) {
  const std::string script = Script("quit.ks", "quit\n");
  double total = 0;
  for (auto _ : state) {
    double cpu = 0;
    Run({kProgram, "--headless", "--script", script}, &cpu);
    total += cpu;
  }
  // What the start itself costs, to take from the idle runs below.
  state.counters["cpu_s"] = total / double(state.iterations());
}
BENCHMARK(BM_StartToFirstServicePass)->Unit(benchmark::kMillisecond);

// Processor time per second while idling for two seconds (the program's
// figure includes its start: take BM_StartToFirstServicePass's cpu_s off).
void IdleCpu(benchmark::State& state, std::vector<std::string> command) {
  double total = 0;
  for (auto _ : state) {
    double cpu = 0;
    Run(command, &cpu);
    total += cpu;
  }
  state.counters["cpu_per_s"] = total / 2.0 / double(state.iterations());
}

void BM_IdleSleepingProcess(benchmark::State& state) { IdleCpu(state, {"/bin/sleep", "2"}); }
BENCHMARK(BM_IdleSleepingProcess)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_IdleProgram(benchmark::State& state) {
  IdleCpu(state, {kProgram, "--headless", "--script", Script("idle.ks", "wait ms 2000\nquit\n")});
}
BENCHMARK(BM_IdleProgram)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
