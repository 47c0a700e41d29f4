// The owner-data list view driven as a user and its parent would: ten
// thousand rows answered by the parent, scrolled by messages, the wheel
// and the bar, selected by clicks and keys, with the notifications the
// parent hears; and image lists added to and drawn.
#include "platform/win/controls/listview.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "platform/draw/surface.h"
#include "platform/draw/text.h"
#include "platform/time.h"
#include "platform/win/gdi/gdi.h"
#include "platform/win/gdi/image_list.h"
#include "platform/win/manager/win_keys.h"
#include "tests/platform/win/win_fixture.h"

namespace {

// The list's id, which the parent must find in the header of a notification and in wParam.
constexpr uint32_t kListId = 701;
constexpr int32_t kRows = 10000;

// A notification the parent got, as (code, item).
struct Heard {
  // The published codes are negative numbers kept in an unsigned type.
  UINT code;
  // Not an item for all codes: the handler stores the column for LVN_COLUMNCLICK, the key for
  // LVN_KEYDOWN and the first item of the range for LVN_ODSTATECHANGED.
  int32_t item;
  bool operator==(const Heard& other) const { return code == other.code && item == other.item; }
};

// GoogleTest finds this by the type of its argument and uses it to print a failed comparison. The
// code is shown signed, so it reads as a small negative number.
void PrintTo(const Heard& heard, std::ostream* out) { *out << "{" << int32_t(heard.code) << ", " << heard.item << "}"; }

// The frame plays the parent: its handler makes up the text of a row when asked, so no rows are
// stored here, and it records the other notifications. Input is scripted through the helpers
// below, and the tests then compare what was asked, heard and drawn.
class ListViewTest : public WinTest {
 protected:
  void SetUp() override {
    WinTest::SetUp();
    frame_ = Frame(100, 100, 500, 400, "Lists");
    // True means the message was answered with the result set; false leaves it to the usual
    // handling.
    TestHandler() = [this](HWND window, UINT message, WPARAM, LPARAM lParam, LRESULT* result) {
      if (window != frame_ || message != WM_NOTIFY) return false;
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      *result = 0;
      // Custom draw requests are kept out of the record, since they come with each painting and
      // would fill it. With no function set the answer stays 0, which asks for the default
      // drawing.
      if (header->code == NM_CUSTOMDRAW) {
        if (customDraw_) *result = customDraw_(reinterpret_cast<NMLVCUSTOMDRAW*>(lParam));
        return true;
      }
      if (header->code == LVN_GETDISPINFO) {
        auto* info = reinterpret_cast<NMLVDISPINFO*>(lParam);
        // Noted before the text is made, for both columns, so the set holds each row that the list
        // asked about.
        asked_.insert(info->item.iItem);
        // The first column is written into the list's buffer, the second
        // pointed at the parent's own text.
        if (info->item.iSubItem == 0) {
          std::snprintf(info->item.pszText, size_t(info->item.cchTextMax), "Row %d", int(info->item.iItem));
        } else {
          // The text lives in a member because the list reads it after this handler has returned.
          // The next answer for the second column overwrites it.
          own_ = "Cell " + std::to_string(info->item.iItem);
          info->item.pszText = &own_[0];
        }
        if (info->item.mask & LVIF_IMAGE) info->item.iImage = info->item.iItem % 2;
        return true;
      }
      // Read only in the branches whose notification begins with these fields. The click records
      // qualify, as they share the header, the item and the column at their start.
      const auto* change = reinterpret_cast<const NMLISTVIEW*>(lParam);
      if (header->code == LVN_ODSTATECHANGED) {
        heard_.push_back({header->code, reinterpret_cast<const NMLVODSTATECHANGE*>(lParam)->iFrom});
      } else if (header->code == LVN_KEYDOWN) {
        heard_.push_back({header->code, reinterpret_cast<const NMLVKEYDOWN*>(lParam)->wVKey});
      } else if (header->code == LVN_COLUMNCLICK) {
        heard_.push_back({header->code, change->iSubItem});
      } else {
        heard_.push_back({header->code, change->iItem});
      }
      // An answer other than zero to LVN_ITEMCHANGING forbids the change. It is recorded first, so
      // a refused change is still heard.
      if (header->code == LVN_ITEMCHANGING && refuse_) *result = 1;
      return true;
    };
  }

  // Makes a new list and puts it in list_ without destroying the one before, so a test that calls
  // this in a loop destroys its own. The count is given last, when the columns exist.
  HWND MakeList(int32_t count, uint32_t style = 0) {
    list_ = CreateWindowEx(0, WC_LISTVIEW, "", WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_OWNERDATA | style, 10, 10,
                           400, 300, frame_, kListId, 0, nullptr);
    const char* names[] = {"Name", "Value"};
    for (int32_t i = 0; i < 2; ++i) {
      // Two columns of 150 cover the first 300 of the list's 400 pixels. The tests use this for
      // their points: x 40 is in the first column, and 200 and 290 are in the second.
      LVCOLUMN column{LVCF_TEXT | LVCF_WIDTH, 0, 150, const_cast<char*>(names[i]), 0, 0, 0, 0};
      EXPECT_EQ(SendMessage(list_, LVM_INSERTCOLUMN, WPARAM(i), LPARAM(&column)), i);
    }
    // A mask of 0 in wParam makes the whole style in lParam take effect.
    SendMessage(list_, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER);
    SendMessage(list_, LVM_SETITEMCOUNT, WPARAM(count), 0);
    Drain();
    // What the first painting asked and what creation told are forgotten, so a test starts with
    // empty records. The journal of drawn text is left as it is.
    asked_.clear();
    heard_.clear();
    return list_;
  }

  int32_t Top() const { return int32_t(SendMessage(list_, LVM_GETTOPINDEX, 0, 0)); }
  int32_t PerPage() const { return int32_t(SendMessage(list_, LVM_GETCOUNTPERPAGE, 0, 0)); }

  // The message reads from the left field which rectangle is wanted and then overwrites it with
  // the answer. An item scrolled out of view still gets a rectangle, so the tests can measure the
  // height of a row on item 0 wherever the list stands.
  RECT ItemRect(int32_t item) const {
    RECT rect{LVIR_BOUNDS, 0, 0, 0};
    EXPECT_TRUE(SendMessage(list_, LVM_GETITEMRECT, WPARAM(item), LPARAM(&rect)));
    return rect;
  }

  // Script steps: each is taken before the next comes.
  void Step() {
    AdvanceMs(10);
    Drain();
  }
  // The point is taken by value, so turning it into screen coordinates leaves the caller's copy as
  // it was.
  void MoveTo(POINT client) {
    ClientToScreen(list_, &client);
    WinScriptMouseMove(TimeMilliseconds(), client.x, client.y);
    Step();
  }
  // One press takes three steps of 10 ms, so two presses in a row at one place have their button
  // downs 30 ms apart and count as a double click.
  void Press(POINT client, WinButton button = WinButton::kLeft) {
    MoveTo(client);
    WinScriptButton(TimeMilliseconds(), button, true);
    Step();
    WinScriptButton(TimeMilliseconds(), button, false);
    Step();
  }
  // The item must be in view, because its centre is where the pointer really goes.
  void ClickItem(int32_t item, WinButton button = WinButton::kLeft) {
    const RECT rect = ItemRect(item);
    Press({40, (rect.top + rect.bottom) / 2}, button);
    // Far enough in time that the next click is no double click.
    AdvanceMs(2000);
  }
  // Press and release are separate, so a modifier can stay down across other steps.
  void Key(int32_t key, bool down) {
    WinScriptKey(TimeMilliseconds(), key, down, 0);
    Step();
  }
  void Tap(int32_t key) {
    Key(key, true);
    Key(key, false);
  }

  // Each search starts after the item given, so -1 begins with item 0 and the loop ends at the
  // answer -1. The items come out in rising order, and the comparisons with written lists rely on
  // that.
  std::vector<int32_t> Selected() const {
    std::vector<int32_t> found;
    for (auto item = int32_t(SendMessage(list_, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED)); item >= 0;
         item = int32_t(SendMessage(list_, LVM_GETNEXTITEM, WPARAM(item), LVNI_SELECTED)))
      found.push_back(item);
    return found;
  }
  // The answer is -1 when no item has the focus.
  int32_t Focused() const { return int32_t(SendMessage(list_, LVM_GETNEXTITEM, WPARAM(-1), LVNI_FOCUSED)); }

  // The journal may hold the texts of other windows too, so the records are sifted by owner. The
  // header's titles count as the list's own.
  std::vector<std::string> TextsDrawn() const {
    std::vector<std::string> found;
    for (const DrawTextRecord& record : DrawTextJournalRead())
      if (record.owner == list_) found.push_back(record.text);
    return found;
  }

  // The list is the one made last, and its handle may outlive the window.
  HWND frame_ = 0, list_ = 0;
  // A set, so its first and last elements are the lowest and highest rows asked for, however often
  // each was.
  std::set<int32_t> asked_;
  // In the order of arrival, which the tests compare as well.
  std::vector<Heard> heard_;
  std::string own_;
  // While true, the parent forbids changes to items.
  bool refuse_ = false;
  // Optional; a test sets it to answer the drawing stages itself.
  std::function<LRESULT(NMLVCUSTOMDRAW*)> customDraw_;
};

// The parent holds the data, so the price of a painting must depend on the rows shown and not on
// the ten thousand there are.
TEST_F(ListViewTest, TenThousandRowsAskTheParentOnlyForTheRowsInViewAndShowTheirText) {
  DrawTextJournalClear();
  MakeList(kRows);
  EXPECT_EQ(SendMessage(list_, LVM_GETITEMCOUNT, 0, 0), kRows);
  const int32_t perPage = PerPage();
  ASSERT_GT(perPage, 5);
  // The start, the middle and the greatest top row there can be, where the last row is at the
  // bottom of the page.
  for (int32_t top : {0, 5000, kRows - perPage}) {
    SCOPED_TRACE(top);
    // LVM_SCROLL takes a distance in pixels from where the list stands, so the step is the
    // difference in rows times the height of a row.
    SendMessage(list_, LVM_SCROLL, 0, (top - Top()) * (ItemRect(0).bottom - ItemRect(0).top));
    ASSERT_EQ(Top(), top);
    asked_.clear();
    DrawTextJournalClear();
    InvalidateRect(list_, nullptr, false);
    Drain();
    ASSERT_FALSE(asked_.empty());
    // The rows in view and the one cut by the bottom edge, no others.
    EXPECT_EQ(*asked_.begin(), top);
    EXPECT_GE(*asked_.rbegin(), top + perPage - 1);
    // One row more than the full page is allowed for the row cut by the bottom edge, but none past
    // 9999, which is the last row at the third position.
    EXPECT_LE(*asked_.rbegin(), std::min(kRows - 1, top + perPage));
    const std::vector<std::string> drawn = TextsDrawn();
    for (const std::string& expected : std::vector<std::string>{"Name", "Value", "Row " + std::to_string(top),
                                                                "Cell " + std::to_string(top + perPage - 1)})
      EXPECT_NE(std::find(drawn.begin(), drawn.end(), expected), drawn.end()) << expected;
    // This is the row after the one that may be cut, so it can have no part in view.
    EXPECT_EQ(std::find(drawn.begin(), drawn.end(), "Row " + std::to_string(top + perPage + 1)), drawn.end());
  }
}

// The expected top row is a function of the page size, since how many rows fit is known only once
// the list exists.
struct ScrollCase {
  const char* name;
  int32_t from;
  std::function<void(HWND list)> act;
  std::function<int32_t(int32_t perPage)> top;
};

TEST_F(ListViewTest, EveryWayOfScrollingKeepsTheTopRowInRange) {
  MakeList(kRows);
  SetFocus(list_);
  const int32_t rowHeight = ItemRect(0).bottom - ItemRect(0).top;
  // The scroll message is sent to the list itself, with the action in the low word of wParam and
  // no position.
  auto bar = [this](uint16_t code) { SendMessage(list_, WM_VSCROLL, MAKEWPARAM(code, 0), 0); };
  auto wheel = [](int32_t delta) {
    WinScriptWheel(TimeMilliseconds(), delta, false);
    AdvanceMs(10);
    Drain();
  };
  // A pull of two rows less a third of one is rounded to 2. The two huge distances, added to the
  // pixels of 100 rows, do not fit in 32 signed bits, so the sum must not wrap. Two notches up
  // from row 1 ask for six rows and stop at 0. An item below the view becomes the last full row,
  // 5000 - page + 1, and one above becomes the top.
  const std::vector<ScrollCase> cases = {
      {"scroll down by three rows", 0, [=](HWND list) { SendMessage(list, LVM_SCROLL, 0, 3 * rowHeight); },
       [](int32_t) { return 3; }},
      {"scroll rounds to whole rows", 0,
       [=](HWND list) { SendMessage(list, LVM_SCROLL, 0, 2 * rowHeight - rowHeight / 3); },
       [](int32_t) { return 2; }},
      {"scroll far past the end", 100, [](HWND list) { SendMessage(list, LVM_SCROLL, 0, 0x7FFFFFFF); },
       [](int32_t page) { return kRows - page; }},
      {"scroll far before the start", 100,
       [](HWND list) { SendMessage(list, LVM_SCROLL, 0, -0x7FFFFFFF); }, [](int32_t) { return 0; }},
      {"wheel down one notch", 100, [=](HWND) { wheel(-WHEEL_DELTA); }, [](int32_t) { return 103; }},
      {"wheel up at the top", 1, [=](HWND) { wheel(2 * WHEEL_DELTA); }, [](int32_t) { return 0; }},
      {"bar page down", 100, [=](HWND) { bar(SB_PAGEDOWN); }, [](int32_t page) { return 100 + page; }},
      {"bar line up", 100, [=](HWND) { bar(SB_LINEUP); }, [](int32_t) { return 99; }},
      {"bar to the bottom", 100, [=](HWND) { bar(SB_BOTTOM); }, [](int32_t page) { return kRows - page; }},
      {"ensure visible below", 0, [](HWND list) { SendMessage(list, LVM_ENSUREVISIBLE, 5000, 0); },
       [](int32_t page) { return 5000 - page + 1; }},
      {"ensure visible above", 6000, [](HWND list) { SendMessage(list, LVM_ENSUREVISIBLE, 10, 0); },
       [](int32_t) { return 10; }},
      {"ensure visible in view", 6000, [](HWND list) { SendMessage(list, LVM_ENSUREVISIBLE, 6001, 0); },
       [](int32_t) { return 6000; }},
      {"ensure visible of no item", 6000,
       [](HWND list) { EXPECT_FALSE(SendMessage(list, LVM_ENSUREVISIBLE, kRows, 0)); },
       [](int32_t) { return 6000; }},
      {"fewer items than the top", 9000,
       [](HWND list) { SendMessage(list, LVM_SETITEMCOUNT, 50, LVSICF_NOSCROLL); },
       [](int32_t page) { return 50 - page; }},
  };
  for (const ScrollCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The count is put back for each case, since a case may change it, and setting it without
    // flags also takes the list to the top.
    SendMessage(list_, LVM_SETITEMCOUNT, kRows, 0);
    // From the top, bringing item from + page - 1 into view makes it the last full row, which puts
    // the top exactly at from. With a page of 15 and from 100, item 114 gives the top 114 - 15 + 1
    // = 100. The second call then finds its item in view.
    SendMessage(list_, LVM_ENSUREVISIBLE, WPARAM(c.from + PerPage() - 1), 0);
    SendMessage(list_, LVM_ENSUREVISIBLE, WPARAM(c.from), 0);
    ASSERT_EQ(Top(), c.from);
    c.act(list_);
    EXPECT_EQ(Top(), c.top(PerPage()));
    // The bar follows.
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
    // Position and page are read from the bar, a child of the list, so scrolling by message, wheel
    // or count must update it too.
    ASSERT_TRUE(GetScrollInfo(GetWindow(list_, GW_CHILD), SB_CTL, &info));
    EXPECT_EQ(info.nPos, Top());
    EXPECT_EQ(info.nPage, UINT(PerPage()));
  }
}

TEST_F(ListViewTest, ItemCountKeepsTheTopRowOnlyWhenAskedAndDropsTheSelectionOfItemsThatWent) {
  MakeList(kRows);
  SendMessage(list_, LVM_SCROLL, 0, 50 * (ItemRect(0).bottom - ItemRect(0).top));
  ASSERT_EQ(Top(), 50);
  LVITEM select{};
  // The item gets both states, so the shorter count further down must take back the selection and
  // the focus.
  select.state = select.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  SendMessage(list_, LVM_SETITEMSTATE, 8000, LPARAM(&select));
  // LVSICF_NOSCROLL keeps the top row at 50; the next count comes without it and goes back to 0.
  SendMessage(list_, LVM_SETITEMCOUNT, kRows + 10, LVSICF_NOSCROLL | LVSICF_NOINVALIDATEALL);
  EXPECT_EQ(Top(), 50);
  SendMessage(list_, LVM_SETITEMCOUNT, kRows + 20, 0);
  EXPECT_EQ(Top(), 0);
  // Item 8000 no longer exists among 100 items, so nothing may stay selected or focused at its
  // index.
  SendMessage(list_, LVM_SETITEMCOUNT, 100, LVSICF_NOSCROLL);
  EXPECT_EQ(SendMessage(list_, LVM_GETITEMCOUNT, 0, 0), 100);
  EXPECT_TRUE(Selected().empty());
  EXPECT_EQ(Focused(), -1);
  // A negative count is refused and the old one stays.
  EXPECT_FALSE(SendMessage(list_, LVM_SETITEMCOUNT, WPARAM(-5), 0));
  EXPECT_EQ(SendMessage(list_, LVM_GETITEMCOUNT, 0, 0), 100);
}

// One act of the user and the state after it. The key to tap is used only when no item is clicked.
struct SelectStep {
  const char* name;
  std::vector<int32_t> keys;  // held during the step
  int32_t click;              // the item clicked, or -1 with a key tapped instead
  int32_t tap;
  std::vector<int32_t> selected;
  int32_t focus;
};

TEST_F(ListViewTest, ClicksAndKeysSelectWithControlAndShiftAsUsual) {
  MakeList(kRows);
  // The steps build on each other. The click sets the anchor to 2, and the Ctrl-click takes out 3
  // and moves the anchor there, so Ctrl and Shift on 7 add 3 to 7 to {2, 4, 5}. Plain Down makes 5
  // the new anchor. Each step taps once, so the two with Shift and Up reach 4 and then 3, and Ctrl
  // with Down moves the focus back to 4 and leaves the selection.
  const std::vector<SelectStep> steps = {
      {"click", {}, 2, 0, {2}, 2},
      {"shift-click below", {VK_SHIFT}, 5, 0, {2, 3, 4, 5}, 5},
      {"control-click inside", {VK_CONTROL}, 3, 0, {2, 4, 5}, 3},
      {"control-shift-click adds a range from the anchor", {VK_CONTROL, VK_SHIFT}, 7, 0, {2, 3, 4, 5, 6, 7}, 7},
      {"click again", {}, 4, 0, {4}, 4},
      {"down", {}, -1, VK_DOWN, {5}, 5},
      {"shift-up twice", {VK_SHIFT}, -1, VK_UP, {4, 5}, 4},
      {"shift-up once more", {VK_SHIFT}, -1, VK_UP, {3, 4, 5}, 3},
      {"control-down moves only the focus", {VK_CONTROL}, -1, VK_DOWN, {3, 4, 5}, 4},
      {"home", {}, -1, VK_HOME, {0}, 0},
      {"end", {}, -1, VK_END, {kRows - 1}, kRows - 1},
  };
  for (const SelectStep& step : steps) {
    SCOPED_TRACE(step.name);
    // The modifiers go down before the act and up after it, so the list sees them held throughout.
    for (int32_t key : step.keys) Key(key, true);
    if (step.click >= 0) ClickItem(step.click);
    else Tap(step.tap);
    for (int32_t key : step.keys) Key(key, false);
    EXPECT_EQ(Selected(), step.selected);
    EXPECT_EQ(Focused(), step.focus);
    EXPECT_EQ(GetFocus(), list_);
  }
  // The end of the list was brought into view.
  EXPECT_EQ(Top(), kRows - PerPage());
}

// With a page of 15, page down goes from item 1 to 14, the last full row in view, without
// scrolling. The next goes to 28 with 14 on top, so one row of the old page stays in view. Page up
// goes first to the top row, 14, and then to 0.
TEST_F(ListViewTest, PageKeysGoToTheEdgeOfThePageFirstAndThenAPageOn) {
  MakeList(kRows);
  ClickItem(1);
  const int32_t perPage = PerPage();
  Tap(VK_NEXT);
  EXPECT_EQ(Focused(), perPage - 1);
  EXPECT_EQ(Top(), 0);
  Tap(VK_NEXT);
  EXPECT_EQ(Focused(), 2 * perPage - 2);
  EXPECT_EQ(Top(), perPage - 1);
  Tap(VK_PRIOR);
  EXPECT_EQ(Focused(), perPage - 1);
  Tap(VK_PRIOR);
  EXPECT_EQ(Focused(), 0);
  EXPECT_EQ(Selected(), std::vector<int32_t>{0});
}

TEST_F(ListViewTest, ASingleSelectionListTakesNoRanges) {
  MakeList(20, LVS_SINGLESEL);
  ClickItem(2);
  Key(VK_SHIFT, true);
  // Shift would take 2 to 6 in an ordinary list; here the click replaces the selection.
  ClickItem(6);
  Key(VK_SHIFT, false);
  EXPECT_EQ(Selected(), std::vector<int32_t>{6});
}

// An act and the full record it must leave, in order.
struct NoticeCase {
  const char* name;
  std::function<void()> act;
  std::vector<Heard> heard;
};

TEST_F(ListViewTest, TheParentHearsWhatTheUserDidWithThePublishedCodes) {
  // Item -1 stands for the whole list: a plain click after another first clears everything, then
  // item 3 loses the focus, then 5 gains both states. A Shift-click tells the range once, by its
  // first item 3, and goes on with the move of the focus. Clicking empty space with nothing
  // selected changes no item. Changes made by the program are told as well.
  const std::vector<NoticeCase> cases = {
      {"click an item", [this] { ClickItem(3); },
       {{LVN_ITEMCHANGING, 3}, {LVN_ITEMCHANGED, 3}, {NM_CLICK, 3}}},
      {"click another",
       [this] {
         ClickItem(3);
         heard_.clear();
         ClickItem(5);
       },
       {{LVN_ITEMCHANGING, -1},
        {LVN_ITEMCHANGED, -1},
        {LVN_ITEMCHANGING, 3},
        {LVN_ITEMCHANGED, 3},
        {LVN_ITEMCHANGING, 5},
        {LVN_ITEMCHANGED, 5},
        {NM_CLICK, 5}}},
      {"shift-click a range",
       [this] {
         ClickItem(3);
         // The first click only prepares the case, so its notices are dropped.
         heard_.clear();
         Key(VK_SHIFT, true);
         ClickItem(6);
         Key(VK_SHIFT, false);
       },
       {{LVN_KEYDOWN, VK_SHIFT},
        {LVN_ITEMCHANGING, -1},
        {LVN_ITEMCHANGED, -1},
        {LVN_ODSTATECHANGED, 3},
        {LVN_ITEMCHANGING, 3},
        {LVN_ITEMCHANGED, 3},
        {LVN_ITEMCHANGING, 6},
        {LVN_ITEMCHANGED, 6},
        {NM_CLICK, 6}}},
      {"double click",
       [this] {
         const RECT rect = ItemRect(2);
         // Pressed directly and not through ClickItem, whose pause of two seconds would turn the
         // pair into two single clicks.
         Press({40, rect.top + 2});
         Press({40, rect.top + 2});
       },
       {{LVN_ITEMCHANGING, 2}, {LVN_ITEMCHANGED, 2}, {NM_CLICK, 2}, {NM_DBLCLK, 2}}},
      {"right click", [this] { ClickItem(4, WinButton::kRight); },
       {{LVN_ITEMCHANGING, 4}, {LVN_ITEMCHANGED, 4}, {NM_RCLICK, 4}}},
      {"click below the last row", [this] { Press({40, 280}); }, {{NM_CLICK, -1}}},
      {"key down",
       [this] {
         SetFocus(list_);
         Tap(VK_DOWN);
       },
       {{LVN_KEYDOWN, VK_DOWN}, {LVN_ITEMCHANGING, 0}, {LVN_ITEMCHANGED, 0}}},
      {"header click on the second column", [this] { Press({200, 4}); },
       {{LVN_COLUMNCLICK, 1}}},
      {"a state set by the program",
       [this] {
         LVITEM item{};
         item.state = item.stateMask = LVIS_SELECTED;
         SendMessage(list_, LVM_SETITEMSTATE, 1, LPARAM(&item));
         item.state = 0;
         SendMessage(list_, LVM_SETITEMSTATE, WPARAM(-1), LPARAM(&item));
       },
       {{LVN_ITEMCHANGING, 1}, {LVN_ITEMCHANGED, 1}, {LVN_ITEMCHANGING, -1}, {LVN_ITEMCHANGED, -1}}},
  };
  for (const NoticeCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a new list of eight rows, few enough that y 280 lies below the last one.
    MakeList(8);
    c.act();
    EXPECT_EQ(heard_, c.heard);
    DestroyWindow(list_);
    // Keeps the first click of the next case from pairing with the last one here as a double
    // click.
    AdvanceMs(2000);
  }
}

TEST_F(ListViewTest, TheChangedItemsStatesAndTheRecordsFieldsAreTold) {
  MakeList(8);
  std::vector<NMLISTVIEW> changes;
  std::vector<NMITEMACTIVATE> clicks;
  Handler recorder = TestHandler();
  // Wraps the fixture's handler to look at the notifications and then lets it answer. The records
  // are copied, since the list's own are good only during the message.
  TestHandler() = [&](HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    if (message == WM_NOTIFY) {
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      EXPECT_EQ(header->hwndFrom, list_);
      EXPECT_EQ(header->idFrom, kListId);
      EXPECT_EQ(wParam, kListId);
      if (header->code == LVN_ITEMCHANGED) changes.push_back(*reinterpret_cast<const NMLISTVIEW*>(lParam));
      if (header->code == NM_CLICK) clicks.push_back(*reinterpret_cast<const NMITEMACTIVATE*>(lParam));
    }
    return recorder(window, message, wParam, lParam, result);
  };
  ClickItem(2);
  Key(VK_CONTROL, true);
  ClickItem(4);
  Key(VK_CONTROL, false);
  // The first click makes one change and the Ctrl-click two, as the focus leaves item 2 before
  // item 4 gets both states.
  ASSERT_EQ(changes.size(), 3u);
  EXPECT_EQ(changes[0].uNewState, LVIS_SELECTED | LVIS_FOCUSED);
  EXPECT_EQ(changes[0].uOldState, 0u);
  EXPECT_EQ(changes[0].uChanged, LVIF_STATE);
  EXPECT_EQ(changes[1].iItem, 2);  // the focus leaves item 2, which stays selected
  EXPECT_EQ(changes[1].uNewState, LVIS_SELECTED);
  EXPECT_EQ(changes[1].uOldState, LVIS_SELECTED | LVIS_FOCUSED);
  EXPECT_EQ(changes[2].iItem, 4);
  ASSERT_EQ(clicks.size(), 2u);
  EXPECT_EQ(clicks[0].iSubItem, 0);
  EXPECT_EQ(clicks[0].uKeyFlags, 0u);
  EXPECT_EQ(clicks[1].uKeyFlags, LVKF_CONTROL);
  // The point told is in the list's client coordinates, the centre of the row where ClickItem
  // pressed.
  EXPECT_EQ(clicks[1].ptAction.y, (ItemRect(4).top + ItemRect(4).bottom) / 2);
}

// Clicks and keys both have to ask first, so neither may move the selection or the focus while the
// parent refuses.
TEST_F(ListViewTest, AParentThatRefusesChangesKeepsTheSelectionAsItWas) {
  MakeList(8);
  ClickItem(1);
  refuse_ = true;
  ClickItem(5);
  Tap(VK_DOWN);
  EXPECT_EQ(Selected(), std::vector<int32_t>{1});
  EXPECT_EQ(Focused(), 1);
}

// The parent may destroy the list inside a notification, and the code that sent it must then
// return without touching the list again. Each round does so at another code.
TEST_F(ListViewTest, AParentThatDestroysTheListWhileAnsweringLeavesNothingBehind) {
  for (const UINT fatal : {LVN_GETDISPINFO, LVN_ITEMCHANGING, LVN_ITEMCHANGED, NM_CLICK, LVN_KEYDOWN}) {
    SCOPED_TRACE(int32_t(fatal));
    MakeList(kRows);
    Handler answer = TestHandler();
    TestHandler() = [&](HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
      // The check of the window keeps a later notification of the same code from destroying it
      // twice.
      if (message == WM_NOTIFY && reinterpret_cast<const NMHDR*>(lParam)->code == fatal && IsWindow(list_))
        DestroyWindow(list_);
      return answer(window, message, wParam, lParam, result);
    };
    // The repaint brings LVN_GETDISPINFO, the click the two item changes and NM_CLICK, and the key
    // LVN_KEYDOWN. After each the list may be gone, so the next step asks first.
    InvalidateRect(list_, nullptr, false);
    Drain();
    if (IsWindow(list_)) ClickItem(1);
    if (IsWindow(list_)) {
      SetFocus(list_);
      Tap(VK_DOWN);
    }
    EXPECT_FALSE(IsWindow(list_));
    // The handler set above refers to the local copy, which ends with this round, so the copy
    // itself goes back in its place.
    TestHandler() = answer;
  }
}

TEST_F(ListViewTest, ItemRectanglesAndHitTestsAgree) {
  MakeList(kRows);
  // Moves the list away from the top, so an item's index differs from its row on the screen.
  SendMessage(list_, LVM_ENSUREVISIBLE, 400, 0);
  const int32_t top = Top();
  for (int32_t item : {top, top + 1, top + PerPage() - 1}) {
    SCOPED_TRACE(item);
    const RECT rect = ItemRect(item);
    EXPECT_EQ(rect.right, 300);  // the two columns
    // The x of 200 lies in the second column, 150 to 300, so the column told must be 1.
    LVHITTESTINFO hit{{200, (rect.top + rect.bottom) / 2}, 0, 0, 0, 0};
    EXPECT_EQ(SendMessage(list_, LVM_HITTEST, 0, LPARAM(&hit)), item);
    EXPECT_EQ(hit.iSubItem, 1);
    EXPECT_EQ(hit.flags & LVHT_ONITEM, LVHT_ONITEMLABEL);
  }
  // A point on the header is inside the window but on no item.
  LVHITTESTINFO header{{20, 2}, 0, 0, 0, 0};
  EXPECT_EQ(SendMessage(list_, LVM_HITTEST, 0, LPARAM(&header)), -1);
  LVHITTESTINFO above{{20, -5}, 0, 0, 0, 0};
  EXPECT_EQ(SendMessage(list_, LVM_HITTEST, 0, LPARAM(&above)), -1);
  EXPECT_EQ(above.flags, LVHT_ABOVE);
  RECT none{LVIR_BOUNDS, 0, 0, 0};
  // The item one past the last has no rectangle, and a hit test without a record is answered with
  // -1.
  EXPECT_FALSE(SendMessage(list_, LVM_GETITEMRECT, kRows, LPARAM(&none)));
  EXPECT_EQ(SendMessage(list_, LVM_HITTEST, 0, 0), -1);
}

TEST_F(ListViewTest, ColumnsKeepTheirWidthsAndFitTheirCellsOrHeader) {
  MakeList(30);
  EXPECT_EQ(SendMessage(list_, LVM_GETCOLUMNWIDTH, 1, 0), 150);
  EXPECT_TRUE(SendMessage(list_, LVM_SETCOLUMNWIDTH, 1, 80));
  EXPECT_EQ(SendMessage(list_, LVM_GETCOLUMNWIDTH, 1, 0), 80);
  // There are two columns, so column 2 can be neither set nor measured.
  EXPECT_FALSE(SendMessage(list_, LVM_SETCOLUMNWIDTH, 2, 80));
  EXPECT_EQ(SendMessage(list_, LVM_GETCOLUMNWIDTH, 2, 0), 0);
  // "Row 29" is wider than "Row 0" but narrower than 150; the last column
  // fitted to its header takes what is left of the list's width.
  EXPECT_TRUE(SendMessage(list_, LVM_SETCOLUMNWIDTH, 0, LVSCW_AUTOSIZE));
  const auto fitted = int32_t(SendMessage(list_, LVM_GETCOLUMNWIDTH, 0, 0));
  EXPECT_GT(fitted, 20);
  EXPECT_LT(fitted, 150);
  EXPECT_TRUE(SendMessage(list_, LVM_SETCOLUMNWIDTH, 1, LVSCW_AUTOSIZE_USEHEADER));
  // The two columns together must fill the 400 pixels of the list less the width of the vertical
  // bar.
  EXPECT_EQ(fitted + SendMessage(list_, LVM_GETCOLUMNWIDTH, 1, 0), 400 - GetSystemMetrics(SM_CXVSCROLL));
  EXPECT_EQ(SendMessage(list_, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0),
            LRESULT(LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER));
}

TEST_F(ListViewTest, SmallImagesShowAtTheLeftOfTheFirstColumn) {
  // Two solid images side by side, red and green, 13 x 18.
  constexpr int32_t kWidth = 13, kHeight = 18;
  std::vector<uint32_t> bits(size_t(2 * kWidth * kHeight));
  // A line of the strip is 26 pixels, and its first 13 are red. Index 30 is 4 pixels into the
  // second line and so red; index 40 is 14 in and green.
  for (size_t i = 0; i < bits.size(); ++i) bits[i] = i % size_t(2 * kWidth) < size_t(kWidth) ? 0xFF0000 : 0x00FF00;
  const HBITMAP strip = CreateBitmap(2 * kWidth, kHeight, 1, 32, bits.data());
  const HIMAGELIST images = ImageList_Create(kWidth, kHeight, ILC_COLOR24, 2, 1);
  // One strip is cut into two images by the width of an image, and the answer is the index of the
  // first. No mask is given.
  ASSERT_EQ(ImageList_Add(images, strip, 0), 0);
  DeleteObject(strip);
  MakeList(100);
  // The answer is the image list set before, and there was none.
  EXPECT_EQ(SendMessage(list_, LVM_SETIMAGELIST, LVSIL_SMALL, LPARAM(images)), 0);
  EXPECT_EQ(SendMessage(list_, LVM_GETIMAGELIST, LVSIL_SMALL, 0), LRESULT(images));
  Drain();
  EXPECT_GE(ItemRect(0).bottom - ItemRect(0).top, kHeight);  // rows grow to the images
  // The icon's rectangle is taken from item 1, but only its left and right are used below, which
  // are the same in each row.
  RECT icon{LVIR_ICON, 0, 0, 0};
  ASSERT_TRUE(SendMessage(list_, LVM_GETITEMRECT, 1, LPARAM(&icon)));
  DrawSurface* surface = WinGetSurface(list_);
  // The parent gives item n the image n % 2.
  const uint32_t expected[] = {0xFFFF0000, 0xFF00FF00};
  for (int32_t item : {0, 1}) {
    SCOPED_TRACE(item);
    const RECT row = ItemRect(item);
    EXPECT_EQ(DrawSurfacePixel(surface, (icon.left + icon.right) / 2, (row.top + row.bottom) / 2), expected[item]);
    // Just right of the icon the white background must show, so the image was not stretched or
    // drawn twice.
    EXPECT_EQ(DrawSurfacePixel(surface, icon.right + 1, (row.top + row.bottom) / 2), 0xFFFFFFFF);
  }
  // The list goes first, so it is not left holding an image list that has been destroyed.
  DestroyWindow(list_);
  ImageList_Destroy(images);
}

TEST_F(ListViewTest, TheSortedColumnsHeaderShowsItsArrowPointingItsWay) {
  MakeList(5);
  Drain();
  DrawSurface* surface = WinGetSurface(list_);
  // The header row's dark pixels in the right end of the first column,
  // counted row by row from the top: the arrow's rows.
  const auto arrowRows = [&] {
    // Lines without dark pixels are skipped, so the result is the arrow's widths from top to
    // bottom and is empty when there is no arrow.
    std::vector<int32_t> rows;
    RECT first{LVIR_BOUNDS, 0, 0, 0};
    // The top of item 0 is the bottom of the header while the list is not scrolled. The scan
    // leaves out the lines at both edges, where a border could be dark.
    SendMessage(list_, LVM_GETITEMRECT, 0, LPARAM(&first));
    for (int32_t y = 1; y < first.top - 1; ++y) {
      int32_t dark = 0;
      // From 130 to 147, the right end of the column of 150: the title at the left stays out, and
      // so does the column's edge.
      for (int32_t x = 150 - 20; x < 150 - 2; ++x)
        if ((DrawSurfacePixel(surface, x, y) & 0xFFFFFF) < 0x404040) ++dark;
      if (dark > 0) rows.push_back(dark);
    }
    return rows;
  };
  EXPECT_TRUE(arrowRows().empty()) << "no arrow before the column sorts";
  for (const int32_t way : {HDF_SORTUP, HDF_SORTDOWN}) {
    SCOPED_TRACE(way);
    LVCOLUMN column{};
    column.mask = LVCF_FMT;
    column.fmt = LVCFMT_LEFT | way;
    ASSERT_TRUE(SendMessage(list_, LVM_SETCOLUMN, 0, LPARAM(&column)));
    LVCOLUMN read{};
    // The width is read back too, since setting the format alone must leave it at 150.
    read.mask = LVCF_FMT | LVCF_WIDTH;
    ASSERT_TRUE(SendMessage(list_, LVM_GETCOLUMN, 0, LPARAM(&read)));
    EXPECT_EQ(read.fmt, LVCFMT_LEFT | way);
    EXPECT_EQ(read.cx, 150);
    Drain();
    const std::vector<int32_t> rows = arrowRows();
    // Two lines are the least that can show a difference in width.
    ASSERT_GE(rows.size(), 2u);
    // Up: narrow at the top, wide at the bottom; down the other way.
    if (way == HDF_SORTUP) EXPECT_LT(rows.front(), rows.back());
    else EXPECT_GT(rows.front(), rows.back());
  }
  // A format of 0 is left-aligned with no sort flag, so setting it takes the arrow away.
  LVCOLUMN plain{};
  plain.mask = LVCF_FMT;
  ASSERT_TRUE(SendMessage(list_, LVM_SETCOLUMN, 0, LPARAM(&plain)));
  EXPECT_FALSE(SendMessage(list_, LVM_SETCOLUMN, 2, LPARAM(&plain)));
  Drain();
  EXPECT_TRUE(arrowRows().empty());
}

TEST_F(ListViewTest, CustomDrawColoursTheRowsTheParentChoosesAndLetsItDrawOnThem) {
  MakeList(6);
  constexpr COLORREF kRowBack = RGB(0x20, 0x40, 0x80), kListBack = RGB(0x10, 0x90, 0x10);
  std::vector<uint32_t> stages;
  std::vector<RECT> drawnOn;
  // The answers steer what comes next: the first stage must ask for item drawing or no item stage
  // follows, and an item must ask for the stage after its painting. The colours are handed back
  // through the record itself.
  customDraw_ = [&](NMLVCUSTOMDRAW* draw) -> LRESULT {
    stages.push_back(draw->nmcd.dwDrawStage);
    if (draw->nmcd.dwDrawStage == CDDS_PREPAINT) return CDRF_NOTIFYITEMDRAW;
    if (draw->nmcd.dwDrawStage == CDDS_ITEMPREPAINT) {
      // Row 2 in its own colours and told again once drawn.
      if (draw->nmcd.dwItemSpec != 2) return CDRF_DODEFAULT;
      draw->clrTextBk = kRowBack;
      draw->clrText = RGB(0xFF, 0xFF, 0xFF);
      return CDRF_NOTIFYPOSTPAINT;
    }
    if (draw->nmcd.dwDrawStage == CDDS_ITEMPOSTPAINT) {
      drawnOn.push_back(draw->nmcd.rc);
      const HBRUSH mark = CreateSolidBrush(RGB(0xFF, 0, 0));
      // A strip 3 pixels wide at the left end of the row, which the check at x 1 falls into.
      const RECT corner{draw->nmcd.rc.left, draw->nmcd.rc.top, draw->nmcd.rc.left + 3, draw->nmcd.rc.bottom};
      FillRect(draw->nmcd.hdc, &corner, mark);
      DeleteObject(mark);
    }
    return CDRF_DODEFAULT;
  };
  EXPECT_TRUE(SendMessage(list_, LVM_SETBKCOLOR, 0, LPARAM(kListBack)));
  EXPECT_EQ(COLORREF(SendMessage(list_, LVM_GETBKCOLOR, 0, 0)), kListBack);
  // Row 1 selected: the parent's row keeps its own colours, the others the
  // list's highlight.
  LVITEM state{};
  state.stateMask = state.state = LVIS_SELECTED;
  // Item 2 is selected as well as coloured by the parent, so the pixel check shows which of the
  // two wins.
  SendMessage(list_, LVM_SETITEMSTATE, 2, LPARAM(&state));
  InvalidateRect(list_, nullptr, true);
  Drain();
  ASSERT_FALSE(stages.empty());
  EXPECT_EQ(stages.front(), CDDS_PREPAINT);
  // Each of the six rows is announced once, and just the one that asked for it comes again after
  // its painting.
  EXPECT_EQ(std::count(stages.begin(), stages.end(), CDDS_ITEMPREPAINT), 6);
  ASSERT_EQ(drawnOn.size(), 1u);
  const RECT row2 = ItemRect(2), row4 = ItemRect(4);
  EXPECT_EQ(drawnOn[0].top, row2.top);
  EXPECT_EQ(drawnOn[0].bottom, row2.bottom);
  DrawSurface* surface = WinGetSurface(list_);
  // A COLORREF has red in its lowest byte and a surface pixel has blue there, so the bytes change
  // places: RGB(0x20, 0x40, 0x80) becomes 0xFF204080.
  const auto argb = [](COLORREF c) { return 0xFF000000u | GetRValue(c) << 16 | GetGValue(c) << 8 | GetBValue(c); };
  const int32_t middle = (row2.top + row2.bottom) / 2;
  EXPECT_EQ(DrawSurfacePixel(surface, 1, middle), 0xFFFF0000u) << "the parent's drawing after the row";
  // At x 290 the second column is past its text, so the background is what is read.
  EXPECT_EQ(DrawSurfacePixel(surface, 290, middle), argb(kRowBack));
  EXPECT_EQ(DrawSurfacePixel(surface, 290, (row4.top + row4.bottom) / 2),
            argb(kListBack));
  // Without item drawing asked for, rows are the list's own.
  customDraw_ = nullptr;
  InvalidateRect(list_, nullptr, true);
  Drain();
  // With the parent's function gone, the row can no longer have the parent's colour.
  EXPECT_NE(DrawSurfacePixel(surface, 290, middle), argb(kRowBack));
}

// The insert mark is a line of its colour across the rows at the top of
// its item, or at its bottom when it goes after it; -1 takes it away.
TEST_F(ListViewTest, TheInsertMarkIsALineOfItsColourAtItsItemsEdge) {
  MakeList(6);
  constexpr COLORREF kMark = RGB(0xF0, 0x20, 0x90);
  DrawSurface* surface = WinGetSurface(list_);
  const uint32_t markPixel = 0xFF000000u | 0xF0u << 16 | 0x20u << 8 | 0x90u;
  // Reads one column of pixels, at x 200 within the rows, over the whole height, so a mark left
  // behind at an old place would be counted too.
  const auto markedRows = [&] {
    std::vector<int32_t> rows;
    RECT client{};
    GetClientRect(list_, &client);
    for (int32_t y = 0; y < client.bottom; ++y)
      if (DrawSurfacePixel(surface, 200, y) == markPixel) rows.push_back(y);
    return rows;
  };
  // Setting the colour answers with the one before, which is black at the start.
  EXPECT_EQ(COLORREF(SendMessage(list_, LVM_SETINSERTMARKCOLOR, 0, LPARAM(kMark))), RGB(0, 0, 0));
  EXPECT_EQ(COLORREF(SendMessage(list_, LVM_GETINSERTMARKCOLOR, 0, 0)), kMark);
  Drain();
  EXPECT_TRUE(markedRows().empty()) << "no mark until one is set";
  struct Case {
    int32_t item;
    uint32_t flags;
    int32_t edge;  // the y the mark straddles
  };
  // The first two marks are at either edge of item 2; the third is at the top of the first row,
  // right under the header.
  const Case cases[] = {{2, 0, ItemRect(2).top}, {2, LVIM_AFTER, ItemRect(2).bottom}, {0, 0, ItemRect(0).top}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item * 10 + int32_t(c.flags));
    LVINSERTMARK mark{sizeof(LVINSERTMARK), c.flags, c.item, 0};
    ASSERT_TRUE(SendMessage(list_, LVM_SETINSERTMARK, 0, LPARAM(&mark)));
    // The item is preset to -5, so a message that answered true without filling the record would
    // be noticed.
    LVINSERTMARK read{sizeof(LVINSERTMARK), 0, -5, 0};
    ASSERT_TRUE(SendMessage(list_, LVM_GETINSERTMARK, 0, LPARAM(&read)));
    EXPECT_EQ(read.iItem, c.item);
    EXPECT_EQ(read.dwFlags, c.flags);
    Drain();
    const std::vector<int32_t> rows = markedRows();
    ASSERT_EQ(rows.size(), size_t(kListViewInsertMarkThickness));
    EXPECT_LE(rows.front(), c.edge);
    EXPECT_GE(rows.back() + 1, c.edge);
  }
  LVINSERTMARK none{sizeof(LVINSERTMARK), 0, -1, 0};
  ASSERT_TRUE(SendMessage(list_, LVM_SETINSERTMARK, 0, LPARAM(&none)));
  Drain();
  EXPECT_TRUE(markedRows().empty());
}

// A row pressed and pulled farther than the drag distance tells the parent
// that a drag begins, with the pressed row, and no click follows; a
// smaller wobble is still a click.
TEST_F(ListViewTest, APressedRowPulledPastTheDragDistanceBeginsADrag) {
  MakeList(6);
  const RECT row = ItemRect(2);
  const int32_t x = 100, y = (row.top + row.bottom) / 2;
  // Counts the notifications of one code in the record, whatever items they name.
  const auto codes = [&](UINT code) {
    return std::count_if(heard_.begin(), heard_.end(), [code](const Heard& h) { return h.code == code; });
  };
  struct Case {
    int32_t pull;
    bool drags;
  };
  // The limit itself is still a click; one pixel more is a drag.
  for (const Case c : {Case{GetSystemMetrics(SM_CXDRAG), false}, Case{GetSystemMetrics(SM_CXDRAG) + 1, true}}) {
    SCOPED_TRACE(c.pull);
    heard_.clear();
    // The messages are sent straight to the list and not scripted, so the points are exact and the
    // second round's press arrives as a plain button down, not as a double click.
    SendMessage(list_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    SendMessage(list_, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x + c.pull, y));
    SendMessage(list_, WM_LBUTTONUP, 0, MAKELPARAM(x + c.pull, y));
    EXPECT_EQ(codes(LVN_BEGINDRAG), c.drags ? 1 : 0);
    EXPECT_EQ(codes(NM_CLICK), c.drags ? 0 : 1);
    if (c.drags) {
      const auto begun = std::find_if(heard_.begin(), heard_.end(), [](const Heard& h) { return h.code == LVN_BEGINDRAG; });
      EXPECT_EQ(begun->item, 2);
    }
  }
  // Moving without a press begins nothing.
  heard_.clear();
  // The pull of 50 pixels would be enough for a drag, but the button is up, and the press of the
  // round before must be forgotten.
  SendMessage(list_, WM_MOUSEMOVE, 0, MAKELPARAM(x + 50, y));
  EXPECT_EQ(codes(LVN_BEGINDRAG), 0);
}

}  // namespace
