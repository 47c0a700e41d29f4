// The Keyboard window on the headless window layer with the program's own
// template and window procedures: the Window menu shows it, the mouse plays
// the key under it through the MIDI input routing (the strip showing it
// held), the fields and their arrows set what the computer's keys play,
// and its box switches the arpeggiators.
#include "windows/keyboard_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "midi/arpeggiator/arpeggiator_engine.h"
#include "core/arithmetic.h"
#include "core/note_names.h"
#include "core/pascal_strings.h"
#include "core/random.h"
#include "core/ui_hooks.h"
#include "generators/arpeggiator_panel.h"
#include "generators/arpeggiator_presets.h"
#include "generators/chord_scale_tables.h"
#include "midi/arpeggiator/arpeggiator_range_pick.h"
#include "midi/arpeggiator/arpeggiator_record.h"
#include "midi/arpeggiator/arpeggiator_runs.h"
#include "midi/input/held_input_keys.h"
#include "midi/clock/midi_packet.h"
#include "midi/clock/timed_events.h"
#include "midi/input/input_queues.h"
#include "midi/input/remote_control_entry.h"
#include "model/document_header.h"
#include "model/resolution.h"
#include "model/track_outputs.h"
#include "platform/files.h"
#include "platform/win/controls/controls.h"
#include "platform/win/controls/list_controls.h"
#include "platform/win/dialogs/dialog.h"
#include "platform/win/manager/activation.h"
#include "platform/win/manager/input.h"
#include "platform/win/manager/menu.h"
#include "platform/win/manager/win_keys.h"
#include "platform/win/manager/win_messages.h"
#include "platform/win/manager/paint.h"
#include "tests/app/menu_fixture.h"
#include "tests/app/window_picture.h"
#include "tests/support/dialog_answers.h"
#include "tests/support/test_env.h"
#include "ui/numeric_entry.h"
#include "windows/keyboard_display.h"
#include "app/help_tags_by_kind.h"
#include "windows/keyboard_arp_dialogs.h"
#include "windows/keyboard_notes.h"
#include "windows/keyboard_step_dialogs.h"
#include "windows/keyboard_step_grid.h"
#include "windows/remote_control_commands.h"
#include "windows/remote_control_matching.h"

namespace {

constexpr UINT kKeyboardMenuItem = 120;
constexpr uint8_t kTestVelocity = 90;
constexpr uint8_t kTestChannel = 3;
// The key table's edges along the top of an octave and the white keys'
// width, as the layout gives them.
constexpr int32_t kEdges[] = {1, 9, 16, 21, 28, 37, 45, 52, 57, 64, 69, 76, 84};
constexpr int32_t kWhite = 12;

struct Heard {
  uint8_t status, pitch, velocity;
  bool operator==(const Heard& o) const { return status == o.status && pitch == o.pitch && velocity == o.velocity; }
};
std::ostream& operator<<(std::ostream& out, const Heard& h) {
  return out << int(h.status) << "/" << int(h.pitch) << "/" << int(h.velocity);
}

class KeyboardWindow : public MenuFixture {
 protected:
  void SetUp() override {
    MenuFixture::SetUp();
    ASSERT_EQ(InputRingInit(&queue_.ring, slots_, kRingSlots), noErr);
    gMidiInputList = &queue_;
    ForgetHeldInputKeys();
    SetKeyboardOctave(kKeyboardDefaultOctave);
    gKeyboardOctaveChanged.store(0);
    gKeyboardVelocity.store(kTestVelocity);
    gKeyboardChannel.store(kTestChannel);
    gDocumentDirty = 0;
  }
  void TearDown() override {
    if (gKeyboardWindow != nullptr && IsWindow(gKeyboardWindow->window)) DestroyWindow(gKeyboardWindow->window);
    gKeyboardWindow = nullptr;
    SetRealTimeArpeggiatorOn(0);
    ResetArpeggiators();
    gArpRangeMode.store(kArpRangeNone);
    gCurrentArpeggiatorIndex = 0;
    gAccompanimentMode = 0;
    gMidiInputList = nullptr;
    ForgetHeldInputKeys();
    gDocumentDirty = 0;
    MenuFixture::TearDown();
  }
  HWND Make() {
    OSErr status = -1;
    const HWND dialog = MakeKeyboardWindow(&status);
    EXPECT_EQ(status, noErr);
    return dialog;
  }
  HWND MakeShown() {
    const HWND dialog = Make();
    EXPECT_TRUE(DispatchMenuCommandId(kKeyboardMenuItem));
    Pump();
    return dialog;
  }
  static HWND Dialog() { return gKeyboardWindow->window; }
  // The panel shown, arpeggiator `arp` (from 0) made current from the
  // Options menu and the choice of the input range started, then the idle
  // pass.
  static void StartInRangeChoiceOn(int32_t arp) {
    Click(kKeyboardArpeggiatorBox);
    ASSERT_TRUE(ArpeggiatorPanelShown());
    Choose(kKeyboardOptionsButton, UINT(100 + arp));
    Click(kKeyboardInButton);
    ShowKeyboardOctave();
  }
  static HWND Item(int32_t item) { return GetDlgItem(Dialog(), item); }
  static std::string Text(int32_t item) {
    char text[64] = {};
    GetDlgItemText(Dialog(), item, text, int32_t(sizeof text));
    return text;
  }
  // A point of a control in screen coordinates.
  static POINT ScreenPoint(HWND control, int32_t x, int32_t y) {
    POINT at{x, y};
    ClientToScreen(control, &at);
    return at;
  }
  // Runs the scripted input on the virtual clock, each message dispatched.
  static void RunScript() {
    MSG message;
    while ((WinScriptPending() || PeekMessage(&message, 0, 0, 0, PM_NOREMOVE)) && GetMessage(&message, 0, 0, 0)) {
      TranslateMessage(&message);
      DispatchMessage(&message);
    }
  }
  // A click in the middle of a control, as the user makes it.
  static void Click(int32_t item) {
    RECT r{};
    GetClientRect(Item(item), &r);
    const POINT at = ScreenPoint(Item(item), r.right / 2, r.bottom / 2);
    WinScriptClick(TimeMilliseconds() + 10, at.x, at.y);
    RunScript();
  }
  // A click on a control that opens a menu, answered with the command.
  static void Choose(int32_t item, UINT command) {
    WinMenuAnswerNextPopup(command);
    Click(item);
  }
  static int32_t ClientHeight() {
    RECT r{};
    GetClientRect(Dialog(), &r);
    return r.bottom;
  }
  static std::string ItemText(int32_t item) { return Text(item); }
  static Arpeggiator* Current() { return gArpeggiatorSlots[gCurrentArpeggiatorIndex].load(); }
  static uint8_t* CurrentPage() { return ArpPage(Current(), Current()->bytes[kArpCurrentPageAt]); }
  static RECT StripRect() {
    RECT r{};
    GetClientRect(Item(kKeyboardStripItem), &r);
    return r;
  }
  std::vector<Heard> Received() {
    std::vector<Heard> heard;
    while (const InputEvent* e = ReadInputQueue(&queue_)) heard.push_back({e->status, e->data1, e->data2});
    return heard;
  }
  static Heard On(int32_t note) { return {uint8_t(0x90 | kTestChannel), uint8_t(note), kTestVelocity}; }
  static Heard Off(int32_t note) { return {uint8_t(0x90 | kTestChannel), uint8_t(note), 0}; }

  static constexpr int32_t kRingSlots = 64;
  InputRingSlot slots_[kRingSlots] = {};
  MidiInputQueue queue_ = {};
};

TEST_F(KeyboardWindow, TheWindowMenuShowsItWithItsSettingsAndTheRemoteSeesItExist) {
  EXPECT_FALSE(KeyboardWindowExists());
  ASSERT_NE(Make(), 0u);
  EXPECT_TRUE(KeyboardWindowExists());
  EXPECT_EQ(gKeyboardWindow->kind, kKindKeyboard);
  EXPECT_FALSE(IsWindowVisible(Dialog()));
  ASSERT_TRUE(DispatchMenuCommandId(kKeyboardMenuItem));
  EXPECT_TRUE(IsWindowVisible(Dialog()));
  // Octave 4 shows as 2, the channel counts from 1.
  EXPECT_EQ(Text(kKeyboardOctaveField), "2");
  EXPECT_EQ(Text(kKeyboardVelocityField), std::to_string(kTestVelocity));
  EXPECT_EQ(Text(kKeyboardChannelField), std::to_string(kTestChannel + 1));
  // Four octaves of 84 pixels fit the strip; a stored layout keeps the
  // window as wide as the strip and its margins.
  EXPECT_EQ(KeyboardVisibleOctaves(), StripRect().right / kKeyboardOctaveWidth);
  EXPECT_EQ(KeyboardVisibleOctaves(), 4);
  EXPECT_GE(KeyboardStripWidth(), 4 * kKeyboardOctaveWidth);
  DestroyWindow(Dialog());
  EXPECT_FALSE(KeyboardWindowExists());
}

TEST_F(KeyboardWindow, TheMousePlaysTheKeyUnderItAndMovingOntoAnotherKeyEndsTheFirst) {
  ASSERT_NE(MakeShown(), 0u);
  const HWND strip = Item(kKeyboardStripItem);
  const RECT r = StripRect();
  const int32_t base = KeyboardFirstOctave() * 12;
  // In the second octave shown: low on the strip, the third white key (E);
  // near the top, between the edges of C# (9..16); then a white key again
  // low down (A, the sixth white key).
  const int32_t second = kKeyboardOctaveWidth;
  const POINT e = ScreenPoint(strip, second + 2 * kWhite + kWhite / 2, r.bottom - 2);
  const POINT cSharp = ScreenPoint(strip, second + (kEdges[1] + kEdges[2]) / 2, 2);
  const POINT a = ScreenPoint(strip, second + 5 * kWhite + 1, r.bottom - 2);
  const int32_t octave = base + 12;
  const uint32_t now = TimeMilliseconds();
  WinScriptMouseMove(now, e.x, e.y);
  WinScriptButton(now + 10, WinButton::kLeft, true);
  RunScript();
  EXPECT_EQ(KeyboardMouseNote(), octave + 4);
  // The strip shows the note held on the input.
  EXPECT_TRUE(IsInputKeyHeld(octave + 4));
  WinScriptMouseMove(now + 20, cSharp.x, cSharp.y);
  WinScriptMouseMove(now + 30, a.x, a.y);
  WinScriptButton(now + 40, WinButton::kLeft, false);
  RunScript();
  EXPECT_EQ(KeyboardMouseNote(), -1);
  EXPECT_EQ(Received(), (std::vector<Heard>{On(octave + 4), Off(octave + 4), On(octave + 1), Off(octave + 1),
                                            On(octave + 9), Off(octave + 9)}));
  EXPECT_FALSE(IsInputKeyHeld(octave + 9));
}

TEST_F(KeyboardWindow, LosingTheMouseReleasesTheHeldKey) {
  ASSERT_NE(MakeShown(), 0u);
  const HWND strip = Item(kKeyboardStripItem);
  const RECT r = StripRect();
  const int32_t c = KeyboardFirstOctave() * 12;
  const POINT at = ScreenPoint(strip, kWhite / 2, r.bottom - 2);
  const uint32_t now = TimeMilliseconds();
  WinScriptMouseMove(now, at.x, at.y);
  WinScriptButton(now + 10, WinButton::kLeft, true);
  RunScript();
  ASSERT_EQ(GetCapture(), strip);
  // Another window takes the mouse while the button is still down.
  SetCapture(frame_);
  EXPECT_EQ(Received(), (std::vector<Heard>{On(c), Off(c)}));
  ReleaseCapture();
  WinScriptButton(TimeMilliseconds() + 10, WinButton::kLeft, false);
  RunScript();
  EXPECT_TRUE(Received().empty());
}

TEST_F(KeyboardWindow, TheFieldsAndTheirArrowsSetWhatTheKeysPlayWithinTheirRanges) {
  ASSERT_NE(MakeShown(), 0u);
  struct Case {
    int16_t field;
    const char* typed;
    const char* shown;
  } cases[] = {
      {kKeyboardChannelField, "7", "7"},   {kKeyboardChannelField, "40", "16"},
      {kKeyboardVelocityField, "200", "127"}, {kKeyboardVelocityField, "64", "64"},
      {kKeyboardOctaveField, "9", "5"},    {kKeyboardOctaveField, "-1", "-1"},
  };
  for (const Case& c : cases) {
    SetDlgItemText(Dialog(), c.field, c.typed);
    EXPECT_EQ(Text(c.field), c.shown) << c.typed;
  }
  EXPECT_EQ(gKeyboardChannel.load(), 15);
  EXPECT_EQ(gCurrentChannel, 15);
  EXPECT_EQ(gKeyboardVelocity.load(), 64);
  EXPECT_EQ(GetKeyboardOctave(), 1);

  // The octave's arrows: up twice, then down past the lowest octave shown
  // (-2, octave 0), where it stays.
  const HWND arrows = Item(kKeyboardOctaveArrows);
  RECT box{};
  GetClientRect(arrows, &box);
  const POINT up = ScreenPoint(arrows, box.right / 2, 2);
  const POINT down = ScreenPoint(arrows, box.right / 2, box.bottom - 2);
  uint32_t now = TimeMilliseconds();
  for (int32_t i = 0; i < 2; ++i) WinScriptClick(now += 100, up.x, up.y);
  RunScript();
  EXPECT_EQ(Text(kKeyboardOctaveField), "1");
  EXPECT_EQ(GetKeyboardOctave(), 3);
  for (int32_t i = 0; i < 6; ++i) WinScriptClick(now += 100, down.x, down.y);
  RunScript();
  EXPECT_EQ(Text(kKeyboardOctaveField), "-2");
  EXPECT_EQ(GetKeyboardOctave(), 0);

  // The bracket keys change the octave on the MIDI timer's thread; the idle
  // pass shows it.
  SetKeyboardOctave(6);
  ShowKeyboardOctave();
  EXPECT_EQ(Text(kKeyboardOctaveField), "4");
}

TEST_F(KeyboardWindow, TheArpeggiatorBoxSwitchesTheArpeggiatorsAndFollowsADocumentsSwitch) {
  ASSERT_NE(MakeShown(), 0u);
  const HWND box = Item(kKeyboardArpeggiatorBox);
  RECT r{};
  GetClientRect(box, &r);
  const POINT at = ScreenPoint(box, 6, r.bottom / 2);
  WinScriptClick(TimeMilliseconds() + 10, at.x, at.y);
  RunScript();
  EXPECT_EQ(IsDlgButtonChecked(Dialog(), kKeyboardArpeggiatorBox), 1u);
  EXPECT_EQ(gRealTimeArpOn.load(), 1);
  EXPECT_EQ(gDocumentDirty, 1);
  // A document read switches them off: the idle pass clears the box.
  SetRealTimeArpeggiatorOn(0);
  ShowKeyboardOctave();
  EXPECT_EQ(IsDlgButtonChecked(Dialog(), kKeyboardArpeggiatorBox), 0u);
}

TEST_F(KeyboardWindow, ThePanelShowsBelowTheKeysOnlyWhileTheArpeggiatorsAreOn) {
  ASSERT_NE(MakeShown(), 0u);
  RECT method{};
  GetWindowRect(Item(kArpItemMethod), &method);
  POINT top{method.left, method.top};
  ScreenToClient(Dialog(), &top);
  // Off: the window ends above the panel's first row.
  EXPECT_FALSE(ArpeggiatorPanelShown());
  EXPECT_LT(ClientHeight(), top.y);
  EXPECT_FALSE(IsWindowVisible(Item(kKeyboardOptionsButton)));
  const int32_t closed = ClientHeight();
  Click(kKeyboardArpeggiatorBox);
  EXPECT_TRUE(ArpeggiatorPanelShown());
  EXPECT_TRUE(IsWindowVisible(Item(kKeyboardOptionsButton)));
  EXPECT_GT(ClientHeight(), top.y);
  EXPECT_EQ(gRealTimeArpOn.load(), 1);
  ASSERT_NE(Current(), nullptr);
  Click(kKeyboardArpeggiatorBox);
  EXPECT_FALSE(ArpeggiatorPanelShown());
  EXPECT_EQ(ClientHeight(), closed);
  EXPECT_EQ(gRealTimeArpOn.load(), 0);
}

TEST_F(KeyboardWindow, ThePanelsMenusAndBoxesSetTheCurrentPage) {
  ASSERT_NE(MakeShown(), 0u);
  Click(kKeyboardArpeggiatorBox);
  ASSERT_TRUE(ArpeggiatorPanelShown());
  ASSERT_NE(Current(), nullptr);
  gDocumentDirty = 0;
  // Menu entry n is command n; the methods run "Up Down", "Up Down Edges",
  // "Up", "Down"; the Sync menu's ninth entry is "16th", note-length entry
  // 12; the Steps menu counts from 1.
  Choose(kArpItemMethod, 4);
  EXPECT_EQ(CurrentPage()[kPageMethodAt], 3);
  EXPECT_EQ(ItemText(kArpItemMethod), "Down");
  Choose(kArpItemSync, 9);
  EXPECT_EQ(CurrentPage()[kPageSyncAt], 12);
  EXPECT_EQ(ItemText(kArpItemSync), "16th");
  Choose(kArpItemSteps, 12);
  EXPECT_EQ(CurrentPage()[kPageStepCountAt], 12);
  EXPECT_EQ(ItemText(kArpItemSteps), "12");
  // A menu closed without a choice changes nothing.
  Choose(kArpItemSteps, 0);
  EXPECT_EQ(CurrentPage()[kPageStepCountAt], 12);
  Click(kArpItemRetrigger);
  EXPECT_NE(CurrentPage()[kPageFlagsAt] & kPageFlagRetrigger, 0);
  // Latch goes into every page.
  Click(kArpItemLatch);
  for (int32_t page = 0; page < kArpPageCount; ++page)
    EXPECT_NE(ArpPage(Current(), page)[kPageFlagsAt] & kPageFlagLatch, 0) << page;
  EXPECT_EQ(gDocumentDirty, 1);
  // Page button "3": page 2 of the first group, its button held down.
  Click(kArpItemFirstPageButton + 2);
  EXPECT_EQ(Current()->bytes[kArpCurrentPageAt], 2);
  EXPECT_NE(SendMessage(Item(kArpItemFirstPageButton + 2), BM_GETSTATE, 0, 0) & BST_PUSHED, 0u);
  EXPECT_EQ(SendMessage(Item(kArpItemFirstPageButton), BM_GETSTATE, 0, 0) & BST_PUSHED, 0u);
}

TEST_F(KeyboardWindow, TheOptionsMenuChoosesArpeggiatorAndPageAndRotatesTransposesAndInitializesThePage) {
  ASSERT_NE(MakeShown(), 0u);
  Click(kKeyboardArpeggiatorBox);
  ASSERT_TRUE(ArpeggiatorPanelShown());
  // "Arp" > "3".
  Choose(kKeyboardOptionsButton, 100 + 2);
  EXPECT_EQ(gCurrentArpeggiatorIndex, 2);
  ASSERT_NE(Current(), nullptr);
  // Four used steps told apart by their first byte; a left rotation moves
  // step 0 to the last used step and the others down one place.
  Choose(kArpItemSteps, 4);
  uint8_t* page = CurrentPage();
  for (int32_t step = 0; step < 4; ++step) ArpStep(page, step)[0] = uint8_t(10 + step);
  Choose(kKeyboardOptionsButton, 304);
  const uint8_t left[] = {11, 12, 13, 10};
  for (int32_t step = 0; step < 4; ++step) EXPECT_EQ(ArpStep(page, step)[0], left[step]) << step;
  Choose(kKeyboardOptionsButton, 305);
  for (int32_t step = 0; step < 4; ++step) EXPECT_EQ(ArpStep(page, step)[0], 10 + step) << step;
  // Transpose Up and Down move the pitch of all 32 steps by a semitone.
  for (int32_t step = 0; step < kArpStepCount; ++step) SetStepWord(ArpStep(page, step), kStepPitchAt, int16_t(step - 5));
  Choose(kKeyboardOptionsButton, 307);
  Choose(kKeyboardOptionsButton, 307);
  Choose(kKeyboardOptionsButton, 308);
  for (int32_t step = 0; step < kArpStepCount; ++step)
    EXPECT_EQ(StepWord(ArpStep(page, step), kStepPitchAt), step - 5 + 1) << step;
  // Initialize gives the page its defaults again: 16 steps of an 8th
  // (note-length entry 9), method "Up Down", straight swing.
  Choose(kArpItemMethod, 4);
  Choose(kKeyboardOptionsButton, 306);
  EXPECT_EQ(page[kPageStepCountAt], 16);
  EXPECT_EQ(page[kPageSyncAt], 9);
  EXPECT_EQ(page[kPageMethodAt], 0);
  EXPECT_EQ(page[kPageSwingAt], 50);
  EXPECT_EQ(ItemText(kArpItemSteps), "16");
  // "Pattern" > "5".
  Choose(kKeyboardOptionsButton, 200 + 4);
  EXPECT_EQ(Current()->bytes[kArpCurrentPageAt], 4);
}

TEST_F(KeyboardWindow, TheSwingAndFlamSlidersSetThePageAndAltPutsThemBackStraight) {
  ASSERT_NE(MakeShown(), 0u);
  Click(kKeyboardArpeggiatorBox);
  ASSERT_TRUE(ArpeggiatorPanelShown());
  struct Case {
    int16_t slider, number;
    int32_t key;
    size_t at;
    int32_t stored;  // as the page byte reads, the flam signed
    const char* shown;
  } cases[] = {
      {kArpItemSwing, kKeyboardSwingNumber, VK_END, kPageSwingAt, 90, "90"},
      {kArpItemSwing, kKeyboardSwingNumber, VK_HOME, kPageSwingAt, 10, "10"},
      {kArpItemFlam, kKeyboardFlamNumber, VK_HOME, kPageFlamAt, -50, "-50"},
      {kArpItemFlam, kKeyboardFlamNumber, VK_END, kPageFlamAt, 50, "50"},
  };
  for (const Case& c : cases) {
    SetFocus(Item(c.slider));
    const uint32_t now = TimeMilliseconds();
    WinScriptKey(now + 10, c.key, true, 0);
    WinScriptKey(now + 20, c.key, false, 0);
    RunScript();
    const int32_t stored = c.at == kPageFlamAt ? int32_t(int8_t(CurrentPage()[c.at])) : CurrentPage()[c.at];
    EXPECT_EQ(stored, c.stored) << c.slider << " " << c.key;
    EXPECT_EQ(ItemText(c.number), c.shown);
  }
  // Alt held while a slider moves: swing 50 and flam 0.
  for (const int16_t slider : {kArpItemSwing, kArpItemFlam}) {
    RECT r{};
    GetClientRect(Item(slider), &r);
    const POINT at = ScreenPoint(Item(slider), r.right / 4, r.bottom / 2);
    const uint32_t now = TimeMilliseconds();
    WinScriptKey(now + 10, VK_MENU, true, 0);
    WinScriptClick(now + 20, at.x, at.y);
    WinScriptKey(now + 40, VK_MENU, false, 0);
    RunScript();
  }
  EXPECT_EQ(CurrentPage()[kPageSwingAt], 50);
  EXPECT_EQ(CurrentPage()[kPageFlamAt], 0);
  EXPECT_EQ(ItemText(kKeyboardSwingNumber), "50");
  EXPECT_EQ(ItemText(kKeyboardFlamNumber), "0");
}

TEST_F(KeyboardWindow, InAndOutChooseTheRangesFromTheKeysPlayedIntoTheArpeggiator) {
  ASSERT_NE(MakeShown(), 0u);
  Click(kKeyboardArpeggiatorBox);
  ASSERT_TRUE(ArpeggiatorPanelShown());
  ASSERT_EQ(gCurrentArpeggiatorIndex, 0);
  // The input passes its notes thru into arpeggiator 0.
  queue_.inputFlags = kInputThruOn;
  queue_.thru.stream = 0;
  // A key into arpeggiator 0 (the current one), as the input routing
  // hands it on, then the idle pass.
  const auto play = [](uint8_t stream, uint8_t pitch) {
    StreamNoteOn(stream, nullptr, pitch, 100);
    ShowKeyboardOctave();
  };
  const auto release = [](uint8_t stream, uint8_t pitch) {
    StreamNoteOff(stream, nullptr, pitch);
    ShowKeyboardOctave();
  };
  uint8_t* header = Current()->bytes;
  Click(kKeyboardInButton);
  ShowKeyboardOctave();
  EXPECT_EQ(Text(kKeyboardPromptItem), "Select Low Note");
  // Another arpeggiator's keys choose nothing.
  play(1, 30);
  release(1, 30);
  EXPECT_EQ(header[kArpInLowAt], 0);
  // The low end sets the high end too while there is none.
  play(0, 48);
  EXPECT_EQ(header[kArpInLowAt], 48);
  EXPECT_EQ(header[kArpInHighAt], 48);
  release(0, 48);
  EXPECT_EQ(Text(kKeyboardPromptItem), "Select High Note");
  play(0, 72);
  release(0, 72);
  EXPECT_EQ(header[kArpInLowAt], 48);
  EXPECT_EQ(header[kArpInHighAt], 72);
  EXPECT_EQ(Text(kKeyboardPromptItem), "");
  EXPECT_EQ(gArpRangeMode.load(), kArpRangeInSet);

  // A choice ended before its high end leaves the range without one.
  Click(kKeyboardInButton);
  play(0, 60);
  release(0, 60);
  Click(kKeyboardInButton);
  ShowKeyboardOctave();
  EXPECT_EQ(header[kArpInLowAt], 60);
  EXPECT_EQ(header[kArpInHighAt], 0);
  EXPECT_EQ(gArpRangeMode.load(), kArpRangeNone);
  EXPECT_EQ(Text(kKeyboardPromptItem), "");

  // The output range: a high end below the low one is no high end, and the
  // choice ends there.
  Click(kKeyboardOutButton);
  play(0, 40);
  release(0, 40);
  play(0, 30);
  release(0, 30);
  EXPECT_EQ(header[kArpOutLowAt], 40);
  EXPECT_EQ(header[kArpOutHighAt], 0);
  EXPECT_EQ(gArpRangeMode.load(), kArpRangeNone);
}

// The line under the keys says when what is played would not be heard:
// every input's thru off, or, while a range end is to be played, no input
// passing its notes into the current arpeggiator.
TEST_F(KeyboardWindow, ThePromptSaysWhenThruIsOffForTheKeysOrTheArpeggiator) {
  ASSERT_NE(MakeShown(), 0u);
  queue_.inputFlags = 0;
  ShowKeyboardOctave();
  EXPECT_EQ(Text(kKeyboardPromptItem), "Keyboard MIDI Thru Off");
  queue_.inputFlags = kInputThruOn;
  queue_.thru.stream = 0;
  ShowKeyboardOctave();
  EXPECT_EQ(Text(kKeyboardPromptItem), "");
  // Arpeggiator 3 is current; the input feeds arpeggiator 1.
  ASSERT_NO_FATAL_FAILURE(StartInRangeChoiceOn(2));
  EXPECT_EQ(Text(kKeyboardPromptItem), "MIDI Thru Off For Arp 3");
  queue_.thru.stream = 2;
  ShowKeyboardOctave();
  EXPECT_EQ(Text(kKeyboardPromptItem), "Select Low Note");
  // The output range's low end likewise.
  Click(kKeyboardInButton);
  queue_.inputFlags = 0;
  Click(kKeyboardOutButton);
  ShowKeyboardOctave();
  EXPECT_EQ(Text(kKeyboardPromptItem), "MIDI Thru Off For Arp 3");
  Click(kKeyboardOutButton);
  ShowKeyboardOctave();
  EXPECT_EQ(Text(kKeyboardPromptItem), "Keyboard MIDI Thru Off");
}

// The idle pass makes the line and sets the panel again only when what
// they are made from changed: each such change still shows, and so does a
// window made anew after nothing changed at all.
TEST_F(KeyboardWindow, ThePromptAndPanelFollowEachChangeAndAWindowMadeAnew) {
  ASSERT_NE(MakeShown(), 0u);
  queue_.inputFlags = 0;
  ShowKeyboardOctave();
  EXPECT_EQ(Text(kKeyboardPromptItem), "Keyboard MIDI Thru Off");
  // Without inputs there is no thru to miss; the input back, there is.
  gMidiInputList = nullptr;
  ShowKeyboardOctave();
  EXPECT_EQ(Text(kKeyboardPromptItem), "");
  gMidiInputList = &queue_;
  ShowKeyboardOctave();
  ShowKeyboardOctave();
  EXPECT_EQ(Text(kKeyboardPromptItem), "Keyboard MIDI Thru Off");
  // A window made anew, nothing changed since the last one's pass.
  DestroyWindow(Dialog());
  ASSERT_NE(MakeShown(), 0u);
  ShowKeyboardOctave();
  EXPECT_EQ(Text(kKeyboardPromptItem), "Keyboard MIDI Thru Off");
  // Another arpeggiator made current while its low end is to be played,
  // the input feeding neither (it feeds arpeggiator 2).
  queue_.inputFlags = kInputThruOn;
  queue_.thru.stream = 1;
  ASSERT_NO_FATAL_FAILURE(StartInRangeChoiceOn(2));
  EXPECT_EQ(Text(kKeyboardPromptItem), "MIDI Thru Off For Arp 3");
  Choose(kKeyboardOptionsButton, 100 + 0);
  ASSERT_EQ(gArpRangeMode.load(), kArpRangeInLow);
  ShowKeyboardOctave();
  EXPECT_EQ(Text(kKeyboardPromptItem), "MIDI Thru Off For Arp 1");
  // The input's routing changed under the same mode and arpeggiator.
  queue_.thru.stream = 0;
  ShowKeyboardOctave();
  EXPECT_EQ(Text(kKeyboardPromptItem), "Select Low Note");
  // Documents read switch the arpeggiators off and on again: the panel
  // follows each at the next pass.
  SetRealTimeArpeggiatorOn(0);
  ShowKeyboardOctave();
  EXPECT_FALSE(ArpeggiatorPanelShown());
  SetRealTimeArpeggiatorOn(1);
  ShowKeyboardOctave();
  EXPECT_TRUE(ArpeggiatorPanelShown());
  EXPECT_EQ(IsDlgButtonChecked(Dialog(), kKeyboardArpeggiatorBox), 1u);
}

TEST_F(KeyboardWindow, ARightClickOnAPageButtonOrTheArpeggiatorBoxLearnsTheRemoteCommandThatPressesIt) {
  ASSERT_NE(MakeShown(), 0u);
  Click(kKeyboardArpeggiatorBox);
  ASSERT_TRUE(ArpeggiatorPanelShown());
  Choose(kKeyboardOptionsButton, 100 + 1);  // arpeggiator 2
  const auto rightClick = [](int32_t item) {
    RECT r{};
    GetClientRect(Item(item), &r);
    const POINT at = ScreenPoint(Item(item), r.right / 2, r.bottom / 2);
    const uint32_t now = TimeMilliseconds();
    WinMenuAnswerNextPopup(1);
    WinScriptMouseMove(now + 10, at.x, at.y);
    WinScriptButton(now + 20, WinButton::kRight, true);
    WinScriptButton(now + 30, WinButton::kRight, false);
    RunScript();
  };
  struct Case {
    bool accompaniment;
    int32_t item;
    uint16_t command;
    int32_t low, high, argument;
  } cases[] = {
      // "Arp Pattern" counts pages from 1: button "3" is page 3 of
      // arpeggiator 2 (number 1), every arpeggiator (8) in accompaniment mode.
      {false, kArpItemFirstPageButton + 2, kRcArpPattern, 3, 3, 1},
      {true, kArpItemFirstPageButton + 2, kRcArpPattern, 3, 3, 8},
      {false, kKeyboardArpeggiatorBox, uint16_t(kRcArpOnOff | kRemoteLearnToggles), 0, 1, 0},
  };
  for (const Case& c : cases) {
    gAccompanimentMode = c.accompaniment ? 1 : 0;
    gRemoteLearnArmed.store(false);
    rightClick(c.item);
    EXPECT_TRUE(gRemoteLearnArmed.load()) << c.item;
    EXPECT_EQ(gRemoteLearnRecord.command, c.command);
    EXPECT_EQ(gRemoteLearnRecord.list, kRemoteListArpeggiator);
    EXPECT_EQ(gRemoteLearnRecord.outLow, c.low);
    EXPECT_EQ(gRemoteLearnRecord.outHigh, c.high);
    EXPECT_EQ(gRemoteLearnRecord.argument >> kRemoteArgumentNumberShift, c.argument);
  }
  // A right click presses nothing.
  EXPECT_TRUE(ArpeggiatorPanelShown());
  EXPECT_EQ(Current()->bytes[kArpCurrentPageAt], 0);
  gRemoteLearnArmed.store(false);
}

TEST_F(KeyboardWindow, TheWheelsSendPitchBendAndModulationOnTheKeyboardChannel) {
  ASSERT_NE(MakeShown(), 0u);
  const auto key = [](int32_t item, int32_t virtualKey) {
    SetFocus(Item(item));
    const uint32_t now = TimeMilliseconds();
    WinScriptKey(now + 10, virtualKey, true, 0);
    WinScriptKey(now + 20, virtualKey, false, 0);
    RunScript();
  };
  const uint8_t bend = uint8_t(0xE0 | kTestChannel), controller = uint8_t(0xB0 | kTestChannel);
  // Pushed to the top the bend wheel sends 8191 (0x3FFF: 127, 127), to the
  // bottom -8192 (0: 0, 0), as LSB then MSB of value + 8192.
  key(kKeyboardPitchWheel, VK_HOME);
  key(kKeyboardPitchWheel, VK_END);
  key(kKeyboardModWheel, VK_HOME);
  std::vector<Heard> heard = Received();
  ASSERT_FALSE(heard.empty());
  EXPECT_EQ(heard.front(), (Heard{bend, 127, 127}));
  EXPECT_NE(std::find(heard.begin(), heard.end(), Heard{bend, 0, 0}), heard.end());
  EXPECT_EQ(heard.back(), (Heard{controller, 1, 127}));
  // The mouse wheel over the modulation wheel steps it by 4 a notch.
  RECT r{};
  GetClientRect(Item(kKeyboardModWheel), &r);
  const POINT at = ScreenPoint(Item(kKeyboardModWheel), r.right / 2, r.bottom / 2);
  const uint32_t now = TimeMilliseconds();
  WinScriptMouseMove(now + 10, at.x, at.y);
  WinScriptWheel(now + 20, -2 * 120, false);
  RunScript();
  heard = Received();
  ASSERT_FALSE(heard.empty());
  EXPECT_EQ(heard.back(), (Heard{controller, 1, 127 - 2 * 4}));
}

TEST_F(KeyboardWindow, TheChordNameFollowsTheNotesHeldOnTheInputs) {
  ASSERT_NE(MakeShown(), 0u);
  const auto hold = [](std::initializer_list<int32_t> notes, uint8_t velocity) {
    for (int32_t note : notes) InjectKeyboardEvent(uint8_t(0x90 | kTestChannel), uint8_t(note), velocity, 0);
    ShowKeyboardOctave();
  };
  hold({60, 64, 67}, 100);
  EXPECT_EQ(Text(kKeyboardChordName), "C");
  hold({60, 64, 67}, 0);
  EXPECT_EQ(Text(kKeyboardChordName), "");
  // A sixth chord a minor third above the lowest note wins at once.
  hold({57, 60, 64, 67}, 100);
  EXPECT_EQ(Text(kKeyboardChordName), "C6");
  hold({57, 60, 64, 67}, 0);
  hold({55, 59, 62, 65}, 100);
  EXPECT_EQ(Text(kKeyboardChordName), "G7");
  hold({55, 59, 62, 65}, 0);
}

// The file the chooser of the next test answers with.
std::string gChosenPreset;
OSErr ChooseThePreset(const OSType*, int16_t, FileReply* reply, int16_t) {
  reply->good = 1;
  return TbPathToFileSpec(gChosenPreset.c_str(), &reply->spec);
}

TEST_F(KeyboardWindow, OpenPresetLoadsTheChosenFileIntoTheCurrentArpeggiator) {
  ASSERT_NE(MakeShown(), 0u);
  Click(kKeyboardArpeggiatorBox);
  ASSERT_TRUE(ArpeggiatorPanelShown());
  // A preset of the current arpeggiator with 7 steps, written as "Save
  // Preset As.." writes it.
  Choose(kArpItemSteps, 7);
  gChosenPreset = MakeTestFolder("keyboard_presets") + "/Seven Steps.arp";
  FileSpec spec{};
  ASSERT_EQ(TbPathToFileSpec(gChosenPreset.c_str(), &spec), noErr);
  ASSERT_EQ(WriteArpPreset(&spec, false), noErr);
  Choose(kArpItemSteps, 3);
  ASSERT_EQ(CurrentPage()[kPageStepCountAt], 3);
  const auto saved = gUserInterface.ChooseFileToOpen;
  gUserInterface.ChooseFileToOpen = ChooseThePreset;
  Choose(kKeyboardOptionsButton, 301);
  gUserInterface.ChooseFileToOpen = saved;
  EXPECT_EQ(CurrentPage()[kPageStepCountAt], 7);
  EXPECT_EQ(ItemText(kArpItemSteps), "7");
  EXPECT_STREQ(reinterpret_cast<const char*>(Current()->bytes + kArpNameAt), "Seven Steps");
}

// With the arpeggiators on, the strip marks the ends of the current
// arpeggiator's input range (and of an output range narrower than every
// note) in grey.
TEST_F(KeyboardWindow, TheStripMarksTheEndsOfTheArpeggiatorsRanges) {
  ASSERT_NE(MakeShown(), 0u);
  Click(kKeyboardArpeggiatorBox);
  ASSERT_TRUE(ArpeggiatorPanelShown());
  Current()->bytes[kArpInLowAt] = 48;
  Current()->bytes[kArpInHighAt] = 55;
  RedrawKeyboardKeys();
  Pump();
  const HWND strip = Item(kKeyboardStripItem);
  const RECT r = StripRect();
  const std::string path = MakeTestFolder("keyboard_ranges") + "/keyboard.png";
  ASSERT_TRUE(WinWritePng(Dialog(), path.c_str()));
  const Picture picture(path);
  ASSERT_TRUE(picture.Read());
  POINT origin{0, 0};
  ClientToScreen(strip, &origin);
  ScreenToClient(Dialog(), &origin);
  RECT outer{};
  GetWindowRect(Dialog(), &outer);
  POINT client{0, 0};
  ClientToScreen(Dialog(), &client);
  const int32_t dx = client.x - outer.left - GetSystemMetrics(SM_CXFRAME);
  const int32_t dy = client.y - outer.top - GetSystemMetrics(SM_CYFRAME) - GetSystemMetrics(SM_CYCAPTION);
  // A white key's middle near the bottom of the strip: white key w of
  // octave o (from the first shown).
  const auto white = [&](int32_t note) {
    const int32_t whites[] = {0, -1, 1, -1, 2, 3, -1, 4, -1, 5, -1, 6};
    const int32_t x = (note / 12 - KeyboardFirstOctave()) * kKeyboardOctaveWidth + whites[note % 12] * kWhite + kWhite / 2;
    return picture.At(origin.x + x + dx, origin.y + r.bottom - 4 + dy);
  };
  EXPECT_EQ(white(48), 0xA0A0A0u);  // C, the low end
  EXPECT_EQ(white(55), 0xA0A0A0u);  // G, the high end
  EXPECT_EQ(white(52), 0xFFFFFFu);  // E between them
  // No high end: no range to mark.
  Current()->bytes[kArpInHighAt] = 0;
  RedrawKeyboardKeys();
  Pump();
  ASSERT_TRUE(WinWritePng(Dialog(), path.c_str()));
  const Picture after(path);
  ASSERT_TRUE(after.Read());
  const int32_t x48 = (48 / 12 - KeyboardFirstOctave()) * kKeyboardOctaveWidth + kWhite / 2;
  EXPECT_EQ(after.At(origin.x + x48 + dx, origin.y + r.bottom - 4 + dy), 0xFFFFFFu);
}

// The window with its panel, a key held with the mouse, as a picture: the
// held key is drawn in the held colour, the keys beside it in their own.
// KESTEL_PICTURES_DIR names a folder to keep the picture in (the README's
// picture in screenshots/ is made so).
TEST_F(KeyboardWindow, ThePictureShowsTheHeldKeyAmongTheOthersAndThePanelBelow) {
  ASSERT_NE(MakeShown(), 0u);
  Click(kKeyboardArpeggiatorBox);
  ASSERT_TRUE(ArpeggiatorPanelShown());
  const HWND strip = Item(kKeyboardStripItem);
  const RECT r = StripRect();
  // E of the second octave held: low on the strip, the third white key.
  const int32_t eX = kKeyboardOctaveWidth + 2 * kWhite + kWhite / 2;
  const POINT e = ScreenPoint(strip, eX, r.bottom - 4);
  const uint32_t now = TimeMilliseconds();
  WinScriptMouseMove(now, e.x, e.y);
  WinScriptButton(now + 10, WinButton::kLeft, true);
  RunScript();
  ASSERT_GE(KeyboardMouseNote(), 0);
  // A pattern in the step grid: a rising line, accents, a rest and a tie.
  uint8_t* page = CurrentPage();
  const int16_t pitches[] = {0, 4, 7, 12, 7, 4, 0, -5};
  for (int32_t step = 0; step < 16; ++step) {
    SetStepWord(ArpStep(page, step), kStepPitchAt, pitches[step % 8]);
    SetStepWord(ArpStep(page, step), kStepVelocityAt, int16_t(step % 4 == 0 ? 120 : 0));
  }
  ArpStep(page, 6)[kStepDurationCodeAt] = kStepRest;
  ArpStep(page, 11)[kStepDurationCodeAt] = kStepTie;
  ArpStep(page, 3)[kStepDurationCodeAt] = 8;
  InvalidateRect(Item(kKeyboardStepGrid), nullptr, false);
  Pump();
  const std::string path = MakeTestFolder("keyboard_picture") + "/keyboard.png";
  ASSERT_TRUE(WinWritePng(Dialog(), path.c_str()));
  const Picture picture(path);
  ASSERT_TRUE(picture.Read());
  POINT origin{0, 0};
  ClientToScreen(strip, &origin);
  ScreenToClient(Dialog(), &origin);
  // The picture reads client points behind a document window's frame and
  // caption; this window's own lie where its client area starts.
  RECT outer{};
  GetWindowRect(Dialog(), &outer);
  POINT client{0, 0};
  ClientToScreen(Dialog(), &client);
  const int32_t dx = client.x - outer.left - GetSystemMetrics(SM_CXFRAME);
  const int32_t dy = client.y - outer.top - GetSystemMetrics(SM_CYFRAME) - GetSystemMetrics(SM_CYCAPTION);
  const auto at = [&](int32_t x, int32_t y) { return picture.At(origin.x + x + dx, origin.y + y + dy); };
  EXPECT_EQ(at(eX, r.bottom - 4), 0x90C8FFu);                              // held E
  EXPECT_EQ(at(eX + kWhite, r.bottom - 4), 0xFFFFFFu);                     // F
  EXPECT_EQ(at(kKeyboardOctaveWidth + (kEdges[1] + kEdges[2]) / 2, 2), 0x202020u);  // C#
  // The panel shows below the keys.
  EXPECT_GT(picture.ClientHeight() - dy, int(origin.y + r.bottom));
  if (const char* keep = std::getenv("KESTEL_PICTURES_DIR")) {
    std::ifstream in(path, std::ios::binary);
    std::ofstream(std::string(keep) + "/keyboard.png", std::ios::binary) << in.rdbuf();
  }
  WinScriptButton(TimeMilliseconds() + 10, WinButton::kLeft, false);
  RunScript();
}

// The step grid: a click on a cell offers its row's values and the value
// chosen goes to the clicked step (Shift, or a click left of the first
// step: every step of the page). Entries count from 1: pitches from two
// octaves down (-24 first), "Key" then the velocities (an entry's command
// is its velocity + 1), the duration codes in order, the tone selections
// then the masks 1, 2, 4, 8, 3, 5 ...
class StepGrid : public KeyboardWindow {
 protected:
  static constexpr int32_t kSteps = 4;
  void SetUp() override {
    KeyboardWindow::SetUp();
    ASSERT_NE(MakeShown(), 0u);
    Click(kKeyboardArpeggiatorBox);
    ASSERT_TRUE(ArpeggiatorPanelShown());
    Choose(kArpItemSteps, kSteps);
    ASSERT_EQ(CurrentPage()[kPageStepCountAt], kSteps);
  }
  static RECT GridRect() {
    RECT r{};
    GetClientRect(Item(kKeyboardStepGrid), &r);
    return r;
  }
  // A click on a cell (step -1: left of the first), the popup answered.
  static void ChooseInCell(int32_t step, int32_t row, UINT command, bool shift = false) {
    const RECT r = GridRect();
    const int32_t rowHeight = r.bottom / 4;
    const int32_t x = step < 0 ? 1 : 2 + step * 24 + 12;
    const POINT at = ScreenPoint(Item(kKeyboardStepGrid), x, row * rowHeight + rowHeight / 2);
    WinMenuAnswerNextPopup(command);
    const uint32_t now = TimeMilliseconds();
    if (shift) WinScriptKey(now + 5, VK_SHIFT, true, 0);
    WinScriptClick(now + 10, at.x, at.y);
    if (shift) WinScriptKey(now + 30, VK_SHIFT, false, 0);
    RunScript();
    WinMenuAnswerNextPopup(0);
  }
  static int16_t Word(int32_t step, size_t at) { return StepWord(ArpStep(CurrentPage(), step), at); }
  static uint8_t Byte(int32_t step, size_t at) { return ArpStep(CurrentPage(), step)[at]; }

  // A C E G chord held on the arpeggiator's input from tick 1 through
  // `ticks` ticks at 384 ticks a quarter; `whileHeld` runs before the keys
  // are let go. What the input's thru output sent, with the tick it went.
  struct Sent {
    int32_t tick;
    uint8_t status, pitch, velocity;
  };
  static constexpr int32_t kChord[] = {48, 52, 55};
  static constexpr int32_t kEighth = 384 / 2;
  std::vector<Sent> PlayHeldChord(int32_t ticks, const std::function<void()>& whileHeld = nullptr) {
    static std::vector<Sent> sent;
    sent.clear();
    EXPECT_EQ(InitTimedEvents(), noErr);
    WireArpeggiators();
    const int32_t resolution = gDocClocksPerQuarter;
    gDocClocksPerQuarter = 384;
    RecomputeStepLengths(Current(), 384);
    queue_.inputFlags = kInputThruOn;
    queue_.thru.send = [](const MidiPacket* packet, uint8_t) {
      if (MidiPacketByteCount(packet) == 3)
        sent.push_back({gTickCount.load(), packet->data[0], packet->data[1], packet->data[2]});
    };
    queue_.thru.forcedChannel = kThruChannelKept;
    queue_.thru.stream = 0;
    gTickCount.store(1);
    for (int32_t note : kChord) InjectKeyboardEvent(uint8_t(0x90 | kTestChannel), uint8_t(note), kTestVelocity, 1);
    for (int32_t tick = 1; tick <= ticks; ++tick) {
      gTickCount.store(tick);
      IdleTimedEventsStep();
      ArpeggiatorTick();
    }
    if (whileHeld) whileHeld();
    for (int32_t note : kChord) InjectKeyboardEvent(uint8_t(0x90 | kTestChannel), uint8_t(note), 0, gTickCount.load());
    StopInputStreams();
    queue_.thru.send = nullptr;
    SetRealTimeArpeggiatorOn(0);
    gTickCount.store(0);
    gDocClocksPerQuarter = resolution;
    return sent;
  }
};

TEST_F(StepGrid, ItIsAsWideAsThePagesStepsAndNeverNarrowerThanSixteen) {
  EXPECT_EQ(GridRect().right, 16 * 24 + 2);
  Choose(kArpItemSteps, 32);
  EXPECT_EQ(GridRect().right, 32 * 24 + 2);
  RECT window{};
  GetClientRect(Dialog(), &window);
  EXPECT_GE(window.right, 32 * 24 + 2) << "the window widens to show the grid";
  Choose(kArpItemSteps, 12);
  EXPECT_EQ(GridRect().right, 16 * 24 + 2);
}

TEST_F(StepGrid, EachRowsPopupStoresItsValueInTheClickedStep) {
  // Pitch +7 on step 2; a fixed pitch becomes a degree again.
  ArpStep(CurrentPage(), 2)[kStepFlagsAt] = kStepFixedPitch;
  ChooseInCell(2, kStepRowPitch, 7 + 24 + 1);
  EXPECT_EQ(Word(2, kStepPitchAt), 7);
  EXPECT_EQ(Byte(2, kStepFlagsAt) & kStepFixedPitch, 0);
  ChooseInCell(1, kStepRowPitch, -13 + 24 + 1);
  EXPECT_EQ(Word(1, kStepPitchAt), -13);
  // Velocity 64 on step 1, then "Key" again on it.
  ChooseInCell(1, kStepRowVelocity, 64 + 1);
  EXPECT_EQ(Word(1, kStepVelocityAt), 64);
  EXPECT_EQ(Word(0, kStepVelocityAt), 0);
  // Durations: code 8 on step 0, "Rest" (21) on step 3.
  ChooseInCell(0, kStepRowDuration, 8 + 1);
  ChooseInCell(3, kStepRowDuration, 21 + 1);
  EXPECT_EQ(Byte(0, kStepDurationCodeAt), 8);
  EXPECT_EQ(Byte(3, kStepDurationCodeAt), kStepRest);
  // Tones: "High Note" (selection 3) on step 0; "1+3" (the sixth mask
  // entry) stores selection 7 with mask 5 on step 1.
  ChooseInCell(0, kStepRowTones, 3 + 1);
  EXPECT_EQ(Byte(0, kStepSelectionAt), kToneHigh);
  ChooseInCell(1, kStepRowTones, 7 + 5 + 1);
  EXPECT_EQ(Byte(1, kStepSelectionAt), kToneMask);
  EXPECT_EQ(Word(1, kStepTonesAt), 5);
  // The untouched steps keep their zeros; the document changed.
  EXPECT_EQ(Word(3, kStepPitchAt), 0);
  EXPECT_EQ(Byte(2, kStepDurationCodeAt), 0);
  EXPECT_EQ(gDocumentDirty, 1);
  // What the cells show.
  EXPECT_EQ(StepCellText(CurrentPage(), 2, kStepRowPitch), "5");    // a fifth up
  EXPECT_EQ(StepCellText(CurrentPage(), 1, kStepRowPitch), "-9");  // B, a ninth down
  EXPECT_EQ(StepCellText(CurrentPage(), 1, kStepRowVelocity), "64");
  EXPECT_EQ(StepCellText(CurrentPage(), 0, kStepRowVelocity), "k");
  EXPECT_EQ(StepCellText(CurrentPage(), 3, kStepRowDuration), "R");
  EXPECT_EQ(StepCellText(CurrentPage(), 1, kStepRowTones), "1+3");
}

TEST_F(StepGrid, ShiftOrAClickLeftOfTheFirstStepSetsEveryStepAndPageValuesGoToThePage) {
  ChooseInCell(1, kStepRowVelocity, 96 + 1, true);
  for (int32_t step = 0; step < kSteps; ++step) EXPECT_EQ(Word(step, kStepVelocityAt), 96) << step;
  EXPECT_EQ(Word(kSteps, kStepVelocityAt), 0) << "a step past the pattern stays";
  ChooseInCell(-1, kStepRowDuration, 12 + 1);
  for (int32_t step = 0; step < kSteps; ++step) EXPECT_EQ(Byte(step, kStepDurationCodeAt), 12) << step;
  // "Absolute Mode" and "Up" order are the page's; "Set Vel Steps" on step 1
  // repeats the velocities every 2 steps, on the last step over the pattern.
  ChooseInCell(0, kStepRowVelocity, 1101);
  EXPECT_EQ(CurrentPage()[kPageVelocityModeAt], kArpVelocityAbsolute);
  ChooseInCell(0, kStepRowTones, 1002);
  EXPECT_EQ((CurrentPage()[kPageToneOptionsAt] & kPageToneOrderMask) >> kPageToneOrderShift, 2);
  ChooseInCell(1, kStepRowVelocity, 1000);
  EXPECT_EQ(CurrentPage()[kPageVelocityStepsAt], 2);
  ChooseInCell(kSteps - 1, kStepRowVelocity, 1000);
  EXPECT_EQ(CurrentPage()[kPageVelocityStepsAt], 0);
}

// A step with a run: a new pitch moves the run's tones by as much, from the
// grid and from Transpose, rather than the run bringing its old pitch back.
TEST_F(StepGrid, AStepsRunMovesWithItsPitch) {
  const int32_t pageIndex = Current()->bytes[kArpCurrentPageAt];
  uint8_t* step = ArpStep(CurrentPage(), 0);
  step[kStepFirstRunScaleAt] = kChromaticScaleNumber;
  step[kStepFirstRunTonesAt] = 3;
  BuildStepNoteList(gCurrentArpeggiatorIndex, pageIndex, 0);
  const auto tones = [&] {
    const StepNoteList* list = StepNoteListOf(gCurrentArpeggiatorIndex, pageIndex, 0);
    return list != nullptr ? std::vector<int32_t>(list->tones.begin(), list->tones.end()) : std::vector<int32_t>{};
  };
  ASSERT_EQ(tones(), (std::vector<int32_t>{0, 1, 2}));
  ChooseInCell(0, kStepRowPitch, 5 + 24 + 1);
  EXPECT_EQ(Word(0, kStepPitchAt), 5);
  EXPECT_EQ(tones(), (std::vector<int32_t>{5, 6, 7}));
  Choose(kKeyboardOptionsButton, 307);  // Transpose Up
  EXPECT_EQ(Word(0, kStepPitchAt), 6);
  EXPECT_EQ(tones(), (std::vector<int32_t>{6, 7, 8}));
  // With Alt, by the page scale's octave: twelve for the chromatic scale.
  const uint32_t now = TimeMilliseconds();
  WinScriptKey(now + 5, VK_MENU, true, 0);
  RunScript();
  Choose(kKeyboardOptionsButton, 308);  // Transpose Down
  WinScriptKey(TimeMilliseconds() + 5, VK_MENU, false, 0);
  RunScript();
  EXPECT_EQ(Word(0, kStepPitchAt), 6 - 12);
  EXPECT_EQ(Word(1, kStepPitchAt), 1 - 12);  // moved up once before
  EXPECT_EQ(tones(), (std::vector<int32_t>{-6, -5, -4}));
}

TEST_F(StepGrid, ClicksPastTheStepsDoNothing) {
  const std::vector<uint8_t> before(CurrentPage(), CurrentPage() + kArpPageSize);
  ChooseInCell(kSteps, kStepRowVelocity, 64 + 1);
  ChooseInCell(12, kStepRowDuration, 21 + 1);
  EXPECT_EQ(std::vector<uint8_t>(CurrentPage(), CurrentPage() + kArpPageSize), before);
  int32_t step = 0, row = 0;
  EXPECT_FALSE(StepGridCellAt(2 + kSteps * 24, 1, &step, &row));
  EXPECT_TRUE(StepGridCellAt(2 + kSteps * 24 - 1, 1, &step, &row));
  EXPECT_EQ(step, kSteps - 1);
}

// What the grid stored is what the arpeggiator plays: a C E G chord held
// on the arpeggiator's input, method "Up", four 8th steps from tick 1 (384
// ticks a quarter). Each step plays the next tone up (a rest plays none and
// takes no tone) moved by its pitch, at the step's velocity in absolute
// mode (0: the key's), for its duration code / 16 of the step (0 the whole
// step).
TEST_F(StepGrid, ThePatternSetInTheGridIsWhatTheArpeggiatorPlays) {
  Choose(kArpItemMethod, kArpMethodUp + 1);
  ChooseInCell(0, kStepRowPitch, 7 + 24 + 1);
  ChooseInCell(1, kStepRowVelocity, 64 + 1);
  ChooseInCell(0, kStepRowVelocity, 1101);  // absolute
  ChooseInCell(2, kStepRowDuration, 8 + 1);
  ChooseInCell(3, kStepRowDuration, 21 + 1);
  ASSERT_EQ(CurrentPage()[kPageMethodAt], kArpMethodUp);

  const int32_t passes = 2;
  const int32_t eighth = kEighth;
  const int32_t* chord = kChord;
  const std::vector<Sent> sent = PlayHeldChord(passes * kSteps * eighth, [] {
    // The grid marks the step played last: the rest that ends the pattern.
    EXPECT_EQ(StepGridPlayingStep(), kSteps - 1);
    Choose(kKeyboardOptionsButton, 200 + 1);  // another page shown: no mark
    EXPECT_EQ(StepGridPlayingStep(), -1);
    Choose(kKeyboardOptionsButton, 200 + 0);
    EXPECT_EQ(StepGridPlayingStep(), kSteps - 1);
  });
  EXPECT_EQ(StepGridPlayingStep(), -1);

  // The expected notes from the page's rules.
  const int16_t pitch[kSteps] = {7, 0, 0, 0};
  const int16_t velocity[kSteps] = {0, 64, 0, 0};
  const uint8_t code[kSteps] = {0, 0, 8, kStepRest};
  std::vector<std::string> expected, heard;
  int32_t tone = 0;
  for (int32_t pass = 0; pass < passes; ++pass) {
    for (int32_t step = 0; step < kSteps; ++step) {
      if (code[step] == kStepRest) continue;
      const int32_t at = 1 + (pass * kSteps + step) * eighth;
      const int32_t note = chord[tone++ % 3] + pitch[step];
      const int32_t v = velocity[step] != 0 ? velocity[step] : kTestVelocity;
      const int32_t length = code[step] == 0 ? eighth : (eighth * code[step] + 8) / 16;
      expected.push_back("on " + std::to_string(note) + " v" + std::to_string(v) + " @" + std::to_string(at));
      if (at + length <= passes * kSteps * eighth)
        expected.push_back("off " + std::to_string(note) + " @" + std::to_string(at + length));
    }
  }
  for (const Sent& m : sent) {
    if (m.tick > passes * kSteps * eighth) continue;
    const bool on = (m.status & 0xF0) == 0x90 && m.velocity != 0;
    heard.push_back((on ? "on " : "off ") + std::to_string(m.pitch) + (on ? " v" + std::to_string(m.velocity) : "") +
                    " @" + std::to_string(m.tick));
  }
  std::sort(expected.begin(), expected.end());
  std::sort(heard.begin(), heard.end());
  EXPECT_EQ(heard, expected);
}

// The Options menu's pattern commands, by their command ids.
class PatternOptions : public StepGrid {
 protected:
  static constexpr UINT kRename = 309, kRandomize = 310, kRandomizeRhythm = 311, kExpand = 312, kCopy = 313,
                        kPaste = 314, kAccompaniment = 315;
  void TearDown() override {
    StopAnsweringDialogs();
    StepGrid::TearDown();
  }
  static std::string Title() {
    char title[96] = {};
    GetWindowText(Dialog(), title, int32_t(sizeof title));
    return title;
  }
};

// Randomize draws, in this order: the rest chance, the method (drawn again
// while "Fixed Note"), Diatonic, every step's pitch (not for Randomize
// Rhythm), velocity, duration and tones, the swing (not for Rhythm), the
// flam, octaves, steps and sync. The page is what those draws give, worked
// out here from the same seed.
TEST_F(PatternOptions, RandomizeFillsThePageFromTheRandomDrawsInTheirOrder) {
  for (const bool rhythm : {false, true}) {
    uint8_t* page = CurrentPage();
    for (int32_t step = 0; step < kArpStepCount; ++step) {
      SetStepWord(ArpStep(page, step), kStepPitchAt, 5);
      ArpStep(page, step)[kStepPitchCopyAt] = 5;
    }
    // Step 2 runs: its run is built again from the pitch drawn for it.
    ArpStep(page, 2)[kStepFirstRunScaleAt] = kChromaticScaleNumber;
    ArpStep(page, 2)[kStepFirstRunTonesAt] = 2;
    BuildStepNoteList(gCurrentArpeggiatorIndex, Current()->bytes[kArpCurrentPageAt], 2);
    const uint8_t swingBefore = page[kPageSwingAt];
    const RandomState seed{0x12345678u + rhythm, 0x9ABCDEF0u, 0x0F1E2D3Cu, 0x4B5A6978u, 0x1234u};
    gRandomState = seed;
    struct Step {
      int32_t pitch = 5, velocity = 0, code = 0, selection = 0, mask = 0, up = 0, skip = 0;
    } want[kArpStepCount];
    const int32_t r = RandomBelow(4);
    int32_t chance[2] = {r == 1 || r == 2 ? 25 * r : 0, r == 1 || r == 2 ? 25 * r : 0};
    int32_t method = 6;
    while (method == 6) method = RandomBelow(7);
    const bool diatonic = RandomBelow(2) != 0;
    auto draw = [](int32_t low, int32_t high) { return RandomBelow(100) > 35 ? RandomBetween(low, high) : 0; };
    if (!rhythm) {
      for (Step& w : want) {
        w.pitch = draw(-24, 24);
        while (diatonic && ((0xAB5 >> ((w.pitch + 24) % 12)) & 1) == 0) w.pitch = draw(-24, 24);
      }
    }
    for (Step& w : want) w.velocity = draw(1, 127);
    for (int32_t s = 0; s < kArpStepCount; ++s) {
      const int32_t v = draw(0, 23);
      const int32_t k = s % 2;
      if (RandomBelow(100) < chance[k]) {
        want[s].code = 21;
        chance[1 - k] /= 2;
      } else {
        want[s].code = v;
        chance[k] = chance[1 - k];
      }
    }
    const int32_t masks[] = {1, 2, 4, 8, 3, 5, 9, 6, 10, 12};
    for (Step& w : want) {
      const int32_t v = draw(0, 65534);
      if (v >= 17 && RandomBelow(8) == 0) {
        w.selection = 7;
        w.mask = v;
        continue;
      }
      const int32_t t = RandomBelow(17);
      if (t == 6) {
        w.up = RandomBelow(256);
        w.skip = RandomBelow(256);
      }
      w.selection = t >= 7 ? 7 : t;
      w.mask = t >= 7 ? masks[t - 7] : 0;
    }
    const int32_t swing = rhythm ? swingBefore : RandomBetween(30, 70);
    const int32_t flam = method < 4 && RandomBelow(4) == 0 ? RandomBetween(-40, 40) : 0;
    const int32_t octaves = RandomBelow(3);
    const int32_t steps = RandomBelow(3) != 0 ? RandomBelow(2) * 8 + 8 : 2 + RandomBelow(30);
    int32_t sync = 0;
    if (steps % 3 != 0 && RandomBelow(3) != 0) {
      sync = RandomBelow(2) == 1 ? 9 : 12;
    } else {
      const int32_t syncs[] = {6, 8, 9, 11, 12, 14, 15};
      sync = syncs[RandomBelow(7)];
    }

    gRandomState = seed;
    Choose(kKeyboardOptionsButton, rhythm ? kRandomizeRhythm : kRandomize);
    EXPECT_EQ(page[kPageMethodAt], method) << rhythm;
    EXPECT_EQ((page[kPageFlagsAt] & kPageFlagDiatonic) != 0, diatonic) << rhythm;
    EXPECT_EQ(page[kPageSwingAt], swing) << rhythm;
    EXPECT_EQ(int8_t(page[kPageFlamAt]), flam) << rhythm;
    EXPECT_EQ(page[kPageOctavesAt], octaves) << rhythm;
    EXPECT_EQ(page[kPageStepCountAt], steps) << rhythm;
    EXPECT_EQ(page[kPageSyncAt], sync) << rhythm;
    for (int32_t s = 0; s < kArpStepCount; ++s) {
      const uint8_t* b = ArpStep(page, s);
      EXPECT_EQ(StepWord(b, kStepPitchAt), want[s].pitch) << s << " " << rhythm;
      EXPECT_EQ(StepWord(b, kStepVelocityAt), want[s].velocity) << s;
      EXPECT_EQ(b[kStepDurationCodeAt], want[s].code) << s;
      EXPECT_EQ(b[kStepSelectionAt], want[s].selection) << s;
      EXPECT_EQ(uint16_t(StepWord(b, kStepTonesAt)), want[s].mask) << s;
      if (want[s].selection == 6) {
        EXPECT_EQ(b[kStepOctaveUpMaskAt], want[s].up) << s;
        EXPECT_EQ(b[kStepSkipMaskAt], want[s].skip) << s;
      }
    }
    // The panel shows the new page.
    EXPECT_EQ(ItemText(kArpItemSteps), std::to_string(steps));
  }
}

// Expand Pattern repeats the steps in order up to 32; a step with a run is
// written out as single steps, each repetition the run's next tone.
TEST_F(PatternOptions, ExpandRepeatsTheStepsAndWritesRunsOut) {
  Choose(kArpItemSteps, 3);
  uint8_t* page = CurrentPage();
  const int16_t pitches[] = {0, 4, 9};
  for (int32_t s = 0; s < 3; ++s) {
    SetStepWord(ArpStep(page, s), kStepPitchAt, pitches[s]);
    SetStepWord(ArpStep(page, s), kStepVelocityAt, int16_t(100 + s));
  }
  // Step 1 runs three semitones up from its pitch: 4, 5, 6.
  page[kPageScaleAt] = kChromaticScaleNumber;
  ArpStep(page, 1)[kStepFirstRunScaleAt] = kChromaticScaleNumber;
  ArpStep(page, 1)[kStepFirstRunTonesAt] = 3;
  BuildStepNoteList(gCurrentArpeggiatorIndex, Current()->bytes[kArpCurrentPageAt], 1);
  ASSERT_NE(StepNoteListOf(gCurrentArpeggiatorIndex, Current()->bytes[kArpCurrentPageAt], 1), nullptr);
  Choose(kKeyboardOptionsButton, kExpand);
  EXPECT_EQ(page[kPageStepCountAt], 32);
  for (int32_t s = 0; s < kArpStepCount; ++s) {
    const int32_t source = s % 3;
    const int32_t pitch = source == 1 ? 4 + (s / 3) % 3 : pitches[source];
    EXPECT_EQ(StepWord(ArpStep(page, s), kStepPitchAt), pitch) << s;
    EXPECT_EQ(StepWord(ArpStep(page, s), kStepVelocityAt), 100 + source) << s;
    EXPECT_EQ(ArpStep(page, s)[kStepFirstRunTonesAt], 0) << s;
    EXPECT_EQ(StepNoteListOf(gCurrentArpeggiatorIndex, Current()->bytes[kArpCurrentPageAt], s), nullptr) << s;
  }
  EXPECT_EQ(ItemText(kArpItemSteps), "32");
}

TEST_F(PatternOptions, CopyAndPasteCarryAPageToAnotherPage) {
  uint8_t* first = CurrentPage();
  for (int32_t s = 0; s < kSteps; ++s) SetStepWord(ArpStep(first, s), kStepPitchAt, int16_t(s * 3 - 2));
  first[kPageSwingAt] = 62;
  const std::vector<uint8_t> copied(first, first + kArpPageSize);
  Choose(kKeyboardOptionsButton, kCopy);
  // Changing the page after the copy does not change the copy.
  SetStepWord(ArpStep(first, 0), kStepPitchAt, 11);
  Choose(kKeyboardOptionsButton, 200 + 5);  // "Pattern" > "6"
  ASSERT_EQ(Current()->bytes[kArpCurrentPageAt], 5);
  Choose(kKeyboardOptionsButton, kPaste);
  EXPECT_EQ(std::vector<uint8_t>(CurrentPage(), CurrentPage() + kArpPageSize), copied);
  EXPECT_EQ(ItemText(kArpItemSteps), std::to_string(kSteps));
}

TEST_F(PatternOptions, RenameNamesTheArpeggiatorInTheWindowsTitle) {
  EXPECT_EQ(Title(), "Keyboard - Arp 1");
  AnswerLiveDialog(kRenameArpDialog, [](HWND dialog) {
    EXPECT_EQ(DialogItemText(dialog, kRenameArpNameItem), "");
    SetDlgItemText(dialog, kRenameArpNameItem, "A name longer than thirty-one characters");
    return IDOK;
  });
  Choose(kKeyboardOptionsButton, kRename);
  const char* name = reinterpret_cast<const char*>(Current()->bytes + kArpNameAt);
  EXPECT_EQ(std::string(name), std::string("A name longer than thirty-one characters").substr(0, 31));
  EXPECT_EQ(Title(), "Keyboard - Arp 1: " + std::string(name));
  EXPECT_EQ(gDocumentDirty, 1);
  // Cancel keeps the name.
  AnswerLiveDialog(kRenameArpDialog, [](HWND dialog) {
    SetDlgItemText(dialog, kRenameArpNameItem, "Other");
    return IDCANCEL;
  });
  Choose(kKeyboardOptionsButton, kRename);
  EXPECT_EQ(std::string(name).size(), 31u);
  // Another arpeggiator, unnamed; the arpeggiators off: the plain title.
  Choose(kKeyboardOptionsButton, 100 + 3);
  EXPECT_EQ(Title(), "Keyboard - Arp 4");
  Click(kKeyboardArpeggiatorBox);
  EXPECT_EQ(Title(), "Keyboard");
}

// The sections chosen get the page buttons in accompaniment mode, in the
// order of the boxes; the base note starts at 38.
TEST_F(PatternOptions, AccompanimentSettingsChooseTheSectionsThePageButtonsStandFor) {
  EXPECT_EQ(AccompanimentSectionName(1), "Intro");
  EXPECT_EQ(AccompanimentSectionName(7), "Chorus 2");
  EXPECT_EQ(AccompanimentSectionName(12), "Ending 3");
  Current()->bytes[kArpAccompanimentBaseAt] = 0;
  AnswerLiveDialog(kAccompanimentDialog, [](HWND dialog) {
    // The record's list (1, 2, 6, 3, 7, 4 for a new one) is checked.
    for (int32_t code = 1; code <= 12; ++code) {
      const bool listed = code == 1 || code == 2 || code == 6 || code == 3 || code == 7 || code == 4;
      EXPECT_EQ(IsDlgButtonChecked(dialog, kAccompanimentFirstBox + code - 1) != 0, listed) << code;
      CheckDlgButton(dialog, kAccompanimentFirstBox + code - 1, code == 2 || code == 7 || code == 12 ? 1 : 0);
    }
    EXPECT_EQ(DialogItemText(dialog, kAccompanimentBaseItem), "38");
    SetDlgItemText(dialog, kAccompanimentBaseItem, "40");
    return IDOK;
  });
  Choose(kKeyboardOptionsButton, kAccompaniment);
  const uint8_t* list = Current()->bytes + kArpCodesAt;
  EXPECT_EQ(std::vector<uint8_t>(list, list + 12), (std::vector<uint8_t>{2, 7, 12, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(Current()->bytes[kArpAccompanimentBaseAt], 40);
  Click(kKeyboardAccompanimentBox);
  ASSERT_EQ(gAccompanimentMode, 1);
  EXPECT_EQ(ItemText(kArpItemFirstPageButton), "Verse");
  EXPECT_EQ(ItemText(kArpItemFirstPageButton + 1), "Chorus 2");
  EXPECT_EQ(ItemText(kArpItemFirstPageButton + 2), "Ending 3");
  EXPECT_TRUE(IsWindowVisible(Item(kArpItemFirstPageButton + 2)));
  EXPECT_FALSE(IsWindowVisible(Item(kArpItemFirstPageButton + 3)));
  Click(kKeyboardAccompanimentBox);
  EXPECT_EQ(ItemText(kArpItemFirstPageButton + 3), "4");
  EXPECT_TRUE(IsWindowVisible(Item(kArpItemFirstPageButton + 3)));
}

// Help tags: a control's from the window's list, a grid cell's built from
// its step: "Step:n" (from 1), the row and the value as its popup names it.
TEST_F(StepGrid, HelpTagsNameTheControlOrTheStepUnderThePointer) {
  const auto tagAt = [](HWND control, int32_t x, int32_t y, std::string* text) {
    const POINT at = ScreenPoint(control, x, y);
    Point screen{};
    screen.h = int16_t(at.x);
    screen.v = int16_t(at.y);
    HelpTagRecord record;
    if (!GetHelpTagForPoint(gKeyboardWindow->port, screen, &record)) return std::string("(none)");
    if (text != nullptr) *text = StringFromPascal(record.text);
    return StringFromPascal(record.title);
  };
  std::string text;
  EXPECT_EQ(tagAt(Item(kKeyboardVelocityField), 2, 2, &text), "Velocity");
  EXPECT_EQ(text, "The velocity of the notes the keys play");
  EXPECT_EQ(tagAt(Item(kArpItemFirstPageButton + 3), 2, 2, nullptr), "Pattern Page");
  EXPECT_EQ(tagAt(Item(kKeyboardInButton), 2, 2, nullptr), "In");
  ChooseInCell(1, kStepRowVelocity, 64 + 1);
  ChooseInCell(2, kStepRowDuration, 21 + 1);
  ChooseInCell(3, kStepRowTones, 7 + 4 + 1);  // "1+2"
  const HWND grid = Item(kKeyboardStepGrid);
  const int32_t rowHeight = GridRect().bottom / 4;
  const auto cell = [&](int32_t step, int32_t row) {
    return tagAt(grid, 2 + step * 24 + 12, row * rowHeight + rowHeight / 2, nullptr);
  };
  EXPECT_EQ(cell(1, kStepRowVelocity), "Step:2 Velocity 64");
  EXPECT_EQ(cell(0, kStepRowVelocity), "Step:1 Velocity Key");
  EXPECT_EQ(cell(2, kStepRowDuration), "Step:3 Duration Rest");
  EXPECT_EQ(cell(3, kStepRowTones), "Step:4 Tones 1+2");
  EXPECT_EQ(cell(0, kStepRowTones), "Step:1 Tones Normal");
  EXPECT_EQ(cell(0, kStepRowPitch), "Step:1 Pitch 1");
  EXPECT_EQ(cell(kSteps + 2, kStepRowPitch), "(none)") << "past the pattern's steps";
}

// The grid's dialogs and typed numbers. Entry commands beyond the values:
// the pitch menu's "Set Revolutions..." and "Set Fixed Pitch", the velocity
// menu's "Other", the tone menu's "Other..." ("Fixed Notes..." with the
// method "Fixed Note").
class StepDialogs : public StepGrid {
 protected:
  static constexpr UINT kRevolutions = 2000, kFixedPitch = 2001, kOtherVelocity = 2002, kToneOptions = 2003;
  static constexpr UINT kInversionsEntry = kToneInversions + 1;
  void TearDown() override {
    StopAnsweringDialogs();
    if (gNumericEntry.flags != 0) CommitNumericEntry();
    StepGrid::TearDown();
  }
  static void Type(const std::string& keys, uint8_t end) {
    for (char c : keys) NumericEntryKey(uint8_t(c));
    NumericEntryKey(end);
  }
  static std::string NoteName(int32_t note) {
    Str255 name = {};
    FormatNoteName(name, int16_t(note), 0);
    return StringFromPascal(name);
  }
  // The note-ons the arpeggiator plays for the chord held through `passes`
  // passes of the page's eighth steps, as "pitch @tick" with the ticks
  // counted from the first note (the pattern starts once the retrigger
  // delay at the run's tempo has passed); the notes of one tick in rising
  // order.
  std::vector<std::string> NoteOnsOfHeldChord(int32_t passes) {
    const std::vector<Sent> sent = PlayHeldChord(passes * CurrentPage()[kPageStepCountAt] * kEighth);
    std::vector<std::pair<int32_t, int32_t>> ons;
    for (const Sent& m : sent)
      if ((m.status & 0xF0) == 0x90 && m.velocity != 0) ons.emplace_back(m.tick, m.pitch);
    std::sort(ons.begin(), ons.end());
    std::vector<std::string> heard;
    if (ons.empty()) return heard;
    EXPECT_LE(ons.front().first, 1 + RetriggerDelayTicks());
    for (const auto& [tick, pitch] : ons) heard.push_back(std::to_string(pitch) + " @" + std::to_string(tick - ons.front().first));
    return heard;
  }
  // Only the first `playing` steps play; the others rest.
  void RestAfter(int32_t playing) {
    Choose(kArpItemMethod, kArpMethodUp + 1);
    for (int32_t step = playing; step < kSteps; ++step) ChooseInCell(step, kStepRowDuration, kStepRest + 1);
  }
};

// "Other" and "Set Fixed Pitch" open a number entry over the cell: Return
// stores it (a fixed pitch sets the step's flag and shows as a note name),
// Escape stores nothing, a number past 127 is held at 127, Shift types
// into every step; while the number is typed the computer's keys play no
// notes (its digits are note keys).
TEST_F(StepDialogs, TypedNumbersSetAVelocityOrAFixedPitch) {
  ChooseInCell(1, kStepRowVelocity, kOtherVelocity);
  ASSERT_NE(gNumericEntry.flags, 0u) << "the entry opened";
  EXPECT_EQ(gKeyboardTyping.load(), 1);
  EXPECT_EQ(gNumericEntry.value, 0) << "it starts from the step's velocity";
  Type("100", kCharReturn);
  EXPECT_EQ(gNumericEntry.flags, 0u);
  EXPECT_EQ(gKeyboardTyping.load(), 0);
  EXPECT_EQ(Word(1, kStepVelocityAt), 100);
  EXPECT_EQ(Word(0, kStepVelocityAt), 0);
  EXPECT_EQ(StepCellText(CurrentPage(), 1, kStepRowVelocity), "100");
  EXPECT_EQ(gDocumentDirty, 1);

  ChooseInCell(1, kStepRowVelocity, kOtherVelocity);
  EXPECT_EQ(gNumericEntry.value, 100);
  Type("55", kCharEscape);
  EXPECT_EQ(Word(1, kStepVelocityAt), 100) << "Escape keeps the velocity";

  ChooseInCell(2, kStepRowVelocity, kOtherVelocity, true);
  Type("300", kCharReturn);
  for (int32_t step = 0; step < kSteps; ++step) EXPECT_EQ(Word(step, kStepVelocityAt), 127) << step;

  ChooseInCell(2, kStepRowPitch, kFixedPitch);
  ASSERT_NE(gNumericEntry.flags, 0u);
  // A note key held while typing plays nothing.
  WinScriptKey(TimeMilliseconds() + 5, '5', true, 0);
  RunScript();
  EXPECT_EQ(ScanComputerKeyboard(), kErrNotHandled);
  EXPECT_TRUE(Received().empty());
  if (gNumericEntry.flags != 0) {
    // The scripted key may have gone into the entry: start the number afresh.
    SetNumericEntryValue(0);
    gNumericEntry.flags |= kNumericEntryReplaceText;
  }
  Type("64", kCharReturn);
  WinScriptKey(TimeMilliseconds() + 5, '5', false, 0);
  RunScript();
  EXPECT_EQ(Word(2, kStepPitchAt), 64);
  EXPECT_NE(Byte(2, kStepFlagsAt) & kStepFixedPitch, 0);
  EXPECT_EQ(StepCellText(CurrentPage(), 2, kStepRowPitch), NoteName(64));
  EXPECT_EQ(Word(3, kStepPitchAt), 0);
  EXPECT_EQ(Byte(3, kStepFlagsAt) & kStepFixedPitch, 0);
  // A click on another cell ends the number as Return would.
  ChooseInCell(3, kStepRowPitch, kFixedPitch);
  EXPECT_EQ(gNumericEntry.value, 60) << "a step with no fixed pitch starts at middle C";
  Type("7", kCharRight);
  EXPECT_EQ(Word(3, kStepPitchAt), 7);
}

// The Options menu does not open while a number is typed into the grid:
// Initialize would clear the page under the entry.
TEST_F(StepDialogs, TheOptionsMenuWaitsForTheNumberBeingTyped) {
  ChooseInCell(1, kStepRowVelocity, 64 + 1);
  ChooseInCell(2, kStepRowVelocity, kOtherVelocity);
  ASSERT_NE(gNumericEntry.flags, 0u);
  const std::vector<uint8_t> before(CurrentPage(), CurrentPage() + kArpPageSize);
  Choose(kKeyboardOptionsButton, 306);  // Initialize
  WinMenuAnswerNextPopup(0);            // the answer no menu took
  EXPECT_EQ(std::vector<uint8_t>(CurrentPage(), CurrentPage() + kArpPageSize), before);
  Type("90", kCharReturn);
  EXPECT_EQ(Word(2, kStepVelocityAt), 90);
  Choose(kKeyboardOptionsButton, 306);
  EXPECT_EQ(Word(1, kStepVelocityAt), 0) << "with the number stored the menu opens again";
}

// A step held on by ties is one cell in the duration row, named by the
// last step its note lasts to.
TEST_F(StepDialogs, ATiedRunIsOneCellNamingItsLastStep) {
  ChooseInCell(0, kStepRowDuration, 8 + 1);
  ChooseInCell(1, kStepRowDuration, kStepTie + 1);
  ChooseInCell(2, kStepRowDuration, kStepTie + 1);
  EXPECT_EQ(StepCellText(CurrentPage(), 0, kStepRowDuration), "->3");
  EXPECT_EQ(StepCellText(CurrentPage(), 3, kStepRowDuration), "0");
  // A tie past the last step does not count.
  ChooseInCell(2, kStepRowDuration, 8 + 1);
  ChooseInCell(3, kStepRowDuration, 8 + 1);
  Choose(kArpItemSteps, 3);
  ArpStep(CurrentPage(), 3)[kStepDurationCodeAt] = kStepTie;
  EXPECT_EQ(StepCellText(CurrentPage(), 0, kStepRowDuration), "->2");
  EXPECT_EQ(StepCellText(CurrentPage(), 2, kStepRowDuration), "8");
}

// "Other...": the tones played as boxes (the mask and its selection), the
// step's flam, the additional note's tone and its interval from the popup
// of degrees; Cancel stores nothing.
TEST_F(StepDialogs, ChordOptionsStoreTheStepsTonesFlamAndAdditionalNote) {
  SetStepWord(ArpStep(CurrentPage(), 1), kStepTonesAt, 2);
  AnswerLiveDialog(kChordOptionsDialog, [](HWND dialog) {
    EXPECT_EQ(IsDlgButtonChecked(dialog, kChordFirstToneBox + 1), 1u) << "the step's mask is shown";
    EXPECT_EQ(DialogItemText(dialog, kChordExtraField), "1") << "an unset tone shows as the first";
    CheckDlgButton(dialog, kChordFirstToneBox + 1, 0);
    CheckDlgButton(dialog, kChordFirstToneBox, 1);
    CheckDlgButton(dialog, kChordFirstToneBox + 2, 1);
    CheckDlgButton(dialog, kChordFlamBox, 1);
    SetDlgItemText(dialog, kChordFlamField, "-120");
    CheckDlgButton(dialog, kChordExtraBox, 1);
    SetDlgItemText(dialog, kChordExtraField, "2");
    // A fifth up: seven semitones of the chromatic page, entry 7 + 24 + 1.
    WinMenuAnswerNextPopup(7 + 24 + 1);
    SendMessage(dialog, WM_COMMAND, MAKEWPARAM(kChordIntervalButton, BN_CLICKED), 0);
    EXPECT_EQ(DialogItemText(dialog, kChordIntervalButton), "5");
    return IDOK;
  });
  ChooseInCell(1, kStepRowTones, kToneOptions);
  EXPECT_EQ(Byte(1, kStepSelectionAt), kToneMask);
  EXPECT_EQ(Word(1, kStepTonesAt), 1 | 4);
  EXPECT_EQ(StepCellText(CurrentPage(), 1, kStepRowTones), "1+3");
  EXPECT_NE(Byte(1, kStepFlagsAt) & kStepFlamOverride, 0);
  EXPECT_EQ(Word(1, kStepFlamAt), -99) << "held within -99..99";
  EXPECT_EQ(Byte(1, kStepExtraToneAt), 2);
  EXPECT_EQ(int8_t(Byte(1, kStepExtraIntervalAt)), 7);
  EXPECT_EQ(Byte(0, kStepExtraToneAt), 0) << "another step is untouched";
  EXPECT_EQ(gDocumentDirty, 1);
  // The additional note off, with Shift for every step; then a Cancel.
  AnswerLiveDialog(kChordOptionsDialog, [](HWND dialog) {
    EXPECT_EQ(DialogItemText(dialog, kChordFlamField), "-99");
    CheckDlgButton(dialog, kChordExtraBox, 0);
    return IDOK;
  });
  ChooseInCell(1, kStepRowTones, kToneOptions, true);
  for (int32_t step = 0; step < kSteps; ++step) {
    EXPECT_EQ(Word(step, kStepTonesAt), 5) << step;
    EXPECT_EQ(Byte(step, kStepExtraToneAt), 0) << step;
    EXPECT_EQ(Word(step, kStepFlamAt), -99) << step;
  }
  const std::vector<uint8_t> before(CurrentPage(), CurrentPage() + kArpPageSize);
  AnswerLiveDialog(kChordOptionsDialog, [](HWND dialog) {
    CheckDlgButton(dialog, kChordFirstToneBox + 7, 1);
    return IDCANCEL;
  });
  ChooseInCell(2, kStepRowTones, kToneOptions);
  EXPECT_EQ(std::vector<uint8_t>(CurrentPage(), CurrentPage() + kArpPageSize), before);
}

// "Inversions...": the buttons preset the boxes (the second inversion lifts
// tones 1 and 2 an octave, leaving none out), OK stores the masks, the
// selection and the record's inversion mode; Cancel keeps the selection.
TEST_F(StepDialogs, InversionsStoreTheMasksAndTheRecordsMode) {
  ArpStep(CurrentPage(), 2)[kStepSkipMaskAt] = 0x10;
  AnswerLiveDialog(kInversionsDialog, [](HWND dialog) {
    EXPECT_EQ(IsDlgButtonChecked(dialog, kInversionFirstSkipBox + 4), 1u);
    EXPECT_EQ(IsDlgButtonChecked(dialog, kInversionFirstModeRadio), 1u) << "mode None";
    SendMessage(dialog, WM_COMMAND, MAKEWPARAM(kInversionSecond, BN_CLICKED), 0);
    for (int32_t tone = 0; tone < 8; ++tone) {
      EXPECT_EQ(IsDlgButtonChecked(dialog, kInversionFirstSkipBox + tone), 0u) << tone;
      EXPECT_EQ(IsDlgButtonChecked(dialog, kInversionFirstOctaveBox + tone), tone < 2 ? 1u : 0u) << tone;
    }
    CheckDlgButton(dialog, kInversionFirstSkipBox + 5, 1);
    CheckRadioButton(dialog, kInversionFirstModeRadio, kInversionFirstModeRadio + 2, kInversionFirstModeRadio + 2);
    return IDOK;
  });
  ChooseInCell(2, kStepRowTones, kInversionsEntry);
  EXPECT_EQ(Byte(2, kStepSelectionAt), kToneInversions);
  EXPECT_EQ(Byte(2, kStepSkipMaskAt), 1 << 5);
  EXPECT_EQ(Byte(2, kStepOctaveUpMaskAt), 3);
  EXPECT_EQ((Current()->bytes[kArpOptionsAt] & kArpOptionInversionMask) >> kArpOptionInversionShift, 2);
  AnswerLiveDialog(kInversionsDialog, [](HWND dialog) {
    SendMessage(dialog, WM_COMMAND, MAKEWPARAM(kInversionFirst, BN_CLICKED), 0);
    return IDCANCEL;
  });
  ChooseInCell(1, kStepRowTones, kInversionsEntry);
  EXPECT_EQ(Byte(1, kStepSelectionAt), kToneNormal) << "a cancelled dialog chooses nothing";
  EXPECT_EQ(Byte(1, kStepOctaveUpMaskAt), 0);
}

// "Set Revolutions...": a first run of 3 down and a second of 2 up from
// pitch 0 through the major scale gives the degrees 0, -1, -2, -1, 0, and
// the step plays them one a time round through the scale: 0, -1, -3, -1, 0
// semitones (the degree below the root is a semitone down).
TEST_F(StepDialogs, RevolutionsBuildTheStepsRunThroughTheChosenScale) {
  // The runs count in the generators' scales, as the program wires them.
  const ArpeggiatorScaleHooks before = gArpeggiatorScales;
  gArpeggiatorScales.LoadScaleIntervals = LoadScaleIntervals;
  struct PutBack {
    ArpeggiatorScaleHooks hooks;
    ~PutBack() { gArpeggiatorScales = hooks; }
  } putBack{before};
  const int32_t pageIndex = Current()->bytes[kArpCurrentPageAt];
  AnswerLiveDialog(kRevolutionsDialog, [](HWND dialog) {
    EXPECT_EQ(DialogItemText(dialog, kFirstRunField), "0");
    EXPECT_EQ(IsDlgButtonChecked(dialog, kFirstRunUp), 1u);
    EXPECT_EQ(IsDlgButtonChecked(dialog, kRootFromKey), 1u);
    SetDlgItemText(dialog, kFirstRunField, "3");
    CheckRadioButton(dialog, kFirstRunUp, kFirstRunDown, kFirstRunDown);
    SetDlgItemText(dialog, kSecondRunField, "2");
    for (int32_t popup : {kFirstRunScale, kSecondRunScale, kPatternScale}) {
      const LRESULT row = SendDlgItemMessage(dialog, popup, CB_FINDSTRINGEXACT, WPARAM(-1), LPARAM("Major"));
      EXPECT_GE(row, 0);
      SendDlgItemMessage(dialog, popup, CB_SETCURSEL, WPARAM(row), 0);
    }
    CheckRadioButton(dialog, kRootFromKey, kRootFromChord, kRootFromChord);
    return IDOK;
  });
  ChooseInCell(0, kStepRowPitch, kRevolutions);
  EXPECT_EQ(Byte(0, kStepFirstRunTonesAt), 3);
  EXPECT_EQ(Byte(0, kStepSecondRunTonesAt), 2);
  EXPECT_EQ(Byte(0, kStepFlagsAt) & (kStepFirstRunDown | kStepSecondRunDown), kStepFirstRunDown);
  EXPECT_EQ(Byte(0, kStepFirstRunScaleAt), 1);
  EXPECT_EQ(CurrentPage()[kPageScaleAt], 1);
  EXPECT_NE(Current()->bytes[kArpOptionsAt] & kArpOptionRootFromChord, 0);
  StepNoteList* list = StepNoteListOf(gCurrentArpeggiatorIndex, pageIndex, 0);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(std::vector<int32_t>(list->tones.begin(), list->tones.end()), (std::vector<int32_t>{0, -1, -2, -1, 0}));
  // The major scale's steps, counted in the test: a degree below the root
  // borrows an octave.
  const int32_t major[] = {2, 2, 1, 2, 2, 2, 1};
  const auto semitones = [&](int32_t degree) {
    const int32_t octave = degree >= 0 ? degree / 7 : -((-degree + 6) / 7);
    int32_t sum = octave * 12;
    for (int32_t i = 0; i < degree - octave * 7; ++i) sum += major[i];
    return sum;
  };
  for (int32_t degree : {0, -1, -2, -1, 0}) EXPECT_EQ(StepPitchFromList(list), semitones(degree)) << degree;
  EXPECT_EQ(StepCellText(CurrentPage(), 0, kStepRowPitch).back(), '\xB0') << "a step with a run is marked";
}

// What the revolutions set is what the arpeggiator plays: a C E G chord
// held, method "Up", four 8th steps of which only the first plays (the
// others rest), its runs 3 down then 2 up through the major scale. Each pass
// the step takes the next chord tone up and the next tone of its run: the
// degrees 0, -1, -2, -1, 0, that is 0, -1, -3, -1, 0 semitones.
TEST_F(StepDialogs, ARevolvingStepPlaysTheNextToneOfItsRunEachPass) {
  const ArpeggiatorScaleHooks before = gArpeggiatorScales;
  gArpeggiatorScales.LoadScaleIntervals = LoadScaleIntervals;
  struct PutBack {
    ArpeggiatorScaleHooks hooks;
    ~PutBack() { gArpeggiatorScales = hooks; }
  } putBack{before};
  RestAfter(1);
  AnswerLiveDialog(kRevolutionsDialog, [](HWND dialog) {
    SetDlgItemText(dialog, kFirstRunField, "3");
    CheckRadioButton(dialog, kFirstRunUp, kFirstRunDown, kFirstRunDown);
    SetDlgItemText(dialog, kSecondRunField, "2");
    for (int32_t popup : {kFirstRunScale, kSecondRunScale, kPatternScale}) {
      const LRESULT row = SendDlgItemMessage(dialog, popup, CB_FINDSTRINGEXACT, WPARAM(-1), LPARAM("Major"));
      SendDlgItemMessage(dialog, popup, CB_SETCURSEL, WPARAM(row), 0);
    }
    return IDOK;
  });
  ChooseInCell(0, kStepRowPitch, kRevolutions);
  ASSERT_EQ(Byte(0, kStepFirstRunTonesAt), 3);
  const int32_t passes = 5;
  std::vector<std::string> heard = NoteOnsOfHeldChord(passes);

  const int32_t major[] = {2, 2, 1, 2, 2, 2, 1};
  const auto semitones = [&](int32_t degree) {
    const int32_t octave = degree >= 0 ? degree / 7 : -((-degree + 6) / 7);
    int32_t sum = octave * 12;
    for (int32_t i = 0; i < degree - octave * 7; ++i) sum += major[i];
    return sum;
  };
  const int32_t degrees[] = {0, -1, -2, -1, 0};
  // A pass the retrigger delay pushed past the end of the run may be
  // missing.
  ASSERT_GE(heard.size(), size_t(passes - 1));
  heard.resize(std::min(heard.size(), size_t(passes)));
  std::vector<std::string> expected;
  for (size_t pass = 0; pass < heard.size(); ++pass)
    expected.push_back(std::to_string(kChord[pass % 3] + semitones(degrees[pass])) + " @" +
                       std::to_string(int32_t(pass) * kSteps * kEighth));
  EXPECT_EQ(heard, expected);
}

// What the chord options and inversions set is what the arpeggiator plays
// for a C E G chord: step 1 plays tones 1 and 3 and an additional note a
// fifth (seven semitones) above tone 2; step 2 its second inversion, tones
// 1 and 2 an octave up.
TEST_F(StepDialogs, ChordOptionsAndInversionsAreWhatTheStepsPlay) {
  RestAfter(2);
  AnswerLiveDialog(kChordOptionsDialog, [](HWND dialog) {
    CheckDlgButton(dialog, kChordFirstToneBox, 1);
    CheckDlgButton(dialog, kChordFirstToneBox + 2, 1);
    CheckDlgButton(dialog, kChordExtraBox, 1);
    SetDlgItemText(dialog, kChordExtraField, "2");
    WinMenuAnswerNextPopup(7 + 24 + 1);
    SendMessage(dialog, WM_COMMAND, MAKEWPARAM(kChordIntervalButton, BN_CLICKED), 0);
    return IDOK;
  });
  ChooseInCell(0, kStepRowTones, kToneOptions);
  AnswerLiveDialog(kInversionsDialog, [](HWND dialog) {
    SendMessage(dialog, WM_COMMAND, MAKEWPARAM(kInversionSecond, BN_CLICKED), 0);
    return IDOK;
  });
  ChooseInCell(1, kStepRowTones, kInversionsEntry);
  const std::vector<std::string> heard = NoteOnsOfHeldChord(1);
  std::vector<std::pair<int32_t, int32_t>> notes = {{0, kChord[0]}, {0, kChord[2]}, {0, kChord[1] + 7},
                                                    {kEighth, kChord[0] + 12}, {kEighth, kChord[1] + 12},
                                                    {kEighth, kChord[2]}};
  std::sort(notes.begin(), notes.end());
  std::vector<std::string> expected;
  for (const auto& [tick, pitch] : notes) expected.push_back(std::to_string(pitch) + " @" + std::to_string(tick));
  EXPECT_EQ(heard, expected);
}

// "Fixed Notes..." with the method "Fixed Note": the pitches played, the
// page's twelve pitches with their names beside them, how they count, and
// a copy along the page's chain (page 0 leads to page 1, which repeats;
// page 2 is not in the chain).
TEST_F(StepDialogs, FixedPitchesStoreThePagesPitchesAndCopyThemAlongItsChain) {
  Choose(kArpItemMethod, kArpMethodFixedNote + 1);
  ASSERT_EQ(CurrentPage()[kPageMethodAt], kArpMethodFixedNote);
  Arpeggiator* record = Current();
  ASSERT_EQ(record->bytes[kArpCurrentPageAt], 0);
  EnsurePatternPages(record, 3);
  ArpPage(record, 0)[kPageNextAt] = 2;
  ArpPage(record, 1)[kPageNextAt] = 0;
  const std::vector<uint8_t> third(ArpPage(record, 2) + kPageFixedPitchesAt,
                                   ArpPage(record, 2) + kPageFixedPitchesAt + kPageFixedPitchCount);
  AnswerLiveDialog(kFixedPitchesDialog, [](HWND dialog) {
    for (int32_t i = 0; i < 12; ++i) {
      SetDlgItemText(dialog, kFixedFirstField + i, std::to_string(36 + i).c_str());
      CheckDlgButton(dialog, kFixedFirstBox + i, i == 0 || i == 2 ? 1 : 0);
    }
    EXPECT_EQ(DialogItemText(dialog, kFixedFirstName + 2), NoteName(38)) << "the name follows the number";
    SetDlgItemText(dialog, kFixedFirstField + 11, "200");
    CheckRadioButton(dialog, kFixedNumberTonesPlayed, kFixedAllTones, kFixedAllTones);
    CheckDlgButton(dialog, kFixedCopyToChain, 1);
    return IDOK;
  });
  ChooseInCell(0, kStepRowTones, kToneOptions);
  std::vector<uint8_t> expected;
  for (int32_t i = 0; i < 11; ++i) expected.push_back(uint8_t(36 + i));
  expected.push_back(127);
  for (int32_t page : {0, 1})
    EXPECT_EQ(std::vector<uint8_t>(ArpPage(record, page) + kPageFixedPitchesAt,
                                   ArpPage(record, page) + kPageFixedPitchesAt + kPageFixedPitchCount),
              expected)
        << page;
  EXPECT_EQ(std::vector<uint8_t>(ArpPage(record, 2) + kPageFixedPitchesAt,
                                 ArpPage(record, 2) + kPageFixedPitchesAt + kPageFixedPitchCount),
            third);
  EXPECT_EQ(Word(0, kStepTonesAt), 1 | 4);
  EXPECT_NE(CurrentPage()[kPageToneOptionsAt] & kPageAllTonesBit, 0);
}

}  // namespace
