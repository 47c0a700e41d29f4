// The chord and scale choosers' popup menus: one item per built-in table in
// id order, each remembering its table's id; the current item checked and
// its table loaded; a rebuild lists each table once; choosing from the
// popup (answered as a user would) or by id makes a table current, and
// nothing chosen or an id no item shows changes nothing.
#include "generators/chord_chooser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "core/pascal_strings.h"
#include "core/random.h"
#include "core/stored_records.h"
#include "docs/preferences_resources.h"
#include "generators/chord_progressions.h"
#include "generators/chord_scale_tables.h"
#include "platform/memory.h"
#include "platform/resources.h"
#include "platform/win/manager/menu.h"
#include "platform/win/manager/window.h"
#include "tests/support/preferences_part.h"
#include "tests/support/test_env.h"

namespace {

class ChordChooser : public ::testing::Test {
 protected:
  void TearDown() override {
    for (TableChooser* chooser : {&gChordChooser, &gScaleChooser})
      if (chooser->menu != 0) DestroyMenu(chooser->menu);
    gChordChooser = keptChords_;
    gScaleChooser = keptScales_;
    gCurrentScale = &gScaleChooser;
  }

  static std::string ItemText(HMENU menu, int32_t position) {
    char text[64] = {};
    GetMenuString(menu, UINT(position - 1), text, int32_t(sizeof text), MF_BYPOSITION);
    return text;
  }
  static bool Checked(HMENU menu, int32_t position) {
    return (GetMenuState(menu, UINT(position - 1), MF_BYPOSITION) & MF_CHECKED) != 0;
  }
  // The one checked item, 0 when none or more than one is.
  static int32_t CheckedItem(HMENU menu) {
    int32_t found = 0;
    for (int32_t position = 1; position <= GetMenuItemCount(menu); ++position) {
      if (!Checked(menu, position)) continue;
      if (found != 0) return 0;
      found = position;
    }
    return found;
  }
  static bool HoldsTable(const TableChooser& chooser, const IntervalTable& table) {
    return std::equal(table.begin(), table.end(), chooser.table);
  }

  const TableChooser keptChords_ = gChordChooser;
  const TableChooser keptScales_ = gScaleChooser;
};

TEST_F(ChordChooser, EachMenuListsItsTablesWithTheirIdsAndChecksTheCurrentOne) {
  struct Case {
    TableChooser* chooser;
    const NamedIntervalTable* (*tables)(int32_t*);
  };
  for (const Case& c : {Case{&gChordChooser, BuiltInChordTables}, Case{&gScaleChooser, BuiltInScaleTables}}) {
    int32_t count = 0;
    const NamedIntervalTable* tables = c.tables(&count);
    ASSERT_GT(count, 2);
    const int32_t items = std::min(count, kChooserMaxItems);
    for (int build = 0; build < 2; ++build) {
      BuildChordScaleMenu(1);
      ASSERT_NE(c.chooser->menu, HMENU(0));
      ASSERT_EQ(GetMenuItemCount(c.chooser->menu), items) << "build " << build;
      EXPECT_EQ(c.chooser->itemIds[0], items + 1);
      for (int32_t position = 1; position <= items; ++position) {
        EXPECT_EQ(ItemText(c.chooser->menu, position), tables[position - 1].name);
        EXPECT_EQ(ChooserIdAt(*c.chooser, position), tables[position - 1].id);
        EXPECT_EQ(GetMenuItemID(c.chooser->menu, position - 1), UINT(position));
      }
    }
    const int32_t current = ChooserPositionOf(*c.chooser, c.chooser->currentId);
    ASSERT_GT(current, 0);
    EXPECT_EQ(CheckedItem(c.chooser->menu), current);
    EXPECT_TRUE(HoldsTable(*c.chooser, tables[current - 1].table));
  }
  EXPECT_EQ(gCurrentScale, &gScaleChooser);
}

TEST_F(ChordChooser, ATableChosenFromThePopupOrByIdBecomesCurrent) {
  BuildChordScaleMenu(1);
  const HWND owner = CreateWindowEx(0, "Static", "Owner", WS_POPUP, 0, 0, 100, 100, 0, 0, 0, nullptr);
  ASSERT_NE(owner, HWND(0));
  int32_t count = 0;
  const NamedIntervalTable* chords = BuiltInChordTables(&count);
  // The third chord type, from the popup.
  WinMenuAnswerNextPopup(3);
  EXPECT_EQ(RunChooserPopup(&gChordChooser, owner, 10, 10), chords[2].id);
  EXPECT_EQ(gChordChooser.currentId, chords[2].id);
  EXPECT_EQ(CheckedItem(gChordChooser.menu), 3);
  EXPECT_TRUE(HoldsTable(gChordChooser, chords[2].table));
  // Nothing chosen: it stays.
  WinMenuAnswerNextPopup(0);
  EXPECT_EQ(RunChooserPopup(&gChordChooser, owner, 10, 10), 0);
  EXPECT_EQ(gChordChooser.currentId, chords[2].id);
  // By id; an id no item shows changes nothing.
  EXPECT_TRUE(SelectChooserId(&gChordChooser, chords[1].id));
  EXPECT_EQ(CheckedItem(gChordChooser.menu), 2);
  EXPECT_TRUE(HoldsTable(gChordChooser, chords[1].table));
  EXPECT_FALSE(SelectChooserId(&gChordChooser, kChordChooserExtraId));
  EXPECT_EQ(gChordChooser.currentId, chords[1].id);
  EXPECT_EQ(CheckedItem(gChordChooser.menu), 2);
  // The scale chooser keeps its own choice meanwhile.
  EXPECT_EQ(gScaleChooser.currentId, keptScales_.currentId);
  DestroyWindow(owner);
}

// The chord types and scales as the program's description lists them: id,
// name, steps from the root, and (chords) the flagged extension offsets.
struct TableRow {
  int32_t id;
  const char* name;
  std::vector<int32_t> steps;
  std::vector<int32_t> flagged;
};
const std::vector<TableRow> kChordRows = {
    {1, "Triad", {4, 3, 5}, {}},
    {2, "7", {4, 3, 3, 2}, {}},
    {3, "Sus7", {5, 2, 3, 2}, {}},
    {4, "6", {4, 3, 2, 3}, {}},
    {5, "m7", {3, 4, 3, 2}, {}},
    {6, "maj7", {4, 3, 4, 1}, {}},
    {7, "Dim7", {3, 3, 3, 3}, {}},
    {8, "m", {3, 4, 5}, {}},
    {9, "69", {2, 2, 3, 2, 3}, {}},
    {10, "m7b5", {3, 3, 4, 2}, {}},
    {11, "13th", {4, 3, 2, 1, 2}, {4, 7, 9}},
    {12, "9", {2, 2, 3, 3, 2}, {2}},
    {13, "7-9", {1, 3, 3, 3, 2}, {1}},
    {14, "+", {4, 4, 4}, {}},
    {15, "+9", {3, 1, 3, 3, 2}, {3}},
    {16, "m9", {2, 1, 4, 3, 2}, {2}},
    {17, "add9", {2, 2, 3, 5}, {2}},
    {18, "mSus", {3, 2, 2, 3, 2}, {}},
    {19, "5", {7, 5}, {}},
    {20, "Sus4", {5, 2, 5}, {}},
    {21, "m6", {3, 4, 2, 3}, {}},
    {22, "7+5+9", {3, 1, 4, 2, 2}, {3, 8}},
    {23, "mMaj7", {3, 4, 4, 1}, {}}};
const std::vector<TableRow> kScaleRows = {
    {1, "Major", {2, 2, 1, 2, 2, 2, 1}, {}},
    {2, "Minor", {2, 1, 2, 2, 1, 2, 2}, {}},
    {3, "Chromatic", {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, {}},
    {4, "Melodic Minor", {2, 1, 2, 2, 2, 2, 1}, {}},
    {5, "Pentatonic", {3, 2, 2, 3, 2}, {}},
    {6, "Major Pentatonic", {2, 2, 3, 2, 3}, {}},
    {7, "Dorian", {2, 1, 2, 2, 2, 1, 2}, {}},
    {8, "Phrygian", {1, 2, 2, 2, 1, 2, 2}, {}},
    {9, "Whole Tone", {2, 2, 2, 2, 2, 2}, {}},
    {10, "Major Blues", {2, 1, 1, 3, 2, 3}, {}},
    {11, "Lydian", {2, 2, 2, 1, 2, 2, 1}, {}},
    {12, "Blues", {3, 2, 1, 1, 3, 2}, {}},
    {13, "Bhairavi", {1, 3, 1, 2, 1, 3, 1}, {}},
    {14, "Symmetrical Diminished", {2, 1, 2, 1, 2, 1, 2, 1}, {}},
    {15, "Mixolydian", {2, 2, 1, 2, 2, 1, 2}, {}},
    {16, "Locrian", {1, 2, 2, 1, 2, 2, 2}, {}},
    {17, "Harmonic Minor", {2, 1, 2, 2, 1, 3, 1}, {}},
    {22, "Lydian Flat 7", {2, 2, 2, 1, 2, 1, 2}, {}},
    {23, "Altered Dominant", {1, 2, 1, 2, 2, 2, 2}, {}},
    {24, "7 Chord", {4, 3, 3, 2}, {}},
    {25, "Major Chord", {4, 3, 5}, {}},
    {26, "Minor Chord", {3, 4, 5}, {}},
    {27, "Minor 7 Chord", {3, 4, 3, 2}, {}}};

// The 32-byte record of a row: the count, the steps, the flags at 16 + offset.
std::vector<uint8_t> RecordOf(const TableRow& row) {
  std::vector<uint8_t> record(32, 0);
  record[0] = uint8_t(row.steps.size());
  for (size_t i = 0; i < row.steps.size(); ++i) record[1 + i] = uint8_t(row.steps[i]);
  for (const int32_t offset : row.flagged) record[size_t(16 + offset)] = 1;
  return record;
}

// The program's tables come from its resources; the first build of the
// menus with an empty preferences file copies them there, and from then on
// the menus list, and the choosers load, the preferences file's tables.
class ChordScaleResources : public ChordChooser {
 protected:
  static void SetUpTestSuite() {
    UsePrivatePreferencesLocks();
    OpenProgramResources(&resources_, "chord_scale_resources");
  }
  static void TearDownTestSuite() { CloseProgramResources(&resources_); }
  void SetUp() override {
    keptProgram_ = gProgramResFile;
    gProgramResFile = resources_;
    StartFromEmptyPreferences();
  }
  void TearDown() override {
    ClosePreferencesResources();
    gProgramResFile = keptProgram_;
    TbResourceFileUse(resources_);
    ChordChooser::TearDown();
  }
  struct Kind {
    ResType programType, preferencesType;
    const std::vector<TableRow>* rows;
    TableChooser* chooser;
  };
  static std::vector<Kind> Kinds() {
    return {{kProgramChordTablesType, FourCC("CHRD"), &kChordRows, &gChordChooser},
            {kProgramScaleTablesType, FourCC("SCAL"), &kScaleRows, &gScaleChooser}};
  }
  static std::vector<std::string> MenuTexts(HMENU menu) {
    std::vector<std::string> texts;
    for (int32_t position = 1; position <= GetMenuItemCount(menu); ++position) texts.push_back(ItemText(menu, position));
    return texts;
  }
  static void Store(ResType type, int16_t id, const std::vector<uint8_t>& record, const std::string& name) {
    Str255 pascal{};
    PascalFromString(name, pascal);
    ASSERT_EQ(SavePrefsRecord(type, id, record.data(), int32_t(record.size()), pascal, true), noErr);
  }
  static inline int16_t resources_ = -1;
  ResFileRef keptProgram_ = -1;
};

TEST_F(ChordScaleResources, TheProgramsTablesAreTheChordTypesAndScalesAsListed) {
  for (const Kind& kind : Kinds()) {
    TbResourceFileUse(resources_);
    EXPECT_EQ(TbResourceCountInCurrent(kind.programType), int16_t(kind.rows->size()));
    for (const TableRow& row : *kind.rows) {
      SCOPED_TRACE(row.name);
      const Handle h = TbResourceGetInCurrent(kind.programType, int16_t(row.id));
      ASSERT_NE(h, 0u);
      int16_t id = 0;
      ResType type = 0;
      Str255 name{};
      TbResourceInfoGet(h, &id, &type, name);
      EXPECT_EQ(StringFromPascal(name), row.name);
      const auto* bytes = static_cast<const uint8_t*>(TbHandleDeref(h));
      EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + TbHandleSize(h)), RecordOf(row));
      TbResourceRelease(h);
      // The tables the program falls back on without a resource file agree.
      const NamedIntervalTable* builtIn =
          kind.chooser == &gChordChooser ? FindChordTable(row.id) : FindScaleTable(row.id);
      ASSERT_NE(builtIn, nullptr);
      EXPECT_EQ(std::string(builtIn->name), row.name);
      EXPECT_EQ(std::vector<uint8_t>(builtIn->table.begin(), builtIn->table.begin() + 32), RecordOf(row));
    }
  }
}

TEST_F(ChordScaleResources, TheFirstBuildCopiesThemIntoThePreferencesOnceAndTheMenusListThePreferences) {
  BuildChordScaleMenu(1);
  for (const Kind& kind : Kinds()) {
    std::vector<std::string> names;
    for (const TableRow& row : *kind.rows) {
      SCOPED_TRACE(row.name);
      EXPECT_EQ(StoredRecordBytes(kind.preferencesType, int16_t(row.id)), RecordOf(row));
      names.push_back(row.name);
    }
    // The marker: its id the type's last character.
    const Handle marker = LoadPrefsRecord(kCopiedTablesMarkerType, int16_t(kind.preferencesType & 0xFF));
    EXPECT_NE(marker, 0u);
    if (marker != 0) TbHandleDispose(marker);
    EXPECT_EQ(MenuTexts(kind.chooser->menu), names);
  }
  // The user's own chord type beside them, and a copied one renamed: the
  // next build lists both as they are and copies nothing again.
  Store(FourCC("CHRD"), 200, RecordOf({200, "", {2, 5, 5}, {}}), "Quartal");
  Store(FourCC("CHRD"), 2, RecordOf(kChordRows[1]), "Dom7");
  BuildChordScaleMenu(1);
  const std::vector<std::string> texts = MenuTexts(gChordChooser.menu);
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Quartal"), texts.end());
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Dom7"), texts.end());
  EXPECT_EQ(std::find(texts.begin(), texts.end(), "7"), texts.end()) << "not copied again";
  EXPECT_EQ(texts.size(), kChordRows.size() + 1);

  // The chooser loads the preferences' table of the item's name, its mask
  // worked out: the root, a major second, a fifth and an octave.
  ASSERT_TRUE(SelectChooserId(&gChordChooser, 200));
  EXPECT_EQ(gChordChooser.table[0], 3);
  EXPECT_EQ(gChordChooser.table[1], 2);
  EXPECT_EQ(gChordChooser.table[2], 5);
  const uint16_t mask = uint16_t((1u << 0) | (1u << 2) | (1u << 7));
  EXPECT_EQ(gChordChooser.table[32], uint8_t(mask >> 8));
  EXPECT_EQ(gChordChooser.table[33], uint8_t(mask & 0xFF));
}

// A preferences file that already holds the tables (a later start) is
// left as it is: a changed table keeps its change.
TEST_F(ChordScaleResources, ALaterStartKeepsTheUsersChangesToTheTables) {
  BuildChordScaleMenu(1);
  TableRow minorTriad = kChordRows[0];
  minorTriad.steps = {3, 4, 5};
  Store(FourCC("CHRD"), 1, RecordOf(minorTriad), "Triad");
  BuildChordScaleMenu(1);
  EXPECT_EQ(StoredRecordBytes(FourCC("CHRD"), 1), RecordOf(minorTriad));
  ASSERT_TRUE(SelectChooserId(&gChordChooser, 1));
  EXPECT_EQ(gChordChooser.table[1], 3) << "the preferences' table, not the program's";
}

// A chord type drawn for a progression is one of the preferences file's
// tables: with only the user's own there, it is drawn every time; the
// triad's is the bare root.
TEST_F(ChordScaleResources, ProgressionsDrawTheirChordTypesFromThePreferencesTables) {
  Store(FourCC("CHRD"), 200, RecordOf({200, "", {2, 5, 5}, {}}), "Quartal");
  for (int32_t draw = 0; draw < 8; ++draw) EXPECT_EQ(RandomChordNameOfTable(), "Quartal");
  Store(FourCC("CHRD"), 1, RecordOf(kChordRows[0]), "Triad");
  const RandomState kept = gRandomState;
  gRandomState = RandomState{123456789u, 362436069u, 521288629u, 88675123u, 7654321u};
  bool triad = false, quartal = false;
  for (int32_t draw = 0; draw < 64; ++draw) {
    const std::string name = RandomChordNameOfTable();
    EXPECT_TRUE(name.empty() || name == "Quartal") << name;
    (name.empty() ? triad : quartal) = true;
  }
  EXPECT_TRUE(triad && quartal);
  gRandomState = kept;
}

}  // namespace
