// One service pass of the real program, headless, while the demo song plays
// with every window of the Windows menu open: the program runs in a child
// process under a script, and a frame tick task of ours times 300 passes
// once the song plays (the time shown is their mean). The counter
// with_redraws_us times a heavier frame: the pass asked to redraw every
// window kind, and the paints that follow. Beside them, copying the pixels
// of the headless screen once with memcpy, the least a frame that touches
// the whole screen can cost. The pass rides on a 33 ms frame; the goal is
// under 2 ms.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "app/frame_window.h"
#include "bench/bench_state.h"
#include "app/program_shell.h"
#include "app/service_pass.h"
#include "core/ui_hooks.h"
#include "model/current_state.h"
#include "platform/time.h"
#include "platform/win/manager/message.h"
#include "platform/win/manager/win_messages.h"
#include "platform/win/manager/window.h"
#include "tests/support/forked_child.h"
#include "ui/window_records.h"

namespace {

constexpr int32_t kScreenWidth = 1280, kScreenHeight = 800;
// Passes the song plays before the timing starts, so that the windows
// have drawn once and the play procedures have settled.
constexpr uint32_t kSettlingTicks = 30;
constexpr int kChildTimeoutMs = 120000;

const char* const kWindowsMenu[] = {"Transports",   "JukeBox",   "Keyboard", "Sections",    "Tracks",
                                    "Graphic Editor", "Event Editor", "Section Event Editor", "Mixer",
                                    "Markers",      "Remote Control", "Cadrille", "Note Pad", "Plug-Ins",
                                    "Instantiated Effects/Synths"};

constexpr int32_t kPasses = 300;

// What the program's process reports back.
struct PassFigures {
  double passMicroseconds = 0;
  double withRedrawsMicroseconds = 0;
  int64_t windowsShown = 0;
  int32_t playedThrough = 0;
  int32_t measured = 0;
};
PassFigures gFigures;
uint32_t gPlayingSince = 0;

int64_t CountShownWindows() {
  int64_t shown = 0;
  for (const WindowRecord* r = gWindowListHead; r != nullptr; r = r->next)
    if (r->window != 0 && IsWindowVisible(r->window)) ++shown;
  return shown;
}

// The pass with every window kind to redraw, and the paints it causes.
void PassRedrawingEveryWindow() {
  gPendingWindowUpdates.fetch_or(~uint32_t(0x3));
  RunIdleUpdates();
  MSG message;
  while (PeekMessage(&message, 0, 0, 0, PM_REMOVE | PM_QS_PAINT)) DispatchMessage(&message);
}

template <class Pass>
double MicrosecondsPerPass(Pass pass) {
  const auto start = std::chrono::steady_clock::now();
  for (int32_t i = 0; i < kPasses; ++i) pass();
  const std::chrono::duration<double, std::micro> spent = std::chrono::steady_clock::now() - start;
  return spent.count() / kPasses;
}

// Rides on the frame tick: once the song has played a while, the pass is
// timed, then the program is asked to quit.
void TimeThePass() {
  if (gFigures.measured != 0 || gPlaying == 0) return;
  if (gPlayingSince == 0) gPlayingSince = TbTicks();
  if (TbTicks() - gPlayingSince < kSettlingTicks) return;
  gFigures.measured = 1;
  gFigures.windowsShown = CountShownWindows();
  gFigures.passMicroseconds = MicrosecondsPerPass(RunIdleUpdates);
  gFigures.withRedrawsMicroseconds = MicrosecondsPerPass(PassRedrawingEveryWindow);
  gFigures.playedThrough = gPlaying != 0;
  PostMessage(gFrameWindow, WM_COMMAND, kCommandQuit, 0);
}

// The program runs in a process of its own, so that what it leaves behind
// (its document cleared, its layer ended) does not reach other benchmarks.
[[noreturn]] void RunProgramAndReport(int out, const std::string& home) {
  setenv("KESTEL_HOME", home.c_str(), 1);
  std::string script = "open " + std::string(KESTEL_BINARY_DIR) + "/share/kestel/demo.bysq\nwait passes 2\n";
  for (const char* item : kWindowsMenu) script += "menu Windows \"" + std::string(item) + "\"\n";
  script += "wait passes 2\nplay\nwait ms 60000\nquit\n";
  const std::string path = home + "/pass.ks";
  std::ofstream(path) << script;
  AddFrameTickTask(TimeThePass);
  ProgramArguments arguments;
  arguments.headless = true;
  arguments.script = path;
  if (AppWinMain(arguments) != 0) gFigures.measured = 0;
  const ssize_t written = write(out, &gFigures, sizeof gFigures);
  _exit(written == ssize_t(sizeof gFigures) ? 0 : 1);
}

bool RunProgramInChild(PassFigures* figures, const std::string& home) {
  return RunForkedChild(figures, sizeof *figures, kChildTimeoutMs,
                        [&](int out) { RunProgramAndReport(out, home); }) &&
         figures->measured != 0;
}

void BM_CopyScreenPixels(benchmark::State& state) {
  std::vector<uint32_t> from(size_t(kScreenWidth) * kScreenHeight, 0x00336699u), to(from.size());
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size() * sizeof(uint32_t));
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_CopyScreenPixels)->Unit(benchmark::kMicrosecond);

void BM_ServicePassWhilePlaying(benchmark::State& state) {
  const ScratchFolder home("kestel-pass-bench");
  PassFigures figures;
  if (!RunProgramInChild(&figures, home.Path())) {
    state.SkipWithError("the program did not play the song");
    return;
  }
  for (auto _ : state) state.SetIterationTime(figures.passMicroseconds / 1e6);
  state.counters["with_redraws_us"] = figures.withRedrawsMicroseconds;
  state.counters["windows_shown"] = double(figures.windowsShown);
  state.counters["played_through"] = figures.playedThrough;
  state.counters["passes_timed"] = kPasses;
}
BENCHMARK(BM_ServicePassWhilePlaying)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(1);

}  // namespace
