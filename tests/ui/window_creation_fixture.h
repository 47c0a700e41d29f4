// The program's windows made from compiled resources: a frame window, and a
// resource file of 'WIND' and dialog templates for every kind of window
// (damaged ones included), compiled once per test binary.
#pragma once
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "core/standin_app.h"
#include "platform/draw/text.h"
#include "platform/memory.h"
#include "platform/resources.h"
#include "platform/win/controls/controls.h"
#include "platform/win/manager/message.h"
#include "platform/win/manager/win_messages.h"
#include "platform/win/manager/window.h"
#include "platform/win/manager/window_ports.h"
#include "tests/support/test_env.h"
#include "ui/window_creation.h"
#include "ui/window_hooks.h"
#include "ui/window_records.h"

namespace fs = std::filesystem;

// Compiles window templates into a resource file and gives each test a live frame window to create
// the program's windows in. Two tables drive it: their rows supply the ids and bounds from which
// the template text is written, and the addresses of the window globals that are cleared after
// each test. The suite setup runs the resource compiler, adds the damaged templates by hand and
// registers the window classes. After that, each test gets a new frame, and its window records
// stay in the fixture until the windows are gone.
struct DocumentCase {
  int16_t windId;
  int16_t kind;
  // The address of the program's own pointer for this kind of window, so one loop can check or
  // clear them all.
  WindowRecord** global;
  Rect bounds;  // as the fixture gives it
  uint32_t addedStyle;
  uint32_t exStyle;
};

// Shared by all the document kinds but the note pad, which has no minimize or maximize box.
constexpr uint32_t kBoxes = WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;

// Bounds run top, left, bottom, right, so 350 is 50 high and 300 wide. The ids must differ from
// one another and from the damaged templates', since all of them land in one file as 'WIND'.
inline const DocumentCase kDocuments[] = {
    {350, kKindTransport, &gTransportWindow, {10, 20, 60, 320}, kBoxes, 0},
    {353, kKindTracks, &gTrackWindow, {40, 10, 300, 600}, kBoxes, WS_EX_ACCEPTFILES},
    {354, kKindSections, &gSectionsWindow, {30, 40, 200, 240}, kBoxes | WS_VSCROLL, 0},
    {355, kKindGraphicEditor, &gGraphicEditorWindow, {50, 60, 400, 700}, kBoxes, WS_EX_ACCEPTFILES},
    {357, kKindEventEditor, &gEventEditorWindow, {60, 70, 300, 400}, kBoxes | WS_VSCROLL, 0},
    {358, kKindNotePad, &gNotePadWindow, {70, 80, 200, 300}, WS_SYSMENU | WS_THICKFRAME, 0},
    {359, kKindMixer, &gMixerWindow, {80, 90, 300, 500}, kBoxes, 0},
    {360, kKindSectionEventEditor, &gSectionEventEditorWindow, {90, 100, 250, 350}, kBoxes | WS_VSCROLL, 0},
    {361, kKindRemoteControl, &gRemoteControlWindow, {100, 110, 200, 300}, kBoxes | WS_VSCROLL, 0},
    {362, kKindMarkers, &gMarkersWindow, {110, 120, 220, 320}, kBoxes | WS_VSCROLL, 0},
    {364, kKindPlugins, &gPluginsWindow, {120, 130, 330, 430}, kBoxes, 0},
    {365, kKindEffects, &gEfxWindow, {130, 140, 240, 440}, kBoxes, 0},
};

struct FloatingCase {
  int16_t templateId;
  int16_t kind;
  WindowRecord** global;
  Rect bounds;
  // Written into the template between quotes, so it must not contain a quote itself. An empty one
  // is still written, as title "".
  const char* title;
};

inline const FloatingCase kFloatings[] = {
    {462, kKindRecordLoop, &gRecordLoopWindow, {100, 200, 160, 420}, "Record Loop"},
    {567, kKindJukebox, &gJukeboxWindow, {120, 220, 320, 520}, "Jukebox"},
    {542, kKindGenerator, &gGeneratorWindow, {140, 240, 240, 440}, "Generator"},
    {300, kKindPopupMenu, &gPopupMenuWindow, {160, 260, 200, 300}, ""},
};

constexpr int16_t kShortWind = 370, kOverrunTitleWind = 371;

// Writes the source text for the resource compiler from the tables, so templates and expectations
// cannot drift apart. The first row becomes: resource 'WIND' 350 { bounds 10 20 60 320 visible
// goaway title "Window 350" }.
inline std::string Fixtures() {
  std::string text;
  for (const DocumentCase& c : kDocuments)
    text += "resource 'WIND' " + std::to_string(c.windId) + " { bounds " + std::to_string(c.bounds.top) + " " +
            std::to_string(c.bounds.left) + " " + std::to_string(c.bounds.bottom) + " " +
            std::to_string(c.bounds.right) + " visible goaway title \"Window " + std::to_string(c.windId) + "\" }\n";
  for (const FloatingCase& c : kFloatings)
    text += "resource 'KDLG' " + std::to_string(c.templateId) + " { bounds " + std::to_string(c.bounds.top) + " " +
            std::to_string(c.bounds.left) + " " + std::to_string(c.bounds.bottom) + " " +
            std::to_string(c.bounds.right) + " title \"" + c.title + "\" item 1 button rect 4 4 24 64 \"OK\" }\n";
  text += "resource 'KDLG' 23 { bounds 300 100 400 500 title \"Keyboard\" }\n";
  // Shares the number 350 with a 'WIND' above; the types differ, so both can stand in one file.
  text += "resource 'KDLG' 350 { bounds 10 20 60 320 title \"Transport\" }\n";
  text += "resource 'KDLG' 556 { bounds 200 200 400 500 title \"About\" }\n";
  return text;
}

inline LRESULT FrameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProc(window, message, wParam, lParam);
}

// Lists direct children from the top of the z-order down. The handles are collected first, so a
// caller may destroy windows while going through the result.
inline std::vector<HWND> ChildrenOf(HWND parent) {
  std::vector<HWND> children;
  for (HWND w = GetWindow(parent, GW_CHILD); w != 0; w = GetWindow(w, GW_HWNDNEXT)) children.push_back(w);
  return children;
}

class WindowCreation : public ::testing::Test {
 protected:
  // An ASSERT that fails here ends the setup early and can leave file_ at -1, which SetUp then
  // reports for each test.
  static void SetUpTestSuite() {
    const std::string folder = MakeTestFolder("window-creation");
    WriteFileBytes(folder + "/windows.r", Fixtures());
    const fs::path root = fs::path(TestDataPath("rescomp")).parent_path().parent_path().parent_path();
    // Paths are quoted so that spaces in them survive the shell. Output and errors go to a log,
    // whose text becomes the failure message.
    const std::string command = "python3 '" + (root / "tools/rescomp/rescomp.py").string() + "' compile -o '" +
                                folder + "/windows.rsrc' '" + folder + "/windows.r' > '" + folder + "/log' 2>&1";
    const int status = std::system(command.c_str());
    // std::system returns a wait status and not the exit code, so it is taken apart before being
    // compared with 0.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadFileBytes(folder + "/log");
    // The compiler writes windows.rsrc, while the file is opened under the name without that
    // ending.
    FileSpec spec = SpecOfPath(folder + "/windows");
    file_ = TbResourceFileOpen(&spec, kResPermReadWrite);
    ASSERT_NE(file_, -1);
    // New resources go to the current file, so this has to come before the damaged templates are
    // added.
    TbResourceFileUse(file_);
    // Damaged 'WIND's: one ends inside the rectangle, one's title runs past
    // the end of the data.
    AddResource(kShortWind, {0, 10, 0, 20, 0});
    // The title's length byte says 40, but two characters follow it.
    std::vector<uint8_t> overrun = {0, 10, 0, 20, 0, 100, 0, 200, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 40, 'T', 'r'};
    AddResource(kOverrunTitleWind, overrun);

    WNDCLASS frameClass{0, FrameProc, 0, 0, 0, 0, 0, 0, nullptr, "WindowCreationFrame"};
    // CS_DBLCLKS is needed for windows of this class to get double-click messages. The procedure
    // is read from the hooks now and kept by the class, so changing the hook later does not change
    // these windows.
    WNDCLASS childClass{CS_DBLCLKS, gWindowProcedures.DocumentWindowProc, 0, 0, gAppInstance, 0, 0, 0, nullptr,
                        gChildClassName};
    ASSERT_NE(RegisterClass(&frameClass), 0);
    ASSERT_NE(RegisterClass(&childClass), 0);
  }
  static void TearDownTestSuite() {
    if (file_ != -1) TbResourceFileClose(file_);
    file_ = -1;
  }
  // Adding hands the handle over to the resource file, so it is not disposed of here. The add
  // returns nothing itself; its error is asked for afterwards.
  static void AddResource(int16_t id, const std::vector<uint8_t>& bytes) {
    Handle h = 0;
    ASSERT_EQ(TbHandleFromBytes(bytes.data(), &h, int32_t(bytes.size())), noErr);
    TbResourceAdd(h, FourCC("WIND"), id, nullptr);
    ASSERT_EQ(TbResourceLastError(), noErr);
  }

  void SetUp() override {
    ASSERT_NE(file_, -1);
    // A test may have left another file current.
    TbResourceFileUse(file_);
    frame_ = CreateWindowEx(0, "WindowCreationFrame", "Frame",
                            WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_CLIPSIBLINGS | WS_VISIBLE, 0, 0, 1000, 800, 0,
                            0, 0, nullptr);
    ASSERT_NE(frame_, 0u);
    SetWindowKindProp(frame_, kKindFrame);
    // Makes the new frame the one the program code is told about; TearDown sets it back to 0 once
    // the window is destroyed.
    SetStandInFrameWindow(frame_);
  }
  void TearDown() override {
    for (WindowRecord* r = gWindowListHead; r != nullptr; r = r->next)
      if (r->window != 0 && IsWindow(r->window)) DestroyWindow(r->window);
    DestroyWindow(frame_);
    SetStandInFrameWindow(0);
    gWindowListHead = gWindowListTail = nullptr;
    for (const DocumentCase& c : kDocuments) *c.global = nullptr;
    for (const FloatingCase& c : kFloatings) *c.global = nullptr;
    // These two windows have no row in either table, so the loops above miss them.
    gKeyboardWindow = gAboutWindow = nullptr;
    records_.clear();
  }

  // The tests' records outlive their bodies: TearDown walks the list.
  WindowRecord* Record() { return &records_.emplace_back(); }

  HWND frame_ = 0;
  // Growing a deque at its end leaves its elements where they are. A vector could move them and
  // break the pointers that tests and the window list hold.
  std::deque<WindowRecord> records_;
  inline static int16_t file_ = -1;
};
