// The program's menu routines: items by 1-based position with 0 ignored and
// -50 for what the menu refuses, separators by the marker, menu trees
// destroyed with their submenus, and popups whose choice comes back as menu
// id and item.
#include "core/menu_helpers.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/ui_hooks.h"
#include "platform/draw/port.h"
#include "platform/memory.h"
#include "platform/resource_records.h"
#include "platform/resources.h"
#include "platform/win/message.h"
#include "platform/win/window.h"
#include "platform/win/window_ports.h"
#include "tests/support/pascal_text.h"
#include "tests/support/test_env.h"

namespace {

// The result code is dropped and `text` starts out unset, so GetMenuItemPString has to write the
// length byte even for an item it refuses. The steps for items 0 and 9 count on that.
std::string ItemText(HMENU menu, int16_t item) {
  Str255 text;
  GetMenuItemPString(menu, item, text);
  return Text(text);
}

// Every state bit of an item as the window layer reports it.
UINT State(HMENU menu, int16_t item) { return GetMenuState(menu, UINT(item - 1), MF_BYPOSITION); }

// `run` is called when the loop reaches the step, while `expected` is fixed as the table is built.
// Both are intptr_t so that a whole pointer fits.
struct Step {
  const char* what;
  std::function<intptr_t()> run;
  intptr_t expected;
};

TEST(MenuItems, PositionsCountFromOneZeroIsIgnoredAndRefusalsGiveParamErr) {
  const HMENU menu = CreatePopupMenuWithId(-16490);
  const HMENU submenu = CreatePopupMenu();
  static int address;
  // The steps name the exact ids: Alpha takes 500, the item with its own id 77 takes none, Gamma
  // takes 501, and the refused append to menu 0 leaves the counter at 502.
  gMenuSeparatorMarker = '-';
  gNextMenuCommandId = 500;
  // The steps share one menu and depend on their order. Item 2 begins as a separator and becomes
  // text under the same id 77; 86 becomes both item 1's data and the submenu's id. The refusals
  // come last, so the final count of 3 shows that none of them added an item.
  const Step steps[] = {
      {"menu id", [&] { return intptr_t(GetMenuId(menu)); }, -16490},
      {"no menu has no id", [&] { return intptr_t(GetMenuId(0)); }, 0},
      {"append takes the counter", [&] { return intptr_t(AppendMenuPString(menu, P("Alpha").data(), 0)); }, noErr},
      {"its id", [&] { return intptr_t(GetMenuItemID(menu, 0)); }, 500},
      {"the counter moved", [&] { return intptr_t(gNextMenuCommandId); }, 501},
      {"append with an id", [&] { return intptr_t(AppendMenuPString(menu, P("-").data(), 77)); }, noErr},
      {"the counter stayed", [&] { return intptr_t(gNextMenuCommandId); }, 501},
      {"the marker made a separator", [&] { return intptr_t(State(menu, 2) & MF_SEPARATOR); }, MF_SEPARATOR},
      {"a separator reads empty", [&] { return intptr_t(ItemText(menu, 2).size()); }, 0},
      {"append a third", [&] { return intptr_t(AppendMenuPString(menu, P("Gamma").data(), 0)); }, noErr},
      {"enabled", [&] { return intptr_t(IsMenuItemEnabled(menu, 3)); }, true},
      {"disable", [&] { return intptr_t(DisableMenuItemAt(menu, 3)); }, noErr},
      {"greyed", [&] { return intptr_t(State(menu, 3) & MF_GRAYED); }, MF_GRAYED},
      {"disabled", [&] { return intptr_t(IsMenuItemEnabled(menu, 3)); }, false},
      {"enable", [&] { return intptr_t(EnableMenuItemAt(menu, 3)); }, noErr},
      {"enabled again", [&] { return intptr_t(IsMenuItemEnabled(menu, 3)); }, true},
      {"check", [&] { return intptr_t(CheckMenuItemAt(menu, 1, true)); }, noErr},
      {"checked", [&] { return intptr_t(State(menu, 1) & MF_CHECKED); }, MF_CHECKED},
      {"uncheck", [&] { return intptr_t(CheckMenuItemAt(menu, 1, false)); }, noErr},
      {"unchecked", [&] { return intptr_t(State(menu, 1) & MF_CHECKED); }, 0},
      {"data holds an address",
       [&] { return intptr_t(SetMenuItemData(menu, 3, reinterpret_cast<uintptr_t>(&address))); }, noErr},
      {"data read back", [&] { return GetMenuItemData(menu, 3); }, reinterpret_cast<intptr_t>(&address)},
      {"text", [&] { return intptr_t(ItemText(menu, 3) == "Gamma"); }, true},
      {"separator back to text", [&] { return intptr_t(SetMenuItemPString(menu, 2, P("Beta").data())); }, noErr},
      {"is text", [&] { return intptr_t(ItemText(menu, 2) == "Beta" && !(State(menu, 2) & MF_SEPARATOR)); }, true},
      {"keeps its id", [&] { return intptr_t(GetMenuItemID(menu, 1)); }, 77},
      {"submenu", [&] { return intptr_t(SetMenuItemSubmenu(menu, 1, 86, submenu)); }, noErr},
      {"attached", [&] { return intptr_t(GetSubMenu(menu, 0) == submenu); }, true},
      {"its id is the item's data", [&] { return GetMenuItemData(menu, 1); }, 86},
      {"and the submenu's id", [&] { return intptr_t(GetMenuId(submenu)); }, 86},
      // Item 0 and items past the end.
      {"item 0 is not enabled", [&] { return intptr_t(IsMenuItemEnabled(menu, 0)); }, false},
      {"item 9 is not enabled", [&] { return intptr_t(IsMenuItemEnabled(menu, 9)); }, false},
      {"check item 0", [&] { return intptr_t(CheckMenuItemAt(menu, 0, true)); }, kErrParam},
      {"check item 9", [&] { return intptr_t(CheckMenuItemAt(menu, 9, true)); }, kErrParam},
      {"enable item 0", [&] { return intptr_t(EnableMenuItemAt(menu, 0)); }, kErrParam},
      {"disable item 9", [&] { return intptr_t(DisableMenuItemAt(menu, 9)); }, kErrParam},
      {"data of item 9", [&] { return GetMenuItemData(menu, 9); }, kErrParam},
      {"data of item 0", [&] { return intptr_t(SetMenuItemData(menu, 0, 1)); }, kErrParam},
      {"text of item 0", [&] { return intptr_t(ItemText(menu, 0).size()); }, 0},
      {"text of item 9", [&] { return intptr_t(ItemText(menu, 9).size()); }, 0},
      {"set text of item 9", [&] { return intptr_t(SetMenuItemPString(menu, 9, P("x").data())); }, kErrParam},
      {"submenu of item 0", [&] { return intptr_t(SetMenuItemSubmenu(menu, 0, 86, submenu)); }, kErrParam},
      {"no submenu", [&] { return intptr_t(SetMenuItemSubmenu(menu, 3, 86, 0)); }, kErrParam},
      {"append to no menu", [&] { return intptr_t(AppendMenuPString(0, P("x").data(), 0)); }, kErrParam},
      {"a refused append takes no id", [&] { return intptr_t(gNextMenuCommandId); }, 502},
      {"the whole count", [&] { return intptr_t(GetMenuItemCount(menu)); }, 3},
  };
  for (const Step& step : steps) EXPECT_EQ(step.run(), step.expected) << step.what;

  // The marker is the settings byte, whatever it holds.
  gMenuSeparatorMarker = '(';
  // With '(' as the marker a leading '-' is ordinary text, while a lone "(" turns the same item
  // into a separator.
  ASSERT_EQ(SetMenuItemPString(menu, 3, P("-plain").data()), noErr);
  EXPECT_EQ(ItemText(menu, 3), "-plain");
  ASSERT_EQ(SetMenuItemPString(menu, 3, P("(").data()), noErr);
  EXPECT_EQ(State(menu, 3) & MF_SEPARATOR, MF_SEPARATOR);
  // The marker is a global that outlives this test, and the popup test appends "-" without setting
  // it.
  gMenuSeparatorMarker = '-';
  DestroyMenuTree(menu);
}

TEST(MenuItems, DestroyingATreeTakesItsSubmenusButNotTheKeptOnes) {
  const HMENU menu = CreatePopupMenu(), middle = CreatePopupMenu(), inner = CreatePopupMenu();
  const HMENU kept = CreatePopupMenu();
  // DestroyMenuTree spares a submenu whose handle stands in gMarkedSubmenus, so the mark must be
  // in place before the tree goes.
  gMarkedSubmenus[0] = kept;
  // Two levels, menu to middle to inner, show that the destruction reaches below direct children.
  // With MF_POPUP the third argument is the submenu's handle, not a command id.
  AppendMenu(inner, MF_STRING, 1, "Inner");
  AppendMenu(middle, MF_POPUP, inner, "Inner menu");
  AppendMenu(menu, MF_STRING, 2, "Plain");
  AppendMenu(menu, MF_POPUP, middle, "Middle");
  AppendMenu(menu, MF_POPUP, kept, "Kept");
  DestroyMenuTree(menu);
  EXPECT_FALSE(IsMenu(menu));
  EXPECT_FALSE(IsMenu(middle));
  EXPECT_FALSE(IsMenu(inner));
  EXPECT_TRUE(IsMenu(kept)) << "a kept submenu is only lent";
  DestroyMenuTree(0);
  DestroyMenuTree(menu);  // no longer a menu: nothing happens
  // The mark is taken away first, so that `kept` is destroyed like an ordinary menu and no stale
  // handle stays in the global for later tests.
  gMarkedSubmenus[0] = 0;
  DestroyMenuTree(kept);
  EXPECT_FALSE(IsMenu(kept));
}

LRESULT PlainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProc(window, message, wParam, lParam);
}

TEST(PopupMenus, AChoiceComesBackAsTheMenuIdOfItsMenuAndItsItem) {
  // A window class stays registered for the process and a second RegisterClass under the same name
  // fails, so the static keeps the first result if the test is run again.
  static const bool registered = [] {
    WNDCLASS plain{0, PlainProc, 0, 0, 0, 0, 0, 0, nullptr, "MenuHelpersTest"};
    return RegisterClass(&plain) != 0;
  }();
  ASSERT_TRUE(registered);
  const HWND window = CreateWindowEx(0, "MenuHelpersTest", "W", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 50, 300, 200,
                                     0, 0, 0, nullptr);
  TbPort* port = TbPortCreateForWindow(window, nullptr, 0);
  ASSERT_NE(port, nullptr);
  TbPortCurrentSet(port);

  const HMENU menu = CreatePopupMenuWithId(31924), submenu = CreatePopupMenu();
  // Id 0 draws consecutive ids from the counter, the separator included, and the cases rely on
  // that: if One gets 502, Three is 504 (first + 2) and Grey is 505 (first + 3).
  for (const char* text : {"One", "-", "Three", "Grey"}) AppendMenuPString(menu, P(text).data(), 0);
  const UINT first = GetMenuItemID(menu, 0);
  DisableMenuItemAt(menu, 4);
  // An empty fifth item for the submenu to hang on. The submenu's ids 601 and 602 must differ from
  // those in the parent, because the popup's answer is just a command id.
  AppendMenu(menu, MF_STRING, 0, "");
  ASSERT_EQ(SetMenuItemSubmenu(menu, 5, 77, submenu), noErr);
  AppendMenu(submenu, MF_STRING, 601, "Inner one");
  AppendMenu(submenu, MF_STRING, 602, "Inner two");
  struct Case {
    const char* what;
    UINT answer;
    int32_t expected;
  };
  // The menu id sits in the high 16 bits and the 1-based item in the low 16: the third item gives
  // 31924 << 16 | 3, or 0x7CB40003. A choice in the submenu carries that menu's id and its
  // position there, 0x004D0002. Zero means no choice, and a greyed item gives it even when its
  // command is the answer.
  const Case cases[] = {
      {"first item", first, int32_t(31924u << 16 | 1)},
      {"third item", first + 2, int32_t(31924u << 16 | 3)},
      {"in the submenu", 602, int32_t(77u << 16 | 2)},
      {"a greyed item", first + 3, 0},
      {"nothing", 0, 0},
  };
  const POINT at{100, 100};
  for (const Case& c : cases) {
    // A value other than 0 or 1 shows that the old state is put back rather than just cleared or
    // set.
    gModalActive = 4;
    WinMenuAnswerNextPopup(c.answer);
    EXPECT_EQ(RunPopupMenuAt(menu, at), c.expected) << c.what;
    EXPECT_EQ(gModalActive, 4) << c.what << ": the modal state comes back";
  }
  WinMenuAnswerNextPopup(602);
  EXPECT_EQ(TrackPopupMenuAt(menu, at), 602u) << "tracking alone gives the command";
  gModalActive = 0;
  DestroyMenuTree(menu);
  // The port stops being current before its window goes, so that later tests don't inherit a
  // current port whose window is destroyed.
  TbPortCurrentSet(nullptr);
  DestroyWindow(window);
}

}  // namespace
