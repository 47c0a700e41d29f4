// The program as a whole, run as a separate process: the time from start
// to its first service pass (a script that quits there) beside spawning
// /bin/true, and the processor time it takes while it idles with no song
// playing, as a share of one core, beside a process that only sleeps and
// beside bare programs that wake as often (a 30 Hz timer headless, an SDL2
// window ticking at 30 Hz under a display), and with its audio device open
// on a private JACK server on the dummy driver beside a JACK client that
// only writes silence to the same server; and the processor time it takes
// playing 31 audio tracks through that server beside a plain JACK player
// of the same tracks premixed, with the share of its clock thread. The
// idle share is read from the process's own processor clock over two seconds
// once its start is over, so the start's cost stays out of it.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "app/resource_swappers.h"
#include "bench/bench_state.h"
#include "bench/jack_bench_device.h"
#include "docs/companion_files.h"
#include "midi/files/setup_record.h"
#include "tests/support/jack_clients.h"

namespace {

// The settings folder of the programs a benchmark runs: its own, made when
// the benchmark starts and removed when it ends.
const ScratchFolder* gHome = nullptr;

// The programs run take this empty folder for every system plug-in
// folder: the benchmarks measure the program, not a first start's scan of
// the machine's plug-ins (which alone can outlast a start's bounds).
constexpr char kNoPluginsFolder[] = "/no-plugins";

struct ProgramHome {
  ScratchFolder folder{"kestel-bench"};
  ProgramHome() {
    gHome = &folder;
    std::error_code ignored;
    std::filesystem::create_directories(folder.Path() + kNoPluginsFolder, ignored);
  }
  ~ProgramHome() { gHome = nullptr; }
};

std::string Script(const std::string& name, const std::string& text) {
  const std::string path = gHome->Path() + "/" + name;
  std::ofstream(path) << text;
  return path;
}

// The settings folder of the programs run, when not the benchmark's own.
const std::string* gHomeOverride = nullptr;

pid_t Spawn(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const std::string home = gHomeOverride != nullptr ? *gHomeOverride : gHome != nullptr ? gHome->Path() : "";
  const std::string noPlugins = gHome != nullptr ? gHome->Path() + kNoPluginsFolder : "";
  std::vector<std::string> environment = EnvironmentWith(
      {{"KESTEL_HOME", home}, {"VST_PATH", noPlugins}, {"LXVST_PATH", noPlugins}, {"CLAP_PATH", noPlugins}});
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

// The name the timer layer gives the MIDI clock's thread.
constexpr char kClockThreadName[] = "mm timer";

// The sum over the process's threads that bear the name of what `read`
// makes of each one's folder under /proc.
template <typename Read>
double SumOverThreadsNamed(pid_t pid, const std::string& name, Read read) {
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  double total = 0;
  DIR* folder = opendir(tasks.c_str());
  if (folder == nullptr) return 0;
  while (dirent* entry = readdir(folder)) {
    const std::string task = tasks + "/" + entry->d_name;
    std::string comm;
    std::getline(std::ifstream(task + "/comm"), comm);
    if (comm == name) total += read(task);
  }
  closedir(folder);
  return total;
}

// How often so far the process's threads that bear the name went to sleep
// of their own accord: a clock thread's wakes.
double ThreadsWakes(pid_t pid, const std::string& name) {
  return SumOverThreadsNamed(pid, name, [](const std::string& task) {
    std::ifstream status(task + "/status");
    for (std::string line; std::getline(status, line);) {
      constexpr char kKey[] = "voluntary_ctxt_switches:";
      if (line.rfind(kKey, 0) == 0) return std::stod(line.substr(sizeof kKey - 1));
    }
    return 0.0;
  });
}

// The processor time so far of the process's threads that bear the name, in
// seconds; the kernel counts it per thread only in clock ticks (10 ms).
double ThreadsCpu(pid_t pid, const std::string& name) {
  return SumOverThreadsNamed(pid, name, [](const std::string& task) {
    std::string stat;
    std::getline(std::ifstream(task + "/stat"), stat);
    // The fields after the name: state is the 3rd field, utime the 14th.
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string field;
    double ticks = 0;
    for (int32_t i = 3; i <= 15 && fields >> field; ++i) {
      if (i >= 14) ticks += std::stod(field);
    }
    return ticks / double(sysconf(_SC_CLK_TCK));
  });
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
// In a window the start (a GL context on a software renderer, say) takes
// longer on a loaded machine.
constexpr auto kSettleInAWindow = std::chrono::seconds(3);
constexpr double kIdleSeconds = 2;

struct IdleShare {
  double process = 0;  // percent of one core
  double clock = 0;    // of it, the clock thread's
};

// The command idles for settle + kIdleSeconds + 1 s; measured: its processor
// time over the kIdleSeconds after settle, as a percentage of one core, and
// the share of its clock thread (named by the timer layer).
IdleShare IdleCpuOnce(const std::vector<std::string>& command,
                      std::chrono::seconds settle = kSettle) {
  const pid_t pid = Spawn(command);
  std::this_thread::sleep_for(settle);
  const double process0 = ProcessCpu(pid);
  const double clock0 = ThreadsCpu(pid, kClockThreadName);
  std::this_thread::sleep_for(std::chrono::duration<double>(kIdleSeconds));
  IdleShare share{100 * (ProcessCpu(pid) - process0) / kIdleSeconds,
                  100 * (ThreadsCpu(pid, kClockThreadName) - clock0) / kIdleSeconds};
  Reap(pid);
  return share;
}

void IdleCpu(benchmark::State& state, std::vector<std::string> command) {
  IdleShare total;
  for (auto _ : state) {
    const IdleShare share = IdleCpuOnce(command);
    total.process += share.process;
    total.clock += share.clock;
  }
  const double runs = double(state.iterations());
  state.counters["cpu_percent"] = total.process / runs;
  state.counters["clock_thread_percent"] = total.clock / runs;
  state.SetLabel(LoadAverage());
}

// The program idling beside a bare program that wakes as often, run in
// turns so that both see the same machine: both shares and their ratio.
void IdleBesideBare(benchmark::State& state, std::vector<std::string> program, std::vector<std::string> bare,
                    std::chrono::seconds settle = kSettle) {
  double programShare = 0, bareShare = 0;
  for (auto _ : state) {
    bareShare += IdleCpuOnce(bare, settle).process;
    programShare += IdleCpuOnce(program, settle).process;
  }
  const double runs = double(state.iterations());
  state.counters["cpu_percent"] = programShare / runs;
  state.counters["bare_cpu_percent"] = bareShare / runs;
  state.counters["ratio"] = bareShare > 0 ? programShare / bareShare : 0;
  state.SetLabel(LoadAverage());
}

const std::string kBareTimer = std::string(KESTEL_BENCH_DIR) + "/bare_timer";
const std::string kBareSdlWindow = std::string(KESTEL_BENCH_DIR) + "/bare_sdl_window";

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

// Headless, the program beside a bare 30 Hz timer.
void BM_IdleProgramBesideBareTimer(benchmark::State& state) {
  const ProgramHome home;
  IdleBesideBare(state, {kProgram, "--headless", "--script", Script("idle.ks", "wait ms 4000\nquit\n")},
                 {kBareTimer, "4"});
}
BENCHMARK(BM_IdleProgramBesideBareTimer)->Unit(benchmark::kMillisecond)->Iterations(3);

// In a window, the program beside a bare SDL2 window ticking at 30 Hz; run
// under a display (xvfb-run, say), skipped without one.
void BM_IdleProgramInAWindowBesideBareSdlWindow(benchmark::State& state) {
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0') {
    state.SkipWithError("no display");
    return;
  }
  const ProgramHome home;
  IdleBesideBare(state, {kProgram, "--script", Script("idle-window.ks", "wait ms 6000\nquit\n")},
                 {kBareSdlWindow, "6"}, kSettleInAWindow);
}
BENCHMARK(BM_IdleProgramInAWindowBesideBareSdlWindow)->Unit(benchmark::kMillisecond)->Iterations(3);

const std::string kSilentJackClient = std::string(KESTEL_BENCH_DIR) + "/silent_jack_client";
constexpr auto kDeviceOpenBound = std::chrono::seconds(30);
// The device opens midway through the start: the rest of it (the plug-in
// scan's answer, the first service passes) is over by then.
constexpr auto kSettleAfterDevice = std::chrono::seconds(3);

// The preferences a program started in JackBenchHome() reads, written as
// the program writes them: the JACK "system" device in 'BMID' 3024 and
// the setup record naming it at the server's rate, so that the device
// opens at start.
bool StoreDeviceForProgram() {
  JackBenchHome();  // starts the layer
  std::snprintf(gAppName, sizeof gAppName, "%s", "Kestel Sequencer");
  if (RegisterResourceSwappers() != noErr) return false;
  const StoredJackDevice device;
  if (!device.ok()) return false;
  std::memcpy(gAudioDeviceName, "\x06system", 7);
  gAudioSampleRate = 48000.0f;
  return SaveRecordPlaySetup() == noErr;
}

// The processor time of the command over `seconds` once `ready` holds and
// a settle has passed, as a percentage of one core; -1 when `ready` did not
// hold within kDeviceOpenBound or the process ended before it was measured
// (a script step that failed). With `clock`, the share of the program's
// clock thread in the same time; with `clockWakes`, its wakes a second.
double ShareOnceReady(const std::vector<std::string>& command, bool (*ready)(), double seconds,
                      double* clock = nullptr, double* clockWakes = nullptr) {
  const pid_t pid = Spawn(command);
  const auto giveUp = std::chrono::steady_clock::now() + kDeviceOpenBound;
  bool wasReady = false;
  while (!(wasReady = ready()) && std::chrono::steady_clock::now() < giveUp)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  std::this_thread::sleep_for(kSettleAfterDevice);
  const double before = ProcessCpu(pid);
  const double clockBefore = ThreadsCpu(pid, kClockThreadName);
  const double wakesBefore = ThreadsWakes(pid, kClockThreadName);
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  const double used = ProcessCpu(pid) - before;
  if (clock != nullptr) *clock = 100 * (ThreadsCpu(pid, kClockThreadName) - clockBefore) / seconds;
  if (clockWakes != nullptr) *clockWakes = (ThreadsWakes(pid, kClockThreadName) - wakesBefore) / seconds;
  const bool running = waitpid(pid, nullptr, WNOHANG) == 0;
  kill(pid, SIGTERM);
  Reap(pid);
  return wasReady && running ? 100 * used / seconds : -1;
}

bool ProgramOnJack() { return JackClientPresent("Kestel"); }

// Headless with its JACK device open and nothing playing, beside a JACK
// client that only writes silence on the same server, in turns: both
// shares and their ratio. The program's client is checked to be on the
// server while it idles.
void BM_IdleProgramWithDeviceOpenBesideSilentJackClient(benchmark::State& state) {
  const ProgramHome home;
  DummyJackServer server;
  if (!server.Ready()) return state.SkipWithError("no JACK server");
  if (!StoreDeviceForProgram()) return state.SkipWithError("the device settings could not be stored");
  const std::string programHome = JackBenchHome();
  gHomeOverride = &programHome;
  // Long enough for a start on a busy machine (the plug-in scan of a
  // fresh home among it); the program is ended once measured.
  const std::vector<std::string> program = {kProgram, "--headless", "--script",
                                            Script("idle.ks", "wait ms 60000\nquit\n")};
  double programShare = 0, bareShare = 0;
  bool deviceOpen = true;
  for (auto _ : state) {
    bareShare += IdleCpuOnce({kSilentJackClient, "4"}).process;
    const double share = ShareOnceReady(program, ProgramOnJack, kIdleSeconds);
    deviceOpen = deviceOpen && share >= 0;
    programShare += std::max(share, 0.0);
  }
  gHomeOverride = nullptr;
  if (!deviceOpen) return state.SkipWithError("the program did not open its device");
  const double runs = double(state.iterations());
  state.counters["cpu_percent"] = programShare / runs;
  state.counters["bare_cpu_percent"] = bareShare / runs;
  state.counters["ratio"] = bareShare > 0 ? programShare / bareShare : 0;
  state.SetLabel(LoadAverage());
}
BENCHMARK(BM_IdleProgramWithDeviceOpenBesideSilentJackClient)->Unit(benchmark::kMillisecond)->Iterations(3);

const std::string kPlainJackPlayer = std::string(KESTEL_BENCH_DIR) + "/plain_jack_player";
constexpr int32_t kPlayedTracks = 31;  // a section's tracks after its first
constexpr int32_t kPlayedSeconds = 20;
// Measured from a settle after the device opened (the song is open and
// playing by then) for this long, well before the song's end.
constexpr double kPlayingSeconds = 4;

// The song of kPlayedTracks stereo 16-bit 48 kHz tracks of quiet noise,
// each file imported onto a track of its own by a script and saved, and
// the same files premixed by sox as raw stereo float for the player.
// False when a step made nothing.
bool MakePlayedSong(const std::string& folder, std::string* song, std::string* premix) {
  std::string import;
  std::vector<std::string> mix = {"/usr/bin/sox", "-m"};
  for (int32_t t = 1; t <= kPlayedTracks; ++t) {
    const std::string file = folder + "/track-" + std::to_string(t) + ".aif";
    Run({"/usr/bin/sox", "-n", "-r", "48000", "-c", "2", "-b", "16", file, "synth",
         std::to_string(kPlayedSeconds), "whitenoise", "vol", "0.02"});
    import += "answer chooser " + file + "\nmenu File \"Import Audio...\"\nwait passes 2\n";
    mix.insert(mix.end(), {"-v", "1", file});
  }
  *song = folder + "/song.bysq";
  *premix = folder + "/premix.f32";
  Run({kProgram, "--headless", "--script",
       Script("make-song.ks", import + "answer chooser " + *song + "\nmenu File \"Save As...\"\nquit\n")});
  mix.insert(mix.end(), {"-t", "f32", "-c", "2", "-r", "48000", *premix});
  Run(mix);
  std::error_code ignored;
  return std::filesystem::file_size(*song, ignored) > 0 && std::filesystem::file_size(*premix, ignored) > 0;
}

// The picture the playing program's script takes once the song has
// reached its second bar: its start of playback (the stream buffers filled
// from 31 files, their memory locked) is over by then. The plain player
// likewise reads its whole file before its client appears.
std::string gPlayingMark;

bool ProgramPlaying() {
  std::error_code ignored;
  return ProgramOnJack() && std::filesystem::exists(gPlayingMark, ignored);
}

// Headless, the program playing the song through its JACK device beside
// the plain player of the premixed file on the same server, in turns: both
// shares and their ratio. The program is measured from a settle after its
// song plays, not after its device opened: on a loaded machine the start
// of playback outlasted the settle and was counted as playing.
void BM_Playing31TracksBesidePlainJackPlayer(benchmark::State& state) {
  const ProgramHome home;
  std::string song, premix;
  if (!MakePlayedSong(home.folder.Path(), &song, &premix)) return state.SkipWithError("the song was not made");
  DummyJackServer server;
  if (!server.Ready()) return state.SkipWithError("no JACK server");
  if (!StoreDeviceForProgram()) return state.SkipWithError("the device settings could not be stored");
  const std::string programHome = JackBenchHome();
  gHomeOverride = &programHome;
  // The script fails, ending the program early, when the song does not play.
  gPlayingMark = home.folder.Path() + "/playing.png";
  const std::vector<std::string> program = {
      kProgram, "--headless", "--script",
      Script("play.ks", "wait document song.bysq\nplay\nwait bar 2\npicture desktop " + gPlayingMark +
                            "\nwait ms 60000\nquit\n"),
      song};
  const std::vector<std::string> player = {kPlainJackPlayer, premix, std::to_string(kPlayedSeconds)};
  double programShare = 0, playerShare = 0, clockShare = 0, clockWakes = 0;
  bool played = true;
  for (auto _ : state) {
    const double p =
        ShareOnceReady(player, [] { return JackClientPresent("plain-player-baseline"); }, kPlayingSeconds);
    double clock = 0, wakes = 0;
    std::error_code ignored;
    std::filesystem::remove(gPlayingMark, ignored);
    const double k = ShareOnceReady(program, ProgramPlaying, kPlayingSeconds, &clock, &wakes);
    played = played && p >= 0 && k >= 0;
    playerShare += p;
    programShare += k;
    clockShare += clock;
    clockWakes += wakes;
  }
  gHomeOverride = nullptr;
  if (!played) return state.SkipWithError("the song or the premixed file did not play to its measured end");
  const double runs = double(state.iterations());
  state.counters["cpu_percent"] = programShare / runs;
  state.counters["player_cpu_percent"] = playerShare / runs;
  state.counters["clock_thread_percent"] = clockShare / runs;
  state.counters["clock_wakes_per_s"] = clockWakes / runs;
  state.counters["ratio"] = playerShare > 0 ? programShare / playerShare : 0;
  state.SetLabel(LoadAverage());
}
BENCHMARK(BM_Playing31TracksBesidePlainJackPlayer)->Unit(benchmark::kMillisecond)->Iterations(3);

const std::string kDemoSong = std::string(KESTEL_BINARY_DIR) + "/share/kestel/demo.bysq";

bool ProgramStarted() { return true; }

// Headless with no audio device, the demo song played by the program's own
// clock: the clock thread's wakes a second and share of a core, and the
// program's share, from a settle after the start on. A clock woken for
// every tick would wake as often as the song has ticks a second.
void BM_PlayingTheDemoOnItsOwnClock(benchmark::State& state) {
  const ProgramHome home;
  const std::vector<std::string> program = {
      kProgram, "--headless", "--script",
      Script("play-demo.ks", "wait document demo.bysq\nplay\nwait bar 2\nwait ms 60000\nquit\n"), kDemoSong};
  double programShare = 0, clockShare = 0, clockWakes = 0;
  bool played = true;
  for (auto _ : state) {
    double clock = 0, wakes = 0;
    const double k = ShareOnceReady(program, ProgramStarted, kPlayingSeconds, &clock, &wakes);
    played = played && k >= 0;
    programShare += k;
    clockShare += clock;
    clockWakes += wakes;
  }
  if (!played) return state.SkipWithError("the demo song did not play to its measured end");
  const double runs = double(state.iterations());
  state.counters["cpu_percent"] = programShare / runs;
  state.counters["clock_thread_percent"] = clockShare / runs;
  state.counters["clock_wakes_per_s"] = clockWakes / runs;
  state.SetLabel(LoadAverage());
}
BENCHMARK(BM_PlayingTheDemoOnItsOwnClock)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
