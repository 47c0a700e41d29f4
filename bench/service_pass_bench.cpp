// One service pass of the real program, headless, while the demo song plays
// with every window of the Windows menu open: the program runs in this
// process under a script, and a frame tick task of ours times the pass
// once the song plays. The counter with_redraws_us times a heavier frame:
// the pass asked to redraw every window kind, and the paints that follow.
// Beside them, copying the pixels of the headless screen once with memcpy,
// the least a frame that touches the whole screen can cost. The pass rides
// on a 33 ms frame; the goal is under 2 ms.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "app/frame_window.h"
#include "app/program_shell.h"
#include "app/service_pass.h"
#include "core/ui_hooks.h"
#include "model/current_state.h"
#include "platform/time.h"
#include "platform/win/message.h"
#include "platform/win/win_messages.h"
#include "platform/win/window.h"
#include "ui/window_records.h"

namespace {

constexpr int32_t kScreenWidth = 1280, kScreenHeight = 800;
// Passes the song plays before the timing starts, so that the windows
// have drawn once and the play procedures have settled.
constexpr uint32_t kSettlingTicks = 30;

const char* const kWindowsMenu[] = {"Transports",   "JukeBox",   "Keyboard", "Sections",    "Tracks",
                                    "Graphic Editor", "Event Editor", "Section Event Editor", "Mixer",
                                    "Markers",      "Remote Control", "Cadrille", "Note Pad", "Plug-Ins",
                                    "Instantiated Effects/Synths"};

std::string Home() {
  static const std::string home = [] {
    char folder[] = "/tmp/kestel-pass-bench-XXXXXX";
    return std::string(mkdtemp(folder));
  }();
  return home;
}

benchmark::State* gState = nullptr;
uint32_t gPlayingSince = 0;
bool gMeasured = false;
int64_t gWindowsShown = 0;
bool gPlayedThrough = false;
double gWithRedrawsMicroseconds = 0;

// The pass with every window kind to redraw, and the paints it causes.
void PassRedrawingEveryWindow() {
  gPendingWindowUpdates.fetch_or(~uint32_t(0x3));
  RunIdleUpdates();
  MSG message;
  while (PeekMessage(&message, 0, 0, 0, PM_REMOVE | PM_QS_PAINT)) DispatchMessage(&message);
}

int64_t CountShownWindows() {
  int64_t shown = 0;
  for (const WindowRecord* r = gWindowListHead; r != nullptr; r = r->next)
    if (r->window != 0 && IsWindowVisible(r->window)) ++shown;
  return shown;
}

// Rides on the frame tick: once the song has played a while, the timed
// loop runs the pass itself, then the program is asked to quit.
void TimeThePass() {
  if (gMeasured || gPlaying == 0) return;
  if (gPlayingSince == 0) gPlayingSince = TbTicks();
  if (TbTicks() - gPlayingSince < kSettlingTicks) return;
  gMeasured = true;
  gWindowsShown = CountShownWindows();
  for (auto _ : *gState) RunIdleUpdates();
  const auto start = std::chrono::steady_clock::now();
  for (int64_t i = 0; i < gState->iterations(); ++i) PassRedrawingEveryWindow();
  const std::chrono::duration<double, std::micro> spent = std::chrono::steady_clock::now() - start;
  gWithRedrawsMicroseconds = spent.count() / double(gState->iterations());
  gPlayedThrough = gPlaying != 0;
  PostMessage(gFrameWindow, WM_COMMAND, kCommandQuit, 0);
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
  setenv("KESTEL_HOME", Home().c_str(), 1);
  std::string script = "open " + std::string(KESTEL_BINARY_DIR) + "/share/kestel/demo.bysq\nwait passes 2\n";
  for (const char* item : kWindowsMenu) script += "menu Windows \"" + std::string(item) + "\"\n";
  script += "wait passes 2\nplay\nwait ms 60000\nquit\n";
  const std::string path = Home() + "/pass.ks";
  std::ofstream(path) << script;

  gState = &state;
  AddFrameTickTask(TimeThePass);
  ProgramArguments arguments;
  arguments.headless = true;
  arguments.script = path;
  const int status = AppWinMain(arguments);
  if (status != 0 || !gMeasured) state.SkipWithError("the program did not play the song");
  state.counters["windows_shown"] = double(gWindowsShown);
  state.counters["played_through"] = gPlayedThrough ? 1 : 0;
  state.counters["with_redraws_us"] = gWithRedrawsMicroseconds;
}
BENCHMARK(BM_ServicePassWhilePlaying)->Unit(benchmark::kMicrosecond)->Iterations(300);

}  // namespace
