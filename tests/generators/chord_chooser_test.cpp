// The chord and scale choosers' popup menus: one item per built-in table in
// id order, each remembering its table's id; the current item checked and
// its table loaded; a rebuild lists each table once; choosing from the
// popup (answered as a user would) or by id makes a table current, and
// nothing chosen or an id no item shows changes nothing.
#include "generators/chord_chooser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "generators/chord_scale_tables.h"
#include "platform/win/manager/menu.h"
#include "platform/win/manager/window.h"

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

}  // namespace
