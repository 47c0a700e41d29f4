// Presses and closing by window kind: a press on a background window brings
// it forward, acts, or both, as its kind says; closing hides the window,
// takes its mark out of the Windows menu and its tool bit out of the
// shown windows, goes on front to back with the option key, and a closed
// front window hands the front to the next one.
#include <gtest/gtest.h>

#include "ui/toolkit/scratch_drawing.h"
#include "platform/win/controls/controls.h"
#include "platform/win/dialogs/dialog.h"
#include "platform/win/manager/window_ports.h"
#include "platform/win/manager/window.h"
#include "tests/app/menu_fixture.h"
#include "tests/support/dialog_answers.h"
#include "ui/shell_commands.h"
#include "windows/note_pad_edit.h"

namespace {

class WindowKinds : public MenuFixture {
 protected:
  // A press at client point (h, v) of the window, as the procedures build it.
  static EventRecord* PressAt(HWND window, int16_t h, int16_t v) {
    POINT point{h, v};
    ClientToScreen(window, &point);
    gEventRecord = {};
    gEventRecord.what = 1;
    gEventRecord.where = {int16_t(point.y), int16_t(point.x)};
    return &gEventRecord;
  }
};

TEST_F(WindowKinds, APressOnABackgroundWindowComesForwardActsOrBothByKind) {
  const struct {
    int16_t kind;
    bool comesForward;
    bool acts;
  } cases[] = {
      {kKindMarkers, true, false},   {kKindEventEditor, true, false}, {kKindRemoteControl, true, false},
      {kKindTracks, true, true},     {kKindSections, true, true},     {kKindEffects, true, true},
      {kKindMixer, false, true},
  };
  // (The Transport is pressed without activation too, but its own handler
  // brings it forward for a press off its buttons: its tests cover it.)
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    WindowRecord* pressed = MakeWindow(c.kind);
    WindowRecord* front = MakeWindow(kKindGraphicEditor);
    ASSERT_EQ(GetFrontWindowPort(false), front->port);
    gMousePoint = {-1, -1};
    // The Tracks window, laid out with no columns, has its marker strip
    // there: the Marker dialog that the press opens is cancelled.
    if (c.kind == kKindTracks) AnswerDialogsWith(kItemCancel);
    EXPECT_EQ(DispatchWindowClick(PressAt(pressed->window, 5, 7), pressed->port), 1);
    StopAnsweringDialogs();
    EXPECT_EQ(GetFrontWindowPort(false) == pressed->port, c.comesForward);
    if (c.acts) {
      EXPECT_EQ(gMousePoint.h, 5);
      EXPECT_EQ(gMousePoint.v, 7);
    } else {
      EXPECT_EQ(gMousePoint.h, -1);
    }
    TearDown();
    SetUp();
  }
}

TEST_F(WindowKinds, APressOnTheFrontWindowActsWhateverItsKind) {
  WindowRecord* markers = MakeWindow(kKindMarkers);
  gMousePoint = {-1, -1};
  DispatchWindowClick(PressAt(markers->window, 3, 4), markers->port);
  EXPECT_EQ(gMousePoint.h, 3);
  EXPECT_EQ(gMousePoint.v, 4);
}

TEST_F(WindowKinds, ClosingHidesTheWindowAndUndoesWhatItsBeingShownMeant) {
  const struct {
    int16_t kind;
    uint8_t toolBitCleared;
  } cases[] = {
      {kKindSections, 0},
      {kKindTracks, 0},
      {kKindMarkers, 0},
      {kKindTransport, 0x01},
      {kKindKeyboard, 0x02},
      {kKindGenerator, 0x04},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    WindowRecord* record = MakeWindow(c.kind);
    UpdateMenuStates();
    const int16_t item = WindowMenuItem(record->port);
    ASSERT_NE(item, 0);
    ASSERT_TRUE(Checked(kMenuWindows, item));
    gToolWindowsShown = 0x07;
    CloseWindowOfKind(record->port, false);
    EXPECT_FALSE(IsWindowVisible(record->window));
    EXPECT_FALSE(Checked(kMenuWindows, item));
    EXPECT_EQ(gToolWindowsShown, uint8_t(0x07 & ~c.toolBitCleared));
    TearDown();
    SetUp();
  }
}

TEST_F(WindowKinds, WithTheOptionKeyClosingGoesOnFrontToBackUntilNoneIsLeft) {
  WindowRecord* windows[] = {MakeWindow(kKindSections), MakeWindow(kKindTracks), MakeWindow(kKindMarkers)};
  CloseWindowOfKind(windows[2]->port, true);  // no option key: one window
  EXPECT_FALSE(IsWindowVisible(windows[2]->window));
  EXPECT_TRUE(IsWindowVisible(windows[1]->window));

  gEventRecord.modifiers = kModifierOption;
  CloseWindowOfKind(windows[1]->port, true);
  for (WindowRecord* record : windows) EXPECT_FALSE(IsWindowVisible(record->window));
  EXPECT_EQ(GetFrontWindowPort(false), nullptr);
}

TEST_F(WindowKinds, ClosingTheFrontWindowActivatesTheNextOne) {
  WindowRecord* sections = MakeWindow(kKindSections);
  WindowRecord* tracks = MakeWindow(kKindTracks);
  gLastActivatedPort = tracks->port;
  SendMessage(tracks->window, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindowVisible(tracks->window));
  EXPECT_EQ(GetFrontWindowPort(false), sections->port);
  EXPECT_EQ(gLastActivatedPort, sections->port);

  // A window behind the front one closes without changing the front.
  WindowRecord* markers = MakeWindow(kKindMarkers);
  gLastActivatedPort = markers->port;
  SendMessage(sections->window, WM_CLOSE, 0, 0);
  EXPECT_EQ(GetFrontWindowPort(false), markers->port);
  EXPECT_EQ(gLastActivatedPort, markers->port);
}

TEST_F(WindowKinds, CloseWindowPassesOverAFloatingTransportButNotOtherFloatingWindows) {
  // Templates of the two floating windows, above the program's resources.
  const ResFileRef templates = CreateResourceFile(MakeTestFolder("floating_templates") + "/templates");
  ASSERT_NE(templates, -1);
  for (int16_t id : {int16_t(350), int16_t(23)})
    AddResource(FourCC("KDLG"), id, {0, 10, 0, 10, 0, 60, 1, 54, 1, 'F', 0, 0});
  const struct {
    int16_t templateId;
    int16_t kind;
    WindowRecord** global;
    bool floatingCloses;
  } cases[] = {
      {350, kKindTransport, &gTransportWindow, false},
      {23, kKindKeyboard, &gKeyboardWindow, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    TbResourceFileUse(templates);
    WindowRecord* tracks = MakeWindow(kKindTracks);
    WindowRecord floating;
    ASSERT_NE(CreateFloatingWindow(c.global, &floating, c.templateId, c.kind), 0u);
    // The Transport's own code makes its port.
    floating.port = TbPortFromHwnd(floating.window);
    if (floating.port == nullptr) floating.port = TbPortCreateForWindow(floating.window, nullptr, 0);
    ShowWindow(floating.window, SW_SHOWNA);
    ASSERT_EQ(GetFrontWindowPort(true), floating.port);

    ASSERT_TRUE(DispatchMenuCommandId(1003));
    Pump();
    EXPECT_EQ(IsWindowVisible(floating.window), !c.floatingCloses);
    EXPECT_EQ(IsWindowVisible(tracks->window), c.floatingCloses);

    if (FindWindowRecord(floating.port) != nullptr) UnlinkWindowRecord(&floating);
    DestroyWindow(floating.window);
    *c.global = nullptr;
    TearDown();
    SetUp();
  }
  TbResourceFileClose(templates);
  TbResourceFileUse(program_);
}

TEST_F(WindowKinds, TheNotePadsTextIsWritableOnlyWhileTheNotePadIsActive) {
  WindowRecord* notePad = MakeWindow(kKindNotePad);
  ASSERT_NE(gNotePadEdit, 0u);
  EXPECT_EQ(GetParent(gNotePadEdit), notePad->window);
  EXPECT_EQ(GetDlgCtrlID(gNotePadEdit), int32_t(kNotePadEditId));
  auto readOnly = [] { return (uint32_t(GetWindowLongPtr(gNotePadEdit, GWL_STYLE)) & ES_READONLY) != 0; };
  EXPECT_EQ(OnWindowDeactivate(notePad->port), noErr);
  EXPECT_TRUE(readOnly());
  EXPECT_FALSE(IsWindowEnabled(gNotePadEdit));
  EXPECT_EQ(OnWindowActivate(notePad->port), noErr);
  EXPECT_FALSE(readOnly());
  EXPECT_TRUE(IsWindowEnabled(gNotePadEdit));
  // The text fills the window.
  RECT window{}, edit{};
  GetClientRect(notePad->window, &window);
  GetWindowRect(gNotePadEdit, &edit);
  EXPECT_EQ(edit.right - edit.left, window.right);
  DestroyWindow(notePad->window);
  EXPECT_EQ(gNotePadEdit, 0u);
}

TEST_F(WindowKinds, FloatingToolWindowsShowAndHideByTheirBits) {
  WindowRecord* transport = MakeWindow(kKindTransport, false);
  WindowRecord* keyboard = MakeWindow(kKindKeyboard, false);
  WindowRecord* generator = MakeWindow(kKindGenerator, false);
  gToolWindowsShown = 0x05;  // the Transport and the generator window
  ShowHideFloatingWindows(1);
  EXPECT_TRUE(IsWindowVisible(transport->window));
  EXPECT_FALSE(IsWindowVisible(keyboard->window));
  EXPECT_TRUE(IsWindowVisible(generator->window));
  ShowHideFloatingWindows(0);
  EXPECT_FALSE(IsWindowVisible(transport->window));
  EXPECT_FALSE(IsWindowVisible(generator->window));
  // Hiding keeps the bits: the windows come back with the next show.
  EXPECT_EQ(gToolWindowsShown, 0x05);
  gModalActive = 1;
  ShowHideFloatingWindows(1);
  EXPECT_FALSE(IsWindowVisible(transport->window));
  gModalActive = 0;
  ShowHideFloatingWindows(1);
  EXPECT_TRUE(IsWindowVisible(transport->window));
}

}  // namespace
