// Edits driven through scripted keys and the mouse: multi-line typing and
// movement, selection by Shift and by dragging, the clipboard's cut, copy
// and paste, undo, limits, read-only edits, the line queries and the caret
// kept in view; and the clipboard itself.
#include <cctype>
#include <string>
#include <vector>

#include "platform/draw/text.h"
#include "platform/memory.h"
#include "platform/time.h"
#include "platform/win/backend/clipboard.h"
#include "platform/win/controls/controls.h"
#include "platform/win/dialogs/dialog.h"
#include "platform/win/gdi/gdi.h"
#include "platform/win/manager/win_keys.h"
#include "tests/platform/win/win_fixture.h"

namespace {

// Gives each test a frame to hold its edits, helpers that play keys and drags on the scripted
// clock, and helpers that read the text and selection back.
class EditTest : public WinTest {
 protected:
  void SetUp() override {
    WinTest::SetUp();
    frame_ = Frame(100, 100, 500, 400, "Edits");
    Drain();
  }

  // Makes an edit with id 7 and gives it the focus, so Type reaches it. The log is cleared last,
  // which leaves out what creation and focus sent.
  HWND Edit(uint32_t style, const char* text = "", int32_t height = 200) {
    const HWND edit = CreateWindowEx(0, WC_EDIT, text, WS_CHILD | WS_VISIBLE | style, 10, 10, 300, height, frame_,
                                     7, 0, nullptr);
    SetFocus(edit);
    Drain();
    MessageLog().clear();
    return edit;
  }

  // Plays keys as a user types them: plain characters, and in braces a key
  // with optional modifiers ("S-" Shift, "C-" Control), e.g. "{S-left}",
  // "{C-v}", "{enter}", "{bs}".
  static void Type(const std::string& keys) {
    uint32_t now = TimeMilliseconds();
    for (size_t i = 0; i < keys.size(); ++i) {
      if (keys[i] != '{') {
        WinScriptCharacter(now++, uint8_t(keys[i]));
        continue;
      }
      // A brace always starts a key name, so each '{' needs its '}', and a brace itself cannot be
      // typed this way.
      const size_t close = keys.find('}', i);
      std::string name = keys.substr(i + 1, close - i - 1);
      i = close;
      std::vector<int32_t> modifiers;
      // Takes off one modifier each time round, so "C-S-left" would hold both Control and Shift.
      while (name.size() > 2 && name[1] == '-') {
        modifiers.push_back(name[0] == 'S' ? VK_SHIFT : VK_CONTROL);
        name = name.substr(2);
      }
      static const std::vector<std::pair<std::string, int32_t>> kKeys = {
          {"left", VK_LEFT}, {"right", VK_RIGHT}, {"up", VK_UP},       {"down", VK_DOWN}, {"home", VK_HOME},
          {"end", VK_END},   {"enter", VK_RETURN}, {"bs", VK_BACK}, {"del", VK_DELETE}};
      // The virtual key of a letter is its capital in ASCII, so "v" becomes 'V'. Longer names come
      // from the table; one not listed there leaves the key at 0.
      int32_t key = name.size() == 1 ? std::toupper(name[0]) : 0;
      for (const auto& [text, code] : kKeys)
        if (text == name) key = code;
      // Modifiers go down before the key and come up after it, or the edit would see the key
      // without them.
      for (int32_t modifier : modifiers) WinScriptKey(now++, modifier, true, 0);
      WinScriptKey(now++, key, true, 0);
      WinScriptKey(now++, key, false, 0);
      for (int32_t modifier : modifiers) WinScriptKey(now++, modifier, false, 0);
    }
    // Moves the clock past the last event. No form of key makes more events than it has characters
    // ("{C-v}" makes 4 from 5), so 6 ms a character is ample.
    AdvanceMs(uint32_t(keys.size() * 6 + 10));
    Drain();
  }

  static std::string Text(HWND edit) {
    // One byte more for the NUL that GetWindowText writes; the resize then trims the string to the
    // length returned.
    std::string text(size_t(GetWindowTextLength(edit)) + 1, '\0');
    text.resize(size_t(GetWindowText(edit, &text[0], int32_t(text.size()))));
    return text;
  }

  static std::pair<uint32_t, uint32_t> Selection(HWND edit) {
    uint32_t from = 0, to = 0;
    SendMessage(edit, EM_GETSEL, WPARAM(&from), LPARAM(&to));
    return {from, to};
  }

  // Measures the font a device context of the window starts with. The edits here are never sent
  // WM_SETFONT, so the tests use this height as the distance between lines.
  int32_t LineHeight(HWND edit) const {
    const HDC dc = GetDC(edit);
    TEXTMETRIC metrics{};
    GetTextMetrics(dc, &metrics);
    ReleaseDC(edit, dc);
    return metrics.tmHeight;
  }

  static void Drag(HWND control, POINT from, POINT to) {
    ClientToScreen(control, &from);
    ClientToScreen(control, &to);
    WinScriptMouseMove(TimeMilliseconds(), from.x, from.y);
    WinScriptButton(TimeMilliseconds() + 1, WinButton::kLeft, true);
    // The times are spaced to make a press, a move while held and a release; the clock must then
    // pass the last of them, at 30 ms.
    WinScriptMouseMove(TimeMilliseconds() + 20, to.x, to.y);
    WinScriptButton(TimeMilliseconds() + 30, WinButton::kLeft, false);
    AdvanceMs(40);
    Drain();
  }

  HWND frame_ = 0;
};

// Keys to play and the text and selection they should leave. Offsets count characters, with a line
// break as one.
struct KeyCase {
  const char* keys;
  bool multiline;
  const char* text;
  std::pair<uint32_t, uint32_t> selection;
};

TEST_F(EditTest, KeySequencesEditTheTextAndSelectionAsAUserExpects) {
  // In "ab{enter}cd{S-up}{S-left}{bs}" the caret goes from 5 to 2 and then to 1 with its anchor
  // still at 5, so Backspace leaves "a". A run of typing is undone in one step, and a second
  // Control+Z brings it back. A single-line edit drops Enter.
  const KeyCase cases[] = {
      {"ab{enter}cd", true, "ab\ncd", {5, 5}},
      {"ab{enter}cd", false, "abcd", {4, 4}},
      {"abc{S-left}{S-left}X", true, "aX", {2, 2}},
      {"one{enter}two{up}{end}!", true, "one!\ntwo", {4, 4}},
      {"one{enter}two{C-home}{S-down}", true, "one\ntwo", {0, 4}},
      {"line1{enter}line2{C-home}{S-down}{del}", true, "line2", {0, 0}},
      {"ab{left}{del}", true, "a", {1, 1}},
      {"hello{S-home}{C-x}{C-v}{C-v}", false, "hellohello", {10, 10}},
      {"abc{C-a}{C-c}{right}{C-v}", true, "abcabc", {6, 6}},
      {"abc{C-a}{C-x}", true, "", {0, 0}},
      {"abc{bs}{C-z}", true, "abc", {3, 3}},
      {"abc{C-z}", true, "", {0, 0}},
      {"abc{C-z}{C-z}", true, "abc", {3, 3}},
      {"ab{enter}cd{S-up}{S-left}{bs}", true, "a", {1, 1}},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.keys);
    const HWND edit = Edit(c.multiline ? ES_MULTILINE | ES_WANTRETURN : 0);
    Type(c.keys);
    EXPECT_EQ(Text(edit), c.text);
    EXPECT_EQ(Selection(edit), c.selection);
    DestroyWindow(edit);
  }
}

TEST_F(EditTest, DraggingSelectsAcrossLinesAndShiftClickExtends) {
  const HWND edit = Edit(ES_MULTILINE, "first line\nsecond\nthird");
  const int32_t line = LineHeight(edit);
  // From before the first letter to the right of all text in the second row, so the selection ends
  // after "second": 11 characters with the line break, and 6 more, make 17.
  Drag(edit, {3, 3 + line / 2}, {290, 3 + line + line / 2});
  EXPECT_EQ(Selection(edit), (std::pair<uint32_t, uint32_t>{0, 17}));
  EXPECT_EQ(GetCapture(), 0u);
  // Shift and a click further down keep the anchor.
  POINT at{3, 3 + 2 * line + line / 2};
  ClientToScreen(edit, &at);
  // Shift must already be down when the click comes, or the click would start a new selection. The
  // third line begins at 18, one past the line break.
  WinScriptKey(TimeMilliseconds(), VK_SHIFT, true, 0);
  WinScriptClick(TimeMilliseconds() + 1, at.x, at.y);
  WinScriptKey(TimeMilliseconds() + 5, VK_SHIFT, false, 0);
  AdvanceMs(10);
  Drain();
  EXPECT_EQ(Selection(edit), (std::pair<uint32_t, uint32_t>{0, 18}));
}

TEST_F(EditTest, TheCaretsLineIsKeptInViewWhileTypingAndMoving) {
  // Room for four lines and a 3-pixel margin above and below. The frame is measured because the
  // edit does not exist yet.
  const HWND edit = Edit(ES_MULTILINE, "", 4 * LineHeight(frame_) + 6);
  for (int i = 0; i < 12; ++i) Type("row{enter}");
  const auto first = int32_t(SendMessage(edit, EM_GETFIRSTVISIBLELINE, 0, 0));
  EXPECT_GT(first, 6);
  EXPECT_LE(first, 12);
  Type("{C-home}");
  EXPECT_EQ(SendMessage(edit, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
  Type("{C-end}");
  EXPECT_EQ(SendMessage(edit, EM_GETFIRSTVISIBLELINE, 0, 0), first);
  // What shows is the caret's line: its text is drawn, the first line's not.
  DrawTextJournalClear();
  InvalidateRect(edit, nullptr, false);
  Drain();
  // A row scrolled off the top would have its bottom at 0 or less. The second flag guards against
  // passing because nothing was drawn at all.
  bool hiddenRowDrawn = false, rowDrawn = false;
  for (const DrawTextRecord& record : DrawTextJournalRead()) {
    if (record.owner != edit) continue;
    rowDrawn = true;
    if (record.rect.bottom <= 0) hiddenRowDrawn = true;
  }
  EXPECT_TRUE(rowDrawn);
  EXPECT_FALSE(hiddenRowDrawn);
}

TEST_F(EditTest, ASingleLineScrollsSidewaysToKeepTheCaretInside) {
  // Made directly, because the helper's edits are 300 wide and the text must overflow this one.
  const HWND edit = CreateWindowEx(0, WC_EDIT, "", WS_CHILD | WS_VISIBLE, 10, 10, 60, 22, frame_, 8, 0, nullptr);
  SetFocus(edit);
  Drain();
  Type("a long search for the drum loop");
  // The end of the text shows, its start is off at the left.
  DrawTextJournalClear();
  InvalidateRect(edit, nullptr, false);
  Drain();
  std::vector<DrawTextRecord> drawn;
  for (const DrawTextRecord& record : DrawTextJournalRead())
    if (record.owner == edit) drawn.push_back(record);
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_LT(drawn[0].rect.left, 0);
  EXPECT_LE(drawn[0].rect.right, 60);
  // With the upper bound of 60, this places the end of the text, and so the caret, near the right
  // edge instead of far off to the left.
  EXPECT_GT(drawn[0].rect.right, 40);
  Type("{home}");
  DrawTextJournalClear();
  InvalidateRect(edit, nullptr, false);
  Drain();
  for (const DrawTextRecord& record : DrawTextJournalRead())
    if (record.owner == edit) EXPECT_EQ(record.rect.left, 3);
}

TEST_F(EditTest, InADialogEnterIsANewLineOnlyForAnEditThatWantsIt) {
  for (const bool wantsReturn : {false, true}) {
    SCOPED_TRACE(wantsReturn);
    const HWND edit = Edit(ES_MULTILINE | (wantsReturn ? ES_WANTRETURN : 0), "ab");
    SendMessage(edit, EM_SETSEL, 2, 2);
    // Handed straight to IsDialogMessage as a dialog's message loop would do, since that call
    // decides whether Enter belongs to the edit or to the default button.
    MSG enter{edit, WM_KEYDOWN, WPARAM(VK_RETURN), 1, TimeMilliseconds(), {}, 0};
    EXPECT_TRUE(IsDialogMessage(frame_, &enter));
    Drain();
    EXPECT_EQ(Text(edit), wantsReturn ? "ab\n" : "ab");
    bool ok = false;
    // The low word is the sender's id. The edit's own EN_CHANGE carries 7, so it cannot be taken
    // for IDOK.
    for (const Logged& entry : Received(frame_, WM_COMMAND)) ok |= LOWORD(entry.wParam) == IDOK;
    EXPECT_EQ(ok, !wantsReturn);
    // Tab always leaves the edit to the dialog.
    EXPECT_EQ(SendMessage(edit, WM_GETDLGCODE, VK_TAB, 0) & DLGC_WANTALLKEYS, 0);
    DestroyWindow(edit);
  }
}

TEST_F(EditTest, LimitsReadOnlyAndTheProgramsOwnMessages) {
  const HWND edit = Edit(ES_MULTILINE);
  SendMessage(edit, EM_LIMITTEXT, 5, 0);
  Type("abcdefg");
  EXPECT_EQ(Text(edit), "abcde");
  const std::vector<Logged> commands = Received(frame_, WM_COMMAND);
  ASSERT_FALSE(commands.empty());
  // "fg" goes past the limit of 5, so the last thing the parent hears is EN_MAXTEXT and not a
  // change.
  EXPECT_EQ(HIWORD(commands.back().wParam), EN_MAXTEXT);

  // Zero lifts the limit of 5, which the longer replacement below would otherwise run into.
  SendMessage(edit, EM_LIMITTEXT, 0, 0);
  SetWindowText(edit, "alpha\r\nbeta\ngamma");
  // A carriage return with a line feed is stored as one line break, so "beta" starts at 6 and
  // "gamma" at 11. The offsets below count on this.
  EXPECT_EQ(Text(edit), "alpha\nbeta\ngamma");
  EXPECT_EQ(SendMessage(edit, EM_CANUNDO, 0, 0), 0);
  EXPECT_EQ(SendMessage(edit, EM_GETLINECOUNT, 0, 0), 3);
  EXPECT_EQ(SendMessage(edit, EM_LINEINDEX, 2, 0), 11);
  EXPECT_EQ(SendMessage(edit, EM_LINEINDEX, 3, 0), -1);
  // Takes a character offset and not a line number: 7 lies within "beta", which is 4 long.
  EXPECT_EQ(SendMessage(edit, EM_LINELENGTH, 7, 0), 4);
  SendMessage(edit, EM_SETSEL, 6, 10);
  // The 1 makes the replacement one that can be undone, as the next checks need.
  SendMessage(edit, EM_REPLACESEL, 1, LPARAM("BETA\nDELTA"));
  EXPECT_EQ(Text(edit), "alpha\nBETA\nDELTA\ngamma");
  EXPECT_EQ(SendMessage(edit, EM_CANUNDO, 0, 0), 1);
  EXPECT_EQ(SendMessage(edit, EM_UNDO, 0, 0), 1);
  EXPECT_EQ(Text(edit), "alpha\nbeta\ngamma");
  SendMessage(edit, EM_EMPTYUNDOBUFFER, 0, 0);
  EXPECT_EQ(SendMessage(edit, WM_UNDO, 0, 0), 0);

  // Read-only: nothing typed, cut or pasted, but copying works.
  SendMessage(edit, EM_SETREADONLY, 1, 0);
  SendMessage(edit, EM_SETSEL, 0, 5);
  // None of these keys may change the text or drop the selection; the copy afterwards still has to
  // find "alpha" selected.
  Type("x{C-x}{C-v}{del}");
  EXPECT_EQ(Text(edit), "alpha\nbeta\ngamma");
  SendMessage(edit, WM_COPY, 0, 0);
  ASSERT_TRUE(OpenClipboard(frame_));
  const Handle copied = GetClipboardData(CF_TEXT);
  ASSERT_NE(copied, 0u);
  // The block belongs to the clipboard, so it is read before closing and never freed here.
  EXPECT_STREQ(static_cast<const char*>(TbHandleDeref(copied)), "alpha");
  CloseClipboard();
}

TEST_F(EditTest, TheClipboardBelongsToOneOpenerAndOwnsWhatItIsGiven) {
  const HWND other = Frame(0, 0, 50, 50, "Other");
  EXPECT_EQ(SetClipboardData(CF_TEXT, 0), 0u);  // not open
  ASSERT_TRUE(OpenClipboard(frame_));
  // The window that holds the clipboard may open it again, while another window is refused.
  EXPECT_TRUE(OpenClipboard(frame_));
  EXPECT_FALSE(OpenClipboard(other));
  Handle block = 0;
  // Six bytes: the five letters and the NUL that CF_TEXT needs.
  ASSERT_EQ(TbHandleFromBytes("tempo", &block, 6), noErr);
  EXPECT_TRUE(EmptyClipboard());
  // From here on the clipboard owns the block, and the test must not free it.
  EXPECT_EQ(SetClipboardData(CF_TEXT, block), block);
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
  EXPECT_EQ(GetClipboardData(CF_TEXT), block);
  EXPECT_TRUE(CloseClipboard());
  EXPECT_EQ(GetClipboardData(CF_TEXT), 0u);  // closed
  // The first window opened the clipboard twice and closed it once, yet this succeeds: openings
  // are not counted.
  ASSERT_TRUE(OpenClipboard(other));
  EXPECT_TRUE(EmptyClipboard());
  EXPECT_FALSE(TbHandleIsValid(block));  // the clipboard freed what it owned
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
  EXPECT_TRUE(CloseClipboard());
  // A second close finds nothing open and fails.
  EXPECT_FALSE(CloseClipboard());
}

}  // namespace
