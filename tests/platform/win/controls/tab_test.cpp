// Tab controls: tabs inserted, read and deleted with the selection following
// its tab, the display area and the window rectangle turned into each
// other, and clicks and keys that ask the parent before they change the
// selection.
#include <cstring>
#include <string>
#include <vector>

#include "platform/win/controls/common_controls.h"
#include "platform/win/manager/win_keys.h"
#include "tests/platform/win/controls_fixture.h"

namespace {

class TabTest : public ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    // Stands in for the parent: it records each notification and answers TCN_SELCHANGING with 1,
    // which forbids the change, while refuse_ is set.
    TestHandler() = [this](HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
      if (window != frame_ || message != WM_NOTIFY) return false;
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      EXPECT_EQ(header->idFrom, wParam);
      // The selection is asked for while the notification is still being handled. TCN_SELCHANGING
      // is therefore paired with the old tab and TCN_SELCHANGE with the new one, and the tests can
      // check the order of asking and changing.
      told_.push_back({header->code, int32_t(SendMessage(header->hwndFrom, TCM_GETCURSEL, 0, 0))});
      *result = header->code == TCN_SELCHANGING && refuse_ ? 1 : 0;
      return true;
    };
  }

  // Appends each text by inserting at the current count, so the tabs stand in the order given. The
  // first becomes the selection, and the log starts empty for the test.
  HWND Tabs(const std::vector<const char*>& texts) {
    const HWND tabs = Control(WC_TABCONTROL, nullptr, WS_CLIPSIBLINGS, 10, 10, 400, 300, 51);
    for (const char* text : texts) Insert(tabs, SendMessage(tabs, TCM_GETITEMCOUNT, 0, 0), text, 0);
    Drain();
    MessageLog().clear();
    return tabs;
  }

  static LRESULT Insert(HWND tabs, LRESULT at, const char* text, LPARAM param) {
    // The structure wants a writable pointer even though an insert only reads the text, hence the
    // cast.
    TCITEM item{TCIF_TEXT | TCIF_PARAM, 0, 0, const_cast<char*>(text), 0, 0, param};
    return SendMessage(tabs, TCM_INSERTITEM, WPARAM(at), LPARAM(&item));
  }

  // The capacity is what the control is told, and it must not exceed the 64 bytes of the local
  // buffer. "(none)" stands for an index without a tab.
  static std::string TabText(HWND tabs, int32_t index, int32_t capacity = 64) {
    char text[64] = {};
    TCITEM item{TCIF_TEXT, 0, 0, text, capacity, 0, 0};
    if (SendMessage(tabs, TCM_GETITEM, WPARAM(index), LPARAM(&item)) == 0) return "(none)";
    return text;
  }

  // Asks the control for the rectangle, so the clicks don't depend on the font or the width of the
  // texts.
  static POINT CentreOf(HWND tabs, int32_t index) {
    RECT rect{};
    SendMessage(tabs, TCM_GETITEMRECT, WPARAM(index), LPARAM(&rect));
    return {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
  }

  std::vector<std::pair<UINT, int32_t>> told_;  // the code and the selection when it came
  bool refuse_ = false;
};

using Told = std::vector<std::pair<UINT, int32_t>>;

TEST_F(TabTest, InsertedTabsKeepTheirTextAndDataAndTheSelectionFollowsItsTab) {
  const HWND tabs = Tabs({});
  // A control without tabs has no selection, reported as -1.
  EXPECT_EQ(SendMessage(tabs, TCM_GETCURSEL, 0, 0), -1);
  EXPECT_EQ(Insert(tabs, 0, "Lead Generator 1", 11), 0);
  EXPECT_EQ(SendMessage(tabs, TCM_GETCURSEL, 0, 0), 0);  // the first tab is selected
  EXPECT_EQ(Insert(tabs, 0, "General", 10), 0);
  // An index past the end appends: 99 becomes 2, behind the two tabs already there.
  EXPECT_EQ(Insert(tabs, 99, "Lead Generator 2", 12), 2);
  EXPECT_EQ(SendMessage(tabs, TCM_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(TabText(tabs, 0), "General");
  EXPECT_EQ(TabText(tabs, 1), "Lead Generator 1");
  // Room for five bytes holds four characters and the terminator.
  EXPECT_EQ(TabText(tabs, 2, 5), "Lead");
  EXPECT_EQ(TabText(tabs, 3), "(none)");
  // With only TCIF_PARAM asked for, no text buffer is needed.
  TCITEM item{TCIF_PARAM, 0, 0, nullptr, 0, 0, 0};
  SendMessage(tabs, TCM_GETITEM, 2, LPARAM(&item));
  EXPECT_EQ(item.lParam, 12);

  // TCM_SETCURSEL answers the previous selection, here 1. An index without a tab answers -1 and
  // leaves the selection at 2, as the two lines after it show.
  EXPECT_EQ(SendMessage(tabs, TCM_SETCURSEL, 2, 0), 1);
  EXPECT_EQ(SendMessage(tabs, TCM_SETCURSEL, 7, 0), -1);
  EXPECT_EQ(SendMessage(tabs, TCM_GETCURSEL, 0, 0), 2);
  EXPECT_TRUE(SendMessage(tabs, TCM_DELETEITEM, 0, 0));
  // The selected tab moved from index 2 to 1 when the one before it went; the selection stays with
  // the tab, not with the number.
  EXPECT_EQ(SendMessage(tabs, TCM_GETCURSEL, 0, 0), 1);
  EXPECT_FALSE(SendMessage(tabs, TCM_DELETEITEM, 5, 0));
  EXPECT_EQ(SendMessage(tabs, TCM_GETITEMCOUNT, 0, 0), 2);
  EXPECT_TRUE(told_.empty());  // nothing the program does is told back

  // Empties the journal so that it holds only the repaint that follows, in which the deleted tab
  // must not appear.
  DrawTextJournalClear();
  Drain();
  std::vector<std::string> drawn;
  for (const DrawTextRecord& record : DrawnBy(tabs)) drawn.push_back(record.text);
  EXPECT_EQ(drawn, (std::vector<std::string>{"Lead Generator 1", "Lead Generator 2"}));
}

TEST_F(TabTest, TheDisplayAreaLiesBelowTheTabsAndTurnsBackIntoTheWindowRectangle) {
  const HWND tabs = Tabs({"General", "Lead Generator 1"});
  RECT window{0, 0, 400, 300};
  RECT display = window;
  // A wParam of 0 turns a window rectangle into its display area; the 1 further down asks for the
  // reverse.
  SendMessage(tabs, TCM_ADJUSTRECT, 0, LPARAM(&display));
  RECT tab{};
  SendMessage(tabs, TCM_GETITEMRECT, 1, LPARAM(&tab));
  EXPECT_GT(display.top, tab.bottom);
  EXPECT_GT(display.left, 0);
  EXPECT_LT(display.right, 400);
  EXPECT_LT(display.bottom, 300);
  RECT back = display;
  SendMessage(tabs, TCM_ADJUSTRECT, 1, LPARAM(&back));
  // All four edges must come back exactly, so the margins added have to equal those taken away.
  EXPECT_EQ(std::memcmp(&back, &window, sizeof window), 0);
  TCHITTESTINFO hit{{tab.left + 1, tab.top + 1}, 0};
  EXPECT_EQ(SendMessage(tabs, TCM_HITTEST, 0, LPARAM(&hit)), 1);
  EXPECT_EQ(hit.flags, TCHT_ONITEM);
  // Fifty pixels to the right of the last tab, at the same height, where the row is empty.
  hit.pt = {tab.right + 50, tab.top + 1};
  EXPECT_EQ(SendMessage(tabs, TCM_HITTEST, 0, LPARAM(&hit)), -1);
}

TEST_F(TabTest, AClickAsksTheParentBeforeChangingTheSelectionAndTellsItAfter) {
  const HWND tabs = Tabs({"General", "Lead Generator 1", "Lead Generator 2"});
  Click(tabs, CentreOf(tabs, 2));
  // The parent was asked while tab 0 was still selected and told once tab 2 was.
  EXPECT_EQ(told_, (Told{{TCN_SELCHANGING, 0}, {TCN_SELCHANGE, 2}}));
  EXPECT_EQ(GetFocus(), tabs);
  told_.clear();
  Click(tabs, CentreOf(tabs, 2));  // already selected
  Click(tabs, {390, 290});         // no tab there
  EXPECT_TRUE(told_.empty());
  refuse_ = true;
  Click(tabs, CentreOf(tabs, 0));
  // After a refusal no TCN_SELCHANGE follows, and the selection stays at 2.
  EXPECT_EQ(told_, (Told{{TCN_SELCHANGING, 2}}));
  EXPECT_EQ(SendMessage(tabs, TCM_GETCURSEL, 0, 0), 2);
}

TEST_F(TabTest, TheTabsTakeTheFontTheyAreGivenAndTheDisplayAreaMovesDownWithIt) {
  const HWND tabs = Tabs({"General", "Lead Generator 1"});
  RECT before{}, display{0, 0, 400, 300};
  SendMessage(tabs, TCM_GETITEMRECT, 1, LPARAM(&before));
  // A negative height asks for a character height of 30 pixels, not a cell height.
  const HFONT font = CreateFont(-30, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Sans");
  SendMessage(tabs, WM_SETFONT, WPARAM(font), 1);
  EXPECT_EQ(HFONT(SendMessage(tabs, WM_GETFONT, 0, 0)), font);
  RECT after{};
  SendMessage(tabs, TCM_GETITEMRECT, 1, LPARAM(&after));
  EXPECT_GT(after.bottom - after.top, before.bottom - before.top + 10);
  EXPECT_GT(after.right - after.left, before.right - before.left);
  SendMessage(tabs, TCM_ADJUSTRECT, 0, LPARAM(&display));
  EXPECT_GT(display.top, after.bottom);
  DrawTextJournalClear();
  Drain();
  // Asserted because the next line indexes the second record.
  ASSERT_EQ(DrawnBy(tabs).size(), 2u);
  EXPECT_GT(DrawnBy(tabs)[1].rect.bottom - DrawnBy(tabs)[1].rect.top, 20);
  // The control goes first because it still uses the font. WM_SETFONT doesn't hand over ownership,
  // so the test deletes the font itself.
  DestroyWindow(tabs);
  DeleteObject(font);
}

struct KeyCase {
  const char* name;
  std::vector<int32_t> modifiers;
  int32_t key;
  int32_t from, to;  // the selection before and after; -1 when nothing is asked
};

TEST_F(TabTest, ArrowsMoveToTheNeighbourAndCtrlTabComesRoundAtTheEnds) {
  const std::vector<KeyCase> cases = {
      {"right", {}, VK_RIGHT, 1, 2},
      {"right at the end", {}, VK_RIGHT, 2, -1},
      {"left", {}, VK_LEFT, 1, 0},
      {"left at the start", {}, VK_LEFT, 0, -1},
      {"ctrl+tab", {VK_CONTROL}, VK_TAB, 1, 2},
      {"ctrl+tab at the end", {VK_CONTROL}, VK_TAB, 2, 0},
      {"ctrl+shift+tab at the start", {VK_CONTROL, VK_SHIFT}, VK_TAB, 0, 2},
      {"tab alone", {}, VK_TAB, 1, -1},
  };
  const HWND tabs = Tabs({"General", "Lead Generator 1", "Lead Generator 2"});
  SetFocus(tabs);
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Setting the selection by message tells the parent nothing, so each case starts from a known
    // tab with an empty record.
    SendMessage(tabs, TCM_SETCURSEL, WPARAM(c.from), 0);
    told_.clear();
    const uint32_t now = TimeMilliseconds();
    // All input of a case shares one time stamp, so the order of these calls matters: modifiers go
    // down before the key and come up after it.
    for (int32_t modifier : c.modifiers) WinScriptKey(now, modifier, true, 0);
    WinScriptKey(now, c.key, true, 0);
    WinScriptKey(now, c.key, false, 0);
    for (int32_t modifier : c.modifiers) WinScriptKey(now, modifier, false, 0);
    AdvanceMs(1);
    Drain();
    // Where nothing should happen, both the record must be empty and the selection unmoved;
    // otherwise the parent is asked at the old tab and told at the new.
    EXPECT_EQ(told_, (c.to < 0 ? Told{} : Told{{TCN_SELCHANGING, c.from}, {TCN_SELCHANGE, c.to}}));
    EXPECT_EQ(SendMessage(tabs, TCM_GETCURSEL, 0, 0), c.to < 0 ? c.from : c.to);
  }
}

}  // namespace
