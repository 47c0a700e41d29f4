// The Transpose dialog answered like a user on a song of notes: each mode
// moves the notes of the range as its map's rule says (computed here from
// the scales), typing into a note field chooses its mode, Cancel leaves the
// notes, the map and the choices alone, and an empty range is refused
// before the dialog opens.
#include "commands/transpose_dialog.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "commands/transpose.h"
#include "model/scale_choosers.h"
#include "model/selection.h"
#include "platform/win/controls/common_controls.h"
#include "platform/win/controls/list_controls.h"
#include "platform/time.h"
#include "platform/win/manager/input.h"
#include "platform/win/manager/win_keys.h"
#include "tests/commands/command_song_fixture.h"
#include "tests/ui/dialog_fixture.h"

namespace {

// The edit commands' song, made here beside the dialogs.
struct TransposeDialogSong : CommandSong {
  using CommandSong::Give;
  using CommandSong::MakeCommandSong;
  using CommandSong::Read;
  using CommandSong::TearDown;
  void TestBody() override {}
};

constexpr int32_t kPitches = 128;
constexpr int32_t kOctave = 12;
const std::vector<int32_t> kMajorDegrees = {0, 2, 4, 5, 7, 9, 11};
const std::vector<int32_t> kMinorDegrees = {0, 2, 3, 5, 7, 8, 10};
// The notes given: inside the range, and one after it that stays.
const std::vector<uint8_t> kGivenPitches = {0, 60, 61, 64, 69, 71, 127};
constexpr int32_t kRangeEnd = 2000;
constexpr int32_t kOutsideTime = 3000;
constexpr uint8_t kOutsidePitch = 64;

int32_t FoldedIntoPitches(int32_t p) {
  while (p > kPitches - 1) p -= kOctave;
  while (p < 0) p += kOctave;
  return p;
}
// Pitch p moved by `steps` degrees of the scale on C, keeping its distance
// above the degree below it.
int32_t StepInScale(int32_t p, int32_t steps, const std::vector<int32_t>& degrees) {
  const int32_t count = int32_t(degrees.size());
  int32_t d = count - 1;
  while (degrees[size_t(d)] > p % kOctave) --d;
  const int32_t index = p / kOctave * count + d + steps;
  const int32_t below = p / kOctave * kOctave + degrees[size_t(d)];
  return index / count * kOctave + degrees[size_t(index % count)] + (p - below);
}
// C major to C minor: degree k to degree k, a pitch between degrees with
// the degree below it.
int32_t MajorToMinor(int32_t p) {
  size_t d = kMajorDegrees.size() - 1;
  while (kMajorDegrees[d] > p % kOctave) --d;
  return p / kOctave * kOctave + kMinorDegrees[d];
}

class TransposeDialog : public DialogFixture {
 protected:
  void SetUp() override {
    DialogFixture::SetUp();
    song_.MakeCommandSong(1);
    std::memcpy(savedMap_.data(), gTransposeMap, sizeof gTransposeMap);
    savedOptions_ = gTransposeOptions;
    std::vector<Ev> notes;
    int32_t time = 100;
    for (uint8_t p : kGivenPitches) notes.push_back(NoteEv(time += 100, p, 100, 50));
    notes.push_back(NoteEv(kOutsideTime, kOutsidePitch, 100, 50));
    song_.Give(0, notes);
    SelectTrackRange(0, 0);
    SetRangeTicks(1, kRangeEnd);
  }
  void TearDown() override {
    std::memcpy(gTransposeMap, savedMap_.data(), sizeof gTransposeMap);
    gTransposeOptions = savedOptions_;
    song_.TearDown();
    DialogFixture::TearDown();
  }
  std::vector<int32_t> Pitches() {
    std::vector<int32_t> out;
    for (const Ev& e : song_.Read(0)) out.push_back(e.data1);
    return out;
  }
  static std::vector<int32_t> Expected(int32_t (*rule)(int32_t)) {
    std::vector<int32_t> out;
    for (uint8_t p : kGivenPitches) out.push_back(FoldedIntoPitches(rule(p)));
    out.push_back(kOutsidePitch);
    return out;
  }
  static void Choose(HWND dialog, int32_t radio) {
    if (IsDlgButtonChecked(dialog, radio) == 0) SendDlgItemMessage(dialog, radio, BM_CLICK, 0, 0);
  }
  static void ChooseScale(HWND dialog, int32_t popup, int32_t choice) {
    SendDlgItemMessage(dialog, popup, CB_SETCURSEL, WPARAM(choice), 0);
  }

  TransposeDialogSong song_;
  std::array<uint8_t, kPitches> savedMap_{};
  uint16_t savedOptions_ = 0;
};

TEST_F(TransposeDialog, EachModeMovesTheNotesOfTheRangeByItsMap) {
  struct Case {
    const char* what;
    void (*answer)(HWND);
    int32_t (*rule)(int32_t);
    uint16_t mode;
  };
  const Case cases[] = {
      {"two chromatic steps",
       [](HWND d) {
         Choose(d, kTransposeInScaleItem);
         ChooseScale(d, kTransposeScaleItem, ChoiceOfScaleId(kScaleChromatic));
         SetDlgItemText(d, kTransposeRootItem, "60");
         SetDlgItemText(d, kTransposeFromNoteItem, "60");
         SetDlgItemText(d, kTransposeToNoteItem, "62");
       },
       [](int32_t p) { return p + 2; }, kTransposeInScale},
      {"one step of C major",
       [](HWND d) {
         SetDlgItemText(d, kTransposeFromNoteItem, "60");
         SetDlgItemText(d, kTransposeToNoteItem, "62");
         ChooseScale(d, kTransposeScaleItem, ChoiceOfScaleId(kScaleMajor));
       },
       [](int32_t p) { return StepInScale(p, 1, kMajorDegrees); }, kTransposeInScale},
      {"C major to C minor",
       [](HWND d) {
         SetDlgItemText(d, kTransposeFromRootItem, "60");
         SetDlgItemText(d, kTransposeToRootItem, "60");
         ChooseScale(d, kTransposeFromScaleItem, ChoiceOfScaleId(kScaleMajor));
         ChooseScale(d, kTransposeToScaleItem, ChoiceOfScaleId(kScaleMinor));
       },
       MajorToMinor, kTransposeBetweenScales},
      {"every note to 64", [](HWND d) { SetDlgItemText(d, kTransposeSetAllNoteItem, "64"); },
       [](int32_t) { return 64; }, kTransposeSetAll},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<int32_t> before = Pitches();
    AnswerLiveDialogs([&](int32_t templateId, HWND dialog) {
      if (templateId != kTransposeDialog) return 0;
      c.answer(dialog);
      return kItemOk;
    });
    EXPECT_EQ(RunTransposeDialog(), kItemOk);
    EXPECT_EQ(gTransposeOptions & kTransposeModeMask, c.mode);
    EXPECT_EQ(Pitches(), Expected(c.rule));
    // Each run is one undo step.
    UndoLastStep();
    EXPECT_EQ(Pitches(), before);
  }
}

TEST_F(TransposeDialog, TheMapAsItStandsAndItsList) {
  for (int32_t i = 0; i < kPitches; ++i) gTransposeMap[i] = uint8_t(kPitches - 1 - i);
  gTransposeOptions = kTransposeUsingMap;
  int32_t rows = 0;
  AnswerLiveDialogs([&](int32_t templateId, HWND dialog) {
    if (templateId != kTransposeDialog) return 0;
    rows = int32_t(SendDlgItemMessage(dialog, kTransposeMapListItem, LB_GETCOUNT, 0, 0));
    return kItemOk;
  });
  EXPECT_EQ(RunTransposeDialog(), kItemOk);
  EXPECT_EQ(rows, kPitches);
  EXPECT_EQ(Pitches(), Expected([](int32_t p) { return kPitches - 1 - p; }));
}

// The from-note's arrows step it within 0..127: from two above the to-note
// the notes go down two semitones.
TEST_F(TransposeDialog, TheFromNotesArrowsStepIt) {
  constexpr int32_t kSteps = 2;
  AnswerLiveDialogs([&](int32_t templateId, HWND dialog) {
    if (templateId != kTransposeDialog) return 0;
    ChooseScale(dialog, kTransposeScaleItem, ChoiceOfScaleId(kScaleChromatic));
    SetDlgItemText(dialog, kTransposeFromNoteItem, "60");
    SetDlgItemText(dialog, kTransposeToNoteItem, "60");
    const HWND arrows = GetDlgItem(dialog, kTransposeFromArrowsItem);
    NMUPDOWN step{{arrows, uintptr_t(kTransposeFromArrowsItem), UDN_DELTAPOS}, 0, 1};
    for (int32_t i = 0; i < kSteps; ++i)
      SendMessage(dialog, WM_NOTIFY, WPARAM(kTransposeFromArrowsItem), LPARAM(&step));
    return kItemOk;
  });
  EXPECT_EQ(RunTransposeDialog(), kItemOk);
  EXPECT_EQ(Pitches(), Expected([](int32_t p) { return p - kSteps; }));
}

// A click on the row of pitch 64 edits its mapped note in place: typing 70
// maps 64 to 70 and chooses the map as it stands, the one the dialog
// opened with (every pitch to itself).
TEST_F(TransposeDialog, AClickOnARowEditsItsMappedNote) {
  constexpr int32_t kEdited = 64, kTypedNote = 70;
  AnswerLiveDialogs([&](int32_t templateId, HWND dialog) {
    if (templateId != kTransposeDialog) return 0;
    Choose(dialog, kTransposeInScaleItem);
    ChooseScale(dialog, kTransposeScaleItem, ChoiceOfScaleId(kScaleChromatic));
    SetDlgItemText(dialog, kTransposeFromNoteItem, "60");
    SetDlgItemText(dialog, kTransposeToNoteItem, "60");
    uint32_t at = TimeMilliseconds() + 10;
    for (const char key : std::to_string(kTypedNote)) {
      WinScriptKey(at += 10, key, true, 0);
      WinScriptKey(at += 10, key, false, 0);
    }
    WinScriptKey(at += 10, VK_RETURN, true, 0);
    SendDlgItemMessage(dialog, kTransposeMapListItem, LB_SETCURSEL, WPARAM(kPitches - 1 - kEdited), 0);
    SendMessage(dialog, WM_COMMAND, MAKEWPARAM(kTransposeMapListItem, LBN_SELCHANGE),
                LPARAM(GetDlgItem(dialog, kTransposeMapListItem)));
    return kItemOk;
  });
  EXPECT_EQ(RunTransposeDialog(), kItemOk);
  EXPECT_EQ(gTransposeOptions & kTransposeModeMask, kTransposeUsingMap);
  EXPECT_EQ(Pitches(), Expected([](int32_t p) { return p == kEdited ? kTypedNote : p; }));
}

TEST_F(TransposeDialog, CancelLeavesTheNotesTheMapAndTheChoices) {
  for (int32_t i = 0; i < kPitches; ++i) gTransposeMap[i] = uint8_t(i);
  gTransposeOptions = kTransposeUsingMap;
  const std::vector<int32_t> before = Pitches();
  bool setAllChosen = false;
  AnswerLiveDialogs([&](int32_t templateId, HWND dialog) {
    if (templateId != kTransposeDialog) return 0;
    SetDlgItemText(dialog, kTransposeSetAllNoteItem, "10");  // typing chooses its mode
    setAllChosen = IsDlgButtonChecked(dialog, kTransposeSetAllItem) != 0;
    return kItemCancel;
  });
  EXPECT_EQ(RunTransposeDialog(), kItemCancel);
  EXPECT_TRUE(setAllChosen);
  EXPECT_EQ(Pitches(), before);
  for (int32_t i = 0; i < kPitches; ++i) EXPECT_EQ(gTransposeMap[i], i) << "pitch " << i;
  EXPECT_EQ(gTransposeOptions, kTransposeUsingMap);
}

TEST_F(TransposeDialog, AnEmptyRangeIsRefusedBeforeTheDialog) {
  SetRangeTicks(1, 1);
  bool opened = false;
  AnswerLiveDialogs([&](int32_t templateId, HWND) {
    opened = opened || templateId == kTransposeDialog;
    return kItemOk;
  });
  EXPECT_EQ(RunTransposeDialog(), 0);
  EXPECT_FALSE(opened);
}

}  // namespace
