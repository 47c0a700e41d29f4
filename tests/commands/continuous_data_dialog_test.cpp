// The Continuous Data dialog answered like a user on a song with
// controllers and channel pressure: the data chosen (typing a controller
// number chooses "Controller #", typing a value chooses its way of
// changing) changes as the way's rule says, computed here, in one undo
// step; Cancel changes neither the events nor the shared values. The data
// first checked follows the editor's data lane, an audio track or the
// choice kept, and the controller's name follows its number.
#include "commands/continuous_data_dialog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "commands/edit_focus_hooks.h"
#include "commands/event_walk.h"
#include "commands/value_commands.h"
#include "core/pascal_string_lists.h"
#include "midi/files/favourite_controllers.h"
#include "model/current_state.h"
#include "model/section_flags.h"
#include "platform/memory.h"
#include "ui/dialog_items.h"
#include "model/midi_bytes.h"
#include "model/selection.h"
#include "platform/win/controls/common_controls.h"
#include "tests/commands/command_song_fixture.h"
#include "tests/ui/dialog_fixture.h"

namespace {

// The edit commands' song, made here beside the dialogs.
struct ContinuousDialogSong : CommandSong {
  using CommandSong::Give;
  using CommandSong::ListBytes;
  using CommandSong::MakeCommandSong;
  using CommandSong::Read;
  using CommandSong::TearDown;
  // The base is a test class whose TestBody is pure virtual, so an empty one is needed before the
  // song can be held as a plain member of another fixture.
  void TestBody() override {}
};

constexpr int32_t kFirstTick = 1000;
constexpr int32_t kEndTick = 1400;
constexpr uint8_t kController = 0xB0;
constexpr uint8_t kPressure = 0xD0;
constexpr int32_t kHighest = 127;

// Controller 1 has a value before the range (10), two inside it (50, 100) and one after it (30);
// controller 7 and the channel pressure lie only inside. Together they show which events a change
// may touch and which value is in effect at the end.
const std::vector<Ev> kGiven = {ShortEv(500, kController, 1, 10),   ShortEv(1100, kController, 1, 50),
                                ShortEv(1200, kController, 7, 120), ShortEv(1300, kController, 1, 100),
                                ShortEv(1350, kPressure, 40, 0),    ShortEv(1390, kController, 7, 3),
                                ShortEv(2000, kController, 1, 30)};

// The range is half open: an event at 1000 belongs to it, one at 1400 does not.
bool InRange(const Ev& e) { return e.time >= kFirstTick && e.time < kEndTick; }

// Add and scale rewrite each event of the range in place.
std::vector<Ev> Rewritten(uint8_t status, int32_t number, int32_t (*rule)(int32_t)) {
  std::vector<Ev> out = kGiven;
  for (Ev& e : out) {
    if (!InRange(e) || e.status != status) continue;
    if (status == kController && e.data1 != number) continue;
    // Channel pressure has a single data byte, so its value sits in data1, where a controller
    // keeps its number.
    uint8_t& value = status == kController ? e.data2 : e.data1;
    // Clamped while still an int32_t, before the byte is written: 120 + 20 gives 140 and is stored
    // as 127, where a bare cast of a larger result such as 300 would wrap to 44.
    value = uint8_t(std::clamp(rule(value), 0, kHighest));
  }
  return out;
}
// Set: the stream's events of the range give way to the value at the
// start, and the value in effect before the end comes back at the end.
std::vector<Ev> SetTo(int32_t number, uint8_t value) {
  std::vector<Ev> out;
  int32_t last = -1;
  for (const Ev& e : kGiven) {
    const bool stream = e.status == kController && e.data1 == number;
    // Events before the range count too, since their value is still in effect inside it. For
    // controller 1 the values 10, 50 and 100 pass through and 100 remains; the 30 at 2000 comes
    // too late. If nothing is found, last stays -1 and no value comes back.
    if (stream && e.time < kEndTick) last = e.data2;
    if (!(stream && InRange(e))) out.push_back(e);
  }
  out.push_back(ShortEv(kFirstTick, kController, uint8_t(number), value));
  if (last >= 0) out.push_back(ShortEv(kEndTick, kController, uint8_t(number), uint8_t(last)));
  std::stable_sort(out.begin(), out.end(), [](const Ev& a, const Ev& b) { return a.time < b.time; });
  return out;
}

class ContinuousDataDialog : public DialogFixture {
 protected:
  void SetUp() override {
    DialogFixture::SetUp();
    // The song is a member and not the base, so gtest does not call its SetUp and TearDown; the
    // fixture makes it before the events are given and takes it down itself.
    song_.MakeCommandSong(1);
    // An OK writes the dialog's values into this global, so it is kept here and put back in
    // TearDown for the tests that follow.
    saved_ = gVelocitySettings;
    song_.Give(0, kGiven);
    SelectTrackRange(0, 0);
    SetRangeTicks(kFirstTick, kEndTick);
  }
  void TearDown() override {
    gVelocitySettings = saved_;
    song_.TearDown();
    DialogFixture::TearDown();
  }
  // BM_CLICK acts like the mouse: the button is checked and the dialog gets its BN_CLICKED, which
  // merely setting the check mark would not send.
  static void Click(HWND dialog, int32_t radio) { SendDlgItemMessage(dialog, radio, BM_CLICK, 0, 0); }

  ContinuousDialogSong song_;
  VelocitySettings saved_;
};

TEST_F(ContinuousDataDialog, TheChosenDataChangesByTheChosenWay) {
  struct Case {
    const char* what;
    void (*answer)(HWND);
    std::vector<Ev> expected;
  };
  // Worked by hand: controller 7 goes from 120 and 3 to 127 and 23; the pressure of 40 becomes 60;
  // for modulation the events at 1100 and 1300 go, 64 stands at 1000 and 100 returns at 1400.
  const Case cases[] = {
      {"add 20 to controller 7",
       [](HWND d) {
         SetDlgItemText(d, kContinuousNumberItem, "7");
         SetDlgItemText(d, kContinuousAddField, "20");
       },
       Rewritten(kController, 7, [](int32_t v) { return v + 20; })},
      {"pressure at 150 percent",
       [](HWND d) {
         Click(d, kContinuousPressureItem);
         SetDlgItemText(d, kContinuousPercentField, "150");
       },
       Rewritten(kPressure, 0, [](int32_t v) { return int32_t(std::lround(v * 1.5)); })},
      {"modulation set to 64",
       [](HWND d) {
         Click(d, kContinuousModulationItem);
         SetDlgItemText(d, kContinuousSetField, "64");
       },
       SetTo(kModulationController, 64)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<uint8_t> before = song_.ListBytes(0);
    AnswerLiveDialogs([&](int32_t templateId, HWND dialog) {
      if (templateId != kContinuousDataDialog) return 0;
      c.answer(dialog);
      return kItemOk;
    });
    EXPECT_EQ(RunContinuousDataDialog(), kItemOk);
    EXPECT_EQ(song_.Read(0), c.expected);
    UndoLastStep();
    EXPECT_EQ(song_.ListBytes(0), before);
  }
}

// The arrows step the field that last took the focus, within its limits.
TEST_F(ContinuousDataDialog, TheArrowsStepTheFocusedField) {
  constexpr int32_t kTyped = 120, kUpSteps = 10;
  AnswerLiveDialogs([&](int32_t templateId, HWND dialog) {
    if (templateId != kContinuousDataDialog) return 0;
    SetDlgItemText(dialog, kContinuousNumberItem, "7");
    // The focus has to arrive before the arrow messages, because it decides which field they step.
    SetFocus(GetDlgItem(dialog, kContinuousAddField));
    SetDlgItemText(dialog, kContinuousAddField, std::to_string(kTyped).c_str());
    const HWND arrows = GetDlgItem(dialog, kContinuousArrowsItem);
    NMUPDOWN step{{arrows, uintptr_t(kContinuousArrowsItem), UDN_DELTAPOS}, 0, 1};
    // Seven steps take 120 to 127; the remaining three have to leave it there.
    for (int32_t i = 0; i < kUpSteps; ++i)
      SendMessage(dialog, WM_NOTIFY, WPARAM(kContinuousArrowsItem), LPARAM(&step));
    return kItemOk;
  });
  EXPECT_EQ(RunContinuousDataDialog(), kItemOk);
  EXPECT_EQ(gVelocitySettings.addValue, std::min(kTyped + kUpSteps, kHighest));
  EXPECT_EQ(song_.Read(0), Rewritten(kController, 7, [](int32_t v) { return v + kHighest; }));
}

TEST_F(ContinuousDataDialog, CancelChangesNothing) {
  gVelocitySettings.addValue = 5;
  const std::vector<uint8_t> before = song_.ListBytes(0);
  AnswerLiveDialogs([&](int32_t templateId, HWND dialog) {
    if (templateId != kContinuousDataDialog) return 0;
    SetDlgItemText(dialog, kContinuousAddField, "20");
    return kItemCancel;
  });
  EXPECT_EQ(RunContinuousDataDialog(), kItemCancel);
  EXPECT_EQ(song_.ListBytes(0), before);
  EXPECT_EQ(gVelocitySettings.addValue, 5);
}

TEST_F(ContinuousDataDialog, TheDataFirstCheckedFollowsTheLaneOrTheTrack) {
  ASSERT_EQ(CopyControllerNames(0, &gControllerNames), noErr);
  // A Pascal string: the length byte 10, then ten letters. The literal is split because E is a hex
  // digit and would otherwise be read as part of the escape before it.
  const uint8_t expression[] = "\x0A" "Expression";
  ASSERT_EQ(SetPStringListItem(gControllerNames, 11, expression), noErr);
  // The kept choice: channel pressure, by an OK that adds nothing.
  AnswerLiveDialogs([&](int32_t templateId, HWND dialog) {
    if (templateId != kContinuousDataDialog) return 0;
    Click(dialog, kContinuousPressureItem);
    SetDlgItemText(dialog, kContinuousAddField, "0");
    return kItemOk;
  });
  ASSERT_EQ(RunContinuousDataDialog(), kItemOk);

  // Static, because the hook below is a lambda without captures and can only reach variables of
  // static storage.
  static int16_t sLane;
  const EditFocusHooks savedHooks = gEditFocusHooks;
  gEditFocusHooks.LaneValueIndex = [] { return sLane; };
  const int32_t savedFocus = gEditFocusKind, savedController = gLaneController;
  const uint8_t savedKind = gCurrentTrack->kind;
  struct Case {
    const char* what;
    int32_t focus;
    int16_t lane;
    int32_t laneController;
    uint8_t trackKind;
    int32_t checked;
    std::string number, name;
  };
  // The last two rows have the focus outside the data lane, so their lane and controller 11 must
  // not matter: the audio track then gives Controller # and the ordinary track the kept channel
  // pressure.
  const Case cases[] = {
      {"modulation lane", kFocusDataLane, kLaneIndexController, 1, 0, kContinuousModulationItem, "1", ""},
      {"another controller's lane", kFocusDataLane, kLaneIndexController, 11, 0, kContinuousControllerItem, "11",
       "Expression"},
      {"channel pressure lane", kFocusDataLane, kLaneIndexChannelPressure, 11, 0, kContinuousPressureItem, "", ""},
      {"an audio track", kFocusNoteLane, kLaneIndexController, 11, kTrackKindAudio, kContinuousControllerItem, "", ""},
      {"the choice kept", kFocusNoteLane, kLaneIndexController, 11, 0, kContinuousPressureItem, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gEditFocusKind = c.focus;
    sLane = c.lane;
    gLaneController = c.laneController;
    gCurrentTrack->kind = c.trackKind;
    int32_t checked = 0;
    std::string number, name;
    AnswerLiveDialogs([&](int32_t templateId, HWND dialog) {
      if (templateId != kContinuousDataDialog) return 0;
      for (int32_t item = kContinuousModulationItem; item <= kContinuousControllerItem; ++item)
        if (IsDlgButtonChecked(dialog, item) == BST_CHECKED) checked = item;
      char text[64];
      GetDlgItemText(dialog, kContinuousNumberItem, text, int32_t(sizeof text));
      number = text;
      GetDlgItemText(dialog, kContinuousNameItem, text, int32_t(sizeof text));
      name = text;
      // Another number typed: its name follows.
      SetDlgItemText(dialog, kContinuousNumberItem, "11");
      GetDlgItemText(dialog, kContinuousNameItem, text, int32_t(sizeof text));
      EXPECT_STREQ(text, "Expression");
      // Cancel keeps the number typed above from becoming the new choice, so the channel pressure
      // stored by the first OK is still there for the last row.
      return kItemCancel;
    });
    EXPECT_EQ(RunContinuousDataDialog(), kItemCancel);
    EXPECT_EQ(checked, c.checked);
    // An empty string in the row means that the field is not compared, not that it must be blank.
    if (!c.number.empty()) EXPECT_EQ(number, c.number);
    if (!c.name.empty()) EXPECT_EQ(name, c.name);
  }
  // An audio or automation lane opens its own dialog instead.
  static int32_t sAudioDialogs;
  sAudioDialogs = 0;
  gEditFocusHooks.RunContinuousAudioDataDialog = [] {
    ++sAudioDialogs;
    return int32_t(kItemOk);
  };
  gEditFocusKind = kFocusDataLane;
  constexpr int16_t kAudioVolumeLaneIndex = 8;  // past the MIDI lanes' indexes 0..6
  sLane = kAudioVolumeLaneIndex;
  // Any dialog that opens now is a failure; Cancel is returned so that the OK expected below can
  // only have come from the hook.
  AnswerLiveDialogs([](int32_t templateId, HWND) {
    ADD_FAILURE() << "dialog " << templateId;
    return int32_t(kItemCancel);
  });
  EXPECT_EQ(RunContinuousDataDialog(), kItemOk);
  EXPECT_EQ(sAudioDialogs, 1);
  gEditFocusHooks = savedHooks;
  gEditFocusKind = savedFocus;
  gLaneController = savedController;
  gCurrentTrack->kind = savedKind;
  TbHandleDispose(gControllerNames);
  gControllerNames = 0;
}

}  // namespace
