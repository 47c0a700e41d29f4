/*
 * Builds small menus and checks what the menu calls report, how a menu bar changes its window, and
 * which command comes out of scripted clicks and keys. The interactive tests queue their input on
 * the virtual clock first and then enter a menu loop, either through TrackPopupMenu or by
 * dispatching messages to a window with a bar; the loop takes the input until something is chosen
 * or the menu closes. The fixture's window owns the menus shown, and its logged messages are the
 * evidence. The log is shared and is emptied before an action whose messages are counted.
 * Destroying a bar also destroys the popups still attached to it, so tests keep the bar's handle
 * for the end.
 */
#include <cstring>
#include <string>
#include <vector>

#include "platform/draw/surface.h"
#include "platform/win/manager/menu.h"
#include "platform/win/manager/win_keys.h"
#include "tests/platform/win/win_fixture.h"

namespace {

// The commands of the two popups do not overlap, so a search by command that starts at the bar has
// one possible match.
enum : UINT { kNew = 101, kOpen = 102, kSave = 103, kClose = 104, kUndo = 201, kCut = 202 };

// The handles of one menu tree. Once built, the bar holds the other two, so DestroyMenu on the bar
// ends them as well, unless a popup was removed first.
struct Built {
  HMENU bar, file, edit;
};

// File: New, Open (grey), separator, Save (checked), Close (disabled);
// Edit: Undo, Cut.
Built BuildMenus() {
  Built menus{CreateMenu(), CreatePopupMenu(), CreatePopupMenu()};
  AppendMenu(menus.file, MF_STRING, kNew, "New");
  AppendMenu(menus.file, MF_STRING | MF_GRAYED, kOpen, "Open...");
  // A separator has no command of its own but takes up a position, which puts Save at position 3
  // and Close at 4.
  AppendMenu(menus.file, MF_SEPARATOR, 0, nullptr);
  AppendMenu(menus.file, MF_STRING | MF_CHECKED, kSave, "Save");
  AppendMenu(menus.file, MF_STRING | MF_DISABLED, kClose, "Close");
  AppendMenu(menus.edit, MF_STRING, kUndo, "Undo");
  AppendMenu(menus.edit, MF_STRING, kCut, "Cut");
  // With MF_POPUP the argument that otherwise carries the command carries the sub-menu's handle.
  AppendMenu(menus.bar, MF_POPUP, menus.file, "File");
  AppendMenu(menus.bar, MF_POPUP, menus.edit, "Edit");
  return menus;
}

// The flags say whether item is a command or a position. The buffer has room for 63 characters,
// well above the labels used here.
std::string Text(HMENU menu, UINT item, UINT flags) {
  char text[64];
  GetMenuString(menu, item, text, sizeof text, flags);
  return text;
}

class MenuTest : public WinTest {
 protected:
  // The base is set up first because the window calls rely on it. Draining before the log is
  // emptied keeps the messages of creation and activation out of the tests' counts.
  void SetUp() override {
    WinTest::SetUp();
    owner_ = Frame(100, 100, 400, 300);
    SetActiveWindow(owner_);
    Drain();
    MessageLog().clear();
  }
  // The screen point at the middle of a popup item shown at popupAt, items
  // before it all plain strings.
  static POINT ItemPoint(POINT popupAt, int32_t index) { return {popupAt.x + 30, popupAt.y + 1 + 18 * index + 9}; }

  // Takes, translates and dispatches messages until the script has run out
  // and the queue is empty.
  static void RunScript() {
    MSG message;
    // While script remains the loop goes straight to GetMessage, which waits for the next event;
    // after that it peeks first, so it does not wait on an empty queue. A quit message ends it
    // too, as GetMessage then returns zero.
    while ((WinScriptPending() || PeekMessage(&message, 0, 0, 0, PM_NOREMOVE)) && GetMessage(&message, 0, 0, 0)) {
      // Key presses become character messages here. The loops in the mouse tests do without this
      // step.
      TranslateMessage(&message);
      DispatchMessage(&message);
    }
  }

  // Passed as the owner in each TrackPopupMenu call, so the menu's messages are looked up in this
  // window's log.
  HWND owner_ = 0;
};

TEST_F(MenuTest, QueriesAnswerAsBuilt) {
  const Built menus = BuildMenus();
  struct Case {
    const char* what;
    UINT got, expected;
  };
  // A plain item's state is 0, so failure needs a different value, 0xFFFFFFFF. For a sub-menu the
  // item count is in the second byte: File's five items give 0x500 combined with MF_POPUP. A
  // search by command goes down into sub-menus, which is how Cut is found from the bar.
  const Case cases[] = {
      {"bar count", UINT(GetMenuItemCount(menus.bar)), 2},
      {"file count", UINT(GetMenuItemCount(menus.file)), 5},
      {"id by position", GetMenuItemID(menus.file, 3), kSave},
      {"id of a sub-menu", GetMenuItemID(menus.bar, 0), 0xFFFFFFFF},
      {"id past the end", GetMenuItemID(menus.file, 9), 0xFFFFFFFF},
      {"sub-menu", GetSubMenu(menus.bar, 1), menus.edit},
      {"no sub-menu", GetSubMenu(menus.file, 0), 0},
      {"plain state", GetMenuState(menus.file, kNew, MF_BYCOMMAND), MF_STRING},
      {"grey state", GetMenuState(menus.file, kOpen, MF_BYCOMMAND), MF_GRAYED},
      {"checked state", GetMenuState(menus.file, 3, MF_BYPOSITION), MF_CHECKED},
      {"separator state", GetMenuState(menus.file, 2, MF_BYPOSITION), MF_SEPARATOR},
      {"sub-menu state", GetMenuState(menus.bar, 0, MF_BYPOSITION), (5u << 8) | MF_POPUP},
      {"found through the bar", GetMenuState(menus.bar, kCut, MF_BYCOMMAND), MF_STRING},
      {"no such item", GetMenuState(menus.bar, 999, MF_BYCOMMAND), 0xFFFFFFFF},
      {"no menu", UINT(GetMenuItemCount(0)), UINT(-1)},
  };
  for (const Case& entry : cases) EXPECT_EQ(entry.got, entry.expected) << entry.what;
  EXPECT_EQ(Text(menus.bar, 1, MF_BYPOSITION), "Edit");
  EXPECT_EQ(Text(menus.bar, kOpen, MF_BYCOMMAND), "Open...");
  // Without a buffer the call returns the length of the text, 7 for "Open...", so a caller can
  // size its buffer first.
  EXPECT_EQ(GetMenuString(menus.file, kOpen, nullptr, 0, MF_BYCOMMAND), 7);
  char cut[4];
  // Four bytes hold three characters and the terminator, and the result counts the characters
  // copied, not the full length.
  EXPECT_EQ(GetMenuString(menus.file, kOpen, cut, sizeof cut, MF_BYCOMMAND), 3);
  EXPECT_STREQ(cut, "Ope");
  EXPECT_TRUE(DestroyMenu(menus.bar));
  EXPECT_FALSE(IsMenu(menus.file));
}

TEST_F(MenuTest, ChangesByCommandAndPosition) {
  const Built menus = BuildMenus();
  // Inserting by command puts the new item in front of the one named, so 150 takes position 3 and
  // Save moves to 4. The insertion at position 0 then pushes 150 to 4.
  EXPECT_TRUE(InsertMenu(menus.file, kSave, MF_BYCOMMAND | MF_STRING, 150, "Save As..."));
  EXPECT_TRUE(InsertMenu(menus.file, 0, MF_BYPOSITION | MF_STRING, 100, "About"));
  EXPECT_EQ(GetMenuItemID(menus.file, 0), 100u);
  EXPECT_EQ(GetMenuItemID(menus.file, 4), 150u);
  // The item gets a new command as well as a new text, so from here on it is found as 151.
  EXPECT_TRUE(ModifyMenu(menus.file, 150, MF_BYCOMMAND | MF_STRING | MF_GRAYED, 151, "Revert"));
  EXPECT_EQ(Text(menus.file, 151, MF_BYCOMMAND), "Revert");
  EXPECT_EQ(GetMenuState(menus.file, 151, MF_BYCOMMAND), MF_GRAYED);

  // The result is the state before the change: the first call reports grey and enables the item,
  // the second reports enabled and greys it again. Both reach Open through the bar.
  EXPECT_EQ(EnableMenuItem(menus.bar, kOpen, MF_BYCOMMAND | MF_ENABLED), MF_GRAYED);
  EXPECT_EQ(EnableMenuItem(menus.bar, kOpen, MF_BYCOMMAND | MF_GRAYED), MF_ENABLED);
  EXPECT_EQ(CheckMenuItem(menus.file, kSave, MF_BYCOMMAND | MF_UNCHECKED), MF_CHECKED);
  EXPECT_EQ(CheckMenuItem(menus.file, kSave, MF_BYCOMMAND | MF_CHECKED), MF_UNCHECKED);
  // An unknown command yields the same 0xFFFFFFFF as a failed state query, which keeps it apart
  // from MF_ENABLED, whose value is 0.
  EXPECT_EQ(EnableMenuItem(menus.file, 999, MF_BYCOMMAND), 0xFFFFFFFF);

  // Removing detaches the sub-menu and leaves it to the caller, which is why Edit can be appended
  // again below; deleting destroys it along with the item.
  EXPECT_TRUE(RemoveMenu(menus.bar, 1, MF_BYPOSITION));
  EXPECT_TRUE(IsMenu(menus.edit)) << "a removed sub-menu stays";
  EXPECT_TRUE(AppendMenu(menus.bar, MF_POPUP, menus.edit, "Edit"));
  EXPECT_TRUE(DeleteMenu(menus.bar, 1, MF_BYPOSITION));
  EXPECT_FALSE(IsMenu(menus.edit)) << "a deleted sub-menu goes";
  EXPECT_EQ(GetMenuItemCount(menus.bar), 1);
  EXPECT_FALSE(RemoveMenu(menus.bar, 5, MF_BYPOSITION));
  // The number is not the handle of a live menu, so the item is refused instead of being added
  // without a sub-menu.
  EXPECT_FALSE(AppendMenu(menus.bar, MF_POPUP, 12345, "Nothing"));
  DestroyMenu(menus.bar);
}

TEST_F(MenuTest, AnItemThatBeginsAColumnKeepsItsBreak) {
  const HMENU menu = CreatePopupMenu();
  EXPECT_TRUE(AppendMenu(menu, MF_STRING, 1, "One"));
  EXPECT_TRUE(AppendMenu(menu, MF_STRING | MF_MENUBARBREAK | MF_CHECKED, 2, "Two"));
  EXPECT_EQ(GetMenuState(menu, 0, MF_BYPOSITION), MF_STRING);
  EXPECT_EQ(GetMenuState(menu, 1, MF_BYPOSITION), MF_MENUBARBREAK | MF_CHECKED);
  // The result reports the earlier check mark alone, without the break, although GetMenuState
  // returns the two together.
  EXPECT_EQ(CheckMenuItem(menu, 2, MF_BYCOMMAND | MF_UNCHECKED), MF_CHECKED);
  EXPECT_EQ(GetMenuState(menu, 2, MF_BYCOMMAND), MF_MENUBARBREAK) << "checking leaves the break";
  EXPECT_TRUE(DestroyMenu(menu));
}

// A menu set on a window belongs to it, and its destruction goes down through the bar to both
// popups. That is why the test has no DestroyMenu at the end.
TEST_F(MenuTest, AWindowTakesItsMenuBarAlongWhenDestroyed) {
  const Built menus = BuildMenus();
  const HWND window = Frame(20, 20, 200, 150);
  ASSERT_TRUE(SetMenu(window, menus.bar));
  ASSERT_TRUE(DestroyWindow(window));
  EXPECT_FALSE(IsMenu(menus.bar));
  EXPECT_FALSE(IsMenu(menus.file));
  EXPECT_FALSE(IsMenu(menus.edit));
}

TEST_F(MenuTest, ItemInfoKeepsAnAddressAndTheMenuItsData) {
  const Built menus = BuildMenus();
  // Its address serves as the stored value. On a 64-bit build, a field of 32 bits on the way would
  // cut the pointer and the comparison would fail.
  static int target;
  // The mask names the fields that count. The item is addressed by position 0 and given command
  // 120, so the read below can look it up by that new command.
  MENUITEMINFO set{sizeof(MENUITEMINFO), MIIM_DATA | MIIM_STRING | MIIM_STATE | MIIM_ID, 0, MFS_CHECKED, 120, 0,
                   uintptr_t(&target), const_cast<char*>("Renamed"), 0};
  ASSERT_TRUE(SetMenuItemInfo(menus.file, 0, true, &set));
  char text[32];
  // The last field works both ways: it goes in as the size of the buffer and comes back as the
  // length of the text, 7 for "Renamed".
  MENUITEMINFO got{sizeof(MENUITEMINFO), MIIM_DATA | MIIM_STRING | MIIM_STATE | MIIM_ID | MIIM_FTYPE, 0, 0, 0, 0, 0,
                   text, sizeof text};
  ASSERT_TRUE(GetMenuItemInfo(menus.file, 120, false, &got));
  EXPECT_EQ(reinterpret_cast<int*>(got.dwItemData), &target);
  EXPECT_STREQ(text, "Renamed");
  EXPECT_EQ(got.cch, 7u);
  EXPECT_EQ(got.fState, MFS_CHECKED);
  EXPECT_EQ(got.fType, MFT_STRING);
  EXPECT_EQ(got.wID, 120u);
  MENUITEMINFO sub{sizeof(MENUITEMINFO), MIIM_SUBMENU, 0, 0, 0, 0, 0, nullptr, 0};
  ASSERT_TRUE(GetMenuItemInfo(menus.bar, 1, true, &sub));
  EXPECT_EQ(sub.hSubMenu, menus.edit);
  EXPECT_FALSE(GetMenuItemInfo(menus.bar, 7, true, &sub));

  // This value belongs to the menu as a whole and is stored apart from the data of its items.
  MENUINFO info{sizeof(MENUINFO), MIM_MENUDATA, uintptr_t(&target)};
  ASSERT_TRUE(SetMenuInfo(menus.edit, &info));
  MENUINFO read{sizeof(MENUINFO), MIM_MENUDATA, 0};
  ASSERT_TRUE(GetMenuInfo(menus.edit, &read));
  EXPECT_EQ(reinterpret_cast<int*>(read.dwMenuData), &target);
  DestroyMenu(menus.bar);
}

TEST_F(MenuTest, TheMenuBarTakesItsBandFromTheClient) {
  RECT before, outer;
  GetClientRect(owner_, &before);
  GetWindowRect(owner_, &outer);
  const Built menus = BuildMenus();
  // The log is emptied after the menus are built, so the single WM_SIZE below must come from
  // SetMenu.
  MessageLog().clear();
  ASSERT_TRUE(SetMenu(owner_, menus.bar));
  EXPECT_EQ(GetMenu(owner_), menus.bar);
  RECT after, outerAfter;
  GetClientRect(owner_, &after);
  GetWindowRect(owner_, &outerAfter);
  // The band is cut from the client's height while the outer rectangle stays the same, so the
  // window does not grow to make room.
  EXPECT_EQ(after.bottom, before.bottom - GetSystemMetrics(SM_CYMENU));
  EXPECT_EQ(after.right, before.right);
  EXPECT_EQ(std::memcmp(&outer, &outerAfter, sizeof outer), 0);
  ASSERT_EQ(Received(owner_, WM_SIZE).size(), 1u);
  EXPECT_EQ(GET_Y_LPARAM(Received(owner_, WM_SIZE)[0].lParam), after.bottom);

  // The client's origin on the screen now lies just under the band. Five pixels above it is the
  // menu, and 25 above is already past the band and in the caption.
  POINT corner{0, 0};
  ClientToScreen(owner_, &corner);
  EXPECT_EQ(SendMessage(owner_, WM_NCHITTEST, 0, MAKELPARAM(corner.x + 5, corner.y - 5)), HTMENU);
  EXPECT_EQ(SendMessage(owner_, WM_NCHITTEST, 0, MAKELPARAM(corner.x + 5, corner.y - 25)), HTCAPTION);

  // Both rectangles ask for the same client size. The menu argument moves the top edge further up
  // by the band's height, so the difference of the tops is that height.
  RECT wanted{0, 0, 200, 100}, plain = wanted;
  AdjustWindowRectEx(&wanted, WS_OVERLAPPEDWINDOW, true, 0);
  AdjustWindowRectEx(&plain, WS_OVERLAPPEDWINDOW, false, 0);
  EXPECT_EQ(plain.top - wanted.top, GetSystemMetrics(SM_CYMENU));
  EXPECT_TRUE(DrawMenuBar(owner_));
  // The band shows in the menu colour at its right end, past the titles.
  DrawSurface* desktop = WinDesktopCompose();
  // The mask drops the top byte, so only the colour itself is compared.
  EXPECT_EQ(DrawSurfacePixel(desktop, corner.x + after.right - 5, corner.y - 10) & 0xFFFFFF,
            WinSystemColour(COLOR_MENU) & 0xFFFFFF);

  // Setting no menu gives the band back to the client but leaves the menu alive, so it is
  // destroyed separately.
  ASSERT_TRUE(SetMenu(owner_, 0));
  GetClientRect(owner_, &after);
  EXPECT_EQ(after.bottom, before.bottom);
  DestroyMenu(menus.bar);
}

TEST_F(MenuTest, AClickOnTheBarOpensThePopupAndAChoiceGivesTheCommand) {
  const Built menus = BuildMenus();
  ASSERT_TRUE(SetMenu(owner_, menus.bar));
  POINT corner{0, 0};
  ClientToScreen(owner_, &corner);
  // The first title starts at the client's left edge; its popup opens
  // below it.
  const POINT popupAt{corner.x, corner.y};
  // Ten pixels above the client's top is inside the band, and 6 from its left edge is inside the
  // first title.
  WinScriptClick(10, corner.x + 6, corner.y - 10);
  // Index 0 is New, whatever the variable's name suggests, and New is the command expected below.
  // The point is 30 right of the popup's corner and 1 + 0 + 9 = 10 below it: a border of 1, no
  // rows before it, and half of an 18 pixel row.
  const POINT save = ItemPoint(popupAt, 0);
  WinScriptMouseMove(20, save.x, save.y);
  WinScriptClick(30, save.x, save.y);
  MSG message;
  // The loop stops at the first command. It also stops once the script and the queue are used up,
  // so a command that never comes fails the checks instead of waiting.
  while (Received(owner_, WM_COMMAND).empty() && (WinScriptPending() || PeekMessage(&message, 0, 0, 0, PM_NOREMOVE)) &&
         GetMessage(&message, 0, 0, 0))
    DispatchMessage(&message);
  // The command must follow the end of the menu loop, so the window handles it with the menu
  // already closed.
  EXPECT_EQ(Sequence(owner_, {WM_INITMENU, WM_ENTERMENULOOP, WM_INITMENUPOPUP, WM_EXITMENULOOP, WM_COMMAND}),
            (std::vector<UINT>{WM_INITMENU, WM_ENTERMENULOOP, WM_INITMENUPOPUP, WM_EXITMENULOOP, WM_COMMAND}));
  ASSERT_EQ(Received(owner_, WM_INITMENUPOPUP).size(), 1u);
  EXPECT_EQ(HMENU(Received(owner_, WM_INITMENUPOPUP)[0].wParam), menus.file);
  ASSERT_EQ(Received(owner_, WM_COMMAND).size(), 1u);
  EXPECT_EQ(LOWORD(Received(owner_, WM_COMMAND)[0].wParam), kNew);
  EXPECT_EQ(GetCapture(), 0u);
  DestroyMenu(menus.bar);
}

TEST_F(MenuTest, MovingAlongTheBarOpensTheNextTitlesPopup) {
  const Built menus = BuildMenus();
  ASSERT_TRUE(SetMenu(owner_, menus.bar));
  POINT corner{0, 0};
  ClientToScreen(owner_, &corner);
  // "File" is narrower than 50 pixels; "Edit" follows it, and its popup
  // opens below it, reaching well to the right.
  WinScriptClick(10, corner.x + 6, corner.y - 10);
  // A move without a button is enough once a popup is open: the pointer over the next title closes
  // File and opens Edit.
  WinScriptMouseMove(20, corner.x + 50, corner.y - 10);
  // The height is that of the second row: 1 for the border, 18 for Undo and 9 to the middle of
  // Cut, 28 below the client's top.
  WinScriptClick(30, corner.x + 80, corner.y + 1 + 18 + 9);
  MSG message;
  while (Received(owner_, WM_COMMAND).empty() && (WinScriptPending() || PeekMessage(&message, 0, 0, 0, PM_NOREMOVE)) &&
         GetMessage(&message, 0, 0, 0))
    DispatchMessage(&message);
  const std::vector<Logged> opened = Received(owner_, WM_INITMENUPOPUP);
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(HMENU(opened[0].wParam), menus.file);
  EXPECT_EQ(HMENU(opened[1].wParam), menus.edit);
  // The low word of lParam is the position of the sub-menu's item in its parent, 1 for Edit.
  EXPECT_EQ(LOWORD(opened[1].lParam), 1);
  // Changing titles stays within one menu loop, so the window is told of its start once although
  // two popups opened.
  EXPECT_EQ(Received(owner_, WM_ENTERMENULOOP).size(), 1u);
  ASSERT_EQ(Received(owner_, WM_COMMAND).size(), 1u);
  EXPECT_EQ(LOWORD(Received(owner_, WM_COMMAND)[0].wParam), kCut);
  DestroyMenu(menus.bar);
}

// Scripted input for a popup at 300, 300: what the user does.
struct TrackCase {
  const char* what;
  // Gets the popup's corner and the present time and queues the input after that time. It has to
  // run before the menu is shown, because TrackPopupMenu does not return until the menu is done.
  std::function<void(POINT, uint32_t)> script;
  // The value the call should return; 0 stands for nothing chosen.
  UINT expected;
};

TEST_F(MenuTest, TrackPopupMenuReturnsTheChoice) {
  const POINT at{300, 300};
  // File holds New, grey Open, a separator, Save and disabled Close. The first Down lands on New
  // and the second passes both Open and the separator to reach Save. Up with nothing selected
  // starts from the end and passes Close, so it reaches Save as well.
  const TrackCase cases[] = {
      {"click on New", [](POINT p, uint32_t t) { WinScriptClick(t + 10, ItemPoint(p, 0).x, ItemPoint(p, 0).y); }, kNew},
      {"escape",
       [](POINT, uint32_t t) {
         WinScriptKey(t + 10, VK_ESCAPE, true, 0);
         WinScriptKey(t + 11, VK_ESCAPE, false, 0);
       },
       0},
      {"click outside", [](POINT, uint32_t t) { WinScriptClick(t + 10, 20, 20); }, 0},
      {"click on grey Open, then escape",
       [](POINT p, uint32_t t) {
         // A click on a grey item chooses nothing, so the script goes on to Escape to close the
         // popup.
         WinScriptClick(t + 10, ItemPoint(p, 1).x, ItemPoint(p, 1).y);
         WinScriptKey(t + 20, VK_ESCAPE, true, 0);
       },
       0},
      {"down, down, enter skips the separator",
       [](POINT, uint32_t t) {
         WinScriptKey(t + 10, VK_DOWN, true, 0);
         WinScriptKey(t + 11, VK_DOWN, true, 0);
         WinScriptKey(t + 12, VK_RETURN, true, 0);
       },
       kSave},
      {"up wraps to the last enabled item",
       [](POINT, uint32_t t) {
         WinScriptKey(t + 10, VK_UP, true, 0);
         WinScriptKey(t + 11, VK_RETURN, true, 0);
       },
       kSave},
  };
  for (const TrackCase& entry : cases) {
    // Some cases press keys without releasing them, so each pass starts from reset input.
    WinInputReset();
    const Built menus = BuildMenus();
    MessageLog().clear();
    entry.script(at, uint32_t(TimeMilliseconds()));
    EXPECT_EQ(TrackPopupMenu(menus.file, TPM_RETURNCMD, at.x, at.y, 0, owner_, nullptr), intptr_t(entry.expected))
        << entry.what;
    EXPECT_EQ(Received(owner_, WM_INITMENUPOPUP).size(), 1u) << entry.what;
    EXPECT_EQ(GetCapture(), 0u) << entry.what;
    // A popup would stand above its owner in the window order, so no window before the owner means
    // that it has been destroyed.
    EXPECT_EQ(GetWindow(owner_, GW_HWNDPREV), 0u) << entry.what << ": the popup window is gone";
    Drain();
    // With TPM_RETURNCMD the choice is the return value alone. Draining first would bring out a
    // command still waiting in the queue.
    EXPECT_TRUE(Received(owner_, WM_COMMAND).empty()) << entry.what;
    DestroyMenu(menus.bar);
  }
}

TEST_F(MenuTest, AnItemWithABreakBeginsTheNextColumnToTheRight) {
  const POINT at{300, 300};
  // Short labels make every column the narrowest popup, 80 wide.
  constexpr int32_t kColumn = 80;
  // C carries the break, so it starts the second column at the top row and D follows under it.
  // Rows therefore count from 0 again in each column.
  const struct {
    const char* what;
    int32_t column, row;
    UINT expected;
  } cases[] = {
      {"first column, second row", 0, 1, 2},
      {"second column, first row", 1, 0, 3},
      {"second column, second row", 1, 1, 4},
  };
  for (const auto& c : cases) {
    WinInputReset();
    const HMENU menu = CreatePopupMenu();
    AppendMenu(menu, MF_STRING, 1, "A");
    AppendMenu(menu, MF_STRING, 2, "B");
    AppendMenu(menu, MF_STRING | MF_MENUBARBREAK, 3, "C");
    AppendMenu(menu, MF_STRING, 4, "D");
    const POINT item = ItemPoint(at, c.row);
    // For D, column 1 and row 1, the click is at x 300 + 30 + 80 = 410 and y 300 + 1 + 18 + 9 =
    // 328.
    WinScriptClick(uint32_t(TimeMilliseconds()) + 10, item.x + c.column * kColumn, item.y);
    EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, at.x, at.y, 0, owner_, nullptr), intptr_t(c.expected)) << c.what;
    DestroyMenu(menu);
  }
}

TEST_F(MenuTest, ASubMenuOpensBesideItsItem) {
  enum : UINT { kFirst = 301, kSecond = 302 };
  const POINT at{300, 300};
  const POINT recent = ItemPoint(at, 1);
  struct Case {
    const char* what;
    bool byMouse;
  };
  for (const Case entry : {Case{"mouse", true}, Case{"keys", false}}) {
    const HMENU menu = CreatePopupMenu(), sub = CreatePopupMenu();
    AppendMenu(sub, MF_STRING, kFirst, "First");
    AppendMenu(sub, MF_STRING, kSecond, "Second");
    AppendMenu(menu, MF_STRING, kNew, "New");
    AppendMenu(menu, MF_POPUP, sub, "Recent");
    MessageLog().clear();
    const uint32_t now = TimeMilliseconds();
    if (entry.byMouse) {
      WinScriptMouseMove(now + 10, recent.x, recent.y);
      // Once the sub-menu is about to show, click its second item: it
      // opens at the outer menu's right edge, level with its item.
      TestHandler() = [&](HWND, UINT message, WPARAM wParam, LPARAM, LRESULT*) {
        // The outer popup announces itself with the same message, so the handle is compared to
        // wait for the sub-menu. Each path returns false, which leaves the message to its usual
        // handling.
        if (message != WM_INITMENUPOPUP || HMENU(wParam) != sub) return false;
        RECT outer;
        // The sub-menu's window is not shown yet at this moment, so the topmost window is still
        // the outer popup.
        GetWindowRect(GetTopWindow(0), &outer);
        // From the outer popup's top, 1 + 18 reaches the row of Recent, another 18 the sub-menu's
        // second row and 9 its middle. The 20 to the right falls inside the sub-menu.
        WinScriptClick(TimeMilliseconds() + 10, outer.right + 20, outer.top + 1 + 18 + 18 + 9);
        return false;
      };
    } else {
      // Down selects New, then Recent; Right opens the sub-menu on First, Down moves to Second and
      // Enter takes it. The keys share one time and are taken in order.
      for (int32_t key : {VK_DOWN, VK_DOWN, VK_RIGHT, VK_DOWN, VK_RETURN}) WinScriptKey(now + 10, key, true, 0);
    }
    EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, at.x, at.y, 0, owner_, nullptr), intptr_t(kSecond)) << entry.what;
    TestHandler() = nullptr;
    const std::vector<Logged> opened = Received(owner_, WM_INITMENUPOPUP);
    ASSERT_EQ(opened.size(), 2u) << entry.what;
    EXPECT_EQ(HMENU(opened[1].wParam), sub) << entry.what;
    EXPECT_EQ(LOWORD(opened[1].lParam), 1) << entry.what;
    EXPECT_EQ(GetWindow(owner_, GW_HWNDPREV), 0u) << entry.what << ": both popup windows are gone";
    WinMenuAnswerNextPopup(kFirst);
    EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, at.x, at.y, 0, owner_, nullptr), intptr_t(kFirst))
        << "an answer may come from a sub-menu";
    DestroyMenu(menu);
    Drain();
  }
}

TEST_F(MenuTest, WithoutReturnCmdTheChoiceComesAsACommand) {
  const Built menus = BuildMenus();
  const POINT at{300, 300};
  WinScriptClick(10, ItemPoint(at, 0).x, ItemPoint(at, 0).y);
  // Without TPM_RETURNCMD the result says just that the call succeeded, so 1 is expected here and
  // not the command.
  EXPECT_EQ(TrackPopupMenu(menus.edit, TPM_LEFTALIGN, at.x, at.y, 0, owner_, nullptr), 1);
  // The command waits in the queue after the call returns, and draining delivers it to the owner.
  Drain();
  ASSERT_EQ(Received(owner_, WM_COMMAND).size(), 1u);
  EXPECT_EQ(LOWORD(Received(owner_, WM_COMMAND)[0].wParam), kUndo);
  DestroyMenu(menus.bar);
}

TEST_F(MenuTest, AnAnswerStandsInForTheUserOnce) {
  const Built menus = BuildMenus();
  struct Case {
    UINT answer, expected;
  };
  // An answer is held to the same rules as a user: disabled Close, grey Open and a command not in
  // the menu all give 0.
  for (const Case entry : {Case{kSave, kSave}, Case{kClose, 0}, Case{kOpen, 0}, Case{999, 0}}) {
    WinMenuAnswerNextPopup(entry.answer);
    EXPECT_EQ(TrackPopupMenu(menus.file, TPM_RETURNCMD, 300, 300, 0, owner_, nullptr), intptr_t(entry.expected))
        << entry.answer;
  }
  WinMenuAnswerNextPopup(kNew);
  EXPECT_EQ(TrackPopupMenu(menus.file, TPM_RETURNCMD, 300, 300, 0, owner_, nullptr), intptr_t(kNew));
  // Used up: with no input to come the loop ends with nothing.
  EXPECT_EQ(TrackPopupMenu(menus.file, TPM_RETURNCMD, 300, 300, 0, owner_, nullptr), 0);
  DestroyMenu(menus.bar);
}

// The bar from the keys, on menus with mnemonics and a shortcut.
TEST_F(MenuTest, TheKeysOpenTheBarAndChooseByArrowsAndMnemonics) {
  // One key event, a press or a release, so that a case can hold Alt down across another key.
  struct Step {
    int32_t key;
    bool down;
  };
  struct Case {
    const char* what;
    std::vector<Step> steps;
    UINT expected;
    size_t popups;  // how many popups opened
  };
  const Step altDown{VK_MENU, true}, altUp{VK_MENU, false};
  auto tap = [](int32_t key) { return std::vector<Step>{{key, true}, {key, false}}; };
  auto join = [](std::initializer_list<std::vector<Step>> parts) {
    std::vector<Step> all;
    for (const std::vector<Step>& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
  };
  // Moving along the bar with no popup open opens nothing, so F10, Right, Down counts one popup.
  // With one open, Left or Right opens the neighbour at once and the count is two. In the wrapping
  // case Left goes from File round to Edit, and Right goes from Edit back to File, where Enter
  // takes New.
  const Case cases[] = {
      {"Alt alone, then Enter twice", join({tap(VK_MENU), tap(VK_RETURN), tap(VK_RETURN)}), kNew, 1},
      {"Alt and F, then S", join({{altDown, {'F', true}, {'F', false}, altUp}, tap('S')}), kSave, 1},
      {"F10, Right, Down opens Edit on Undo, Down, Enter",
       join({tap(VK_F10), tap(VK_RIGHT), tap(VK_DOWN), tap(VK_DOWN), tap(VK_RETURN)}), kCut, 1},
      {"Alt and E, Left to File, Enter", join({{altDown, {'E', true}, {'E', false}, altUp}, tap(VK_LEFT),
                                                tap(VK_RETURN)}),
       kNew, 2},
      {"Right from the last popup wraps to the first", join({tap(VK_F10), tap(VK_LEFT), tap(VK_RETURN),
                                                              tap(VK_RIGHT), tap(VK_RETURN)}),
       kNew, 2},
      {"a grey item's mnemonic does nothing", join({tap(VK_F10), tap(VK_RETURN), tap('O'), tap(VK_ESCAPE)}), 0, 1},
      {"Alt then Escape", join({tap(VK_MENU), tap(VK_ESCAPE)}), 0, 0},
      {"Alt pressed twice leaves the bar", join({tap(VK_MENU), tap(VK_MENU)}), 0, 0},
  };
  for (const Case& entry : cases) {
    HMENU bar = CreateMenu(), file = CreatePopupMenu(), edit = CreatePopupMenu();
    // The letter after the ampersand is the mnemonic, and the text after the tab is the shortcut
    // shown beside the label.
    AppendMenu(file, MF_STRING, kNew, "&New\tCtrl+N");
    AppendMenu(file, MF_STRING | MF_GRAYED, kOpen, "&Open...");
    AppendMenu(file, MF_STRING, kSave, "&Save");
    AppendMenu(edit, MF_STRING, kUndo, "&Undo\t Ctrl+Z");
    AppendMenu(edit, MF_STRING, kCut, "Cu&t");
    AppendMenu(bar, MF_POPUP, file, "&File");
    AppendMenu(bar, MF_POPUP, edit, "&Edit");
    ASSERT_TRUE(SetMenu(owner_, bar));
    Drain();
    MessageLog().clear();
    uint32_t at = TimeMilliseconds() + 10;
    // The time is raised before use, so events come 10 ms apart and the order of the steps is
    // kept.
    for (const Step& step : entry.steps) WinScriptKey(at += 10, step.key, step.down, 0);
    RunScript();
    const std::vector<Logged> commands = Received(owner_, WM_COMMAND);
    // A case without a command compares as 0, which also avoids reading the first entry of an
    // empty list.
    EXPECT_EQ(commands.empty() ? 0u : LOWORD(commands[0].wParam), entry.expected) << entry.what;
    EXPECT_EQ(Received(owner_, WM_INITMENUPOPUP).size(), entry.popups) << entry.what;
    EXPECT_EQ(GetCapture(), 0u) << entry.what;
    // The bar is taken off the window before it is destroyed, so the owner does not keep a dead
    // handle into the next pass.
    SetMenu(owner_, 0);
    DestroyMenu(bar);
  }
}

// Releasing Alt opens the bar when nothing else was pressed in between. Here Control and K come
// while Alt is down, so its release must pass without effect.
TEST_F(MenuTest, AltWithAnotherKeyDoesNotOpenTheBar) {
  const Built menus = BuildMenus();
  ASSERT_TRUE(SetMenu(owner_, menus.bar));
  Drain();
  MessageLog().clear();
  const uint32_t at = TimeMilliseconds() + 10;
  WinScriptKey(at, VK_MENU, true, 0);
  WinScriptKey(at + 10, VK_CONTROL, true, 0);
  WinScriptKey(at + 20, 'K', true, 0);
  WinScriptKey(at + 30, 'K', false, 0);
  WinScriptKey(at + 40, VK_CONTROL, false, 0);
  WinScriptKey(at + 50, VK_MENU, false, 0);
  RunScript();
  // WM_INITMENU comes first when a bar is entered, so its absence shows that the menu loop never
  // began.
  EXPECT_TRUE(Received(owner_, WM_INITMENU).empty());
  SetMenu(owner_, 0);
  DestroyMenu(menus.bar);
}

}  // namespace
