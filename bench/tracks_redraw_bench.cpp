// The Tracks window of a song of 31 tracks (the most a MIDI file brings in
// beside its conductor track) with 10,000 events each (notes and
// controllers in turn), opened from a MIDI file by the real program,
// headless, in a child process: a whole redraw of the window (invalidated
// and painted) with rows of 14 pixels, which draw the tracks' summaries,
// and with rows of 16, which draw the notes in miniature from the events;
// beside them a plain fill of the same window surface through its device
// context, the least a paint that covers the window can cost. Scrolling
// by one bar (rows of 16): the area the scroll leaves to be painted (the
// update region's own pixels), as a share of the window beside the share
// of one bar's strip, and the time of the scroll (the pixels moved, then
// what they left painted) beside the whole redraw and the plain fill. Each figure is the
// median, fastest and slowest of the repeats.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "app/frame_window.h"
#include "app/program_shell.h"
#include "app/service_pass.h"
#include "bench/bench_state.h"
#include "bench/bench_statistics.h"
#include "model/current_state.h"
#include "platform/draw/region_spans.h"
#include "platform/win/gdi/gdi.h"
#include "platform/win/manager/message.h"
#include "platform/win/manager/paint.h"
#include "platform/win/manager/win_messages.h"
#include "platform/win/manager/window.h"
#include "platform/win/manager/window_ports.h"
#include "tests/midi/smf_file_builder.h"
#include "tests/support/forked_child.h"
#include "ui/layout_sizes.h"
#include "ui/track_rows.h"
#include "ui/window_panes.h"
#include "ui/window_records.h"
#include "windows/tracks_window.h"

namespace {

constexpr int32_t kTracks = 31, kEventsPerTrack = 10000;
constexpr int32_t kQuarter = 384, kSixteenth = kQuarter / 4, kBarTicks = 4 * kQuarter;
constexpr int32_t kWindowWidth = 1200, kWindowHeight = 760;
constexpr int kRepeats = 15;
constexpr int kChildTimeoutMs = 300000;

// What the program's process reports back: microseconds per repeat.
struct RedrawFigures {
  double summaries[kRepeats];
  double notes[kRepeats];
  double fill[kRepeats];
  double scroll[kRepeats];
  double scrollMove[kRepeats];   // of which moving the pixels that stay in view
  double scrollPaint[kRepeats];  // and painting what the move left
  double scrollShare[kRepeats];  // painted after a scroll, as a share of the window
  double stripShare = 0;         // one bar's strip, as a share of the window
  int32_t tracks = 0;
  int32_t rowsShown = 0;
  int32_t measured = 0;
};
RedrawFigures gFigures;

// A track of notes and controllers in turn, a sixteenth apart.
SmfBytes DenseTrack(int32_t index) {
  SmfTrack track;
  track.Text(0, 0x03, "Track " + std::to_string(index + 1));
  const uint8_t channel = uint8_t(index % 16);
  for (int32_t i = 0; i < kEventsPerTrack / 2; ++i) {
    const uint8_t pitch = uint8_t(36 + (i * 7 + index) % 48);
    track.Event(i == 0 ? 0 : kSixteenth / 2, {uint8_t(0x90 | channel), pitch, 90});
    track.Event(kSixteenth / 2, {uint8_t(0x80 | channel), pitch, 0});
    track.Event(0, {uint8_t(0xB0 | channel), 1, uint8_t(i % 128)});
  }
  return track.Chunk();
}

void WriteSong(const std::string& path) {
  std::vector<SmfBytes> chunks{SmfTrack().Meta(0, 0x51, {0x07, 0xA1, 0x20}).Meta(0, 0x58, {4, 2, 24, 8}).Chunk()};
  for (int32_t t = 0; t < kTracks; ++t) chunks.push_back(DenseTrack(t));
  const SmfBytes file = SmfFileOf(1, kQuarter, chunks);
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
}

void Drain() {
  MSG message;
  while (PeekMessage(&message, 0, 0, 0, PM_REMOVE)) DispatchMessage(&message);
}

template <class Work>
double Microseconds(Work work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  const std::chrono::duration<double, std::micro> spent = std::chrono::steady_clock::now() - start;
  return spent.count();
}

// The pixels of the window's update area that lie in its client rectangle:
// the sum of the region's rectangles, not the box around them. Taken
// between the scroll's move and its paint, outside both times.
HRGN gUpdateHandle = 0;
TbRegion* gUpdate = nullptr;
double UpdateArea(HWND window, const RECT& client) {
  if (gUpdateHandle == 0) gUpdateHandle = CreateRectRgn(0, 0, 0, 0);
  if (gUpdate == nullptr) gUpdate = TbRegionNew();
  if (GetUpdateRgn(window, gUpdateHandle, false) == RGN_ERROR) return 0;
  TbHrgnToRegion(gUpdateHandle, gUpdate);
  double area = 0;
  for (const RegionSpan& span : gUpdate->spans) {
    const int32_t width = std::min(span.x1, client.right) - std::max(span.x0, client.left);
    const int32_t height = std::min(span.bottom, client.bottom) - std::max(span.top, client.top);
    if (width > 0 && height > 0) area += double(width) * double(height);
  }
  return area;
}

// The whole window invalidated and painted, as after an expose.
void RedrawWholeWindow(HWND window) {
  InvalidateRect(window, nullptr, false);
  UpdateWindow(window);
}

// Rides on the frame tick: once the song is open, every figure is taken,
// then the program is asked to quit.
void TimeTheRedraws() {
  if (gFigures.measured != 0 || gCurrentSection == nullptr || gCurrentSection->trackCount < kTracks ||
      gTrackWindow == nullptr || gTrackWindow->window == 0)
    return;
  RECT client;
  GetClientRect(gTrackWindow->window, &client);
  // The script's move has made room for every row.
  if (client.bottom - client.top < kWindowHeight / 2) return;
  gFigures.measured = 1;
  gFigures.tracks = gCurrentSection->trackCount;
  const HWND window = gTrackWindow->window;
  for (const int16_t height : {int16_t(14), int16_t(16)}) {
    SetTrackRowHeight(height);
    Drain();
    double* figures = height == 14 ? gFigures.summaries : gFigures.notes;
    for (int i = 0; i < kRepeats; ++i) figures[i] = Microseconds([&] { RedrawWholeWindow(window); });
  }
  gFigures.rowsShown = GetTrackRowsEnd() - GetTracksVScrollValue();
  const HBRUSH brush = CreateSolidBrush(RGB(0x20, 0x40, 0x80));
  for (int i = 0; i < kRepeats; ++i)
    gFigures.fill[i] = Microseconds([&] {
      const HDC dc = GetDC(window);
      FillRect(dc, &client, brush);
      ReleaseDC(window, dc);
    });
  DeleteObject(brush);
  // One bar on, one bar back, in turn, from the third bar.
  ScrollTracksBars(kTracksScrollThumb, 2);
  Drain();
  const double windowArea = double(client.right - client.left) * double(client.bottom - client.top);
  gFigures.stripShare = double(kBarTicks >> gTracksZoomShift) / double(client.right - client.left);
  for (int i = 0; i < kRepeats; ++i) {
    const int16_t code = i % 2 == 0 ? kTracksScrollLineDown : kTracksScrollLineUp;
    const auto start = std::chrono::steady_clock::now();
    ScrollTracksBars(code, 0);
    const auto moved = std::chrono::steady_clock::now();
    gFigures.scrollShare[i] = UpdateArea(window, client) / windowArea;
    const auto measured = std::chrono::steady_clock::now();
    UpdateWindow(window);
    const auto painted = std::chrono::steady_clock::now();
    const std::chrono::duration<double, std::micro> move = moved - start, paint = painted - measured;
    gFigures.scrollMove[i] = move.count();
    gFigures.scrollPaint[i] = paint.count();
    gFigures.scroll[i] = move.count() + paint.count();
  }
  TbRegionDispose(gUpdate);
  DeleteObject(gUpdateHandle);
  PostMessage(gFrameWindow, WM_COMMAND, kCommandQuit, 0);
}

// The program runs in a process of its own, so that what it leaves behind
// does not reach other benchmarks.
[[noreturn]] void RunProgramAndReport(int out, const std::string& home) {
  setenv("KESTEL_HOME", home.c_str(), 1);
  const std::string song = home + "/dense.mid";
  WriteSong(song);
  const std::string script = "open " + song +
                             "\nwait passes 2\nmove Tracks 0 0 " + std::to_string(kWindowWidth) + " " +
                             std::to_string(kWindowHeight) + "\nwait passes 2\nanswer dialog 3\n"
                             "wait ms 120000\nquit\n";
  const std::string path = home + "/redraw.ks";
  std::ofstream(path) << script;
  AddFrameTickTask(TimeTheRedraws);
  ProgramArguments arguments;
  arguments.headless = true;
  arguments.script = path;
  AppWinMain(arguments);
  const ssize_t written = write(out, &gFigures, sizeof gFigures);
  _exit(written == ssize_t(sizeof gFigures) ? 0 : 1);
}

bool RunProgramInChild(RedrawFigures* figures) {
  const ScratchFolder home("kestel-tracks-bench");
  return RunForkedChild(figures, sizeof *figures, kChildTimeoutMs,
                        [&](int out) { RunProgramAndReport(out, home.Path()); }) &&
         figures->measured != 0;
}

// One run of the program serves every benchmark of this file.
const RedrawFigures* Figures() {
  static RedrawFigures figures;
  static const bool ran = RunProgramInChild(&figures);
  return ran ? &figures : nullptr;
}

using Repeats = double[kRepeats];

std::vector<double> Values(const Repeats& repeats) { return std::vector<double>(repeats, repeats + kRepeats); }

// The median repeat as the benchmark's time, with the spread beside it.
void Report(benchmark::State& state, Repeats RedrawFigures::*member) {
  const RedrawFigures* figures = Figures();
  if (figures == nullptr) {
    state.SkipWithError("the program did not open the song");
    return;
  }
  std::vector<double> sorted = Values(figures->*member);
  std::sort(sorted.begin(), sorted.end());
  for (auto _ : state) state.SetIterationTime(sorted[kRepeats / 2] / 1e6);
  ReportDistribution(state, "us", Values(figures->*member));
  state.counters["tracks"] = figures->tracks;
  state.counters["rows_shown"] = figures->rowsShown;
}

void BM_TracksWholeRedrawSummaries(benchmark::State& state) { Report(state, &RedrawFigures::summaries); }
BENCHMARK(BM_TracksWholeRedrawSummaries)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(1);

void BM_TracksWholeRedrawNotes(benchmark::State& state) { Report(state, &RedrawFigures::notes); }
BENCHMARK(BM_TracksWholeRedrawNotes)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(1);

void BM_TracksPlainFillBaseline(benchmark::State& state) { Report(state, &RedrawFigures::fill); }
BENCHMARK(BM_TracksPlainFillBaseline)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(1);

void BM_TracksScrollOneBar(benchmark::State& state) {
  Report(state, &RedrawFigures::scroll);
  if (Figures() == nullptr) return;
  const RedrawFigures& figures = *Figures();
  ReportDistribution(state, "move_us", Values(figures.scrollMove));
  ReportDistribution(state, "paint_us", Values(figures.scrollPaint));
  ReportDistribution(state, "painted_share", Values(figures.scrollShare));
  state.counters["one_bar_share"] = figures.stripShare;
  // The baselines of the same run: a whole redraw of the same rows and a
  // plain fill of the window.
  ReportDistribution(state, "whole_redraw_us", Values(figures.notes));
  ReportDistribution(state, "plain_fill_us", Values(figures.fill));
}
BENCHMARK(BM_TracksScrollOneBar)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(1);

}  // namespace
