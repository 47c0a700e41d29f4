// The program's popup menus in the popup window, driven by scripted input:
// the columns and pages they are laid out in, a press held and let go on an
// item, a quick click that leaves the popup open until the next click,
// Escape, the check mark of the current item, string-list popups and the
// system form.
#include "ui/popup_menus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/arithmetic.h"
#include "core/note_names.h"
#include "core/pascal_strings.h"
#include "core/standin_app.h"
#include "core/win32_helpers.h"
#include "platform/draw/text.h"
#include "platform/resources.h"
#include "platform/win/manager/menu.h"
#include "platform/win/manager/win_keys.h"
#include "platform/win/manager/window_ports.h"
#include "tests/platform/win/win_fixture.h"
#include "tests/ui/popup_window_fixture.h"
#include "tests/support/test_env.h"
#include "ui/drawing_fonts.h"
#include "ui/window_creation.h"
#include "ui/window_records.h"

namespace {

constexpr const char* kCheckMark = "\xE2\x9C\x93";

// Where the texts of the last popup were drawn, as screen points at their
// centres.
std::map<std::string, POINT> DrawnTexts(HWND window) {
  std::map<std::string, POINT> texts;
  RECT frame;
  GetWindowRect(window, &frame);
  for (const DrawTextRecord& record : DrawTextJournalRead())
    if (record.owner == window)
      texts[record.text] = POINT{frame.left + (record.rect.left + record.rect.right) / 2,
                                 frame.top + (record.rect.top + record.rect.bottom) / 2};
  return texts;
}

// Every text the last popup drew, with the screen point at its centre, in
// the order drawn.
std::vector<std::pair<std::string, POINT>> DrawnList(HWND window) {
  std::vector<std::pair<std::string, POINT>> texts;
  RECT frame;
  GetWindowRect(window, &frame);
  for (const DrawTextRecord& record : DrawTextJournalRead())
    if (record.owner == window && !record.text.empty())
      texts.push_back({record.text, POINT{frame.left + (record.rect.left + record.rect.right) / 2,
                                          frame.top + (record.rect.top + record.rect.bottom) / 2}});
  return texts;
}

class PopupMenus : public PopupWindowTest {
 protected:
  void SetUp() override {
    PopupWindowTest::SetUp();
    DrawTextJournalClear();
    Drain();
  }

  static void Build(int16_t count, const char* prefix = "Item ") {
    ResetPopupMenu();
    for (int16_t i = 1; i <= count; ++i) {
      const std::string text = prefix + std::to_string(i);
      Str255 item;
      item[0] = uint8_t(text.size());
      std::memcpy(item + 1, text.data(), text.size());
      AddPopupItem(item);
    }
  }
  // The mouse stays at the screen point from ms on: a few moves, one for
  // each look the popup takes at the mouse meanwhile.
  static void Rest(uint32_t ms, POINT at) {
    for (uint32_t i = 0; i < 6; ++i) WinScriptMouseMove(ms + i, at.x, at.y);
  }
  // The press that opens the popup, at the opening point, taken by the
  // frame as the program's windows would take it; the mouse rests there.
  // Returns the time of the press.
  static uint32_t PressAt(POINT at) {
    const uint32_t now = TimeMilliseconds();
    WinScriptMouseMove(now, at.x, at.y);
    WinScriptButton(now, WinButton::kLeft, true);
    Drain();
    Rest(now + 10, at);
    return now;
  }
  // The press let go at once (in 6 ticks): the popup stays open.
  static uint32_t QuickClickAt(POINT at) {
    const uint32_t now = PressAt(at);
    WinScriptButton(now + 100, WinButton::kLeft, false);
    Rest(now + 110, at);
    return now;
  }
  // A quick click opens the popup at the point and Escape closes it: the
  // items drawn tell where each one lies.
  std::map<std::string, POINT> Probe(POINT at, int16_t initial) {
    DrawTextJournalClear();
    WinScriptKey(QuickClickAt(at) + 500, VK_ESCAPE, true, 0);
    EXPECT_EQ(RunPopupMenu(int16_t(at.y), int16_t(at.x), initial, false), 0);
    EXPECT_EQ(gPopupSelection, -1);
    Drain();
    return DrawnTexts(popup_.window);
  }
};

TEST_F(PopupMenus, FortyItemsMakeTwoColumnsOfTwenty) {
  const POINT at{300, 200};
  Build(40);
  ComputePopupColumns(40);
  EXPECT_EQ(GetPopupItemsPerColumn(), 20);
  const std::map<std::string, POINT> drawn = Probe(at, 0);
  ASSERT_EQ(drawn.count("Item 1") + drawn.count("Item 20") + drawn.count("Item 21") + drawn.count("Item 40"), 4u);
  EXPECT_EQ(drawn.at("Item 21").y, drawn.at("Item 1").y);  // the second column starts at the top
  EXPECT_EQ(drawn.at("Item 40").y, drawn.at("Item 20").y);
  EXPECT_GT(drawn.at("Item 21").x, drawn.at("Item 1").x);
  EXPECT_GT(drawn.at("Item 20").y, drawn.at("Item 19").y);
  // The initial item's text lies at the opening point.
  EXPECT_NEAR(drawn.at("Item 1").y, at.y + (drawn.at("Item 2").y - drawn.at("Item 1").y) / 2, 3);
  EXPECT_FALSE(IsWindowVisible(popup_.window));

  // A press held and let go on an item chooses it.
  Build(40);
  ComputePopupColumns(40);
  const uint32_t now = PressAt(at);
  Rest(now + 300, drawn.at("Item 26"));
  WinScriptButton(now + 1500, WinButton::kLeft, false);
  Rest(now + 1510, drawn.at("Item 26"));
  EXPECT_EQ(RunPopupMenu(int16_t(at.y), int16_t(at.x), 0, false), 1);
  EXPECT_EQ(gPopupSelection, 25);
}

TEST_F(PopupMenus, ColumnsThatDoNotFitTheScreenTurnPagesOncePerSecond) {
  // Rows of a tall list font leave room for few rows and wide columns.
  struct TallRows {
    int16_t saved = gListFontLineHeight;
    TallRows() { gListFontLineHeight = 40; }
    ~TallRows() { gListFontLineHeight = saved; }
  } tallRows;
  const char* kLong = "A long item name number ";
  const POINT at{100, 100};
  Build(120, kLong);
  ComputePopupColumns(120);
  const int16_t perColumn = GetPopupItemsPerColumn();
  const std::map<std::string, POINT> drawn = Probe(at, 0);
  const int32_t row = drawn.at(std::string(kLong) + "2").y - drawn.at(std::string(kLong) + "1").y;
  EXPECT_EQ(perColumn, GetSystemMetrics(SM_CYSCREEN) / row - 2);  // the rows that fit, less 2
  // The last cell of the page turns it: one item fewer is drawn.
  int16_t shown = 0;
  while (drawn.count(kLong + std::to_string(shown + 1)) != 0) ++shown;
  const int16_t visibleCells = int16_t(shown + 1);
  ASSERT_EQ(visibleCells % perColumn, 0);
  ASSERT_LT(visibleCells, 120);
  const POINT last = drawn.at(kLong + std::to_string(shown));
  const POINT nextPage{last.x, last.y + row};

  // Resting on it with the button held turns a page at once and one more
  // each second; let go on the second cell, the item there is chosen.
  Build(120, kLong);
  ComputePopupColumns(120);
  DrawTextJournalClear();
  const uint32_t now = PressAt(at);
  for (uint32_t ms = 1000; ms <= 3500; ms += 100) Rest(now + ms, nextPage);
  const POINT second = drawn.at(std::string(kLong) + "2");
  Rest(now + 4000, second);
  WinScriptButton(now + 4500, WinButton::kLeft, false);
  Rest(now + 4510, second);
  EXPECT_EQ(RunPopupMenu(int16_t(at.y), int16_t(at.x), 0, false), 1);
  const int16_t step = int16_t(visibleCells - 3);
  EXPECT_EQ(gPopupSelection, 3 * step + 1);
  bool pageLabel = false;
  for (const DrawTextRecord& record : DrawTextJournalRead()) pageLabel |= record.text.rfind("(Page ", 0) == 0;
  EXPECT_TRUE(pageLabel);
}

TEST_F(PopupMenus, AQuickClickKeepsThePopupOpenUntilTheNextClick) {
  const POINT at{300, 200};
  Build(10);
  const std::map<std::string, POINT> drawn = Probe(at, 2);
  ASSERT_EQ(drawn.count("Item 7"), 1u);

  Build(10);
  DisablePopupItem(8);
  const uint32_t now = QuickClickAt(at);
  Rest(now + 2000, drawn.at("Item 7"));
  WinScriptButton(now + 3000, WinButton::kLeft, true);
  WinScriptButton(now + 3010, WinButton::kLeft, false);
  EXPECT_EQ(RunPopupMenu(int16_t(at.y), int16_t(at.x), 2, false), 1);
  EXPECT_EQ(gPopupSelection, 6);
  Drain();

  // A disabled item is highlighted but not chosen.
  Build(10);
  DisablePopupItem(8);
  const uint32_t later = QuickClickAt(at);
  Rest(later + 2000, drawn.at("Item 9"));
  WinScriptKey(later + 3000, VK_RETURN, true, 0);
  EXPECT_EQ(RunPopupMenu(int16_t(at.y), int16_t(at.x), 2, false), 0);
  EXPECT_EQ(gPopupSelection, 8);
  Drain();
}

TEST_F(PopupMenus, TheCurrentItemOfAStringListCarriesTheCheckMark) {
  // "Misc" (string list 129) from its first entry, with entry 6 current.
  ASSERT_GT(TbStringListCount(129), 24);
  EXPECT_EQ(TbStringListCount(-1234), 0);
  const POINT at{200, 150};
  TbPortCurrentSet(nullptr);
  gScratchRect = Rect{int16_t(at.y), int16_t(at.x), int16_t(at.y + 16), int16_t(at.x + 80)};
  DrawTextJournalClear();
  WinScriptKey(QuickClickAt(at) + 500, VK_ESCAPE, true, 0);
  EXPECT_EQ(RunStringListChoicePopup(129, 5, -1), 0);
  Drain();
  const std::map<std::string, POINT> drawn = DrawnTexts(popup_.window);
  ASSERT_EQ(drawn.count(kCheckMark), 1u);  // one item only
  ASSERT_EQ(drawn.count("Opening"), 1u);   // entry 6
  EXPECT_EQ(drawn.at(kCheckMark).y, drawn.at("Opening").y);
  EXPECT_LT(drawn.at(kCheckMark).x, drawn.at("Opening").x);

  // Return takes the item under the pointer; the choice is kept 1-based.
  const uint32_t later = QuickClickAt(at);
  Rest(later + 1000, drawn.at("Importing"));  // entry 7
  WinScriptKey(later + 2000, VK_RETURN, true, 0);
  EXPECT_EQ(RunStringListChoicePopup(129, 5, -1), 1);
  EXPECT_EQ(gLastStringListChoice, 7);
  Drain();
}

TEST_F(PopupMenus, TheStandardFormShowsTheSameItemsAsASystemMenu) {
  gNoteNameOptions = kNoteNameStandardPopups;
  Build(5);
  WinMenuAnswerNextPopup(4);
  EXPECT_EQ(RunPopupMenu(100, 100, 0, false), 1);
  EXPECT_EQ(gPopupSelection, 3);

  // Item drawing of the caller's needs the program's own form.
  Build(5);
  SetPopupItemDrawing([](intptr_t, StringPtr, const Rect*, int16_t, int16_t, int16_t, bool) {}, 0);
  WinMenuAnswerNextPopup(4);
  const POINT at{300, 200};
  WinScriptKey(QuickClickAt(at) + 500, VK_ESCAPE, true, 0);
  EXPECT_EQ(RunPopupMenu(int16_t(at.y), int16_t(at.x), 0, false), 0);
  Drain();
  WinMenuAnswerNextPopup(0);  // the answer was not used: give it up
  TrackPopupMenu(CreatePopupMenu(), TPM_RETURNCMD, 0, 0, 0, frame_, nullptr);
}

TEST_F(PopupMenus, MarksAndCounts) {
  Build(3);
  DisablePopupItem(1500);  // past the marked items: ignored
  CheckPopupItem(1500);
  EXPECT_EQ(CountBits64(0, ~uint64_t(0)), 64);
  EXPECT_EQ(CountBits64(8, 0xFF0F), 4);
  EXPECT_EQ(CountBits64(64, 0x8000000000000000ull), 1);
  EXPECT_EQ(CountBits64(16, 0x10000), 0);
  struct Columns {
    int16_t count, perColumn;
  };
  for (const Columns c : {Columns{10, 25}, Columns{20, 10}, Columns{50, 25}, Columns{51, 25}, Columns{100, 25}}) {
    ComputePopupColumns(c.count);
    EXPECT_EQ(GetPopupItemsPerColumn(), c.perColumn) << c.count;
  }
}

// The note values as the pictures show them until the bitmaps exist: the
// fraction of a whole note, dotted or triplet.
const char* const kNoteValueNames[] = {"1/1", "1/2.",  "1/1T", "1/2",  "1/4.",  "1/2T",  "1/4",  "1/8.",  "1/4T",
                                       "1/8", "1/16.", "1/8T", "1/16", "1/32.", "1/16T", "1/32", "1/32T", "1/64"};

class NoteValuePopups : public PopupMenus {
 protected:
  static constexpr POINT kOpening{304, 204};  // the rectangle's top-left + 4
  static constexpr int16_t kRowHeight = 22;
  void SetUp() override {
    PopupMenus::SetUp();
    TbPortCurrentSet(nullptr);
    gScratchRect = Rect{200, 300, int16_t(200 + kRowHeight), 380};
  }
  // Where each picture and text lies, from a popup opened and closed with
  // Escape at the opening point, which changes neither value nor mask.
  std::vector<std::pair<std::string, POINT>> Probe(int16_t step, bool withNone, uint32_t mask = 0) {
    DrawTextJournalClear();
    uint8_t value = 6;
    uint32_t kept = mask;
    WinScriptKey(QuickClickAt(kOpening) + 500, VK_ESCAPE, true, 0);
    EXPECT_EQ(RunNoteValuePopup(&value, mask == 0 ? nullptr : &kept, step, withNone), 0);
    EXPECT_EQ(value, 6);
    EXPECT_EQ(kept, mask);
    Drain();
    gScratchRect = Rect{200, 300, int16_t(200 + kRowHeight), 380};
    return DrawnList(popup_.window);
  }
  // Return on the item drawn at the point.
  static void ChooseAt(POINT at) {
    const uint32_t now = QuickClickAt(kOpening);
    Rest(now + 1000, at);
    WinScriptKey(now + 2000, VK_RETURN, true, 0);
  }
  static POINT Where(const std::vector<std::pair<std::string, POINT>>& drawn, const std::string& text) {
    for (const auto& [name, at] : drawn)
      if (name == text) return at;
    ADD_FAILURE() << text << " not drawn";
    return POINT{0, 0};
  }
};

TEST_F(NoteValuePopups, EveryStepthValueIsOfferedAndTheLastOneAlways) {
  struct Case {
    int16_t step;
    bool withNone;
    std::vector<int16_t> values;
  };
  const Case cases[] = {
      {1, false, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17}},
      {0, true, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17}},  // taken as 1
      {2, true, {0, 2, 4, 6, 8, 10, 12, 14, 16, 17}},
      {3, false, {0, 3, 6, 9, 12, 15, 17}},
      {5, true, {0, 5, 10, 15, 17}},
      {17, false, {0, 17}},
      {40, true, {0, 17}},
      {32767, false, {0, 17}},
  };
  for (const Case& c : cases) {
    // The cells are drawn in order, column by column and top to bottom,
    // the pictures in place of the texts; the initial item is drawn again
    // when it is highlighted.
    std::vector<std::string> expected, shown;
    for (const int16_t value : c.values) expected.push_back(kNoteValueNames[value]);
    if (c.withNone) expected.push_back("--");
    for (const auto& item : Probe(c.step, c.withNone))
      if (std::find(shown.begin(), shown.end(), item.first) == shown.end()) shown.push_back(item.first);
    EXPECT_EQ(shown, expected) << "step " << c.step;
  }
  // A row is as high as the rectangle, and the current value's picture
  // lies at the opening point.
  const std::vector<std::pair<std::string, POINT>> drawn = Probe(1, false);
  EXPECT_EQ(Where(drawn, "1/8.").y - Where(drawn, "1/4").y, kRowHeight);
  EXPECT_NEAR(Where(drawn, "1/4").y, kOpening.y + kRowHeight / 2, 4);
}

TEST_F(NoteValuePopups, ASingleChoiceIsStoredAsTheValue) {
  const std::vector<std::pair<std::string, POINT>> drawn = Probe(1, false);
  uint8_t value = 6;
  ChooseAt(Where(drawn, "1/16"));
  EXPECT_EQ(RunNoteValuePopup(&value, nullptr, 1, false), 1);
  EXPECT_EQ(value, 12);
  Drain();

  // "--" chooses no value at all.
  gScratchRect = Rect{200, 300, int16_t(200 + kRowHeight), 380};
  const std::vector<std::pair<std::string, POINT>> withNone = Probe(3, true);
  value = 6;
  ChooseAt(Where(withNone, "--"));
  EXPECT_EQ(RunNoteValuePopup(&value, nullptr, 3, true), 1);
  EXPECT_EQ(value, kNoNoteValue);
  Drain();
}

TEST_F(NoteValuePopups, SeveralValuesAreCheckedAndTheChoiceTogglesItsBit) {
  const uint32_t mask = (1u << 2) | (1u << 6);
  const std::vector<std::pair<std::string, POINT>> drawn = Probe(1, false, mask);
  // Each check mark stands left of a picture in its row (the current value
  // is drawn again highlighted).
  std::set<std::string> checked;
  for (const auto& [mark, at] : drawn) {
    if (mark != kCheckMark) continue;
    for (const auto& [name, where] : drawn)
      if (name != kCheckMark && std::abs(where.y - at.y) < kRowHeight / 2 && where.x > at.x && where.x - at.x < 40)
        checked.insert(name);
  }
  EXPECT_EQ(checked, (std::set<std::string>{"1/1T", "1/4"}));

  uint8_t value = 6;
  uint32_t toggled = mask;
  ChooseAt(Where(drawn, "1/4"));  // a checked value is cleared
  EXPECT_EQ(RunNoteValuePopup(&value, &toggled, 1, false), 1);
  EXPECT_EQ(toggled, 1u << 2);
  Drain();
  gScratchRect = Rect{200, 300, int16_t(200 + kRowHeight), 380};
  ChooseAt(Where(drawn, "1/2"));  // and another one set
  EXPECT_EQ(RunNoteValuePopup(&value, &toggled, 1, false), 1);
  EXPECT_EQ(toggled, (1u << 2) | (1u << 3));
  EXPECT_EQ(value, 6);
  Drain();
}

}  // namespace
