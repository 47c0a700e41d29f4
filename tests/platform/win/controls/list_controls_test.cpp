// List boxes and combo boxes: the string messages the program sends, each
// answered as published; the user's clicks, keys and wheel with what the
// parent is told; a list longer than the box scrolled by its bar; the
// combo box's field, its dropped list and its edit.
#include "platform/win/controls/list_controls.h"

#include <string>
#include <vector>

#include "platform/win/manager/win_keys.h"
#include "tests/platform/win/controls_fixture.h"

namespace {

using CommandList = std::vector<std::pair<uint16_t, uint16_t>>;

// List boxes are made with the id 8 and combo boxes with the id 9, and those ids are the first
// half of the pairs that the tests compare with Commands(). Both makers drain the queue and empty
// the message log last, so a test hears nothing of the control's creation and filling.
class ListControlsTest : public ControlsTest {
 protected:
  // The rows go in one by one with LB_ADDSTRING, so a list with LBS_SORT may hold them in another
  // order than the one given.
  HWND List(uint32_t style, const std::vector<const char*>& rows, int32_t height = 120) {
    const HWND list = Control(WC_LISTBOX, nullptr, style, 10, 10, 200, height, 8);
    for (const char* row : rows) SendMessage(list, LB_ADDSTRING, 0, LPARAM(row));
    Drain();
    MessageLog().clear();
    return list;
  }

  // The height of 150 is that of the box with its list dropped. Closed, the box keeps to its
  // field, which is less than 40 high.
  HWND Combo(uint32_t style, const std::vector<const char*>& rows) {
    const HWND combo = Control(WC_COMBOBOX, nullptr, style, 10, 10, 200, 150, 9);
    for (const char* row : rows) SendMessage(combo, CB_ADDSTRING, 0, LPARAM(row));
    Drain();
    MessageLog().clear();
    return combo;
  }

  // Works for both controls, because LB_ERR and CB_ERR are the same value, -1. The message carries
  // no buffer size, so a row read through here must fit in 63 characters and the closing zero.
  static std::string RowText(HWND control, UINT message, WPARAM index) {
    char text[64] = {};
    return SendMessage(control, message, index, LPARAM(text)) == LB_ERR ? "(error)" : text;
  }

  // The point is in the list's client coordinates, as Click and Drag are given it; a scripted
  // mouse move needs it turned into screen coordinates first.
  static POINT RowCentre(HWND list, int32_t index) {
    RECT row{};
    SendMessage(list, LB_GETITEMRECT, WPARAM(index), LPARAM(&row));
    return {(row.left + row.right) / 2, (row.top + row.bottom) / 2};
  }

  // A key is released before the next goes down, so a modifier cannot be held by naming it in the
  // list. A test that needs Shift held scripts its press before this call and its release after
  // it.
  static void Keys(const std::vector<int32_t>& keys) {
    const uint32_t now = TimeMilliseconds();
    for (int32_t key : keys) {
      WinScriptKey(now, key, true, 0);
      WinScriptKey(now, key, false, 0);
    }
    AdvanceMs(1);
    Drain();
  }

  // The journal is emptied before the repaint, so the texts returned come from this one painting
  // and not from earlier ones. They stand in the order they were drawn, which lets a test compare
  // the rows from top to bottom.
  static std::vector<std::string> Drawn(HWND window) {
    DrawTextJournalClear();
    InvalidateRect(window, nullptr, false);
    Drain();
    std::vector<std::string> texts;
    for (const DrawTextRecord& record : DrawnBy(window)) texts.push_back(record.text);
    return texts;
  }

  // The list a combo box drops down.
  static HWND DroppedList(HWND combo) {
    // Found by position: the window 20 pixels in from the field's left edge and 5 below its
    // bottom. That is the list only while it is down; at other times the same point belongs to
    // whatever window lies there.
    RECT field;
    GetWindowRect(combo, &field);
    return WindowFromPoint(POINT{field.left + 20, field.bottom + 5});
  }
};

// One message sent and the answer it must give. The text is null for messages that take none.
struct StringCase {
  const char* name;
  UINT message;
  WPARAM wParam;
  const char* text;
  LRESULT result;
};

// The cases run in order on one control, and the later ones rest on the rows and the selection
// that the earlier ones left. A case put in, moved or taken out changes the answers expected after
// it.
TEST_F(ListControlsTest, StringMessagesAnswerAsPublishedOnBothControls) {
  // After the inserts the rows are F10, F11, F12 and Middle Mouse Button. A find starts at the row
  // after the one given, so from 2 it tries row 3, comes round and answers 0, while from 0 it
  // answers 1; -1 starts at the top. Selecting by "mid" takes row 3, and deleting row 0 then
  // leaves three rows with the selection at 2.
  const std::vector<StringCase> cases = {
      {"add", LB_ADDSTRING, 0, "F10", 0},
      {"add", LB_ADDSTRING, 0, "F12", 1},
      {"insert", LB_INSERTSTRING, 1, "F11", 1},
      {"insert at the end", LB_INSERTSTRING, WPARAM(-1), "Middle Mouse Button", 3},
      {"insert past the end", LB_INSERTSTRING, 9, "Mouse Button 4", LB_ERR},
      {"count", LB_GETCOUNT, 0, nullptr, 4},
      {"length", LB_GETTEXTLEN, 3, nullptr, 19},
      {"length past the end", LB_GETTEXTLEN, 4, nullptr, LB_ERR},
      {"find a prefix", LB_FINDSTRING, WPARAM(-1), "f1", 0},
      {"find after a row, coming round", LB_FINDSTRING, 2, "f1", 0},
      {"find after the first", LB_FINDSTRING, 0, "F1", 1},
      {"find exactly", LB_FINDSTRINGEXACT, WPARAM(-1), "middle mouse button", 3},
      {"no exact match for a prefix", LB_FINDSTRINGEXACT, WPARAM(-1), "Middle", LB_ERR},
      {"select", LB_SETCURSEL, 2, nullptr, 2},
      {"read the selection", LB_GETCURSEL, 0, nullptr, 2},
      {"select nothing", LB_SETCURSEL, WPARAM(-1), nullptr, LB_ERR},
      {"nothing selected", LB_GETCURSEL, 0, nullptr, LB_ERR},
      {"select by prefix", LB_SELECTSTRING, WPARAM(-1), "mid", 3},
      {"delete gives the rows left", LB_DELETESTRING, 0, nullptr, 3},
      {"the selection follows its row", LB_GETCURSEL, 0, nullptr, 2},
      {"delete past the end", LB_DELETESTRING, 3, nullptr, LB_ERR},
  };
  // The table is written with list box messages, and this maps each one to the combo box message
  // that does the same. A new message in the table needs its pair here, or a combo box would be
  // sent the list box's number.
  const std::vector<std::pair<UINT, UINT>> toCombo = {
      {LB_ADDSTRING, CB_ADDSTRING},       {LB_INSERTSTRING, CB_INSERTSTRING}, {LB_GETCOUNT, CB_GETCOUNT},
      {LB_GETTEXTLEN, CB_GETLBTEXTLEN},   {LB_FINDSTRING, CB_FINDSTRING},     {LB_FINDSTRINGEXACT, CB_FINDSTRINGEXACT},
      {LB_SETCURSEL, CB_SETCURSEL},       {LB_GETCURSEL, CB_GETCURSEL},       {LB_SELECTSTRING, CB_SELECTSTRING},
      {LB_DELETESTRING, CB_DELETESTRING},
  };
  for (const bool combo : {false, true}) {
    SCOPED_TRACE(combo ? "combo box" : "list box");
    // The list gets LBS_NOTIFY so that the check for an empty command list further down means
    // something: without that style it would be silent in any case.
    const HWND control = combo ? Combo(CBS_DROPDOWNLIST, {}) : List(LBS_NOTIFY, {});
    for (const StringCase& c : cases) {
      SCOPED_TRACE(c.name);
      UINT message = c.message;
      // The comparison is with the case's own message and not with the one being replaced, so a
      // number once translated cannot match a second pair.
      for (const auto& pair : toCombo)
        if (combo && pair.first == c.message) message = pair.second;
      EXPECT_EQ(SendMessage(control, message, c.wParam, LPARAM(c.text)), c.result);
    }
    // The table leaves F11, F12 and Middle Mouse Button, so row 0 is F11 and row 3 is one past the
    // end.
    EXPECT_EQ(RowText(control, combo ? CB_GETLBTEXT : LB_GETTEXT, 0), "F11");
    EXPECT_EQ(RowText(control, combo ? CB_GETLBTEXT : LB_GETTEXT, 3), "(error)");
    // The address of a local serves as a datum as wide as a pointer. Where pointers have 64 bits,
    // a control that kept only 32 of them would most likely hand back another value.
    int anchor = 0;
    const auto data = reinterpret_cast<LPARAM>(&anchor);
    EXPECT_EQ(SendMessage(control, combo ? CB_SETITEMDATA : LB_SETITEMDATA, 1, data), LB_OKAY);
    EXPECT_EQ(SendMessage(control, combo ? CB_GETITEMDATA : LB_GETITEMDATA, 1, 0), data);
    EXPECT_EQ(SendMessage(control, combo ? CB_GETITEMDATA : LB_GETITEMDATA, 7, 0), LB_ERR);
    EXPECT_TRUE(Commands().empty());  // nothing the program does is told back
    SendMessage(control, combo ? CB_RESETCONTENT : LB_RESETCONTENT, 0, 0);
    EXPECT_EQ(SendMessage(control, combo ? CB_GETCOUNT : LB_GETCOUNT, 0, 0), 0);
    DestroyWindow(control);
  }
}

// Regard to case would put "low" after the capitals, as High, Medium, None, low. "Insane" then
// goes between "High" and "low", and the answer to LB_ADDSTRING is the row where it landed, 1, not
// the end of the list.
TEST_F(ListControlsTest, ASortedListPlacesEachStringAlphabeticallyWithoutRegardToCase) {
  const HWND list = List(LBS_SORT, {"None", "low", "Medium", "High"});
  std::vector<std::string> rows;
  for (WPARAM index = 0; index < 4; ++index) rows.push_back(RowText(list, LB_GETTEXT, index));
  EXPECT_EQ(rows, (std::vector<std::string>{"High", "low", "Medium", "None"}));
  EXPECT_EQ(SendMessage(list, LB_ADDSTRING, 0, LPARAM("Insane")), 1);
}

// The selection and the focus change with or without LBS_NOTIFY; the style decides only whether
// the parent is told.
TEST_F(ListControlsTest, ClicksAndDoubleClicksSelectAndTellTheParentOnlyWithNotify) {
  for (const bool notify : {true, false}) {
    SCOPED_TRACE(notify);
    const HWND list = List(notify ? LBS_NOTIFY : 0, {"F10", "F11", "F12"});
    Click(list, RowCentre(list, 2));
    EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(GetFocus(), list);
    Click(list, RowCentre(list, 2));  // the second click of a double click
    // The first click gives the focus and then the change of selection. The second finds row 2
    // already selected, so it adds a double click and no second LBN_SELCHANGE.
    EXPECT_EQ(Commands(),
              (notify ? CommandList{{8, LBN_SETFOCUS}, {8, LBN_SELCHANGE}, {8, LBN_DBLCLK}} : CommandList{}));
    DestroyWindow(list);
    // The clock moves on so that the first click on the next round's list, at the same place, does
    // not pair with the last one here as a double click.
    AdvanceMs(1000);
  }
}

TEST_F(ListControlsTest, ADragWithTheButtonHeldMovesTheSelectionAlong) {
  const HWND list = List(LBS_NOTIFY, {"F10", "F11", "F12", "Middle Mouse Button"});
  // The button goes down on row 0 and the pointer passes over rows 2 and 3. The last point, at y
  // 500, lies far below a list 120 high: the selection stays on row 3, so three rows taken give
  // three notices and the fourth point gives none.
  Drag(list, {RowCentre(list, 0), RowCentre(list, 2), RowCentre(list, 3), {100, 500}});
  EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 3);
  EXPECT_EQ(Commands(), (CommandList{{8, LBN_SETFOCUS}, {8, LBN_SELCHANGE}, {8, LBN_SELCHANGE}, {8, LBN_SELCHANGE}}));
  // The list captures the mouse to follow the drag and must let it go when the button comes up, or
  // later clicks elsewhere would still reach it.
  EXPECT_EQ(GetCapture(), 0u);
}

// Keys typed with nothing selected, and the row that must be selected afterwards.
struct KeyCase {
  std::vector<int32_t> keys;
  int32_t selected;
};

TEST_F(ListControlsTest, KeysMoveTheSelectionAndTellTheParent) {
  // With nothing selected, Down takes row 0 and page down lands on row 3. From the last row, 5,
  // page up goes to 5 - 3 = 2. The letter M finds the first row that begins with it, row 3.
  const std::vector<KeyCase> cases = {
      {{VK_DOWN}, 0},         {{VK_DOWN, VK_DOWN}, 1}, {{VK_END}, 5},           {{VK_END, VK_UP}, 4},
      {{VK_END, VK_HOME}, 0}, {{VK_NEXT}, 3},          {{VK_END, VK_PRIOR}, 2}, {{'M'}, 3},
  };
  // Rows of 18 and a height of 4 rows: a page moves three rows.
  const HWND list = List(LBS_NOTIFY, {"F10", "F11", "F12", "Middle Mouse Button", "Mouse Button 4", "Mouse Button 5"});
  // The height of a row is asked of the control, so the box below is made to hold four whole rows
  // whatever font is in use, and the page cases stay true.
  const int32_t rowHeight = int32_t(SendMessage(list, LB_GETITEMHEIGHT, 0, 0));
  MoveWindow(list, 10, 10, 200, 4 * rowHeight + 2, true);
  SetFocus(list);
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.selected);
    // Each case starts with nothing selected and an empty log, so neither the row nor the notices
    // of the case before can count for this one.
    SendMessage(list, LB_SETCURSEL, WPARAM(-1), 0);
    MessageLog().clear();
    Keys(c.keys);
    EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), c.selected);
    // Without this stop, back() on an empty list would be undefined. Just the last notice is
    // compared, since the number differs by case: End and then Home change the selection twice,
    // Down alone once.
    ASSERT_FALSE(Commands().empty());
    EXPECT_EQ(Commands().back(), (std::pair<uint16_t, uint16_t>{8, LBN_SELCHANGE}));
  }
}

// A click or the space bar turns one row on or off and leaves the others alone. The four
// LBN_SELCHANGE come from the three clicks and the space; moving the caret with Up tells the
// parent nothing.
TEST_F(ListControlsTest, AMultipleSelectionListTogglesRowsByClickAndSpace) {
  const HWND list = List(LBS_NOTIFY | LBS_MULTIPLESEL, {"F10", "F11", "F12", "Middle Mouse Button"});
  Click(list, RowCentre(list, 1));
  AdvanceMs(1000);
  Click(list, RowCentre(list, 3));
  SetFocus(list);
  Keys({VK_UP, VK_SPACE});  // the caret moves to row 2 and selects it
  int32_t rows[8] = {};
  // The 8 is the room in the array, and the answer is the number of rows written, in rising order.
  // Clicks took rows 1 and 3, and the space took row 2.
  EXPECT_EQ(SendMessage(list, LB_GETSELITEMS, 8, LPARAM(rows)), 3);
  EXPECT_EQ(std::vector<int32_t>(rows, rows + 3), (std::vector<int32_t>{1, 2, 3}));
  AdvanceMs(1000);
  Click(list, RowCentre(list, 1));
  EXPECT_EQ(SendMessage(list, LB_GETSEL, 1, 0), 0);
  EXPECT_GT(SendMessage(list, LB_GETSEL, 2, 0), 0);
  EXPECT_EQ(SendMessage(list, LB_GETSELCOUNT, 0, 0), 2);
  EXPECT_EQ(
      Commands(),
      (CommandList{{8, LBN_SETFOCUS}, {8, LBN_SELCHANGE}, {8, LBN_SELCHANGE}, {8, LBN_SELCHANGE}, {8, LBN_SELCHANGE}}));
  // LB_SETCURSEL belongs to lists with a single selection and is answered with an error here.
  // LB_SETSEL takes its place: row -1 means every row, which selects all four, and row 9 does not
  // exist.
  EXPECT_EQ(SendMessage(list, LB_SETCURSEL, 0, 0), LB_ERR);
  EXPECT_EQ(SendMessage(list, LB_SETSEL, 1, -1), LB_OKAY);
  EXPECT_EQ(SendMessage(list, LB_GETSELCOUNT, 0, 0), 4);
  EXPECT_EQ(SendMessage(list, LB_SETSEL, 0, 9), LB_ERR);
}

TEST_F(ListControlsTest, AnExtendedSelectionTakesARangeWithShiftAndTogglesWithCtrl) {
  const HWND list = List(LBS_NOTIFY | LBS_EXTENDEDSEL, {"F10", "F11", "F12", "Middle Mouse Button", "Mouse Button 4"});
  // The modifier is down before the click and comes up after it, so the list sees it held at the
  // press. A modifier of 0 stands for a plain click.
  auto clickWith = [&](int32_t modifier, int32_t row) {
    if (modifier != 0) WinScriptKey(TimeMilliseconds(), modifier, true, 0);
    Click(list, RowCentre(list, row));
    if (modifier != 0) WinScriptKey(TimeMilliseconds(), modifier, false, 0);
    AdvanceMs(1000);  // no double click
    Drain();
  };
  // An error is answered with -1, and without the lower bound of 0 the vector would be built from
  // a range that ends before it begins.
  auto selected = [&] {
    int32_t rows[8] = {};
    const auto count = SendMessage(list, LB_GETSELITEMS, 8, LPARAM(rows));
    return std::vector<int32_t>(rows, rows + std::max<LRESULT>(0, count));
  };
  // The plain click on row 1 sets the anchor, and Shift on row 3 takes everything between. Ctrl
  // then turns off row 2 alone, and the last plain click drops the rest for row 4, which becomes
  // the anchor for the keys below.
  clickWith(0, 1);
  clickWith(VK_SHIFT, 3);
  EXPECT_EQ(selected(), (std::vector<int32_t>{1, 2, 3}));
  clickWith(VK_CONTROL, 2);
  EXPECT_EQ(selected(), (std::vector<int32_t>{1, 3}));
  clickWith(0, 4);
  EXPECT_EQ(selected(), (std::vector<int32_t>{4}));
  SetFocus(list);
  const uint32_t now = TimeMilliseconds();
  // Shift is scripted around Keys, which releases each key it presses. Two Ups move the caret from
  // row 4 to row 2 while the anchor stays on 4, so rows 2 to 4 are selected and the caret is at
  // the moving end.
  WinScriptKey(now, VK_SHIFT, true, 0);
  Keys({VK_UP, VK_UP});
  WinScriptKey(TimeMilliseconds(), VK_SHIFT, false, 0);
  AdvanceMs(1);
  Drain();
  EXPECT_EQ(selected(), (std::vector<int32_t>{2, 3, 4}));
  EXPECT_EQ(SendMessage(list, LB_GETCARETINDEX, 0, 0), 2);
}

TEST_F(ListControlsTest, ALongListScrollsByItsBarTheWheelAndTheKeys) {
  std::vector<std::string> names;
  for (int row = 0; row < 30; ++row) names.push_back("Row " + std::to_string(100 + row));
  // The pointers are taken in a second pass, once all the names are in. Growing the vector of
  // strings moves them, and a pointer taken earlier could be left dangling.
  std::vector<const char*> rows;
  for (const std::string& name : names) rows.push_back(name.c_str());
  const HWND list = List(LBS_NOTIFY | WS_VSCROLL, rows);
  const int32_t rowHeight = int32_t(SendMessage(list, LB_GETITEMHEIGHT, 0, 0));
  // Five whole rows fit, so with 30 rows the greatest top row is 30 - 5 = 25, the value that End
  // must reach below.
  MoveWindow(list, 10, 10, 200, 5 * rowHeight + 2, true);
  Drain();
  EXPECT_EQ(Drawn(list), (std::vector<std::string>{"Row 100", "Row 101", "Row 102", "Row 103", "Row 104"}));

  // The scroll bar is a child window of the list, and so it can be clicked and asked for its
  // position like any other control.
  const HWND bar = GetWindow(list, GW_CHILD);
  ASSERT_NE(bar, 0u);
  EXPECT_TRUE(IsWindowVisible(bar));
  RECT barRect;
  GetClientRect(bar, &barRect);
  Click(bar, {barRect.right / 2, barRect.bottom - 3});  // its down arrow
  EXPECT_EQ(SendMessage(list, LB_GETTOPINDEX, 0, 0), 1);

  SetFocus(list);
  // A negative turn scrolls down, and one notch is three rows: the arrow left the top at 1, so it
  // becomes 4.
  WinScriptWheel(TimeMilliseconds(), -WHEEL_DELTA, false);
  AdvanceMs(1);
  Drain();
  EXPECT_EQ(SendMessage(list, LB_GETTOPINDEX, 0, 0), 4);
  Keys({VK_END});
  EXPECT_EQ(SendMessage(list, LB_GETTOPINDEX, 0, 0), 25);
  EXPECT_EQ(Drawn(list).back(), "Row 129");
  EXPECT_EQ(GetScrollPos(bar, SB_CTL), 25);
  // With no rows there is nothing to scroll, and the list hides its bar rather than leave it
  // disabled.
  SendMessage(list, LB_RESETCONTENT, 0, 0);
  Drain();
  EXPECT_FALSE(IsWindowVisible(bar));
}

TEST_F(ListControlsTest, AComboBoxKeepsItsFieldsHeightAndShowsTheSelection) {
  const HWND combo = Combo(CBS_DROPDOWNLIST, {"None", "Low", "Medium", "High"});
  RECT field;
  GetWindowRect(combo, &field);
  EXPECT_LT(field.bottom - field.top, 40);
  RECT dropped{};
  SendMessage(combo, CB_GETDROPPEDCONTROLRECT, 0, LPARAM(&dropped));
  EXPECT_EQ(dropped.bottom - dropped.top, 150);
  EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), CB_ERR);
  SendMessage(combo, CB_SETCURSEL, 2, 0);
  EXPECT_EQ(Text(combo), "Medium");
  // A closed box draws the selected string and none of the list's other rows.
  EXPECT_EQ(Drawn(combo), (std::vector<std::string>{"Medium"}));
  EXPECT_TRUE(Commands().empty());
}

TEST_F(ListControlsTest, AComboBoxsFieldAndListTakeItsFont) {
  const HWND combo = Combo(CBS_DROPDOWNLIST, {"None", "Low"});
  RECT before;
  GetWindowRect(combo, &before);
  const LRESULT rowBefore = SendMessage(combo, CB_GETITEMHEIGHT, 0, 0);
  // A negative height asks for characters 30 pixels high, well above the font in use before, so
  // the checks need only a growth of more than 10. The field grows downward and its top stays.
  const HFONT font = CreateFont(-30, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Sans");
  SendMessage(combo, WM_SETFONT, WPARAM(font), 1);
  EXPECT_EQ(HFONT(SendMessage(combo, WM_GETFONT, 0, 0)), font);
  RECT after;
  GetWindowRect(combo, &after);
  EXPECT_EQ(after.top, before.top);
  EXPECT_GT(after.bottom - after.top, before.bottom - before.top + 10);
  EXPECT_GT(SendMessage(combo, CB_GETITEMHEIGHT, 0, 0), rowBefore + 10);
  // The box goes before the font it was given, so it does not hold a deleted font.
  DestroyWindow(combo);
  DeleteObject(font);
}

TEST_F(ListControlsTest, AClickDropsTheListAndAReleaseOnARowChoosesIt) {
  const HWND combo = Combo(CBS_DROPDOWNLIST, {"None", "Low", "Medium", "High"});
  SendMessage(combo, CB_SETCURSEL, 0, 0);
  Click(combo, {100, 10});
  EXPECT_EQ(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0), 1);
  // The test goes on to use this handle after the list has closed and dropped again, since closing
  // hides the window and does not destroy it.
  const HWND list = DroppedList(combo);
  ASSERT_NE(list, combo);
  ASSERT_TRUE(IsWindowVisible(list));
  EXPECT_EQ(Drawn(list), (std::vector<std::string>{"None", "Low", "Medium", "High"}));
  // The focus stays with the combo box while its list is down, so the keys go to the box and the
  // list needs no focus of its own.
  EXPECT_EQ(GetFocus(), combo);
  Click(list, RowCentre(list, 2));
  EXPECT_EQ(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0), 0);
  EXPECT_FALSE(IsWindowVisible(list));
  EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), 2);
  EXPECT_EQ(Text(combo), "Medium");
  // The order matters to a parent: the choice is announced, the list closes, and LBN-style news of
  // the new selection, CBN_SELCHANGE, comes last.
  EXPECT_EQ(
      Commands(),
      (CommandList{{9, CBN_SETFOCUS}, {9, CBN_DROPDOWN}, {9, CBN_SELENDOK}, {9, CBN_CLOSEUP}, {9, CBN_SELCHANGE}}));

  // Hovering over a row and pressing outside leaves the selection as it was.
  AdvanceMs(1000);
  Click(combo, {100, 10});
  MessageLog().clear();
  POINT over = RowCentre(list, 3);
  ClientToScreen(list, &over);
  WinScriptMouseMove(TimeMilliseconds(), over.x, over.y);
  AdvanceMs(1);
  Drain();
  // The point is relative to the combo box, and y 300 lies below its whole dropped height of 150.
  // The press closes the list as a cancel, so no CBN_SELCHANGE follows although row 3 was under
  // the pointer.
  Click(combo, {100, 300});
  EXPECT_EQ(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0), 0);
  EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), 2);
  EXPECT_EQ(Commands(), (CommandList{{9, CBN_SELENDCANCEL}, {9, CBN_CLOSEUP}}));
  EXPECT_EQ(GetCapture(), 0u);
}

TEST_F(ListControlsTest, ADroppedListScrollsByItsBarAndStaysDownForAChoice) {
  std::vector<std::string> names;
  for (int row = 0; row < 20; ++row) names.push_back("Port " + std::to_string(row + 1));
  std::vector<const char*> rows;
  for (const std::string& name : names) rows.push_back(name.c_str());
  const HWND combo = Combo(CBS_DROPDOWNLIST, rows);
  Click(combo, {100, 10});
  const HWND list = DroppedList(combo);
  const HWND bar = GetWindow(list, GW_CHILD);
  ASSERT_NE(bar, 0u);
  ASSERT_TRUE(IsWindowVisible(bar));
  RECT barRect;
  GetClientRect(bar, &barRect);
  // Two presses on the down arrow move the top row from 0 to 2. They fall within the dropped
  // list's own bar, so they must not count as presses outside, which would close it; the list also
  // keeps the mouse capture.
  Click(bar, {barRect.right / 2, barRect.bottom - 3});
  Click(bar, {barRect.right / 2, barRect.bottom - 3});
  EXPECT_EQ(SendMessage(combo, CB_GETTOPINDEX, 0, 0), 2);
  EXPECT_EQ(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0), 1);
  EXPECT_EQ(GetCapture(), list);
  // Row 3 is in view with the top at 2. The names count from 1 and the rows from 0, which is why
  // it reads "Port 4".
  Click(list, RowCentre(list, 3));
  EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), 3);
  EXPECT_EQ(Text(combo), "Port 4");
  EXPECT_EQ(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0), 0);
}

// The notices are compared whole and in order, so a case also fails on one notice too many.
struct ComboKeyCase {
  const char* name;
  std::vector<int32_t> keys;
  int32_t selected;  // from 1
  CommandList told;
};

TEST_F(ListControlsTest, KeysMoveTheSelectionOrDropTheListAndChooseOrCancel) {
  // Each case starts from row 1. Up at row 0 changes nothing, so Home and Up give one notice. With
  // the list down, the arrows move from 1 to 3 without telling the parent, and CBN_SELCHANGE comes
  // once after Return; Escape brings back row 1 and leaves it out.
  const std::vector<ComboKeyCase> cases = {
      {"down", {VK_DOWN}, 2, {{9, CBN_SELCHANGE}}},
      {"home", {VK_HOME}, 0, {{9, CBN_SELCHANGE}}},
      {"end", {VK_END}, 3, {{9, CBN_SELCHANGE}}},
      {"up at the top stays", {VK_HOME, VK_UP}, 0, {{9, CBN_SELCHANGE}}},
      {"a letter", {'H'}, 3, {{9, CBN_SELCHANGE}}},
      {"drop, move and choose",
       {VK_F4, VK_DOWN, VK_DOWN, VK_RETURN},
       3,
       {{9, CBN_DROPDOWN}, {9, CBN_SELENDOK}, {9, CBN_CLOSEUP}, {9, CBN_SELCHANGE}}},
      {"drop, move and cancel",
       {VK_F4, VK_DOWN, VK_ESCAPE},
       1,
       {{9, CBN_DROPDOWN}, {9, CBN_SELENDCANCEL}, {9, CBN_CLOSEUP}}},
  };
  const HWND combo = Combo(CBS_DROPDOWNLIST, {"None", "Low", "Medium", "High"});
  SetFocus(combo);
  for (const ComboKeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    SendMessage(combo, CB_SETCURSEL, 1, 0);
    // Besides the notices of the case before, this drops the CBN_SETFOCUS that the call to
    // SetFocus above caused.
    MessageLog().clear();
    Keys(c.keys);
    EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), c.selected);
    EXPECT_EQ(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0), 0);
    EXPECT_EQ(Commands(), c.told);
  }
}

TEST_F(ListControlsTest, ADropDownsEditTellsTheUsersTypingButNotTheProgramsText) {
  const HWND combo = Combo(CBS_DROPDOWN, {"32", "64", "128"});
  // The edit of a CBS_DROPDOWN box is its child window. Text set on the box goes to the edit, and
  // so does the focus.
  const HWND edit = GetWindow(combo, GW_CHILD);
  ASSERT_NE(edit, 0u);
  SendMessage(combo, CB_SETCURSEL, 1, 0);
  EXPECT_EQ(Text(edit), "64");
  SetWindowText(combo, "48");
  EXPECT_EQ(Text(edit), "48");
  EXPECT_TRUE(Commands().empty());
  SetFocus(combo);
  EXPECT_EQ(GetFocus(), edit);
  // Selecting the whole text makes the typed character replace "48", which leaves "9" and not
  // "489".
  SendMessage(edit, EM_SETSEL, 0, -1);
  WinScriptCharacter(TimeMilliseconds(), '9');
  AdvanceMs(1);
  Drain();
  EXPECT_EQ(Text(combo), "9");
  EXPECT_EQ(Commands(), (CommandList{{9, CBN_SETFOCUS}, {9, CBN_EDITUPDATE}, {9, CBN_EDITCHANGE}}));
  MessageLog().clear();
  Keys({VK_DOWN});  // the arrows in the edit move the selection
  // Down goes on from row 1, selected before the text was replaced, to row 2. The edit's new text
  // is the program's doing, so the notices below hold a change of selection and no edit change.
  EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), 2);
  EXPECT_EQ(Text(edit), "128");
  SetFocus(frame_);
  EXPECT_EQ(Commands(), (CommandList{{9, CBN_SELCHANGE}, {9, CBN_KILLFOCUS}}));
}

}  // namespace

namespace {

// An owner-drawn list asks its parent to draw every row it shows, each in
// its row's rectangle with its datum and selection, and draws none of its
// rows' text itself; the strings stay for the messages that read them.
TEST_F(ListControlsTest, AnOwnerDrawnListHasItsParentDrawEachRowShown) {
  // What is kept of each drawing request. The values are copied out, because the structure behind
  // the message is good only while the message is being handled.
  struct Drawn {
    UINT row;
    RECT rect;
    uintptr_t data;
    bool selected;
  };
  std::vector<Drawn> drawn;
  // Returning false passes a message on as unhandled, so the test answers WM_DRAWITEM alone.
  TestHandler() = [&](HWND window, UINT message, WPARAM, LPARAM lParam, LRESULT* result) {
    if (window != frame_ || message != WM_DRAWITEM) return false;
    const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
    EXPECT_EQ(item->CtlType, ODT_LISTBOX);
    EXPECT_EQ(item->CtlID, 8u);
    drawn.push_back({item->itemID, item->rcItem, item->itemData, (item->itemState & ODS_SELECTED) != 0});
    // The blue depends on the row, 200 for row 0 up to 202 for row 2, so the pixels read later
    // show which row's request painted that place.
    const HBRUSH brush = CreateSolidBrush(RGB(0, 0, 200 + item->itemID));
    FillRect(item->hDC, &item->rcItem, brush);
    DeleteObject(brush);
    *result = 1;
    return true;
  };
  const HWND list = List(LBS_OWNERDRAWFIXED | LBS_HASSTRINGS, {"one", "two", "three"});
  SendMessage(list, LB_SETITEMDATA, 1, 77);
  SendMessage(list, LB_SETCURSEL, 2, 0);
  // Requests from the first painting are dropped, so the count of three belongs to the one repaint
  // below.
  drawn.clear();
  InvalidateRect(list, nullptr, true);
  Drain();
  ASSERT_EQ(drawn.size(), 3u);
  for (UINT row = 0; row < 3; ++row) {
    SCOPED_TRACE(row);
    EXPECT_EQ(drawn[row].row, row);
    EXPECT_EQ(drawn[row].selected, row == 2);
    // The rows lie one under the other, each the row's own colour.
    if (row > 0) EXPECT_EQ(drawn[row].rect.top, drawn[row - 1].rect.bottom);
    const RECT& r = drawn[row].rect;
    EXPECT_EQ(DrawSurfacePixel(WinGetSurface(list), (r.left + r.right) / 2, (r.top + r.bottom) / 2),
              0xFF000000u | (200 + row));
  }
  EXPECT_EQ(drawn[1].data, 77u);
  // LBS_HASSTRINGS makes an owner-drawn list keep its strings, so the text is still there beside
  // the datum of 77.
  EXPECT_EQ(RowText(list, LB_GETTEXT, 1), "two");
}

}  // namespace
