// Buttons made from 'CNTL' resources: each kind and variant with its style,
// title, rectangle and id, the popup button with its menu; tool strips that
// tell which buttons are missing; and the value of popup buttons and check
// boxes, custom-drawn ones included.
#include "ui/control_buttons.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/resources.h"
#include "platform/win/controls/controls.h"
#include "platform/win/manager/activation.h"
#include "platform/win/manager/menu.h"
#include "platform/win/manager/message.h"
#include "platform/win/manager/window.h"
#include "platform/win/manager/window_ports.h"
#include "tests/support/test_env.h"
#include "ui/colour_schemes.h"
#include "ui/custom_controls.h"
#include "ui/toolkit/menu_helpers.h"

namespace {

// Builds control and menu resources byte by byte, high byte first, stores them in a resource file
// once for the suite, and checks the buttons created from them. The table of button cases feeds
// both sides: the suite's setup writes each row as a resource, and the first test compares the
// finished control with the same row. Each test gets its own parent window and port, while the
// file is shared. A popup button keeps its menu in its user data, and the tests that create one
// destroy that menu themselves.
void Word(std::vector<uint8_t>* bytes, int32_t value) {
  bytes->push_back(uint8_t(value >> 8));
  bytes->push_back(uint8_t(value));
}

// Writes one length byte and then the text. The length is cut to a byte while the text goes in
// whole, so a text must not exceed 255 characters.
void PString(std::vector<uint8_t>* bytes, const std::string& text) {
  bytes->push_back(uint8_t(text.size()));
  bytes->insert(bytes->end(), text.begin(), text.end());
}

// A 'CNTL' as stored: bounds, value, visible, maximum, minimum (a popup
// button's menu id), procedure id, reference value, title.
std::vector<uint8_t> ControlResource(Rect bounds, int16_t menuId, int16_t kind, int16_t variant,
                                     const std::string& title) {
  std::vector<uint8_t> bytes;
  for (int16_t side : {bounds.top, bounds.left, bounds.bottom, bounds.right}) Word(&bytes, side);
  Word(&bytes, 0);
  // The visible flag is one byte, followed by a filler that keeps the next word on an even offset.
  bytes.insert(bytes.end(), {1, 0});
  Word(&bytes, 1);
  Word(&bytes, menuId);
  // The variant takes the low four bits, so it must lie in 0..15; kind 23 with variant 9 is stored
  // as 23 * 16 + 9 = 377.
  Word(&bytes, kind << 4 | variant);
  bytes.insert(bytes.end(), {0, 0, 0, 0});
  PString(&bytes, title);
  return bytes;
}

// A classic 'MENU' with every item enabled.
std::vector<uint8_t> MenuResource(int16_t id, const std::vector<std::string>& items) {
  std::vector<uint8_t> bytes;
  Word(&bytes, id);
  // The last four bytes are the enable flags, with every bit on.
  bytes.insert(bytes.end(), {0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF});
  PString(&bytes, "Popup");
  for (const std::string& item : items) {
    PString(&bytes, item);
    bytes.insert(bytes.end(), {0, 0, 0, 0});
  }
  // A zero where the next item's length would stand ends the list. An item with an empty name
  // would therefore end it early.
  bytes.push_back(0);
  return bytes;
}

// One resource and the control expected from it. The bounds are top, left, bottom, right, so {10,
// 20, 30, 100} is 80 wide and 20 high at x 20, y 10.
struct ButtonCase {
  int16_t id;
  int16_t kind, variant, menuId;
  Rect bounds;
  const char* title;
  uint32_t style;  // beyond WS_CHILD | WS_VISIBLE
};

constexpr int16_t kPopupMenuId = 800, kStripFirst = 7012, kStripMissing = 7014;
// The last three rows share kind 25 and show what a popup button needs: variant 9 together with a
// menu id. With either one lacking, the result is an ordinary push button.
const ButtonCase kButtons[] = {
    {600, 2, 1, 0, {10, 20, 30, 100}, "Split", BS_SPLITBUTTON},
    {601, 2, 0, 0, {40, 20, 60, 100}, "Toggle", BS_AUTOCHECKBOX | BS_PUSHLIKE},
    {602, 23, 9, 0, {70, 20, 90, 140}, "Check", BS_AUTOCHECKBOX},
    {603, 23, 0, 0, {100, 20, 120, 100}, "Push", BS_PUSHLIKE},
    {604, 5, 3, 0, {130, 20, 150, 100}, "Other", BS_PUSHLIKE},
    {605, 25, 9, kPopupMenuId, {160, 20, 182, 160}, "Popup", BS_SPLITBUTTON | BS_PUSHLIKE | BS_NOTIFY},
    {606, 25, 9, 0, {190, 20, 210, 100}, "No menu", BS_PUSHLIKE},
    {607, 25, 1, kPopupMenuId, {220, 20, 240, 100}, "Other variant", BS_PUSHLIKE},
};

LRESULT PlainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProc(window, message, wParam, lParam);
}

class ControlButtons : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    file_ = CreateResourceFile(MakeTestFolder("control-buttons") + "/buttons");
    ASSERT_NE(file_, -1);
    for (const ButtonCase& c : kButtons)
      AddResource(FourCC("CNTL"), c.id, ControlResource(c.bounds, c.menuId, c.kind, c.variant, c.title));
    AddResource(FourCC("MENU"), kPopupMenuId, MenuResource(kPopupMenuId, {"Off", "Read", "Write"}));
    // Leaves a gap at the third of four consecutive ids, for the tool strip test to find.
    for (int16_t id = kStripFirst; id < kStripFirst + 4; ++id)
      if (id != kStripMissing) AddResource(FourCC("CNTL"), id, ControlResource({0, 0, 20, 20}, 0, 23, 9, "T"));
    AddResource(FourCC("CNTL"), 620, {0, 1, 0});  // cut short inside its rectangle
    WNDCLASS plain{0, PlainProc, 0, 0, 0, 0, 0, 0, nullptr, "ControlButtonsTest"};
    ASSERT_NE(RegisterClass(&plain), 0);
  }
  static void TearDownTestSuite() { CloseProgramResources(&file_); }

  void SetUp() override {
    // The file number stays at -1 until the suite's setup has created the file, so a test stops
    // here before it reads resources from a file that isn't there.
    ASSERT_NE(file_, -1);
    TbResourceFileUse(file_);
    window_ = CreateWindowEx(0, "ControlButtonsTest", "Strip", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 400, 300, 0,
                             0, 0, nullptr);
    port_ = TbPortCreateForWindow(window_, nullptr, 0);
    ASSERT_NE(port_, nullptr);
  }
  void TearDown() override {
    // The buttons are child windows and go with their parent. A popup menu held in a button's user
    // data does not, hence the separate calls that destroy menus.
    DestroyWindow(window_);
  }

  HWND window_ = 0;
  TbPort* port_ = nullptr;
  static int16_t file_;
};
int16_t ControlButtons::file_ = -1;

TEST_F(ControlButtons, EachKindAndVariantGivesItsButtonWithTitleRectangleAndId) {
  for (const ButtonCase& c : kButtons) {
    SCOPED_TRACE(c.title);
    // Starts as something other than noErr, so the check below proves that a success is reported
    // too.
    OSErr status = -1;
    const HWND button = CreateControlButton(c.id, port_, &status);
    ASSERT_NE(button, 0u);
    EXPECT_EQ(status, noErr);
    EXPECT_EQ(GetParent(button), window_);
    EXPECT_EQ(uint32_t(GetWindowLongPtr(button, GWL_STYLE)), WS_CHILD | WS_VISIBLE | c.style);
    EXPECT_EQ(GetWindowLongPtr(button, GWLP_ID), c.id);
    char title[32] = {};
    GetWindowText(button, title, sizeof title);
    EXPECT_STREQ(title, c.title);
    RECT rect;
    GetWindowRect(button, &rect);
    POINT corner{rect.left, rect.top};
    // The resource's bounds are relative to the client area, but GetWindowRect answers in screen
    // coordinates, so the corner is converted before it is compared.
    ScreenToClient(window_, &corner);
    EXPECT_EQ(corner.x, c.bounds.left);
    EXPECT_EQ(corner.y, c.bounds.top);
    EXPECT_EQ(rect.right - rect.left, c.bounds.right - c.bounds.left);
    EXPECT_EQ(rect.bottom - rect.top, c.bounds.bottom - c.bounds.top);
    const auto menu = HMENU(GetWindowLongPtr(button, GWLP_USERDATA));
    // BS_NOTIFY occurs only in the popup button's row, so it serves here as the sign that a menu
    // is expected.
    if (c.style & BS_NOTIFY) {
      ASSERT_TRUE(IsMenu(menu));
      EXPECT_EQ(GetMenuId(menu), 1) << "the menu holds the value, 1";
      ASSERT_EQ(GetMenuItemCount(menu), 3);
      EXPECT_EQ(GetMenuItemID(menu, 0), 1u) << "its commands are its items";
      EXPECT_EQ(GetMenuItemID(menu, 2), 3u);
      DestroyMenuTree(menu);
    } else {
      EXPECT_EQ(menu, 0u);
    }
  }
  // Three ways to fail: no such resource, a record that ends inside its rectangle, and no port for
  // a resource that does exist. Each must return no window and its own error code.
  struct Refusal {
    int16_t id;
    TbPort* port;
    OSErr status;
  };
  for (const Refusal r : {Refusal{699, port_, kErrResNotFound}, Refusal{620, port_, kErrRecordTooShort},
                          Refusal{600, nullptr, kErrParam}}) {
    OSErr status = noErr;
    EXPECT_EQ(CreateControlButton(r.id, r.port, &status), 0u) << r.id;
    EXPECT_EQ(status, r.status) << r.id;
  }
}

TEST_F(ControlButtons, AToolStripTellsWhichButtonsAreMissing) {
  WindowRecord record;
  record.port = port_;
  // The entries start as nonzero, so the zero at the missing button must have been written by the
  // call.
  HWND table[4] = {1, 1, 1, 1};
  // Bit n of the result stands for the button at place n: 7014 - 7012 = 2, so the expected value
  // is 1 << 2 = 4.
  EXPECT_EQ(CreateToolStripButtons(table, &record, kStripFirst, 4), 1u << (kStripMissing - kStripFirst));
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    if (kStripFirst + i == kStripMissing) {
      EXPECT_EQ(table[i], 0u);
    } else {
      ASSERT_NE(table[i], 0u);
      EXPECT_EQ(GetWindowLongPtr(table[i], GWLP_ID), kStripFirst + i);
    }
  }
  WindowRecord portless;
  // With no port, or no record at all, each requested button counts as missing: four give 0xF,
  // three give 0x7. The handle left in the table by the first call is replaced by zero.
  EXPECT_EQ(CreateToolStripButtons(table, &portless, kStripFirst, 4), 0xFu);
  EXPECT_EQ(CreateToolStripButtons(table, nullptr, kStripFirst, 3), 0x7u);
  EXPECT_EQ(table[0], 0u);
}

TEST_F(ControlButtons, APopupButtonsValueIsItsItemAndACheckBoxsItsCheckState) {
  const HWND popup = CreateControlButton(605, port_);
  ASSERT_NE(popup, 0u);
  EXPECT_EQ(GetChoiceControlValue(popup), 1);
  SetChoiceControlValue(popup, 3);
  EXPECT_EQ(GetChoiceControlValue(popup), 3);
  char text[32] = {};
  GetWindowText(popup, text, sizeof text);
  EXPECT_STREQ(text, "Write");
  // A popup button's value lives in its menu, so choosing item 3 changes the title but must leave
  // the check state alone.
  EXPECT_EQ(SendMessage(popup, BM_GETCHECK, 0, 0), 0) << "a popup button's check stays";

  // A custom-drawn button takes its look from the check state it is given;
  // one the system draws (no state, or one past the custom states) keeps
  // its state.
  const HWND check = CreateControlButton(602, port_);
  ASSERT_NE(check, 0u);
  struct Case {
    int32_t value;
    int32_t drawingState;
    LRESULT state;  // BM_GETSTATE afterwards
    int32_t look;   // the drawing state afterwards
  };
  // The look follows the value only for valid, nonzero drawing states. The second-picture bit
  // survives the change, while a state past the last valid one comes back as it was.
  const Case cases[] = {
      {1, 0, BST_CHECKED | BST_PUSHED, 0},
      {0, 0, BST_UNCHECKED, 0},
      {1, kStateNormal, BST_CHECKED | BST_PUSHED, kStateChecked},
      {0, kStateChecked, BST_UNCHECKED, kStateNormal},
      {1, kStateNormal | kStateSecondPicture, BST_CHECKED | BST_PUSHED, kStateChecked | kStateSecondPicture},
      {1, kLastValidState + 1, BST_CHECKED | BST_PUSHED, kLastValidState + 1},
  };
  // Set before the loop because the look is expected to follow the value while the scheme draws
  // the controls; it goes back to zero afterwards, since the style table is global.
  gStyle[kStyleOptions] = kStyleOptionCustomScrollBars;  // the scheme draws the controls
  for (const Case& c : cases) {
    SCOPED_TRACE(c.drawingState);
    // The look is set before the value, because the value's setter is what should change it.
    SetScrollBarState(check, c.drawingState);
    SetChoiceControlValue(check, c.value);
    EXPECT_EQ(GetChoiceControlValue(check), c.value);
    EXPECT_EQ(SendMessage(check, BM_GETSTATE, 0, 0) & (BST_CHECKED | BST_PUSHED), c.state);
    if (c.drawingState != 0) EXPECT_EQ(GetScrollBarState(check), c.look);
  }
  gStyle[kStyleOptions] = 0;
  DestroyMenuTree(HMENU(GetWindowLongPtr(popup, GWLP_USERDATA)));
}

// RecordAction is a plain function and can hold no state, so it leaves its calls in these globals,
// along with the port that was current during the action. Each case clears both first.
std::vector<std::pair<int32_t, int32_t>> gActions;
TbPort* gActionPort = nullptr;
void RecordAction(int32_t index, int32_t flag) {
  gActions.emplace_back(index, flag);
  gActionPort = TbPortCurrentGet();
}

TEST_F(ControlButtons, APressRunsThePopupMenuThenTheActionOfTheButton) {
  HWND strip[2] = {CreateControlButton(605, port_), CreateControlButton(602, port_)};
  ASSERT_NE(strip[0], 0u);
  ASSERT_NE(strip[1], 0u);
  struct Case {
    int32_t button;
    int32_t code;
    UINT answer;  // the popup's answer, queued only for a press of the popup
    int32_t chosen;
    int32_t value;  // the popup's value afterwards
    std::vector<std::pair<int32_t, int32_t>> actions;
  };
  // The rows run in order on the same popup button, and its value carries over: 3, then 2, and
  // still 2 once nothing is chosen. Code 6 opens the menu just as BN_CLICKED does, while code 7
  // does nothing.
  const Case cases[] = {
      {0, BN_CLICKED, 3, 3, 3, {{0, 0}}},
      {0, 6, 2, 2, 2, {{0, 0}}},
      {0, BN_CLICKED, 0, 0, 2, {}},  // nothing chosen: no action, the value stays
      {1, BN_CLICKED, 0, 0, 2, {{1, 0}}},  // no menu: the action at once
      {1, 7, 0, 0, 2, {}},  // not a press
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.button << " code " << c.code);
    gActions.clear();
    gActionPort = nullptr;
    // The button gets the focus first, so finding it on the parent window after a click shows that
    // the call moved it there.
    SetFocus(strip[c.button]);
    if (c.button == 0) WinMenuAnswerNextPopup(c.answer);
    // The ids passed are 7000 and 7001 with 7000 as the first, so the expected action index, 0 or
    // 1, is the id's offset and also the button's place in the strip.
    EXPECT_EQ(RunButtonPopupMenu(strip[c.button], c.code, strip, 7000 + c.button, 7000, RecordAction), c.chosen);
    EXPECT_EQ(GetChoiceControlValue(strip[0]), c.value);
    EXPECT_EQ(gActions, c.actions);
    if (!c.actions.empty()) EXPECT_EQ(gActionPort, port_);
    if (c.code == BN_CLICKED) EXPECT_EQ(GetFocus(), window_);
  }
  DestroyMenuTree(HMENU(GetWindowLongPtr(strip[0], GWLP_USERDATA)));
}

}  // namespace
