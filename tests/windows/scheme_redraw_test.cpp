// What a colour scheme change asks of the windows once they are wired: a
// window whose content is to be redrawn is marked for repainting (the Note
// Pad with its text), the others and the windows not made stay untouched.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "platform/win/manager/paint.h"
#include "platform/win/manager/window_ports.h"
#include "tests/platform/win/win_fixture.h"
#include "ui/colour_hooks.h"
#include "ui/window_records.h"
#include "windows/wiring.h"

namespace {

// Wires the program's windows, then asks gSchemeWindows to invalidate or clip one window at a time
// and reads the effect from the update regions and the current port. Make points a window global
// at a record on the test's stack, and saved_ remembers the old pointer for TearDown. A window may
// still need painting from its creation, so each test drains the queue and validates its windows
// before the call it checks.
class SchemeRedraw : public WinTest {
 protected:
  void SetUp() override {
    WinTest::SetUp();
    WireWindows();
  }
  void TearDown() override {
    // Entries go back in the order saved, so a global may be saved only once per test: a second
    // entry would hold the test's own record and win.
    for (auto& [global, saved] : saved_) *global = saved;
    gNotePadEdit = 0;
    // A clipping test can leave its window's port current, which must not outlast the window.
    TbPortCurrentSet(nullptr);
    WinTest::TearDown();
  }
  // A shown window of that global's, with nothing left to repaint.
  HWND Make(WindowRecord** global, WindowRecord* record) {
    // The old pointer has to be taken before the global is overwritten below.
    saved_.emplace_back(global, *global);
    const HWND window = Frame(10, 10, 200, 120);
    record->window = window;
    record->port = TbPortCreateForWindow(window, nullptr, 0);
    *global = record;
    return window;
  }
  // Passing false asks without erasing, and the query leaves the region marked, so it can be
  // repeated.
  static bool Invalid(HWND window) { return GetUpdateRect(window, nullptr, false); }

  std::vector<std::pair<WindowRecord**, WindowRecord*>> saved_;
};

TEST_F(SchemeRedraw, AWindowsContentIsMarkedForRepaintingAndNoOtherWindow) {
  const std::pair<SchemeWindow, WindowRecord**> windows[] = {
      {SchemeWindow::kMixer, &gMixerWindow},           {SchemeWindow::kGraphicEditor, &gGraphicEditorWindow},
      {SchemeWindow::kEffects, &gEfxWindow},           {SchemeWindow::kPlugIns, &gPluginsWindow},
      {SchemeWindow::kJukebox, &gJukeboxWindow},       {SchemeWindow::kSections, &gSectionsWindow},
      {SchemeWindow::kGenerator, &gGeneratorWindow},
  };
  WindowRecord records[std::size(windows)] = {};
  HWND made[std::size(windows)] = {};
  for (size_t i = 0; i < std::size(windows); ++i) made[i] = Make(windows[i].second, &records[i]);
  for (size_t i = 0; i < std::size(windows); ++i) {
    SCOPED_TRACE(i);
    Drain();
    // Clears the mark left by the previous round. Without it window 0 would still be invalid in
    // round 1 and the i == j check would fail.
    for (HWND window : made) ValidateRect(window, nullptr);
    gSchemeWindows.InvalidateWindowContent(windows[i].first);
    for (size_t j = 0; j < std::size(windows); ++j) EXPECT_EQ(Invalid(made[j]), i == j) << j;
  }
}

TEST_F(SchemeRedraw, TheNotePadsTextIsRepaintedAndAWindowNotMadeIsLeftAlone) {
  saved_.emplace_back(&gMarkersWindow, gMarkersWindow);
  gMarkersWindow = nullptr;
  // The global is null here, so the call has to return without touching a record.
  gSchemeWindows.InvalidateWindowContent(SchemeWindow::kMarkers);

  WindowRecord notePad{};
  const HWND window = Make(&gNotePadWindow, &notePad);
  gNotePadEdit = Child(window, 0, 0, 200, 120);
  Drain();
  ValidateRect(window, nullptr);
  // The edit is a child with its own update region, so validating the parent does not clear it and
  // both are checked afterwards.
  ValidateRect(gNotePadEdit, nullptr);
  gSchemeWindows.InvalidateWindowContent(SchemeWindow::kNotePad);
  EXPECT_TRUE(Invalid(window));
  EXPECT_TRUE(Invalid(gNotePadEdit));
}

TEST_F(SchemeRedraw, ClippingToAWindowsPortMakesItCurrentAndMarksItWhole) {
  WindowRecord transport{};
  const HWND window = Make(&gTransportWindow, &transport);
  saved_.emplace_back(&gTrackWindow, gTrackWindow);
  gTrackWindow = nullptr;
  Drain();
  ValidateRect(window, nullptr);
  // Starting from no current port lets the null check below show that the call set none.
  TbPortCurrentSet(nullptr);
  // A window not made: nothing becomes current.
  gSchemeWindows.ClipWindowToPort(SchemeWindow::kTracks);
  EXPECT_EQ(TbPortCurrentGet(), nullptr);

  gSchemeWindows.ClipWindowToPort(SchemeWindow::kTransport);
  EXPECT_EQ(TbPortCurrentGet(), transport.port);
  RECT client{}, update{};
  GetClientRect(window, &client);
  ASSERT_TRUE(GetUpdateRect(window, &update, false));
  EXPECT_EQ(update.right - update.left, client.right - client.left);
  EXPECT_EQ(update.bottom - update.top, client.bottom - client.top);
}

}  // namespace
