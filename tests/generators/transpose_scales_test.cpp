// The Transpose dialog's scale popups list the scale chooser's tables from
// the preferences, a user's own among them; the map a chosen table gives
// in each scale mode moves the notes as the scales' degrees say (worked
// out here), and the chosen tables come back when the dialog opens again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "commands/transpose.h"
#include "commands/transpose_dialog.h"
#include "core/pascal_strings.h"
#include "core/stored_records.h"
#include "docs/preferences_resources.h"
#include "generators/chord_chooser.h"
#include "generators/wiring.h"
#include "model/generators_hooks.h"
#include "model/scale_choosers.h"
#include "platform/memory.h"
#include "platform/resources.h"
#include "platform/win/controls/list_controls.h"
#include "platform/win/manager/menu.h"
#include "tests/commands/command_song_fixture.h"
#include "tests/support/preferences_part.h"
#include "tests/support/test_env.h"
#include "tests/ui/dialog_fixture.h"

namespace {

struct ScalesSong : CommandSong {
  using CommandSong::Give;
  using CommandSong::MakeCommandSong;
  using CommandSong::Read;
  using CommandSong::TearDown;
  void TestBody() override {}
};

constexpr int32_t kOctave = 12;
constexpr int32_t kPitches = 128;
constexpr int32_t kRangeEnd = 4000;
// A scale only the preferences hold: its steps and the degrees they give.
constexpr int16_t kUserScaleId = 200;
const char* const kUserScaleName = "Hirajoshi";
const std::vector<uint8_t> kUserScaleSteps = {2, 1, 4, 1, 4};
const std::vector<int32_t> kUserScaleDegrees = {0, 2, 3, 7, 8};

// Every pitch but the top few, one note each, inside the range.
std::vector<int32_t> GivenPitches() {
  std::vector<int32_t> out;
  for (int32_t p = 0; p < kPitches - kOctave; ++p) out.push_back(p);
  return out;
}

int32_t Folded(int32_t p) {
  while (p > kPitches - 1) p -= kOctave;
  while (p < 0) p += kOctave;
  return p;
}

class TransposeScales : public DialogFixture {
 protected:
  static void SetUpTestSuite() {
    DialogFixture::SetUpTestSuite();
    UsePrivatePreferencesLocks();
    OpenProgramResources(&resources_, "transpose_scales");
  }
  static void TearDownTestSuite() {
    CloseProgramResources(&resources_);
    DialogFixture::TearDownTestSuite();
  }
  void SetUp() override {
    DialogFixture::SetUp();
    StartFromEmptyPreferences();
    // The first start copies the program's scales into the preferences;
    // the user's own scale is added beside them and the menus built again.
    const ResFileRef program = gProgramResFile;
    gProgramResFile = resources_;
    BuildChordScaleMenu(1);
    std::vector<uint8_t> record(32, 0);
    record[0] = uint8_t(kUserScaleSteps.size());
    std::copy(kUserScaleSteps.begin(), kUserScaleSteps.end(), record.begin() + 1);
    Str255 name{};
    PascalFromString(kUserScaleName, name);
    ASSERT_EQ(SavePrefsRecord(FourCC("SCAL"), kUserScaleId, record.data(), int32_t(record.size()), name, true), noErr);
    BuildChordScaleMenu(1);
    gProgramResFile = program;
    WireGenerators();

    song_.MakeCommandSong(1);
    std::memcpy(savedMap_, gTransposeMap, sizeof gTransposeMap);
    savedOptions_ = gTransposeOptions;
    std::vector<Ev> notes;
    int32_t time = 0;
    for (const int32_t p : GivenPitches()) notes.push_back(NoteEv(time += 20, uint8_t(p), 100, 10));
    song_.Give(0, notes);
    SelectTrackRange(0, 0);
    SetRangeTicks(1, kRangeEnd);
  }
  void TearDown() override {
    std::memcpy(gTransposeMap, savedMap_, sizeof gTransposeMap);
    gTransposeOptions = savedOptions_;
    gTransposeScales = keptScales_;
    gGenerators = keptGenerators_;
    song_.TearDown();
    for (TableChooser* chooser : {&gChordChooser, &gScaleChooser})
      if (chooser->menu != 0) DestroyMenu(chooser->menu);
    gChordChooser = keptChords_;
    gScaleChooser = keptScaleChooser_;
    gCurrentScale = &gScaleChooser;
    ClosePreferencesResources();
    DialogFixture::TearDown();
  }

  std::vector<int32_t> Pitches() {
    std::vector<int32_t> out;
    for (const Ev& e : song_.Read(0)) out.push_back(e.data1);
    return out;
  }
  static std::vector<int32_t> Expected(const std::function<int32_t(int32_t)>& rule) {
    std::vector<int32_t> out;
    for (const int32_t p : GivenPitches()) out.push_back(Folded(rule(p)));
    return out;
  }
  static std::string PopupText(HWND dialog, int32_t item, int32_t row) {
    char text[256] = "";
    SendDlgItemMessage(dialog, item, CB_GETLBTEXT, WPARAM(row), LPARAM(text));
    return text;
  }
  static std::string ChosenText(HWND dialog, int32_t item) {
    return PopupText(dialog, item, int32_t(SendDlgItemMessage(dialog, item, CB_GETCURSEL, 0, 0)));
  }
  // Chooses the popup's row that shows the name, as a user would; false
  // when no row does.
  static bool ChooseByName(HWND dialog, int32_t item, const std::string& name) {
    const auto rows = int32_t(SendDlgItemMessage(dialog, item, CB_GETCOUNT, 0, 0));
    for (int32_t row = 0; row < rows; ++row) {
      if (PopupText(dialog, item, row) != name) continue;
      SendDlgItemMessage(dialog, item, CB_SETCURSEL, WPARAM(row), 0);
      SendMessage(dialog, WM_COMMAND, MAKEWPARAM(item, CBN_SELCHANGE), LPARAM(GetDlgItem(dialog, item)));
      return true;
    }
    return false;
  }
  static std::vector<std::string> MenuTexts() {
    std::vector<std::string> texts;
    for (int32_t position = 0; position < GetMenuItemCount(gScaleChooser.menu); ++position) {
      char text[256] = "";
      GetMenuString(gScaleChooser.menu, UINT(position), text, int32_t(sizeof text), MF_BYPOSITION);
      texts.push_back(text);
    }
    return texts;
  }

  static inline int16_t resources_ = -1;
  ScalesSong song_;
  uint8_t savedMap_[kPitches] = {};
  uint16_t savedOptions_ = 0;
  const TransposeScaleHooks keptScales_ = gTransposeScales;
  const GeneratorHooks keptGenerators_ = gGenerators;
  const TableChooser keptChords_ = gChordChooser;
  const TableChooser keptScaleChooser_ = gScaleChooser;
};

TEST_F(TransposeScales, EachPopupListsTheScaleChoosersTables) {
  std::vector<std::vector<std::string>> listed;
  AnswerLiveDialogs([&](int32_t templateId, HWND dialog) {
    if (templateId != kTransposeDialog) return 0;
    for (const int32_t item : {kTransposeScaleItem, kTransposeFromScaleItem, kTransposeToScaleItem}) {
      std::vector<std::string> rows;
      const auto count = int32_t(SendDlgItemMessage(dialog, item, CB_GETCOUNT, 0, 0));
      for (int32_t row = 0; row < count; ++row) rows.push_back(PopupText(dialog, item, row));
      listed.push_back(rows);
    }
    return kItemCancel;
  });
  EXPECT_EQ(RunTransposeDialog(), kItemCancel);
  const std::vector<std::string> menu = MenuTexts();
  ASSERT_NE(std::find(menu.begin(), menu.end(), kUserScaleName), menu.end());
  ASSERT_EQ(listed.size(), 3u);
  for (const std::vector<std::string>& rows : listed) EXPECT_EQ(rows, menu);
}

// Mode 0 in the user's scale on C, from C4 to the scale's third degree:
// two degrees up, a pitch between degrees keeping its distance above the
// degree below it. Mode 1 from C major to C major pentatonic: degree by
// degree the to-scale's cursor moves on only while its next pitch is at
// least as close, so C, D, E, G and A stay, F goes to E and B to the C
// above; pitches between degrees follow the degree below them.
TEST_F(TransposeScales, AChosenTableBuildsTheMapOfEachScaleMode) {
  const auto twoDegreesUp = [](int32_t p) {
    const std::vector<int32_t>& degrees = kUserScaleDegrees;
    const auto count = int32_t(degrees.size());
    int32_t d = count - 1;
    while (degrees[size_t(d)] > p % kOctave) --d;
    const int32_t below = p / kOctave * kOctave + degrees[size_t(d)];
    const int32_t index = p / kOctave * count + d + 2;
    return index / count * kOctave + degrees[size_t(index % count)] + (p - below);
  };
  // Each pitch class of C major's degrees to its pentatonic pitch; the
  // classes between degrees take the mapping of the degree below.
  const auto majorToPentatonic = [](int32_t p) {
    const int32_t byClass[kOctave] = {0, 0, 2, 2, 4, 4, 4, 7, 7, 9, 9, 12};
    return p / kOctave * kOctave + byClass[p % kOctave];
  };
  struct Case {
    const char* what;
    std::function<bool(HWND)> answer;
    std::function<int32_t(int32_t)> rule;
    uint16_t mode;
  };
  const std::vector<Case> cases = {
      {"two degrees of the user's scale",
       [](HWND d) {
         SendDlgItemMessage(d, kTransposeInScaleItem, BM_CLICK, 0, 0);
         SetDlgItemText(d, kTransposeRootItem, "60");
         SetDlgItemText(d, kTransposeFromNoteItem, "60");
         SetDlgItemText(d, kTransposeToNoteItem, "63");
         return ChooseByName(d, kTransposeScaleItem, kUserScaleName);
       },
       twoDegreesUp, kTransposeInScale},
      {"C major to C major pentatonic",
       [](HWND d) {
         SetDlgItemText(d, kTransposeFromRootItem, "60");
         SetDlgItemText(d, kTransposeToRootItem, "48");
         return ChooseByName(d, kTransposeFromScaleItem, "Major") &&
                ChooseByName(d, kTransposeToScaleItem, "Major Pentatonic");
       },
       majorToPentatonic, kTransposeBetweenScales},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<int32_t> before = Pitches();
    bool chosen = false;
    AnswerLiveDialogs([&](int32_t templateId, HWND dialog) {
      if (templateId != kTransposeDialog) return 0;
      chosen = c.answer(dialog);
      return kItemOk;
    });
    EXPECT_EQ(RunTransposeDialog(), kItemOk);
    EXPECT_TRUE(chosen);
    EXPECT_EQ(gTransposeOptions & kTransposeModeMask, c.mode);
    EXPECT_EQ(Pitches(), Expected(c.rule));
    UndoLastStep();
    EXPECT_EQ(Pitches(), before);
  }
}

// The tables chosen come back when the dialog opens again.
TEST_F(TransposeScales, TheChosenTablesComeBackAtTheNextOpen) {
  AnswerLiveDialogs([&](int32_t templateId, HWND dialog) {
    if (templateId != kTransposeDialog) return 0;
    EXPECT_TRUE(ChooseByName(dialog, kTransposeScaleItem, kUserScaleName));
    EXPECT_TRUE(ChooseByName(dialog, kTransposeFromScaleItem, "Dorian"));
    EXPECT_TRUE(ChooseByName(dialog, kTransposeToScaleItem, "Major Pentatonic"));
    return kItemOk;
  });
  EXPECT_EQ(RunTransposeDialog(), kItemOk);
  UndoLastStep();

  // The user removes the minor scale: every later row moves up one, the
  // choices stay with their tables.
  const auto rowOf = [](const std::string& name) {
    const std::vector<std::string> texts = MenuTexts();
    return std::find(texts.begin(), texts.end(), name) - texts.begin();
  };
  const auto dorianRow = rowOf("Dorian");
  {
    InPrefsFile prefs;
    const Handle removed = RemoveResourceIfPresent(FourCC("SCAL"), kScaleMinor, nullptr, true);
    ASSERT_NE(removed, 0u);
    TbHandleDispose(removed);
  }
  ASSERT_EQ(FlushPreferencesResources(), noErr);
  BuildChordScaleMenu(1);
  const std::vector<std::string> menu = MenuTexts();
  ASSERT_EQ(std::find(menu.begin(), menu.end(), "Minor"), menu.end());
  ASSERT_NE(rowOf("Dorian"), dorianRow) << "the rows moved";

  std::vector<std::string> shown;
  AnswerLiveDialogs([&](int32_t templateId, HWND dialog) {
    if (templateId != kTransposeDialog) return 0;
    for (const int32_t item : {kTransposeScaleItem, kTransposeFromScaleItem, kTransposeToScaleItem})
      shown.push_back(ChosenText(dialog, item));
    return kItemCancel;
  });
  EXPECT_EQ(RunTransposeDialog(), kItemCancel);
  EXPECT_EQ(shown, (std::vector<std::string>{kUserScaleName, "Dorian", "Major Pentatonic"}));
}

}  // namespace
