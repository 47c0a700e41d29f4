// The Drum Set Editor and the drum set dialogs, answered like a user over a
// preferences file of the test's own with two stored sets: a click on a
// pitch's row names it (stored by Save && Done only), Save Set As under a
// taken name asks whether to replace it, a set is deleted only while
// another remains, names of the set's own are added, given and removed;
// the New Drum dialog names a pitch from the master list or with a new
// name; a drum pane's add-row popup gives a pitch, every named pitch or a
// new drum a row.
#include "windows/drum_set_editor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "core/note_names.h"
#include "core/pascal_strings.h"
#include "core/stored_records.h"
#include "editors/drum_dialog_hooks.h"
#include "editors/drum_popups.h"
#include "model/drum_set_store.h"
#include "model/drum_sets.h"
#include "model/section.h"
#include "platform/memory.h"
#include "platform/resources.h"
#include "platform/win/choosers/common_dialogs.h"
#include "platform/win/controls/list_controls.h"
#include "platform/draw/surface.h"
#include "platform/win/manager/menu.h"
#include "platform/win/manager/paint.h"
#include "platform/win/manager/window.h"
#include "tests/platform/win/win_fixture.h"
#include "tests/ui/dialog_fixture.h"
#include "tests/model/stored_drum_sets.h"
#include "tests/ui/popup_window_fixture.h"
#include "ui/popup_menus.h"
#include "ui/toolkit/app_messages.h"
#include "windows/drum_set_dialogs.h"
#include "windows/name_prompt_dialog.h"

namespace {

constexpr int16_t kKitA = 300, kKitB = 301;
// Master names: 1 a bass drum, 3 a snare, 7 another drum of the list.
constexpr uint8_t kBassDrum = 1, kSnare = 3, kOtherMaster = 7;

// The test's master list of drum names, in the native order a loaded list
// is in (the program's loader turns the stored count around); entry 0 is
// "no name".
const std::vector<std::string> kMasterNames = {"  Unknown", "Bass Drum-1", "Bass Drum-2", "Snare Drum-1",
                                               "Snare Drum-2", "Side Stick", "Hand Clap", "Low Tom"};

void AddMasterNames() {
  if (const Handle present = TbResourceGetInCurrent(kMasterDrumNamesType, kMasterDrumNamesId); present != 0) {
    TbResourceRelease(present);
    return;
  }
  std::vector<uint8_t> bytes(sizeof(uint16_t));
  const auto count = uint16_t(kMasterNames.size());
  std::memcpy(bytes.data(), &count, sizeof count);
  for (const std::string& name : kMasterNames) {
    bytes.push_back(uint8_t(name.size()));
    bytes.insert(bytes.end(), name.begin(), name.end());
  }
  AddResource(kMasterDrumNamesType, kMasterDrumNamesId, bytes);
}

std::string Master(int32_t index) {
  Str255 name;
  MasterDrumName(index, name);
  return StringFromPascal(name);
}

class DrumSetEditorTest : public DialogFixture {
 protected:
  void SetUp() override {
    DialogFixture::SetUp();
    AddMasterNames();
    savedPrefs_ = gPrefsResFile;
    gPrefsResFile = CreateResourceFile(MakeTestFolder("drum_set_editor") + "/prefs.rsrc");
    ASSERT_GE(gPrefsResFile, 0);
    AddStoredDrumSet(kKitA, "Kit A", StoredDrumSetOf({{36, kBassDrum}, {38, kSnare}}));
    AddStoredDrumSet(kKitB, "Kit B", StoredDrumSetOf({{35, kBassDrum}}));
    TbResourceFileUse(tests_);
    gDrumEditorSetId = kKitA;
    // The popups' window; the popups answered as system menus.
    ASSERT_NO_FATAL_FAILURE(OpenPopupMenuWindow(&popup_));
    savedOptions_ = gNoteNameOptions;
    gNoteNameOptions = kNoteNameStandardPopups;
    savedHooks_ = gDrumDialogs;
    gDrumDialogs = DrumDialogHooks{RunNewDrumDialog, AskDrumSetName, AskReplaceDrumSetDialog, nullptr, nullptr};
    ASSERT_EQ(MasterDrumNameCount(), int32_t(kMasterNames.size()));
  }
  void TearDown() override {
    gDrumDialogs = savedHooks_;
    gNoteNameOptions = savedOptions_;
    ClosePopupMenuWindow(&popup_);
    TbResourceFileClose(gPrefsResFile);
    gPrefsResFile = savedPrefs_;
    DialogFixture::TearDown();
  }

  // The stored set of that name: its name index of the pitch, or -1 when
  // there is no such set.
  static int32_t StoredIndex(const std::string& setName, int pitch) {
    const std::vector<uint8_t> bytes = StoredBytes(setName);
    return bytes.empty() ? -1 : bytes[size_t(kStoredDrumSetNameIndexOffset + pitch)];
  }
  static std::vector<uint8_t> StoredBytes(const std::string& setName) {
    const ResFileRef before = TbResourceFileCurrent();
    TbResourceFileUse(gPrefsResFile);
    Str255 name;
    PascalFromString(setName, name);
    const Handle h = FindNamedInCurrent(kStoredDrumSetType, name);
    std::vector<uint8_t> bytes;
    int32_t size = 0;
    if (const auto* at = static_cast<const uint8_t*>(h == 0 ? nullptr : TbHandleDerefSized(h, &size)))
      bytes.assign(at, at + size);
    TbResourceFileUse(before);
    return bytes;
  }
  static std::string StoredDrumName(const std::string& setName, int pitch) {
    const std::vector<uint8_t> bytes = StoredBytes(setName);
    Str255 name;
    GetDrumNameOfPitch(bytes.data(), int32_t(bytes.size()), uint8_t(pitch), name);
    return StringFromPascal(name);
  }

  static void Press(HWND dialog, int32_t item) {
    SendMessage(dialog, WM_COMMAND, MAKEWPARAM(item, BN_CLICKED), LPARAM(GetDlgItem(dialog, item)));
  }
  // A click on the pitch's row of the list, the name popup that opens
  // answered with its item `popupItem` (from 1).
  static void ClickPitch(HWND dialog, int pitch, UINT popupItem) {
    const HWND list = GetDlgItem(dialog, kDrumEditorPitchList);
    WinMenuAnswerNextPopup(popupItem);
    SendMessage(list, LB_SETCURSEL, WPARAM(kDrumPitchCount - 1 - pitch), 0);
    SendMessage(dialog, WM_COMMAND, MAKEWPARAM(kDrumEditorPitchList, LBN_SELCHANGE), LPARAM(list));
  }
  // Types the text into the dialog's edit item as a user does.
  static void TypeInto(HWND dialog, int32_t item, const std::string& text) {
    SetFocus(GetDlgItem(dialog, item));
    uint32_t now = TimeMilliseconds();
    for (const char character : text) WinScriptCharacter(now++, uint8_t(character));
    TimeAdvanceVirtual(uint64_t(text.size() + 1) * 1000);
    DrainMessages();
  }
  // A row of the list: the pitch's number in three places, the note name
  // in a column of five, "= " and the drum name.
  static std::string Row(int pitch, const std::string& note, const std::string& drum) {
    std::string number = std::to_string(pitch);
    number.insert(0, 3 - number.size(), ' ');
    return number + "  " + note + std::string(5 - std::min<size_t>(note.size(), 5), ' ') + "= " + drum;
  }
  static std::string RowText(HWND dialog, int pitch) {
    char text[256] = {};
    SendDlgItemMessage(dialog, kDrumEditorPitchList, LB_GETTEXT, WPARAM(kDrumPitchCount - 1 - pitch), LPARAM(text));
    return text;
  }

  // Runs the editor: `steps` work in it and the dialog ends with `endItem`;
  // the name prompts take the names queued, the replace question the
  // answers queued (its text kept).
  void RunEditor(const std::function<void(HWND)>& steps, int32_t endItem) {
    AnswerLiveDialogs([&](int32_t templateId, HWND dialog) -> int32_t {
      if (templateId == kDrumSetEditorDialog) {
        steps(dialog);
        return endItem;
      }
      if (templateId == kNamePromptDialog && !names_.empty()) {
        SetDlgItemText(dialog, kNamePromptField, names_.front().c_str());
        names_.pop_front();
        return kItemOk;
      }
      if (templateId == kReplaceDrumSetDialog && !replies_.empty()) {
        replaceText_ = ItemText(dialog, 4);
        const auto [item, applyAll] = replies_.front();
        replies_.pop_front();
        CheckDlgButton(dialog, kReplaceDrumSetApplyAll, applyAll ? 1 : 0);
        return item;
      }
      if (templateId == kErrorDialogTemplate) return kItemOk;
      ADD_FAILURE() << "dialog " << templateId;
      return kItemCancel;
    });
    RunDrumSetEditor();
    StopAnsweringDialogs();
  }

  std::deque<std::string> names_;
  std::deque<std::pair<int32_t, bool>> replies_;
  std::string replaceText_;
  WindowRecord popup_{};
  ResFileRef savedPrefs_ = -1;
  uint8_t savedOptions_ = 0;
  DrumDialogHooks savedHooks_{};
};

TEST_F(DrumSetEditorTest, AClickNamesThePitchAndOnlySaveAndDoneStoresIt) {
  struct Case {
    int32_t endItem;
    int32_t stored;  // the name index of pitch 40 afterwards
  } const cases[] = {{kDrumEditorSaveAndDone, kOtherMaster}, {kDrumEditorDone, kNoDrumName}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.endItem);
    std::string shownBefore, shownAfter, setName, kick;
    int32_t topRow = -1;
    RunEditor(
        [&](HWND dialog) {
          setName = ItemText(dialog, kDrumEditorSetPopup);
          topRow = int32_t(SendDlgItemMessage(dialog, kDrumEditorPitchList, LB_GETTOPINDEX, 0, 0));
          kick = RowText(dialog, 36);
          shownBefore = RowText(dialog, 40);
          // The popup lists the master names from entry 0: item n + 1 is name index n.
          ClickPitch(dialog, 40, kOtherMaster + 1);
          shownAfter = RowText(dialog, 40);
        },
        c.endItem);
    Str255 note36, note40;
    EXPECT_EQ(setName, "Kit A");
    EXPECT_EQ(topRow, kDrumEditorFirstShownRow);
    EXPECT_EQ(kick, Row(36, StringFromPascal(FormatNoteName(note36, 36, 0)), Master(kBassDrum)));
    EXPECT_EQ(shownBefore, Row(40, StringFromPascal(FormatNoteName(note40, 40, 0)), ""));
    EXPECT_EQ(shownAfter, shownBefore + Master(kOtherMaster));
    EXPECT_EQ(StoredIndex("Kit A", 40), c.stored);
    EXPECT_EQ(StoredIndex("Kit A", 36), kBassDrum) << "the other names stay";
    // Done drops the edit: the next run starts from the stored set again.
    if (c.endItem == kDrumEditorSaveAndDone) {
      // Back to no name for the next case, through the popup's entry 0.
      RunEditor([&](HWND dialog) { ClickPitch(dialog, 40, 1); }, kDrumEditorSaveAndDone);
      ASSERT_EQ(StoredIndex("Kit A", 40), kNoDrumName);
    }
  }
}

// The list draws each row in columns: the pitch from 5 pixels, its note
// name from 32, "= " from 60 and the drum name from 73, black on white;
// a pitch without a drum name leaves everything right of "= " white.
TEST_F(DrumSetEditorTest, TheListDrawsEachRowsPitchNoteAndDrumNameInColumns) {
  constexpr uint32_t kWhitePixel = 0xFFFFFFFFu;
  struct Ink {
    std::vector<int32_t> columns;  // the x of each inked column, from the row's left
  };
  const auto inkOfRow = [](HWND list, int pitch) {
    const auto row = WPARAM(kDrumPitchCount - 1 - pitch);
    SendMessage(list, LB_SETTOPINDEX, row, 0);
    InvalidateRect(list, nullptr, true);
    UpdateWindow(list);
    RECT r{};
    SendMessage(list, LB_GETITEMRECT, row, LPARAM(&r));
    Ink ink;
    DrawSurface* surface = WinGetSurface(list);
    for (int32_t x = r.left; x < r.right; ++x) {
      bool inked = false;
      for (int32_t y = r.top; y < r.bottom; ++y) inked = inked || DrawSurfacePixel(surface, x, y) != kWhitePixel;
      if (inked) ink.columns.push_back(x - r.left);
    }
    return ink;
  };
  // The first inked column at or after `from` and before `to`; -1 for none.
  const auto firstInk = [](const Ink& ink, int32_t from, int32_t to) {
    for (const int32_t x : ink.columns)
      if (x >= from && x < to) return x;
    return -1;
  };
  Ink named, unnamed;
  RunEditor(
      [&](HWND dialog) {
        const HWND list = GetDlgItem(dialog, kDrumEditorPitchList);
        named = inkOfRow(list, 36);
        unnamed = inkOfRow(list, 40);
      },
      kDrumEditorDone);
  ASSERT_FALSE(named.columns.empty());
  EXPECT_EQ(firstInk(named, 0, 5), -1) << "nothing left of the pitch";
  EXPECT_GE(firstInk(named, 5, 32), 5) << "the pitch";
  for (const int32_t column : {32, 60, 73}) {
    SCOPED_TRACE(column);
    const int32_t at = firstInk(named, column, column + 12);
    EXPECT_GE(at, column);
    EXPECT_LE(at, column + 2) << "the text starts at its column";
  }
  EXPECT_LE(firstInk(unnamed, 60, 73), 62);
  EXPECT_EQ(firstInk(unnamed, 73, 1000), -1) << "no drum name";
}

TEST_F(DrumSetEditorTest, SaveSetAsUnderATakenNameAsksWhetherToReplaceIt) {
  struct Case {
    const char* name;
    int32_t answer;   // 0: no question expected
    int32_t sets;     // stored sets afterwards
    int32_t kitB36, kitB40;  // Kit B's name indexes of pitches 36 and 40 afterwards
    const char* selected;
  } const cases[] = {
      // The cases run in turn on the same preferences file.
      {"Kit B", kReplaceDrumSetCancel, 2, kNoDrumName, kNoDrumName, "Kit A"},
      {"Kit B", kReplaceDrumSetReplace, 2, kBassDrum, kOtherMaster, "Kit B"},
      {"Kit C", 0, 3, kBassDrum, kOtherMaster, "Kit C"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.answer));
    gDrumEditorSetId = kKitA;
    names_ = {c.name};
    replies_.clear();
    if (c.answer != 0) replies_.push_back({c.answer, false});
    replaceText_.clear();
    std::string selected;
    RunEditor(
        [&](HWND dialog) {
          ClickPitch(dialog, 40, kOtherMaster + 1);
          Press(dialog, kDrumEditorSaveAs);
          selected = ItemText(dialog, kDrumEditorSetPopup);
        },
        kDrumEditorDone);
    EXPECT_TRUE(replies_.empty()) << "the question was asked";
    if (c.answer != 0) EXPECT_EQ(replaceText_, "The drum set \"Kit B\" already exists. Replace Existing?");
    EXPECT_EQ(CountDrumSets(), c.sets);
    EXPECT_EQ(StoredIndex("Kit B", 40), c.kitB40);
    EXPECT_EQ(StoredIndex("Kit B", 36), c.kitB36);
    EXPECT_EQ(StoredIndex("Kit A", 40), kNoDrumName) << "the set edited keeps its stored names (Done)";
    EXPECT_EQ(selected, c.selected);
  }
}

TEST_F(DrumSetEditorTest, TheSelectedSetIsDeletedOnlyWhileAnotherRemains) {
  gDrumEditorSetId = kKitB;
  std::vector<std::string> shown;
  std::vector<bool> enabled;
  RunEditor(
      [&](HWND dialog) {
        for (int press = 0; press < 2; ++press) {
          enabled.push_back(IsWindowEnabled(GetDlgItem(dialog, kDrumEditorDeleteSet)));
          Press(dialog, kDrumEditorDeleteSet);
          shown.push_back(ItemText(dialog, kDrumEditorSetPopup));
        }
      },
      kDrumEditorDone);
  EXPECT_EQ(enabled, (std::vector<bool>{true, false}));
  EXPECT_EQ(shown, (std::vector<std::string>{"Kit A", "Kit A"})) << "the selection moves back by one";
  EXPECT_EQ(CountDrumSets(), 1);
  EXPECT_TRUE(StoredBytes("Kit B").empty());
  EXPECT_FALSE(StoredBytes("Kit A").empty());
}

TEST_F(DrumSetEditorTest, TheSetPopupSwitchesSetsOrSavesACopyAsANewSet) {
  std::vector<std::string> shown;
  names_ = {"Kit New"};
  RunEditor(
      [&](HWND dialog) {
        WinMenuAnswerNextPopup(2);  // Kit B
        Press(dialog, kDrumEditorSetPopup);
        shown.push_back(ItemText(dialog, kDrumEditorSetPopup));
        shown.push_back(RowText(dialog, 35));
        ClickPitch(dialog, 40, kSnare + 1);
        WinMenuAnswerNextPopup(3);  // "New Set..." after the two sets
        Press(dialog, kDrumEditorSetPopup);
        shown.push_back(ItemText(dialog, kDrumEditorSetPopup));
      },
      kDrumEditorDone);
  Str255 note35;
  EXPECT_EQ(shown, (std::vector<std::string>{"Kit B", Row(35, StringFromPascal(FormatNoteName(note35, 35, 0)),
                                                              Master(kBassDrum)),
                                             "Kit New"}));
  EXPECT_EQ(StoredIndex("Kit New", 40), kSnare) << "the copy holds the edit";
  EXPECT_EQ(StoredIndex("Kit New", 35), kBassDrum);
  EXPECT_EQ(StoredIndex("Kit B", 40), kNoDrumName);
  Str255 newName;
  PascalFromString("Kit New", newName);
  TbResourceFileUse(gPrefsResFile);
  int16_t newId = 0;
  ResType type = 0;
  Str255 found;
  TbResourceInfoGet(FindNamedInCurrent(kStoredDrumSetType, newName), &newId, &type, found);
  TbResourceFileUse(tests_);
  EXPECT_EQ(gDrumEditorSetId, newId) << "the new set is the selected one";
}

TEST_F(DrumSetEditorTest, NamesOfTheSetsOwnAreAddedGivenAndRemoved) {
  names_ = {"Big Cowbell", "Tin Can"};
  bool removeEnabledBefore = true;
  RunEditor(
      [&](HWND dialog) {
        removeEnabledBefore = IsWindowEnabled(GetDlgItem(dialog, kDrumEditorRemoveUserDrum));
        Press(dialog, kDrumEditorAddUserDrum);
        Press(dialog, kDrumEditorAddUserDrum);
        // The set's own names follow the master list in the popup.
        ClickPitch(dialog, 56, UINT(MasterDrumNameCount() + 1));
        ClickPitch(dialog, 57, UINT(MasterDrumNameCount() + 2));
      },
      kDrumEditorSaveAndDone);
  EXPECT_FALSE(removeEnabledBefore);
  EXPECT_EQ(StoredDrumName("Kit A", 56), "Big Cowbell");
  EXPECT_EQ(StoredDrumName("Kit A", 57), "Tin Can");

  RunEditor(
      [&](HWND dialog) {
        WinMenuAnswerNextPopup(1);  // "Big Cowbell"
        Press(dialog, kDrumEditorRemoveUserDrum);
      },
      kDrumEditorSaveAndDone);
  EXPECT_EQ(StoredDrumName("Kit A", 56), "");
  EXPECT_EQ(StoredDrumName("Kit A", 57), "Tin Can") << "a later name keeps its pitch";
  EXPECT_EQ(StoredDrumName("Kit A", 36), Master(kBassDrum));
}

TEST_F(DrumSetEditorTest, ASetExportedToAFileIsImportedUnderTheFilesName) {
  const std::string folder = MakeTestFolder("drum_set_files");
  const std::string kit = folder + "/Road Kit.kdrm", damaged = folder + "/Broken.kdrm";
  std::string chosen;
  WinSetChooserHook([&chosen](const ChooserRequest&, ChooserAnswer* answer) {
    answer->chosen = true;
    answer->path = chosen;
    return true;
  });
  chosen = kit;
  std::string selected;
  RunEditor(
      [&](HWND dialog) {
        Press(dialog, kDrumEditorExport);
        Press(dialog, kDrumEditorImport);
        selected = ItemText(dialog, kDrumEditorSetPopup);
      },
      kDrumEditorDone);
  EXPECT_EQ(selected, "Road Kit");
  EXPECT_EQ(CountDrumSets(), 3);
  EXPECT_EQ(StoredBytes("Road Kit"), StoredBytes("Kit A")) << "the names of the set exported";

  // A file too short for a set is named in the message and adds nothing.
  WriteFileBytes(damaged, std::string("\0\0\0\2\0\1", 6));
  chosen = damaged;
  std::string message;
  AnswerLiveDialogs([&](int32_t templateId, HWND dialog) -> int32_t {
    if (templateId == kDrumSetEditorDialog) {
      Press(dialog, kDrumEditorImport);
      return kDrumEditorDone;
    }
    if (templateId == kErrorDialogTemplate) message = ItemText(dialog, kErrorDialogMessageItem);
    return kItemOk;
  });
  RunDrumSetEditor();
  StopAnsweringDialogs();
  WinSetChooserHook(nullptr);
  EXPECT_NE(message.find("Broken.kdrm"), std::string::npos) << message;
  EXPECT_EQ(CountDrumSets(), 3);
}

// A track's set loaded from Kit A, for the New Drum dialog and the add-row
// popup.
class DrumTrackSet : public DrumSetEditorTest {
 protected:
  void SetUp() override {
    DrumSetEditorTest::SetUp();
    OSErr err = noErr;
    track_.drumSet = LoadStoredDrumSet(kKitA, &err);
    ASSERT_NE(track_.drumSet, Handle(0)) << err;
    AddPitchToDrumSet(Set(), 36);
  }
  void TearDown() override {
    if (track_.drumSet != 0) TbHandleDispose(track_.drumSet);
    DrumSetEditorTest::TearDown();
  }
  DrumSet* Set() { return static_cast<DrumSet*>(TbHandleDeref(track_.drumSet)); }
  std::vector<int> RowPitches() {
    std::vector<int> pitches;
    for (int row = 1; row <= Set()->rowCount; ++row) pitches.push_back(Set()->rowToPitch[row]);
    return pitches;
  }

  Track track_{};
};

TEST_F(DrumTrackSet, TheNewDrumDialogNamesAPitchFromTheMasterListOrWithANewName) {
  struct Case {
    const char* label;
    const char* pitchTyped;
    const char* nameTyped;  // null: the standard name from the button's popup
    int pitch;
    std::string name;
  } const cases[] = {
      {"standard", "61", nullptr, 61, Master(kOtherMaster)},
      {"new name", "62", "Gong", 62, "Gong"},
      {"kept in range", "300", "Bell", 127, "Bell"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::string shownPitch, shownName;
    AnswerLiveDialog(kNewDrumDialog, [&](HWND dialog) {
      shownPitch = ItemText(dialog, kNewDrumPitchField);
      shownName = ItemText(dialog, kNewDrumStandardButton);
      SetDlgItemText(dialog, kNewDrumPitchField, c.pitchTyped);
      if (c.nameTyped != nullptr) {
        TypeInto(dialog, kNewDrumNameField, c.nameTyped);
        EXPECT_TRUE(IsDlgButtonChecked(dialog, kNewDrumCustomRadio)) << "typing a name chooses a new drum";
      } else {
        WinMenuAnswerNextPopup(kOtherMaster + 1);
        Press(dialog, kNewDrumStandardButton);
        EXPECT_TRUE(IsDlgButtonChecked(dialog, kNewDrumStandardRadio));
      }
      return int32_t(kItemOk);
    });
    EXPECT_EQ(RunNewDrumDialog(track_.drumSet, 36), c.pitch);
    StopAnsweringDialogs();
    EXPECT_EQ(shownPitch, "36");
    EXPECT_EQ(shownName, Master(kBassDrum)) << "the pitch's current name";
    Str255 name;
    DrumNameOfPitch(track_.drumSet, uint8_t(c.pitch), name);
    EXPECT_EQ(StringFromPascal(name), c.name);
    EXPECT_EQ(StoredDrumName("Kit A", c.pitch), c.name) << "written to the stored set";
  }
}

TEST_F(DrumTrackSet, ANewDrumNeedsANameAndCancelChangesNothing) {
  int32_t rounds = 0;
  AnswerLiveDialog(kNewDrumDialog, [&](HWND dialog) {
    ++rounds;
    CheckRadioButton(dialog, kNewDrumStandardRadio, kNewDrumCustomRadio, kNewDrumCustomRadio);
    Press(dialog, kItemOk);  // no name: the dialog stays
    EXPECT_TRUE(IsWindow(dialog));
    return int32_t(kItemCancel);
  });
  const std::vector<uint8_t> before = StoredBytes("Kit A");
  EXPECT_EQ(RunNewDrumDialog(track_.drumSet, 60), -1);
  StopAnsweringDialogs();
  EXPECT_EQ(rounds, 1);
  EXPECT_EQ(StoredBytes("Kit A"), before);
  EXPECT_EQ(Set()->customNameCount, 0);
}

TEST_F(DrumTrackSet, TheAddRowPopupGivesAPitchEveryNamedPitchOrANewDrumARow) {
  // Kit A names 36 (which has a row) and 38: the popup offers 38, then
  // "Add New Drum... " and "Add All Drums".
  WinMenuAnswerNextPopup(1);
  EXPECT_TRUE(AddDrumRowCommand(&track_, Point{100, 100}));
  EXPECT_EQ(RowPitches(), (std::vector<int>{36, 38}));

  AnswerLiveDialog(kNewDrumDialog, [&](HWND dialog) {
    EXPECT_EQ(ItemText(dialog, kNewDrumPitchField), std::to_string(kNewDrumDefaultPitch));
    TypeInto(dialog, kNewDrumNameField, "Gong");
    return int32_t(kItemOk);
  });
  WinMenuAnswerNextPopup(1);  // all named pitches have rows: "Add New Drum... " first
  EXPECT_TRUE(AddDrumRowCommand(&track_, Point{100, 100}));
  StopAnsweringDialogs();
  EXPECT_EQ(RowPitches(), (std::vector<int>{36, 38, kNewDrumDefaultPitch}));

  // Names on three more pitches; "Add All Drums" gives them rows in pitch order.
  for (const int pitch : {70, 42, 50}) Set()->nameIndex[pitch] = kOtherMaster;
  WinMenuAnswerNextPopup(5);  // 42, 50, 70, "Add New Drum... ", "Add All Drums"
  EXPECT_TRUE(AddDrumRowCommand(&track_, Point{100, 100}));
  EXPECT_EQ(RowPitches(), (std::vector<int>{36, 38, kNewDrumDefaultPitch, 42, 50, 70}));

  WinMenuAnswerNextPopup(0);  // nothing chosen
  EXPECT_FALSE(AddDrumRowCommand(&track_, Point{100, 100}));
}

TEST_F(DrumTrackSet, ASetWithAllItsRowsRefusesAnotherAndSaysSo) {
  for (int pitch = 0; pitch < kDrumPitchCount; ++pitch) {
    Set()->nameIndex[pitch] = kOtherMaster;
    AddPitchToDrumSet(Set(), uint8_t(pitch));
  }
  ASSERT_EQ(Set()->rowCount, kMaxDrumRows);
  int32_t messages = 0;
  AnswerLiveDialogs([&](int32_t templateId, HWND) {
    messages += templateId == kErrorDialogTemplate;
    return int32_t(kItemOk);
  });
  WinMenuAnswerNextPopup(1);  // the one pitch left without a row
  EXPECT_FALSE(AddDrumRowCommand(&track_, Point{100, 100}));
  StopAnsweringDialogs();
  EXPECT_EQ(messages, 1);
  EXPECT_EQ(Set()->rowCount, kMaxDrumRows);
}

}  // namespace
