// Pictures of the Tracks window with the demo song (rows of 18 pixels, a
// bar of 96), stopped and playing (a play cursor in bar 3), in each factory scheme applied as the scheme menu
// applies it, and of the Sections window, written as PNG files by the real
// program: headless, and shown through the SDL2 backend under a private
// Xvfb, the windows give the same bytes. KESTEL_PICTURES_DIR names a folder
// to keep them in (the README's pictures in screenshots/ are made so).
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/frame_window.h"
#include "app/program_shell.h"
#include "app/service_pass.h"
#include "midi/clock/midi_clock.h"
#include "model/conductor_bars.h"
#include "model/current_state.h"
#include "model/windows_hooks.h"
#include "platform/win/manager/message.h"
#include "platform/win/manager/paint.h"
#include "platform/win/manager/win_messages.h"
#include "platform/win/manager/window.h"
#include "tests/support/forked_child.h"
#include "tests/support/program_runs.h"
#include "tests/support/test_env.h"
#include "tests/support/xvfb_server.h"
#include "ui/colour_schemes.h"
#include "ui/layout_sizes.h"
#include "ui/window_records.h"
#include "windows/tracks_bars_area.h"
#include "windows/tracks_window.h"

// SDL loads the system's X11, D-Bus and audio libraries, which keep memory
// to the end of the process without a pointer the leak checker can follow.
extern "C" int __lsan_is_turned_off() { return 1; }

namespace {

constexpr int16_t kSchemes[] = {kSchemeLowTech, kSchemeTweed, kSchemeGolden};
constexpr int kChildTimeoutMs = 120000;
constexpr int16_t kRowHeight = 18;
constexpr int32_t kTracksWidth = 840, kTracksHeight = 150, kSectionsWidth = 560, kSectionsHeight = 150;

std::vector<std::string> PictureNames() {
  std::vector<std::string> names;
  for (int16_t scheme : kSchemes)
    for (const char* state : {"-stopped", "-playing"}) names.push_back("/tracks-" + std::to_string(scheme) + state + ".png");
  names.push_back("/sections-window.png");
  return names;
}

std::string gFolder;
bool gTaken = false, gWritten = true;

// Only the paints: a timer's service pass in between would move what the
// windows show (meters, the pointer's readout) by the machine's speed.
void Paint() {
  MSG message;
  while (PeekMessage(&message, 0, 0, 0, PM_REMOVE | PM_QS_PAINT)) DispatchMessage(&message);
}

void Write(const WindowRecord* record, const std::string& name) {
  Paint();
  WinSurfaceChanged(record->window, nullptr);
  gWritten = WinWritePng(record->window, (gFolder + name).c_str()) && gWritten;
}

// Rides on the frame tick: once the demo song is open with both windows
// shown, every picture is taken in one pass, then the program quits.
void TakePictures() {
  if (gTaken || gCurrentSection == nullptr || gCurrentSection->trackCount < 3 || gTrackWindow == nullptr ||
      gSectionsWindow == nullptr || !IsWindowVisible(gTrackWindow->window) || !IsWindowVisible(gSectionsWindow->window))
    return;
  gTaken = true;
  // Four bars across the window: 16 ticks a pixel, as the zoom popup sets
  // it, the summaries rebuilt for it.
  gTracksZoomShift = 4;
  gWindows.RebuildAllTrackSummaries();
  for (int16_t scheme : kSchemes) {
    gColorSchemeId = scheme;
    ApplyColorSchemeById(true, false);
    // A scheme places the windows and sizes the rows as its layout says;
    // the pictures keep one size.
    SetTrackRowHeight(kRowHeight);
    MoveWindow(gTrackWindow->window, 0, 0, kTracksWidth, kTracksHeight, true);
    MoveWindow(gSectionsWindow->window, 0, kTracksHeight, kSectionsWidth, kSectionsHeight, true);
    InvalidateRect(gTrackWindow->window, nullptr, false);
    const std::string stem = "/tracks-" + std::to_string(scheme);
    Write(gTrackWindow, stem + "-stopped.png");
    // The song as it plays, half way through bar 3: no clock runs, so the
    // place is the same on every backend.
    gPlaying = 1;
    gTickCount = BarBeatClockToTicks(2, 2, 0);
    TracksFollowPlayback();
    Write(gTrackWindow, stem + "-playing.png");
    gPlaying = 0;
    gTickCount = 0;
    EraseTrackPlayCursors();
  }
  InvalidateRect(gSectionsWindow->window, nullptr, false);
  Write(gSectionsWindow, "/sections-window.png");
  PostMessage(gFrameWindow, WM_COMMAND, kCommandQuit, 0);
}

// The program in a process of its own, on the backend the environment
// gives it, writing the pictures into the folder.
[[noreturn]] void RunProgram(const std::string& folder, bool headless, int report) {
  gFolder = folder;
  setenv("KESTEL_HOME", (folder + "/home").c_str(), 1);
  const std::string script = folder + "/pictures.ks";
  std::ofstream(script) << "open " << DemoSongPath()
                        << "\nwait passes 2\nmenu Windows Sections\nwait passes 2\n"
                           "wait ms 60000\nfail \"the pictures were not taken\"\n";
  AddFrameTickTask(TakePictures);
  ProgramArguments arguments;
  arguments.headless = headless;
  arguments.script = script;
  const int status = AppWinMain(arguments);
  const char result = gTaken && gWritten && status == 0 ? 'y' : 'n';
  _exit(write(report, &result, 1) == 1 ? 0 : 1);
}

bool TakePicturesIn(const std::string& folder, bool headless) {
  std::filesystem::create_directories(folder + "/home");
  char result = 'n';
  return RunForkedChild(&result, 1, kChildTimeoutMs, [&](int out) { RunProgram(folder, headless, out); }) &&
         result == 'y';
}

TEST(TracksPictures, TheTracksAndSectionsWindowsLookTheSameHeadlessAndOnScreen) {
  const std::string headless = MakeTestFolder("tracks_headless");
  ASSERT_TRUE(TakePicturesIn(headless, true));
  const char* keep = std::getenv("KESTEL_PICTURES_DIR");
  for (const std::string& name : PictureNames()) {
    const std::string bytes = ReadFileBytes(headless + name);
    EXPECT_EQ(bytes.compare(0, 4, "\x89PNG"), 0) << name;
    if (keep != nullptr) WriteFileBytes(std::string(keep) + name, bytes);
  }
  // Stopped and playing differ in every scheme, and the schemes differ.
  const std::vector<std::string> names = PictureNames();
  for (size_t i = 0; i + 1 < names.size(); i += 2) {
    EXPECT_NE(ReadFileBytes(headless + names[i]), ReadFileBytes(headless + names[i + 1])) << names[i];
    if (i >= 2) EXPECT_NE(ReadFileBytes(headless + names[i]), ReadFileBytes(headless + names[i - 2])) << names[i];
  }

  if (!PrivateXServer::Installed()) GTEST_SKIP() << "Xvfb is not installed";
  PrivateXServer server;
  ASSERT_TRUE(server.Start());
  setenv("DISPLAY", server.display().c_str(), 1);
  // The software renderer keeps what it presented; the pixels go to the X
  // server directly, never through an OpenGL driver.
  setenv("SDL_RENDER_DRIVER", "software", 1);
  setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 1);
  setenv("SDL_VIDEODRIVER", "x11", 1);
  const std::string shown = MakeTestFolder("tracks_sdl");
  ASSERT_TRUE(TakePicturesIn(shown, false));
  for (const std::string& name : names) {
    const std::string bytes = ReadFileBytes(shown + name);
    EXPECT_FALSE(bytes.empty()) << name;
    EXPECT_TRUE(bytes == ReadFileBytes(headless + name)) << name;
  }
}

}  // namespace
