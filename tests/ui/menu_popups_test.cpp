// Popups from string lists and the string table: the list's entries after
// its title, greyed by the mask in both the system and the program's own
// form, and a choice counted only from a menu of the popup id; string-table
// items as texts or numbers, separators, columns, checks by value or by
// bit, their command ids, and the owner's title that shows the choice.
#include "ui/menu_popups.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/note_names.h"
#include "platform/resources.h"
#include "platform/win/manager/menu.h"
#include "platform/win/manager/window.h"
#include "platform/win/manager/window_ports.h"
#include "tests/support/test_env.h"
#include "tests/ui/popup_window_fixture.h"
#include "ui/popup_menu_state.h"
#include "ui/toolkit/menu_helpers.h"

namespace {

constexpr int16_t kList = 900;
constexpr int32_t kFirstString = 5001, kLastString = 5006;

// The text with its length in one byte in front and no closing zero: "Epsilon" becomes 7 and then
// seven letters. The cast keeps the low eight bits of the length, so a text may have at most 255
// characters.
std::vector<uint8_t> Counted(const std::string& text) {
  std::vector<uint8_t> bytes{uint8_t(text.size())};
  bytes.insert(bytes.end(), text.begin(), text.end());
  return bytes;
}

// The buffer starts as an empty string, so a position that yields no text, such as a separator,
// reads as "" and can be compared with the expected texts directly.
std::string MenuText(HMENU menu, int32_t position) {
  char text[256] = "";
  GetMenuString(menu, UINT(position), text, sizeof text, MF_BYPOSITION);
  return text;
}

std::string WindowText(HWND window) {
  char text[256] = "";
  GetWindowText(window, text, sizeof text);
  return text;
}

class MenuPopups : public PopupWindowTest {
 protected:
  void SetUp() override {
    PopupWindowTest::SetUp();
    // The first test writes the resource file; strings_ is static, so a value other than -1 tells
    // the later tests of the suite that it already exists.
    if (strings_ == -1) {
      strings_ = CreateResourceFile(MakeTestFolder("menu_popups") + "/strings");
      ASSERT_NE(strings_, -1);
      AddResource(FourCC("STR#"), kList, StringListBytes({"Title", "One", "Two", "Three", "Four"}));
      const char* texts[] = {"Alpha", "-", "Gamma", "Delta", "Epsilon", "Zeta"};
      // Ids and texts run in step: id 5003 takes texts[5003 - 5001], "Gamma". The id range must
      // not be longer than the array, which has six entries.
      for (int32_t id = kFirstString; id <= kLastString; ++id)
        AddResource(FourCC("KSTR"), int16_t(id), Counted(texts[id - kFirstString]));
    }
    TbResourceFileUse(strings_);
    // With this marker the lone "-" of id 5002 turns into a separator rather than an item with a
    // text.
    gMenuSeparatorMarker = '-';
    owner_ = CreateWindowEx(0, "BUTTON", "Old", WS_CHILD | WS_VISIBLE, 10, 20, 80, 24, frame_, 0, 0, nullptr);
    ASSERT_NE(owner_, 0u);
    TbPortCurrentSet(popup_.port);
  }
  void TearDown() override {
    WinMenuAnswerNextPopup(0);
    // The button is a child of frame_, so it goes before the base class tears down its own
    // windows.
    DestroyWindow(owner_);
    PopupWindowTest::TearDown();
  }
  static void TearDownTestSuite() {
    if (strings_ != -1) TbResourceFileClose(strings_);
    // Back to -1, so that a repeated run of the suite in the same process creates the file again
    // instead of using a closed one.
    strings_ = -1;
    PopupWindowTest::TearDownTestSuite();
  }

  static inline int16_t strings_ = -1;
  HWND owner_ = 0;
};

TEST_F(MenuPopups, AStringListGivesItsEntriesAfterTheTitleGreyedByTheMask) {
  struct Case {
    const char* what;
    // Bit n enables item n, counted from 1. 0x0A has bits 1 and 3, so items 1 and 3 stay enabled
    // and 2 and 4 are greyed. Zero means no mask at all, while 0x01 is a mask that names no item
    // and greys all four.
    uint32_t mask;
    // Zero asks for the default id, kStringPopupMenuId; another value, such as 77, becomes the id
    // of the menu.
    int32_t menuId;
    int32_t expectedId;
    bool enabled[4];
  };
  const Case cases[] = {
      {"no mask: all enabled, the popup id", 0, 0, kStringPopupMenuId, {true, true, true, true}},
      {"bits 1 and 3", 0x0A, 0, kStringPopupMenuId, {true, false, true, false}},
      {"bit 0 names no item", 0x01, 77, 77, {false, false, false, false}},
      {"bits 2 to 4", 0x1C, 0, kStringPopupMenuId, {false, true, true, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const HMENU menu = BuildMenuFromStringList(kList, c.mask, c.menuId);
    ASSERT_NE(menu, 0u);
    EXPECT_EQ(GetMenuId(menu), c.expectedId);
    ASSERT_EQ(GetMenuItemCount(menu), 4);
    const char* names[] = {"One", "Two", "Three", "Four"};
    // Items count from 1 and menu positions from 0, hence the item - 1 below; the command id of an
    // item is its number in the list.
    for (int16_t item = 1; item <= 4; ++item) {
      EXPECT_EQ(MenuText(menu, item - 1), names[item - 1]);
      EXPECT_EQ(GetMenuItemID(menu, item - 1), UINT(item));
      EXPECT_EQ(IsMenuItemEnabled(menu, item), c.enabled[item - 1]) << item;
    }
    DestroyPopupMenu(menu);
    EXPECT_FALSE(IsMenu(menu));
  }
  const HMENU none = BuildMenuFromStringList(-1234, 0, 0);
  EXPECT_EQ(GetMenuItemCount(none), 0) << "a missing list gives an empty menu";
  DestroyPopupMenu(none);
}

TEST_F(MenuPopups, TheSystemFormCountsAChoiceOnlyFromAMenuOfThePopupId) {
  const Rect item{10, 10, 30, 90};
  // The answer is set before the run, because the call returns only when the popup has been
  // answered.
  WinMenuAnswerNextPopup(3);
  EXPECT_EQ(RunStringListPopup(0, kList, 0, &item, false), 3) << "the built menu";

  const HMENU own = BuildMenuFromStringList(kList, 0, 0);
  WinMenuAnswerNextPopup(2);
  EXPECT_EQ(RunStringListPopup(own, kList, 0, &item, false), 2) << "the caller's menu of the popup id";
  EXPECT_TRUE(IsMenu(own)) << "the caller's menu stays";
  DestroyPopupMenu(own);

  // The same list and the same answer as before; only the menu id, 450, differs, so the 0 below
  // comes from the id and not from the answer.
  const HMENU other = BuildMenuFromStringList(kList, 0, 450);
  WinMenuAnswerNextPopup(2);
  EXPECT_EQ(RunStringListPopup(other, kList, 0, &item, false), 0) << "a menu of another id";
  DestroyPopupMenu(other);

  WinMenuAnswerNextPopup(0);
  EXPECT_EQ(RunStringListPopup(0, kList, 0, &item, false), 0) << "nothing chosen";
}

TEST_F(MenuPopups, TheProgramsOwnFormGreysTheSameItemsAndGivesTheChoice) {
  // The standard-popup option shows the program's popup as a system menu,
  // which a test can answer.
  gNoteNameOptions |= kNoteNameStandardPopups;
  const Rect item{10, 10, 30, 90};
  WinMenuAnswerNextPopup(3);
  EXPECT_EQ(RunStringListPopup(0, kList, 0x0A, &item, true), 3);
  // The state of the run stays readable in gPopup after it. Its items count from 0 where the mask
  // counts from 1: bits 1 and 3 of 0x0A are items 0 and 2 here.
  ASSERT_EQ(gPopupItemCount, 4);
  const bool enabled[] = {true, false, true, false};
  for (int16_t i = 0; i < 4; ++i) EXPECT_EQ(gPopup.IsEnabled(i), enabled[i]) << "item " << i + 1;
  // The second run has no mask and must enable all four items again, which shows that the greying
  // of the first run is not carried over.
  WinMenuAnswerNextPopup(0);
  EXPECT_EQ(RunStringListPopup(0, kList, 0, &item, true), 0);
  for (int16_t i = 0; i < 4; ++i) EXPECT_TRUE(gPopup.IsEnabled(i)) << "no mask: item " << i + 1;
}

TEST_F(MenuPopups, StringTableItemsTakeTheirTextsOrNumbersSeparatorsColumnsChecksAndIds) {
  constexpr UINT kSep = MF_SEPARATOR, kBreak = MF_MENUBARBREAK, kCheck = MF_CHECKED;
  struct Case {
    const char* what;
    uint16_t flags;
    // The string id of the checked item or, with kStringPopupCheckBits, a set of bits whose bit 0
    // is the first item, unlike the mask of a string list. 0x05 | 0x20 has bits 0, 2 and 5 and
    // checks 5001, 5003 and 5006.
    int32_t check;
    int16_t column;
    std::vector<std::string> texts;
    std::vector<UINT> states;
  };
  const Case cases[] = {
      {"texts, the marker alone a separator, checked by value",
       0, kFirstString + 2, 0,
       {"Alpha", "", "Gamma", "Delta", "Epsilon", "Zeta"},
       {0, kSep, kCheck, 0, 0, 0}},
      {"numbers, checked by value",
       kStringPopupNumbers, kFirstString + 5, 0,
       {"5001", "5002", "5003", "5004", "5005", "5006"},
       {0, 0, 0, 0, 0, kCheck}},
      {"checked by bit, from the first item",
       kStringPopupNumbers | kStringPopupCheckBits, 0x05 | 0x20, 0,
       {"5001", "5002", "5003", "5004", "5005", "5006"},
       {kCheck, 0, kCheck, 0, 0, kCheck}},
      {"columns of two: every third item breaks",
       kStringPopupNumbers, 0, 2,
       {"5001", "5002", "5003", "5004", "5005", "5006"},
       {0, 0, kBreak, 0, 0, kBreak}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HMENU menu = 0;
    // The first command id goes in and the next unused one comes out: six items from 40 take 40 to
    // 45 and leave 46, so several popups can be numbered one after another.
    UINT command = 40;
    BuildStringTablePopup(321, kFirstString, kLastString, c.check, c.flags, &menu, &command, c.column);
    ASSERT_NE(menu, 0u);
    EXPECT_EQ(GetMenuId(menu), 321);
    EXPECT_EQ(command, 46u) << "one past the last id";
    ASSERT_EQ(GetMenuItemCount(menu), 6);
    for (int32_t i = 0; i < 6; ++i) {
      EXPECT_EQ(MenuText(menu, i), c.texts[size_t(i)]) << i;
      // Other state bits may be set as well, so the comparison is narrowed to the three that the
      // cases describe.
      EXPECT_EQ(GetMenuState(menu, UINT(i), MF_BYPOSITION) & (kSep | kBreak | kCheck), c.states[size_t(i)]) << i;
      // The separator's own id is not compared, but it uses up a number: "Gamma" at position 2 has
      // 42, not 41.
      if (!(c.states[size_t(i)] & kSep)) EXPECT_EQ(GetMenuItemID(menu, i), UINT(40 + i)) << i;
    }
    DestroyMenu(menu);
  }
}

TEST_F(MenuPopups, TheChoiceBecomesTheOwnersTitleUnlessTheFlagKeepsIt) {
  struct Case {
    const char* what;
    uint16_t flags;
    int32_t check;
    UINT answer;
    // The choice counts from 1, so answer 4 from 5001 on is string 5001 + 4 - 1 = 5004. The choice
    // is returned even where the title stays "Old".
    int32_t chosen;
    const char* title;
  };
  const Case cases[] = {
      {"numbers", kStringPopupNumbers, 0, 4, 4, "5004"},
      {"a check value", 0, kFirstString, 3, 3, "Gamma"},
      {"neither: the title stays", 0, 0, 3, 3, "Old"},
      {"the flag keeps the title", kStringPopupNumbers | kStringPopupKeepOwnerText, 0, 4, 4, "Old"},
      {"nothing chosen", kStringPopupNumbers, 0, 0, 0, "Old"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // An earlier case may have changed the title, so each case starts from "Old" again.
    SetWindowText(owner_, "Old");
    WinMenuAnswerNextPopup(c.answer);
    EXPECT_EQ(RunStringTablePopupAt(owner_, kFirstString, kLastString, c.check, c.flags, 0, 0), c.chosen);
    EXPECT_EQ(WindowText(owner_), c.title);
  }
}

TEST_F(MenuPopups, TheMenuIsDestroyedAfterTheRunUnlessKept) {
  // The menu field starts at 0, so the first run has to build the menu; with kStringPopupKeepMenu
  // it leaves the handle in that field.
  StringTablePopup popup{0, frame_, POINT{0, 24}, kLastString, 0, kStringPopupNumbers | kStringPopupKeepMenu, 0};
  WinMenuAnswerNextPopup(2);
  EXPECT_EQ(RunStringTablePopup(&popup, owner_, kFirstString), 2);
  ASSERT_TRUE(IsMenu(popup.menu)) << "kept for the next run";
  EXPECT_EQ(GetMenuId(popup.menu), kStringPopupMenuId);
  // The second run sets the field to 0, so the handle is copied first to check afterwards that the
  // menu itself is gone.
  const HMENU kept = popup.menu;
  popup.flags = kStringPopupNumbers;
  WinMenuAnswerNextPopup(5);
  EXPECT_EQ(RunStringTablePopup(&popup, owner_, kFirstString), 5) << "the kept menu runs again";
  EXPECT_EQ(WindowText(owner_), "5005");
  EXPECT_FALSE(IsMenu(kept));
  EXPECT_EQ(popup.menu, 0u);
}

}  // namespace
