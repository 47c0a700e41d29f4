/*
 * Builds dialogs from records in memory, drives them with scripted keys and clicks on the virtual
 * clock, and checks focus, results and the owner's state. Item and Template make the records, and
 * TestDialogProc notes what it receives in gSeen and ends its dialog on a command, with the
 * command's id as the result. A modal call returns only when its dialog has ended, so its input
 * must be scripted beforehand or from gOnInit, while a modeless dialog gets its messages from
 * PumpDialog. The procedures are plain functions, so they share state with the tests through
 * globals that the fixture resets.
 */
#include "platform/win/dialogs/dialog.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/time.h"
#include "platform/win/controls/list_controls.h"
#include "platform/win/manager/win_keys.h"
#include "tests/platform/win/win_fixture.h"

namespace {

constexpr const char* kItemClass = "TestItem";

// An item that keeps a check state like a button and reports a click as
// BN_CLICKED to its dialog.
LRESULT TestItemProc(HWND item, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    // The check state lives in the window's extra bytes at offset 0, which the class registration
    // in SetUp reserves.
    case BM_SETCHECK: SetWindowLongPtr(item, 0, LONG_PTR(wParam)); return 0;
    case BM_GETCHECK: return GetWindowLongPtr(item, 0);
    case WM_LBUTTONUP:
      // Sent, not posted, so the dialog procedure has handled the command before the button
      // message returns.
      SendMessage(GetParent(item), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(item), BN_CLICKED), LPARAM(item));
      return 0;
    default: return RecordingProc(item, message, wParam, lParam);
  }
}

// What the test dialog procedure saw.
struct Seen {
  HWND dialog = 0;
  LPARAM initParam = 0;
  WPARAM initFocus = 0;
  // Command ids in order of arrival. OuterDialogProc puts its nested dialog's result here instead.
  std::vector<int32_t> commands;
  // Starts true, so a test that expects false also proves that a command came.
  bool ownerEnabledAtCommand = true;
};
Seen gSeen;
// Called from WM_INITDIALOG, when the items already exist and can be measured.
std::function<void(HWND)> gOnInit;
std::function<void(HWND, UINT)> gOnMessage;

intptr_t TestDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (gOnMessage) gOnMessage(dialog, message);
  if (message == WM_INITDIALOG) {
    gSeen.dialog = dialog;
    gSeen.initParam = lParam;
    gSeen.initFocus = wParam;
    if (gOnInit) gOnInit(dialog);
    // Returning nonzero leaves the focus to the dialog manager, which gives it to the window named
    // in wParam.
    return 1;
  }
  if (message == WM_COMMAND) {
    gSeen.commands.push_back(LOWORD(wParam));
    const HWND owner = GetWindow(dialog, GW_OWNER);
    // Read before EndDialog, as ending a modal dialog enables its owner again. A dialog without an
    // owner counts as having an enabled one.
    gSeen.ownerEnabledAtCommand = owner == 0 || IsWindowEnabled(owner);
    EndDialog(dialog, LOWORD(wParam));
    return 1;
  }
  return 0;
}

// Items are 40 by 20 at y 10, so tests vary only x. The style argument replaces WS_TABSTOP rather
// than adding to it: passing 0 makes an item that Tab passes over.
DialogItemRecord Item(int32_t id, int32_t x, uint32_t style = WS_TABSTOP) {
  return {kItemClass, "item " + std::to_string(id), id, WS_CHILD | WS_VISIBLE | style, {x, 10, x + 40, 30}};
}

// A popup of 300 by 120. Template id 0 is also what a message box shows the modal hook, so tests
// that tell dialogs apart by id pass their own.
DialogRecord Template(std::vector<DialogItemRecord> items, int32_t templateId = 0) {
  return {templateId, "Dialog", WS_POPUP | WS_CAPTION | WS_VISIBLE, {20, 20, 320, 140}, std::move(items)};
}

class DialogTest : public WinTest {
 protected:
  void SetUp() override {
    WinTest::SetUp();
    // A class name can be registered only once, so the static runs this for the first test and
    // keeps the outcome for the later ones.
    static const bool registered = [] {
      WNDCLASS item{0, TestItemProc, 0, int32_t(sizeof(LONG_PTR)), 0, 0, 0, 0, nullptr, kItemClass};
      return RegisterClass(&item) != 0;
    }();
    ASSERT_TRUE(registered);
    // Clears what an earlier test left, since these globals outlive the fixture.
    gSeen = Seen{};
    gOnInit = nullptr;
    gOnMessage = nullptr;
  }
  void TearDown() override {
    // The hooks may refer to locals of the test body, which are gone by now, so none may stay set
    // into the base teardown or the next test.
    WinSetModalHook(nullptr);
    gOnInit = nullptr;
    gOnMessage = nullptr;
    WinTest::TearDown();
  }

  // Keys pressed and released in turn, starting a little after now.
  static void ScriptKeys(const std::vector<int32_t>& keys) {
    uint32_t at = TimeMilliseconds() + 10;
    for (int32_t key : keys) {
      WinScriptKey(at, key, true, 0);
      WinScriptKey(at + 5, key, false, 0);
      // With the clock at 0, the first key goes down at 10 and up at 15, and the second goes down
      // at 20. Each key is up before the next, so this cannot hold Shift for another key.
      at += 10;
    }
  }

  // Runs the clock over the script, giving the modeless dialog its messages.
  static void PumpDialog(HWND dialog) {
    while (WinScriptPending()) {
      // Steps of 5 ms match the spacing of the scripted events, so each one is handled before the
      // next falls due.
      AdvanceMs(5);
      MSG message;
      while (PeekMessage(&message, 0, 0, 0, PM_REMOVE))
        if (!IsDialogMessage(dialog, &message)) {
          // Only what IsDialogMessage declined gets here. Dispatching a message it has already
          // handled would deliver it twice.
          TranslateMessage(&message);
          DispatchMessage(&message);
        }
    }
  }
};

TEST_F(DialogTest, ModelessDialogCreatesItsItemsAndInitialises) {
  const HWND owner = Frame(100, 100, 500, 400);
  // Item 11 has no Tab stop and the IDC_STATIC item has no styles beyond child and visible, yet
  // all four must be created and found by id.
  const DialogRecord record = Template({Item(10, 10), Item(11, 60, 0), Item(12, 110), Item(IDC_STATIC, 160, 0)});
  const HWND dialog = CreateDialogIndirectParam(0, record, owner, TestDialogProc, 0x5EED);
  ASSERT_NE(dialog, 0u);
  EXPECT_EQ(gSeen.dialog, dialog);
  EXPECT_EQ(gSeen.initParam, 0x5EED);
  EXPECT_EQ(GetWindow(dialog, GW_OWNER), owner);
  EXPECT_FALSE(GetWindowLongPtr(dialog, GWL_STYLE) & WS_CHILD);
  EXPECT_TRUE(IsWindowVisible(dialog));
  EXPECT_EQ(GetWindowLongPtr(dialog, DWLP_DLGPROC), LONG_PTR(TestDialogProc));
  // DWLP_USER is the slot left to the program, so any pointer must come back from it unchanged.
  SetWindowLongPtr(dialog, DWLP_USER, LONG_PTR(&gSeen));
  EXPECT_EQ(GetWindowLongPtr(dialog, DWLP_USER), LONG_PTR(&gSeen));

  char name[32];
  for (int32_t id : {10, 11, 12, IDC_STATIC}) {
    const HWND item = GetDlgItem(dialog, id);
    ASSERT_NE(item, 0u) << id;
    EXPECT_EQ(GetParent(item), dialog);
    EXPECT_EQ(GetDlgCtrlID(item), id);
    GetClassName(item, name, int32_t(sizeof name));
    EXPECT_STREQ(name, kItemClass);
  }
  EXPECT_EQ(GetDlgItem(dialog, 99), 0u);
  // The first Tab stop is offered with WM_INITDIALOG and takes the focus.
  EXPECT_EQ(gSeen.initFocus, WPARAM(GetDlgItem(dialog, 10)));
  EXPECT_EQ(GetFocus(), GetDlgItem(dialog, 10));
  // Its placement is in the owner's client coordinates.
  POINT origin{0, 0};
  ClientToScreen(dialog, &origin);
  POINT expected{20, 20};
  ClientToScreen(owner, &expected);
  EXPECT_EQ(origin.x, expected.x);
  EXPECT_EQ(origin.y, expected.y);
}

// A template with WS_CHILD uses the window passed as owner as its parent, so the page lies inside
// it and is destroyed with it.
TEST_F(DialogTest, AChildTemplateMakesAPageInsideItsParent) {
  const HWND owner = Frame(100, 100, 500, 400);
  const HWND outer = CreateDialogIndirectParam(0, Template({Item(10, 10)}), owner, TestDialogProc, 0);
  ASSERT_NE(outer, 0u);
  DialogRecord page = Template({Item(20, 10)});
  // Replaces the popup style from Template entirely, as WS_POPUP and WS_CHILD do not go together.
  page.style = WS_CHILD | WS_VISIBLE;
  page.rect = {30, 40, 130, 90};
  const HWND inner = CreateDialogIndirectParam(0, page, outer, TestDialogProc, 0);
  ASSERT_NE(inner, 0u);
  EXPECT_EQ(GetParent(inner), outer);
  EXPECT_TRUE(GetWindowLongPtr(inner, GWL_STYLE) & WS_CHILD);
  EXPECT_NE(GetDlgItem(inner, 20), 0u);
  // Placed in the parent's client area, not on the screen.
  POINT origin{0, 0};
  ClientToScreen(inner, &origin);
  POINT expected{30, 40};
  ClientToScreen(outer, &expected);
  EXPECT_EQ(origin.x, expected.x);
  EXPECT_EQ(origin.y, expected.y);
  DestroyWindow(outer);
  // Only the outer dialog was destroyed, and the page went with it.
  EXPECT_FALSE(IsWindow(inner));
}

TEST_F(DialogTest, AnItemOfAMissingClassFailsTheDialogUnlessAskedNotTo) {
  DialogRecord record = Template({Item(10, 10), {"NoSuchClass", "", 11, WS_CHILD | WS_VISIBLE, {0, 0, 5, 5}}});
  EXPECT_EQ(CreateDialogIndirectParam(0, record, 0, TestDialogProc, 0), 0u);
  // The failure comes before WM_INITDIALOG, so the procedure never learns of the dialog.
  EXPECT_EQ(gSeen.dialog, 0u);
  // With this style the item that cannot be made is left out and the rest of the dialog stands.
  record.style |= DS_NOFAILCREATE;
  const HWND dialog = CreateDialogIndirectParam(0, record, 0, TestDialogProc, 0);
  ASSERT_NE(dialog, 0u);
  EXPECT_NE(GetDlgItem(dialog, 10), 0u);
  EXPECT_EQ(GetDlgItem(dialog, 11), 0u);
}

// Turns a parsed template of ten items into a DialogRecord and checks class, style, text and
// placement of each one against a table in the same order.
TEST_F(DialogTest, ConvertsAParsedTemplate) {
  DialogTemplate parsed{};
  parsed.bounds = {40, 30, 200, 330};  // top, left, bottom, right
  const char title[] = "Options";
  // Texts in the parsed form carry their length in the first byte and have no terminator, so
  // sizeof less one leaves out the C string's zero.
  parsed.title[0] = uint8_t(sizeof title - 1);
  std::memcpy(parsed.title + 1, title, sizeof title - 1);
  auto item = [](uint16_t id, DialogItemKind kind, uint8_t flags, const char* text) {
    DialogItemTemplate out{};
    out.item = id;
    out.kind = kind;
    out.flags = flags;
    // The id sets the place, in the order top, left, bottom, right: item 3 gets 60, 10, 76, 90.
    out.bounds = {int16_t(id * 20), 10, int16_t(id * 20 + 16), 90};
    out.text[0] = uint8_t(std::strlen(text));
    std::memcpy(out.text + 1, text, out.text[0]);
    return out;
  };
  parsed.items = {item(1, DialogItemKind::kButton, kDialogItemEnabled | kDialogItemDefault, "OK"),
                  item(2, DialogItemKind::kButton, kDialogItemEnabled, "Cancel"),
                  item(3, DialogItemKind::kCheckBox, kDialogItemEnabled, "Loop"),
                  item(4, DialogItemKind::kRadio, kDialogItemEnabled | kDialogItemGroup, "Bars"),
                  item(5, DialogItemKind::kEditText, kDialogItemEnabled, "120"),
                  item(6, DialogItemKind::kStaticText, 0, "Tempo:"),
                  item(7, DialogItemKind::kList, kDialogItemEnabled | kDialogItemMultiple, ""),
                  item(8, DialogItemKind::kList, kDialogItemEnabled, ""),
                  item(9, DialogItemKind::kCombo, kDialogItemEnabled, ""),
                  item(10, DialogItemKind::kUpDown, kDialogItemEnabled, "")};
  const DialogRecord record = DialogRecordFromTemplate(parsed, 300);
  EXPECT_EQ(record.templateId, 300);
  EXPECT_EQ(record.title, "Options");
  // The record's rectangle starts with left, so 40, 30, 200, 330 must come out as left 30, top 40,
  // right 330, bottom 200.
  EXPECT_EQ(record.rect.left, 30);
  EXPECT_EQ(record.rect.top, 40);
  EXPECT_EQ(record.rect.right, 330);
  EXPECT_EQ(record.rect.bottom, 200);
  struct Expected {
    const char* className;
    // Style bits compared under the mask of the item's class. The loop checks them for buttons,
    // list boxes and combo boxes only, so the value for the other classes has no effect.
    uint32_t kind;
    bool tabStop;
    bool disabled;
    const char* text;
  };
  // The static text is disabled because its flags lack kDialogItemEnabled. The up-down is enabled
  // and still gets no Tab stop.
  const Expected expected[] = {{"Button", BS_DEFPUSHBUTTON, true, false, "OK"},
                               {"Button", BS_PUSHBUTTON, true, false, "Cancel"},
                               {"Button", BS_AUTOCHECKBOX, true, false, "Loop"},
                               {"Button", BS_AUTORADIOBUTTON, true, false, "Bars"},
                               {"Edit", 0, true, false, "120"},
                               {"Static", SS_LEFT, false, true, "Tempo:"},
                               {"ListBox", LBS_MULTIPLESEL, true, false, ""},
                               {"ListBox", 0, true, false, ""},
                               {"ComboBox", CBS_DROPDOWNLIST, true, false, ""},
                               {"msctls_updown32", 0, false, false, ""}};
  // An assertion, because the loop indexes the table by the record's items and a longer record
  // would read past its end.
  ASSERT_EQ(record.items.size(), std::size(expected));
  for (size_t index = 0; index < record.items.size(); ++index) {
    const DialogItemRecord& got = record.items[index];
    SCOPED_TRACE(got.text);
    EXPECT_EQ(got.className, expected[index].className);
    EXPECT_EQ(got.id, int32_t(index + 1));
    EXPECT_EQ(got.text, expected[index].text);
    if (got.className == "Button") EXPECT_EQ(got.style & BS_TYPEMASK, expected[index].kind);
    if (got.className == "ListBox") EXPECT_EQ(got.style & LBS_MULTIPLESEL, expected[index].kind);
    if (got.className == "ComboBox") EXPECT_EQ(got.style & CBS_TYPEMASK, expected[index].kind);
    EXPECT_EQ((got.style & WS_TABSTOP) != 0, expected[index].tabStop);
    EXPECT_EQ((got.style & WS_DISABLED) != 0, expected[index].disabled);
    // Index 3 is item 4, the only one given kDialogItemGroup.
    EXPECT_EQ((got.style & WS_GROUP) != 0, index == 3);
    EXPECT_TRUE(got.style & WS_CHILD);
    // Top and right together show that the sides were reordered: the item at index 2 has top 60
    // and right 90.
    EXPECT_EQ(got.rect.top, int32_t(20 * (index + 1)));
    EXPECT_EQ(got.rect.right, 90);
  }
}

TEST_F(DialogTest, ItemTextNumbersAndChecks) {
  const HWND dialog = CreateDialogIndirectParam(0, Template({Item(10, 10), Item(11, 60)}), 0, TestDialogProc, 0);
  ASSERT_NE(dialog, 0u);
  char text[32];
  EXPECT_TRUE(SetDlgItemText(dialog, 10, "Tempo"));
  EXPECT_EQ(GetDlgItemText(dialog, 10, text, int32_t(sizeof text)), 5u);
  EXPECT_STREQ(text, "Tempo");
  EXPECT_FALSE(SetDlgItemText(dialog, 99, "x"));
  // A missing item also empties the buffer, which still held Tempo from the call above.
  EXPECT_EQ(GetDlgItemText(dialog, 99, text, int32_t(sizeof text)), 0u);
  EXPECT_STREQ(text, "");

  // The value is passed as unsigned bits, and the last argument decides whether they are written
  // with a sign.
  EXPECT_TRUE(SetDlgItemInt(dialog, 10, UINT(-42), true));
  GetDlgItemText(dialog, 10, text, int32_t(sizeof text));
  EXPECT_STREQ(text, "-42");
  // Above 2147483647, so a signed reading would print a negative number.
  EXPECT_TRUE(SetDlgItemInt(dialog, 10, 4000000000u, false));
  GetDlgItemText(dialog, 10, text, int32_t(sizeof text));
  EXPECT_STREQ(text, "4000000000");

  struct Case {
    const char* text;
    bool isSigned;
    bool ok;
    UINT value;
  };
  // Blanks around the number are allowed. Trailing letters, empty text, a minus sign on an
  // unsigned read and values out of range fail and give 0. The last two failures are each one past
  // the limit: 4294967296 for unsigned and 2147483648 for signed.
  const Case cases[] = {{"123", false, true, 123},          {" 77 ", false, true, 77},
                        {"-5", true, true, UINT(-5)},       {"-5", false, false, 0},
                        {"12x", true, false, 0},            {"", true, false, 0},
                        {"4294967295", false, true, 4294967295u}, {"4294967296", false, false, 0},
                        {"2147483648", true, false, 0}};
  for (const Case& entry : cases) {
    SetDlgItemText(dialog, 11, entry.text);
    // Preset to the opposite of what is expected, so the check fails if the call leaves the flag
    // alone.
    bool ok = !entry.ok;
    EXPECT_EQ(GetDlgItemInt(dialog, 11, &ok, entry.isSigned), entry.value) << entry.text;
    EXPECT_EQ(ok, entry.ok) << entry.text;
  }

  EXPECT_EQ(IsDlgButtonChecked(dialog, 11), BST_UNCHECKED);
  EXPECT_TRUE(CheckDlgButton(dialog, 11, BST_CHECKED));
  EXPECT_EQ(IsDlgButtonChecked(dialog, 11), BST_CHECKED);
  EXPECT_EQ(SendDlgItemMessage(dialog, 11, BM_GETCHECK, 0, 0), LRESULT(BST_CHECKED));
  // Checking item 11 must not touch its neighbour.
  EXPECT_EQ(IsDlgButtonChecked(dialog, 10), BST_UNCHECKED);
  EXPECT_FALSE(CheckDlgButton(dialog, 99, BST_CHECKED));
}

// Item 11 has no Tab stop and item 12 is disabled, which leaves the ring 10, 13, 14. Tab goes
// round it and wraps from 14 to 10.
TEST_F(DialogTest, TabMovesAmongTabStopsInTemplateOrder) {
  const HWND dialog = CreateDialogIndirectParam(
      0, Template({Item(10, 10), Item(11, 60, 0), Item(12, 110, WS_TABSTOP | WS_DISABLED), Item(13, 160),
                   Item(14, 210)}),
      0, TestDialogProc, 0);
  ASSERT_NE(dialog, 0u);
  ASSERT_EQ(GetFocus(), GetDlgItem(dialog, 10));
  struct Step {
    std::vector<int32_t> keys;
    int32_t focused;
  };
  // Each step starts from the focus the one before left, so their order matters. Shift and Tab
  // from 10 wrap backwards to 14.
  const Step steps[] = {{{VK_TAB}, 13}, {{VK_TAB}, 14}, {{VK_TAB}, 10}, {{VK_SHIFT, VK_TAB}, 14}};
  for (const Step& step : steps) {
    // Two keys mean a chord. ScriptKeys would let Shift go before Tab came down, so the events are
    // set here with Shift held from 10 to 25 ms and Tab inside that span.
    if (step.keys.size() == 2) {
      const uint32_t at = TimeMilliseconds() + 10;
      WinScriptKey(at, VK_SHIFT, true, 0);
      WinScriptKey(at + 5, VK_TAB, true, 0);
      WinScriptKey(at + 10, VK_TAB, false, 0);
      WinScriptKey(at + 15, VK_SHIFT, false, 0);
    } else {
      ScriptKeys(step.keys);
    }
    PumpDialog(dialog);
    EXPECT_EQ(GetFocus(), GetDlgItem(dialog, step.focused));
  }
  // Tab keys are the dialog's: the items never see them.
  for (const Logged& entry : MessageLog())
    if (entry.message == WM_KEYDOWN || entry.message == WM_CHAR) EXPECT_NE(entry.wParam, WPARAM(VK_TAB));
  // Moving the focus sends no command, which would also have ended the dialog.
  EXPECT_TRUE(gSeen.commands.empty());
}

TEST_F(DialogTest, ModalDialogEndsByKeysWithItsOwnerDisabledMeanwhile) {
  struct Case {
    int32_t key;
    intptr_t result;
  };
  for (const Case& entry : {Case{VK_RETURN, IDOK}, Case{VK_ESCAPE, IDCANCEL}}) {
    const HWND owner = Frame(100, 100, 500, 400);
    // Reset for each key, or the commands of the first round would still be in the list.
    gSeen = Seen{};
    ScriptKeys({entry.key});
    // The template has no default push button, so Enter falls back to IDOK, and Escape gives
    // IDCANCEL. TestDialogProc ends the dialog with that id, which comes back as the result.
    EXPECT_EQ(DialogBoxIndirectParam(0, Template({Item(10, 10)}), owner, TestDialogProc, 7), entry.result);
    EXPECT_EQ(gSeen.initParam, 7);
    EXPECT_EQ(gSeen.commands, std::vector<int32_t>{int32_t(entry.result)});
    // The owner is disabled while the command is handled and enabled again by the time the call
    // returns.
    EXPECT_FALSE(gSeen.ownerEnabledAtCommand);
    EXPECT_TRUE(IsWindowEnabled(owner));
    EXPECT_FALSE(IsWindow(gSeen.dialog));
    DestroyWindow(owner);
  }
}

TEST_F(DialogTest, EnterGivesTheDefaultButtonsCommand) {
  // The default push button is known by its class and style even when
  // the class is not there to make it.
  DialogRecord record =
      Template({Item(10, 10), {"button", "Go", 20, WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON, {60, 10, 100, 30}}});
  // Without this style the missing button class would make the whole dialog fail.
  record.style |= DS_NOFAILCREATE;
  ScriptKeys({VK_RETURN});
  // The result is the button's own id, 20, and not the IDOK that Enter gives when there is no
  // default button.
  EXPECT_EQ(DialogBoxIndirectParam(0, record, 0, TestDialogProc, 0), 20);
}

TEST_F(DialogTest, ModalDialogEndsByAScriptedClick) {
  const HWND owner = Frame(100, 100, 500, 400);
  // The item's place on the screen is known only once it exists, so the click is scripted from
  // WM_INITDIALOG. The 10 ms put it after creation, when the modal loop takes input.
  gOnInit = [](HWND dialog) {
    RECT item;
    GetWindowRect(GetDlgItem(dialog, 42), &item);
    WinScriptClick(TimeMilliseconds() + 10, (item.left + item.right) / 2, (item.top + item.bottom) / 2);
  };
  // The release over item 42 makes TestItemProc send BN_CLICKED with that id, and the dialog ends
  // with it.
  EXPECT_EQ(DialogBoxIndirectParam(0, Template({Item(10, 10), Item(42, 100)}), owner, TestDialogProc, 0), 42);
  EXPECT_FALSE(gSeen.ownerEnabledAtCommand);
  EXPECT_TRUE(IsWindowEnabled(owner));
}

TEST_F(DialogTest, TheHookAnswersModalDialogsByTemplateId) {
  std::vector<int32_t> asked;
  WinSetModalHook([&](const ModalRequest& request, intptr_t* answer) {
    asked.push_back(request.templateId);
    // Returning false declines the request, and the dialog then runs as usual.
    if (request.templateId != 300) return false;
    *answer = 5;
    return true;
  });
  EXPECT_EQ(DialogBoxIndirectParam(0, Template({Item(10, 10)}, 300), 0, TestDialogProc, 0), 5);
  // The hook's answer took the place of the dialog, so its procedure was not called at all.
  EXPECT_EQ(gSeen.dialog, 0u);
  // A dialog the hook lets run takes the scripted input.
  ScriptKeys({VK_ESCAPE});
  EXPECT_EQ(DialogBoxIndirectParam(0, Template({Item(10, 10)}, 301), 0, TestDialogProc, 0), IDCANCEL);
  // The hook is asked for both dialogs, including the one it lets run.
  EXPECT_EQ(asked, (std::vector<int32_t>{300, 301}));
}

TEST_F(DialogTest, TheHookAnswersMessageBoxesByText) {
  const HWND owner = Frame(100, 100, 500, 400);
  std::string text, caption;
  UINT type = 0;
  WinSetModalHook([&](const ModalRequest& request, intptr_t* answer) {
    // The texts are copied into strings because they are compared after the request has gone.
    text = request.text;
    caption = request.caption;
    type = request.type;
    *answer = IDNO;
    // A message box comes with template id 0, so this answers boxes and would leave a dialog with
    // its own id to run.
    return request.templateId == 0;
  });
  EXPECT_EQ(MessageBox(owner, "Save changes?", "Kestel", MB_YESNOCANCEL), IDNO);
  EXPECT_EQ(text, "Save changes?");
  EXPECT_EQ(caption, "Kestel");
  EXPECT_EQ(type, MB_YESNOCANCEL);
  // The owner is still the topmost window, so no box was left over it.
  EXPECT_EQ(GetTopWindow(0), owner);
}

TEST_F(DialogTest, MessageBoxAnswersScriptedKeys) {
  struct Case {
    UINT type;
    int32_t key;
    int32_t result;
  };
  // Enter gives the default button, which MB_DEFBUTTON2 and MB_DEFBUTTON3 move to the second or
  // third. Escape gives Cancel, or OK where that is the only button.
  const Case cases[] = {{MB_OK, VK_RETURN, IDOK},
                        {MB_OK, VK_ESCAPE, IDOK},
                        {MB_OKCANCEL, VK_RETURN, IDOK},
                        {MB_OKCANCEL, VK_ESCAPE, IDCANCEL},
                        {MB_YESNO, VK_RETURN, IDYES},
                        {MB_YESNO | MB_DEFBUTTON2, VK_RETURN, IDNO},
                        {MB_YESNOCANCEL | MB_DEFBUTTON3, VK_RETURN, IDCANCEL},
                        {MB_YESNOCANCEL, VK_ESCAPE, IDCANCEL}};
  const HWND owner = Frame(100, 100, 500, 400);
  for (const Case& entry : cases) {
    SCOPED_TRACE(testing::Message() << entry.type << " " << entry.key);
    bool ownerEnabled = true;
    gOnMessage = nullptr;
    ScriptKeys({entry.key});
    // The owner is watched from a timer that fires while the box is up.
    ownerEnabled = true;
    // Due after 5 ms, ahead of the key at 10 ms, so the timer fires before the box is answered.
    SetTimer(owner, 1, 5, nullptr);
    TestHandler() = [&](HWND window, UINT message, WPARAM, LPARAM, LRESULT*) {
      if (window == owner && message == WM_TIMER) ownerEnabled = IsWindowEnabled(owner);
      // Watches only; the message still goes its usual way.
      return false;
    };
    EXPECT_EQ(MessageBox(owner, "Done.\nSecond line", "Kestel", entry.type), entry.result);
    KillTimer(owner, 1);
    // The handler refers to a local of this round, so it must go before the round ends.
    TestHandler() = nullptr;
    // It was set to true before the box, so false shows both that the timer fired and that the
    // owner was disabled then.
    EXPECT_FALSE(ownerEnabled);
    EXPECT_TRUE(IsWindowEnabled(owner));
    EXPECT_EQ(GetTopWindow(0), owner);
  }
}

// Posts itself a message from WM_INITDIALOG and runs a nested modal dialog
// when it comes; the nested dialog asks the program to quit.
intptr_t OuterDialogProc(HWND dialog, UINT message, WPARAM, LPARAM) {
  if (message == WM_INITDIALOG) {
    // Posted, so that it is handled by the running modal loop and not in the middle of the
    // dialog's creation.
    PostMessage(dialog, WM_APP, 0, 0);
    return 1;
  }
  if (message == WM_APP) {
    gSeen.dialog = dialog;
    // This reaches the nested dialog alone: the outer one uses this procedure, which never calls
    // gOnInit.
    gOnInit = [](HWND) { PostQuitMessage(9); };
    gSeen.commands.push_back(
        int32_t(DialogBoxIndirectParam(0, Template({Item(10, 10)}), dialog, TestDialogProc, 0)));
    // The nested dialog is owned by this one, so it must be enabled again once the nested call
    // returns.
    gSeen.ownerEnabledAtCommand = IsWindowEnabled(dialog);
    return 1;
  }
  return 0;
}

TEST_F(DialogTest, NestedModalLoopsEndOnQuitAndPassItOn) {
  const HWND owner = Frame(100, 100, 500, 400);
  // The quit with code 9 ends the nested loop first and then the outer one. Neither had EndDialog
  // called, so both results are 0.
  EXPECT_EQ(DialogBoxIndirectParam(0, Template({Item(10, 10)}), owner, OuterDialogProc, 0), 0);
  EXPECT_EQ(gSeen.commands, std::vector<int32_t>{0});  // the nested dialog ended without a result
  EXPECT_TRUE(gSeen.ownerEnabledAtCommand);         // the outer dialog was enabled again
  EXPECT_TRUE(IsWindowEnabled(owner));
  EXPECT_EQ(GetTopWindow(0), owner);
  MSG quit{};
  // A loop that swallowed the quit would leave nothing here, and the program's own loop would
  // never end. The code must still be 9 after passing through both.
  ASSERT_TRUE(PeekMessage(&quit, 0, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(quit.wParam, WPARAM(9));
}

}  // namespace
