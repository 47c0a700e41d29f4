// The program's menu routines: items by 1-based position with 0 ignored and
// -50 for what the menu refuses, separators by the marker, popups built
// from classic 'MENU' resources (damaged ones refused whole) and from the
// sorted names of a resource type, menu trees destroyed with their
// submenus, and popups whose choice comes back as menu id and item.
#include "ui/toolkit/menu_helpers.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/ui_hooks.h"
#include "platform/draw/port.h"
#include "platform/memory.h"
#include "platform/resource_records.h"
#include "platform/resources.h"
#include "platform/time.h"
#include "platform/win/manager/input.h"
#include "platform/win/manager/message.h"
#include "platform/win/manager/win_keys.h"
#include "platform/win/manager/win_messages.h"
#include "platform/win/manager/window.h"
#include "platform/win/manager/window_ports.h"
#include "tests/support/pascal_text.h"
#include "tests/support/test_env.h"

namespace {

// The buffer gets no start value here, so the tests that expect empty text for item 0 and item 9
// count on GetMenuItemPString storing an empty string even when it refuses the item.
std::string ItemText(HMENU menu, int16_t item) {
  Str255 text;
  GetMenuItemPString(menu, item, text);
  return Text(text);
}

// Every state bit of an item as the window layer reports it.
UINT State(HMENU menu, int16_t item) { return GetMenuState(menu, UINT(item - 1), MF_BYPOSITION); }

// One row of a script run in order on one menu. Outcomes are widened to intptr_t so that statuses,
// ids, flags and a stored address fit the same table; expected is worked out when the row is
// built, run only when the loop reaches it.
struct Step {
  const char* what;
  std::function<intptr_t()> run;
  intptr_t expected;
};

TEST(MenuItems, PositionsCountFromOneZeroIsIgnoredAndRefusalsGiveParamErr) {
  const HMENU menu = CreatePopupMenuWithId(-16490);
  const HMENU submenu = CreatePopupMenu();
  static int address;
  gMenuSeparatorMarker = '-';
  // Traced through the rows: Alpha takes 500, the separator brings its own 77 and leaves 501,
  // Gamma takes 501, and the refused append near the end leaves the counter at 502.
  gNextMenuCommandId = 500;
  // Each row works on the menu as the rows above left it, so moving or inserting one changes what
  // later rows must expect. Item 2, for example, is a separator until its text is set to Beta, and
  // item 1 has submenu 86 only after SetMenuItemSubmenu.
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
  ASSERT_EQ(SetMenuItemPString(menu, 3, P("-plain").data()), noErr);
  EXPECT_EQ(ItemText(menu, 3), "-plain");
  ASSERT_EQ(SetMenuItemPString(menu, 3, P("(").data()), noErr);
  EXPECT_EQ(State(menu, 3) & MF_SEPARATOR, MF_SEPARATOR);
  // The marker is a global that other tests share, so it goes back to '-'. DestroyMenuTree then
  // takes the submenu attached to item 1 along with the menu.
  gMenuSeparatorMarker = '-';
  DestroyMenuTree(menu);
}

// The menu updates' enabling: a mask's bit i - 1 stands for item i, a list
// enables or greys its items together, and items past the menu (or past the
// mask's 32 bits) are left alone.
TEST(MenuItems, MasksAndListsEnableItemsByTheirNumber) {
  const HMENU menu = CreatePopupMenu();
  constexpr int16_t kItems = 6;
  for (int16_t i = 0; i < kItems; ++i) AppendMenu(menu, MF_STRING, UINT(100 + i), "Item");
  auto enabledItems = [&] {
    std::string out;
    for (int16_t item = 1; item <= kItems; ++item) out += IsMenuItemEnabled(menu, item) ? '+' : '-';
    return out;
  };
  // 0x25 is binary 100101: bits 0, 2 and 5 are set. Items 2, 4 and 5 were enabled until now, so
  // this also shows that a clear bit greys its item.
  EnableMenuItemRange(kItems, 0x25, menu);  // items 1, 3 and 6
  EXPECT_EQ(enabledItems(), "+-+--+");
  // Items 4 to 6 lie past the count and keep what the first mask gave them: 4 and 5 stay grey, 6
  // stays enabled.
  EnableMenuItemRange(3, 0, menu);  // only the first three follow the mask
  EXPECT_EQ(enabledItems(), "-----+");
  // Shifting a 32-bit value by 32 or more is undefined in C++, so items 33 to 40 must not be
  // looked up in the mask.
  EnableMenuItemRange(40, 0xFFFFFFFFu, menu);  // a count past the menu and the mask
  EXPECT_EQ(enabledItems(), "++++++");
  constexpr int16_t kList[] = {2, 5, 9};
  EnableMenuItemList(kList, 3, false, menu);
  EXPECT_EQ(enabledItems(), "+-++-+");
  EnableMenuItemList(kList, 3, true, menu);
  EXPECT_EQ(enabledItems(), "++++++");
  EnableMenuItemIf(false, 0, menu);
  EnableMenuItemIf(false, 4, menu);
  EXPECT_EQ(enabledItems(), "+++-++");
  DestroyMenuTree(menu);
}

TEST(MenuItems, DestroyingATreeTakesItsSubmenusButNotTheKeptOnes) {
  const HMENU menu = CreatePopupMenu(), middle = CreatePopupMenu(), inner = CreatePopupMenu();
  const HMENU kept = CreatePopupMenu();
  // Windows destroys attached submenus together with their menu. An entry in gMarkedSubmenus marks
  // this one as lent, so it must be in place before DestroyMenuTree runs.
  gMarkedSubmenus[0] = kept;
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
  // Once out of the array the menu is no longer lent, and the next call destroys it like any
  // other. It also leaves no dead handle behind for later tests.
  gMarkedSubmenus[0] = 0;
  DestroyMenuTree(kept);
  EXPECT_FALSE(IsMenu(kept));
}

// A classic 'MENU' resource as stored: big-endian head, title, items with
// their four bytes, a zero byte at the end.
struct ItemSource {
  std::string text;
  // When key is kMenuKeyHierarchical, mark is not a check mark but the id of the item's submenu,
  // such as 'V' for Categories.
  uint8_t key, mark;
};
// Lays out a 14-byte head (id, eight zero bytes, enable flags), then the title and items as Pascal
// strings. Lengths are cast to one byte, so a text of more than 255 bytes would give a wrong
// layout.
std::vector<uint8_t> MenuResource(int16_t id, uint32_t enableFlags, const std::string& title,
                                  const std::vector<ItemSource>& items) {
  std::vector<uint8_t> bytes = {uint8_t(id >> 8), uint8_t(id), 0, 0, 0, 0, 0, 0, 0, 0};
  for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(uint8_t(enableFlags >> shift));
  auto pstring = [&bytes](const std::string& text) {
    bytes.push_back(uint8_t(text.size()));
    bytes.insert(bytes.end(), text.begin(), text.end());
  };
  pstring(title);
  for (const ItemSource& item : items) {
    pstring(item.text);
    bytes.insert(bytes.end(), {0, item.key, item.mark, 0});
  }
  // The end is an item length of zero, so an item with empty text cannot be stored: a reader would
  // take it for the end.
  bytes.push_back(0);
  return bytes;
}

// The ten damaged copies take ids 710 to 719 in the order of Damages, clear of the good menu at
// 700.
constexpr int16_t kPlugInsMenu = 700, kFirstDamagedMenu = 710;
constexpr ResType kNamesType = FourCC("TNAM");
// Enabled: the menu (bit 0) and items 1, 3, 5 and 6.
constexpr uint32_t kEnableFlags = 0x1 | 0x2 | 0x8 | 0x20 | 0x40;
const std::vector<ItemSource> kItems = {
    {"Rescan", 'R', 0},          {"-", 0, 0},   {"Categories", kMenuKeyHierarchical, 'V'},
    {"Off", 0, 0},               {"Types", kMenuKeyHierarchical, '['}, {"Last", 0, 0},
};

struct Damage {
  const char* what;
  size_t keep;         // bytes of the good resource kept
  std::vector<uint8_t> patch;  // then replaces the bytes from `at` (when not empty)
  size_t at;
  std::vector<uint8_t> extra;  // then appended
};

class MenuResources : public ::testing::Test {
 protected:
  // Called once to write the copies and again to name them while checking, so both loops walk the
  // same list and the ids line up.
  static std::vector<Damage> Damages() {
    // The good resource is 83 bytes: 14 of head, 9 of title, 59 of items and the end byte. The
    // title length is at offset 14 and the first item's at 23, so a title of 250 would reach
    // offset 265, and keeping 26 bytes cuts Rescan after two letters.
    const size_t whole = MenuResource(kPlugInsMenu, kEnableFlags, "Plug-Ins", kItems).size();
    return {
        {"nothing", 0, {}, 0, {}},
        {"inside the head", 9, {}, 0, {}},
        {"before the title", 14, {}, 0, {}},
        {"inside the title", 18, {}, 0, {}},
        {"inside an item's text", 26, {}, 0, {}},
        {"inside an item's four bytes", 14 + 9 + 7 + 2, {}, 0, {}},
        {"without the end", whole - 1, {}, 0, {}},
        {"a title longer than the resource", whole, {250}, 14, {}},
        {"an item longer than the resource", whole, {200}, 23, {}},
        {"bytes after the end", whole, {}, 0, {0, 0}},
    };
  }
  // Runs once for the suite, since the tests only read the file. A failed assertion just returns
  // from here, which is why SetUp checks file_ again before each test.
  static void SetUpTestSuite() {
    file_ = CreateResourceFile(MakeTestFolder("menu-resources") + "/menus");
    ASSERT_NE(file_, -1);
    const std::vector<uint8_t> good = MenuResource(kPlugInsMenu, kEnableFlags, "Plug-Ins", kItems);
    AddResource(FourCC("MENU"), kPlugInsMenu, good);
    int16_t id = kFirstDamagedMenu;
    for (const Damage& damage : Damages()) {
      std::vector<uint8_t> bytes(good.begin(), good.begin() + ptrdiff_t(damage.keep));
      std::copy(damage.patch.begin(), damage.patch.end(), bytes.begin() + ptrdiff_t(damage.at));
      bytes.insert(bytes.end(), damage.extra.begin(), damage.extra.end());
      AddResource(FourCC("MENU"), id++, bytes);
    }
    // Named resources in no order, one without a name.
    const std::pair<int16_t, const char*> named[] = {
        {5, "beta"}, {3, "Delta"}, {9, "alpha"}, {7, ""}, {4, "Charlie"}};
    for (const auto& [resourceId, name] : named) {
      Handle data = 0;
      const uint8_t byte = 0;
      ASSERT_EQ(TbHandleFromBytes(&byte, &data, 1), noErr);
      TbResourceAdd(data, kNamesType, resourceId, P(name).data());
      ASSERT_EQ(TbResourceLastError(), noErr);
    }
  }
  static void TearDownTestSuite() { CloseProgramResources(&file_); }
  void SetUp() override {
    ASSERT_NE(file_, -1);
    TbResourceFileUse(file_);
  }
  static int16_t file_;
};
int16_t MenuResources::file_ = -1;

TEST_F(MenuResources, AClassicMenuGivesItsItemsGreyedByTheirBitsAndHierarchicalItemsTheirSubmenu) {
  const HMENU categories = CreatePopupMenu();
  gMarkedSubmenus[0] = categories;
  gMarkedSubmenus[1] = 0;
  OSErr status = -1;
  const HMENU menu = BuildMenuFromResource(kPlugInsMenu, 40, &status);
  ASSERT_EQ(status, noErr);
  ASSERT_NE(menu, 0u);
  EXPECT_EQ(GetMenuId(menu), kPlugInsMenu);
  ASSERT_EQ(GetMenuItemCount(menu), 6);
  // Here bit i stands for item i because bit 0 is the menu itself, unlike the mask of
  // EnableMenuItemRange, where item i has bit i - 1. The flags add up to 0x6B, which leaves bits 2
  // and 4 clear and greys those items.
  const bool enabled[] = {true, false, true, false, true, true};
  const char* texts[] = {"Rescan", "", "Categories", "Off", "Types", "Last"};
  for (int16_t item = 1; item <= 6; ++item) {
    SCOPED_TRACE(item);
    EXPECT_EQ(IsMenuItemEnabled(menu, item), enabled[item - 1]);
    EXPECT_EQ(ItemText(menu, item), texts[item - 1]);
  }
  EXPECT_EQ(State(menu, 2) & MF_SEPARATOR, MF_SEPARATOR);
  EXPECT_EQ(GetMenuItemID(menu, 0), 40u);
  EXPECT_EQ(GetMenuItemID(menu, 5), 45u) << "every item takes an id, the separator too";
  EXPECT_EQ(gNextMenuCommandId, 46u);
  // Slot 0 of gMarkedSubmenus answers to the mark 'V'. The mark becomes the item's data and the
  // submenu's id, just as SetMenuItemSubmenu does with 86.
  EXPECT_EQ(GetSubMenu(menu, 2), categories);
  EXPECT_EQ(GetMenuItemData(menu, 3), 'V');
  EXPECT_EQ(GetMenuId(categories), 'V');
  EXPECT_EQ(GetSubMenu(menu, 4), 0u) << "the second mark's submenu is not kept";
  DestroyMenuTree(menu);
  EXPECT_TRUE(IsMenu(categories));
  gMarkedSubmenus[0] = 0;
  DestroyMenu(categories);

  // Without a first command the running counter goes on.
  gNextMenuCommandId = 900;
  const HMENU again = BuildMenuFromResource(kPlugInsMenu, 0);
  EXPECT_EQ(GetMenuItemID(again, 0), 900u);
  DestroyMenuTree(again);
}

TEST_F(MenuResources, AMissingOrDamagedMenuGivesAStatusAndNoMenu) {
  // Several damaged copies have readable items before the break, and the one without its end has
  // all six. The counter may therefore move only when the whole resource has been accepted.
  gNextMenuCommandId = 300;
  OSErr status = noErr;
  EXPECT_EQ(BuildMenuFromResource(999, 1, &status), 0u);
  EXPECT_EQ(status, kErrResNotFound);
  int16_t id = kFirstDamagedMenu;
  for (const Damage& damage : Damages()) {
    SCOPED_TRACE(damage.what);
    status = noErr;
    EXPECT_EQ(BuildMenuFromResource(id++, 1, &status), 0u);
    EXPECT_NE(status, noErr);
    EXPECT_EQ(gNextMenuCommandId, 300u) << "the counter is untouched";
  }
}

TEST_F(MenuResources, ResourceNamesAreAppendedSortedWithoutCaseWithConsecutiveIds) {
  const HMENU menu = CreatePopupMenuWithId(73);
  ASSERT_EQ(AppendMenuPString(menu, P("Keep").data(), 10), noErr);
  // Five resources are in the file but the unnamed one is skipped, so four names take 1550 to
  // 1553. Keep was given 10 and does not count.
  gNextMenuCommandId = 1550;
  ASSERT_EQ(AppendSortedResourceNames(menu, kNamesType), noErr);
  // Plain byte order would put Charlie and Delta before alpha. Keep stays first because only the
  // new names are sorted, not the menu.
  const char* expected[] = {"Keep", "alpha", "beta", "Charlie", "Delta"};
  ASSERT_EQ(GetMenuItemCount(menu), 5);
  for (int16_t item = 1; item <= 5; ++item) EXPECT_EQ(ItemText(menu, item), expected[item - 1]) << item;
  for (int32_t position = 1; position <= 4; ++position)
    EXPECT_EQ(GetMenuItemID(menu, position), UINT(1549 + position)) << position;
  EXPECT_EQ(gNextMenuCommandId, 1554u);
  EXPECT_EQ(AppendSortedResourceNames(0, kNamesType), kErrParam);
  DestroyMenuTree(menu);
}

// The modal state a window saw while a popup was tracked.
int32_t gModalSeen = -1;
constexpr UINT kLookAtModalState = WM_APP + 1;

// Copies gModalActive at the moment the message arrives; -1 in gModalSeen means that it has not
// arrived yet.
LRESULT PlainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kLookAtModalState) gModalSeen = gModalActive;
  return DefWindowProc(window, message, wParam, lParam);
}

TEST(PopupMenus, AChoiceComesBackAsTheMenuIdOfItsMenuAndItsItem) {
  // A window class can be registered only once per process under a name, so the result is kept for
  // a repeated run of this test.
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
  for (const char* text : {"One", "-", "Three", "Grey"}) AppendMenuPString(menu, P(text).data(), 0);
  const UINT first = GetMenuItemID(menu, 0);
  DisableMenuItemAt(menu, 4);
  AppendMenu(menu, MF_STRING, 0, "");
  ASSERT_EQ(SetMenuItemSubmenu(menu, 5, 77, submenu), noErr);
  AppendMenu(submenu, MF_STRING, 601, "Inner one");
  AppendMenu(submenu, MF_STRING, 602, "Inner two");
  struct Case {
    const char* what;
    UINT answer;
    int32_t expected;
  };
  // The high word is the id of the menu that holds the choice and the low word its 1-based item.
  // Command 602 is the second item of the submenu with id 77, so it gives 77 << 16 | 2 and not the
  // outer menu's 31924.
  const Case cases[] = {
      {"first item", first, int32_t(31924u << 16 | 1)},
      {"third item", first + 2, int32_t(31924u << 16 | 3)},
      {"in the submenu", 602, int32_t(77u << 16 | 2)},
      {"a greyed item", first + 3, 0},
      {"nothing", 0, 0},
  };
  const POINT at{100, 100};
  for (const Case& c : cases) {
    // 4 differs from both the idle 0 and the 1 seen while tracking, so a plain reset to either
    // would be caught.
    gModalActive = 4;
    WinMenuAnswerNextPopup(c.answer);
    EXPECT_EQ(RunPopupMenuAt(menu, at), c.expected) << c.what;
    EXPECT_EQ(gModalActive, 4) << c.what << ": the modal state comes back";
  }
  WinMenuAnswerNextPopup(602);
  EXPECT_EQ(TrackPopupMenuAt(menu, at), 602u) << "tracking alone gives the command";

  // While the menu shows, the windows' messages see the modal state.
  gModalActive = 0;
  WinInputReset();
  // Nothing else in this test dispatches messages, so the posted one can only reach PlainProc from
  // inside RunPopupMenuAt. Escape then closes the menu without a choice.
  PostMessage(window, kLookAtModalState, 0, 0);
  WinScriptKey(uint32_t(TimeMilliseconds()), VK_ESCAPE, true, 0);
  EXPECT_EQ(RunPopupMenuAt(menu, at), 0);
  EXPECT_EQ(gModalSeen, 1);
  EXPECT_EQ(gModalActive, 0);
  gModalActive = 0;
  DestroyMenuTree(menu);
  TbPortCurrentSet(nullptr);
  DestroyWindow(window);
}

TEST(MenuItems, NumberedItemsTakeTheCounterAndDeletingFromAPositionLeavesThoseBefore) {
  const HMENU menu = CreatePopupMenu();
  gMenuSeparatorMarker = '-';
  gNextMenuCommandId = 700;
  EXPECT_EQ(AppendNumberedMenuItem(menu, P("One").data()), 1);
  EXPECT_EQ(AppendNumberedMenuItem(menu, P("-").data()), 2);
  EXPECT_EQ(AppendNumberedMenuItem(menu, P("Three").data()), 3);
  EXPECT_EQ(gNextMenuCommandId, 703u);
  EXPECT_EQ(GetMenuItemID(menu, 2), 702u);
  EXPECT_TRUE(State(menu, 2) & MF_SEPARATOR) << "the marker makes a separator";
  // Success gives the item number, so a refusal is 0 here and not kErrParam.
  EXPECT_EQ(AppendNumberedMenuItem(0, P("None").data()), 0) << "no menu";
  EXPECT_EQ(gNextMenuCommandId, 703u) << "a refused item takes no id";

  struct Case {
    int16_t position;
    int16_t left;
  };
  // Positions here count from 0, unlike item numbers, and the result is how many items are left.
  // All cases share one menu: with three items, 5 and 3 lie past the end, 2 removes only the
  // third, -1 removes the other two, and 0 then finds nothing.
  for (const Case& c : {Case{5, 3}, Case{3, 3}, Case{2, 2}, Case{-1, 0}, Case{0, 0}}) {
    EXPECT_EQ(DeleteMenuItemsFrom(menu, c.position), c.left) << "from " << c.position;
    EXPECT_EQ(GetMenuItemCount(menu), c.left);
  }
  EXPECT_EQ(ItemText(menu, 1), "") << "all gone";
  EXPECT_EQ(DeleteMenuItemsFrom(0, 0), 0) << "no menu";
  DestroyMenu(menu);
}

}  // namespace
