// The rich edit: RTF and plain text streamed in and out (an unedited block
// comes back byte for byte, an edited one as RTF of its runs), character
// formats on the selection, the paragraph alignment, the event mask's
// notifications and the message filter that lets the parent eat keys and
// clicks.
#include "platform/win/controls/richedit.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/draw/surface.h"
#include "platform/time.h"
#include "platform/win/gdi/rich_text.h"
#include "platform/win/manager/win_keys.h"
#include "tests/platform/win/win_fixture.h"

namespace {

// A stream over a string: reads hand out at most `chunk` bytes at a time;
// a failing stream answers an error on its second call.
struct StringStream {
  std::string data;
  // StreamIn replaces the data but leaves this offset alone, so a stream passed to it must be a
  // fresh one.
  size_t at = 0;
  // Small enough to split an RTF control word between two reads: given room for seven bytes, the
  // first read of kNote ends on the backslash of \ansi, so the reader has to carry its state over.
  int32_t chunk = 7;
  bool fail = false;
  // Counted only while fail is set, since the test in ReadString stops at fail otherwise.
  int calls = 0;
};

// The EM_STREAMIN callback. Zero means success, and at the end of the data it reports zero bytes
// moved, which is how the control learns that nothing is left.
uint32_t ReadString(uintptr_t cookie, uint8_t* buffer, int32_t capacity, int32_t* moved) {
  auto* stream = reinterpret_cast<StringStream*>(cookie);
  // The first call still delivers bytes, so the error reaches a control that has already taken in
  // part of the stream.
  if (stream->fail && ++stream->calls == 2) return 5;
  *moved = int32_t(std::min<size_t>({size_t(capacity), size_t(stream->chunk), stream->data.size() - stream->at}));
  // The offset grows only by what was copied and so never passes the size, which std::string::copy
  // requires; an offset equal to the size copies nothing.
  stream->data.copy(reinterpret_cast<char*>(buffer), size_t(*moved), stream->at);
  stream->at += size_t(*moved);
  return 0;
}

// The EM_STREAMOUT callback. It takes the whole buffer every time and reports the full count, so
// the control has no remainder to offer again.
uint32_t WriteString(uintptr_t cookie, uint8_t* buffer, int32_t count, int32_t* moved) {
  reinterpret_cast<StringStream*>(cookie)->data.append(reinterpret_cast<const char*>(buffer), size_t(count));
  *moved = count;
  return 0;
}

class RichEditTest : public WinTest {
 protected:
  void SetUp() override {
    WinTest::SetUp();
    // The frame is the parent whose WM_COMMAND and WM_NOTIFY messages the tests look at.
    frame_ = Frame(100, 100, 500, 400, "Notes");
    // The id 705 is what the filter test expects in idFrom, and the width of 300 is what the
    // alignment test measures its middle and right edge against.
    edit_ = CreateWindowEx(0, WC_RICHEDIT, "", WS_CHILD | WS_VISIBLE | ES_MULTILINE, 10, 10, 300, 200, frame_, 705,
                           0, nullptr);
    ASSERT_NE(edit_, 0u);
    // Focus sends the scripted characters and keys to the edit. Draining before the log is cleared
    // keeps the messages of the set-up out of what the tests count.
    SetFocus(edit_);
    Drain();
    MessageLog().clear();
  }

  // Returns the control's own answer to EM_STREAMIN. A caller passes its own stream only to change
  // how the reads behave, as the failing case does.
  LRESULT StreamIn(const std::string& data, WPARAM format, StringStream* stream = nullptr) {
    StringStream local;
    if (stream == nullptr) stream = &local;
    stream->data = data;
    EDITSTREAM edit{reinterpret_cast<uintptr_t>(stream), 0, ReadString};
    const LRESULT read = SendMessage(edit_, EM_STREAMIN, format, LPARAM(&edit));
    // The control puts the callback's error into the structure during the call, so it can be read
    // only after SendMessage returns.
    lastError_ = edit.dwError;
    return read;
  }

  // Besides gathering the output it checks that the count the control answers equals the bytes the
  // callback received, so each use tests that too.
  std::string StreamOut(WPARAM format) {
    StringStream stream;
    EDITSTREAM edit{reinterpret_cast<uintptr_t>(&stream), 0, WriteString};
    EXPECT_EQ(SendMessage(edit_, EM_STREAMOUT, format, LPARAM(&edit)), LRESULT(stream.data.size()));
    return stream.data;
  }

  // WM_GETTEXT copies at most 255 characters and a terminator here, so a longer text would come
  // back cut.
  std::string Text() const {
    char text[256] = {};
    SendMessage(edit_, WM_GETTEXT, sizeof text, LPARAM(text));
    return text;
  }

  // Scripts one character per virtual millisecond and then moves the clock past the last: "xy"
  // falls at now and now + 1, and the clock advances by 7. The cast to uint8_t keeps a byte above
  // 127 from turning negative.
  void Type(const std::string& characters) {
    uint32_t now = TimeMilliseconds();
    for (char character : characters) WinScriptCharacter(now++, uint8_t(character));
    AdvanceMs(uint32_t(characters.size()) + 5);
    Drain();
  }

  // The notification codes the frame got through WM_COMMAND from the edit.
  std::vector<uint16_t> Commands() const {
    std::vector<uint16_t> codes;
    // WM_COMMAND carries the control's handle in lParam and the notification code in the high word
    // of wParam.
    for (const Logged& entry : Received(frame_, WM_COMMAND))
      if (HWND(entry.lParam) == edit_) codes.push_back(HIWORD(entry.wParam));
    return codes;
  }

  HWND frame_ = 0, edit_ = 0;
  // Holds the error of the latest StreamIn, zero if it succeeded.
  uint32_t lastError_ = 0;
};

// The block holds what a rewrite would hardly reproduce byte for byte: a generator group, a hex
// escape from code page 1252, raw line breaks, and a line end after the closing brace.
const char kNote[] =
    "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fnil\\fcharset0 Arial;}}\r\n"
    "{\\*\\generator Riched20 10.0;}\\viewkind4\\uc1 \\pard\\f0\\fs20 Verse {\\b one}\\par\r\n"
    "caf\\'e9\\par\r\n}\r\n";

TEST_F(RichEditTest, AnUnchangedRtfBlockComesBackAsItCameAndAnEditedOneAsItsRuns) {
  // The size less one leaves out the terminator. The count covers the whole stream, including the
  // line end after the last brace.
  EXPECT_EQ(StreamIn(kNote, SF_RTF), LRESULT(sizeof kNote - 1));
  // Each \par becomes one newline, the raw line breaks of the source add nothing, and the byte E9
  // of code page 1252 comes out as the two UTF-8 bytes C3 A9.
  EXPECT_EQ(Text(), "Verse one\ncaf\xC3\xA9\n");
  EXPECT_EQ(StreamOut(SF_RTF), kNote);
  EXPECT_EQ(StreamOut(SF_RTF), kNote);  // and again
  EXPECT_EQ(StreamOut(SF_TEXT), "Verse one\ncaf\xC3\xA9\n");

  // Typing after "one" keeps the bold of the text before it.
  SendMessage(edit_, EM_SETSEL, 9, 9);
  Type("s");
  const std::string edited = StreamOut(SF_RTF);
  EXPECT_NE(edited, kNote);
  // The written RTF is parsed and its runs compared, so the test doesn't depend on how the writer
  // spells its control words.
  const StyledText read = RtfRead(reinterpret_cast<const uint8_t*>(edited.data()), edited.size());
  EXPECT_EQ(read.text, "Verse ones\ncaf\xC3\xA9\n");
  // The runs are "Verse ", the bold "ones" of length 4, and the rest from the newline on. The
  // count is asserted because the next lines index into the runs.
  ASSERT_EQ(read.runs.size(), 3u);
  EXPECT_EQ(read.runs[1].length, 4u);
  EXPECT_TRUE(read.runs[1].style.bold);
  EXPECT_EQ(read.runs[1].style.face, "Arial");
  EXPECT_EQ(read.runs[1].style.halfPoints, 20);

  // Undoing gives the text back but not the block: the writer's RTF then.
  SendMessage(edit_, EM_UNDO, 0, 0);
  EXPECT_EQ(Text(), "Verse one\ncaf\xC3\xA9\n");
  EXPECT_NE(StreamOut(SF_RTF), kNote);
}

TEST_F(RichEditTest, PlainTextStreamsInAndAFailingStreamChangesNothing) {
  // The answer counts the bytes read, 8 + 2 + 8 = 18, although the text kept has only 17
  // characters because the line end shrinks to a newline.
  EXPECT_EQ(StreamIn("line one\r\nline two", SF_TEXT), 18);
  EXPECT_EQ(Text(), "line one\nline two");
  EXPECT_EQ(SendMessage(edit_, EM_GETLINECOUNT, 0, 0), 2);
  // Text that came in plain has no RTF block to hand back, so this goes through the writer and is
  // read again to compare the text.
  const std::string rtf = StreamOut(SF_RTF);
  EXPECT_EQ(RtfRead(reinterpret_cast<const uint8_t*>(rtf.data()), rtf.size()).text, "line one\nline two");

  StringStream failing;
  failing.fail = true;
  // The second read returns 5. The control answers 0, passes the 5 on in dwError and keeps the
  // earlier text, though the first read had already delivered bytes of the note.
  EXPECT_EQ(StreamIn(kNote, SF_RTF, &failing), 0);
  EXPECT_EQ(lastError_, 5u);
  EXPECT_EQ(Text(), "line one\nline two");
}

TEST_F(RichEditTest, CharacterFormatsApplyToTheSelectionAndAreReportedForIt) {
  SetWindowText(edit_, "bass drum");
  CHARFORMAT format{};
  format.cbSize = sizeof format;
  format.dwMask = CFM_BOLD | CFM_COLOR | CFM_SIZE | CFM_FACE;
  // CFE_AUTOCOLOR is left out on purpose: with CFM_COLOR in the mask, that effect would make the
  // control ignore crTextColor.
  format.dwEffects = CFE_BOLD;
  format.crTextColor = RGB(0x88, 0x88, 0x88);
  // The height is in twips, twentieths of a point, so 240 is 12 points.
  format.yHeight = 240;
  std::strcpy(format.szFaceName, "Courier New");
  // The end is exclusive, so 0 to 4 covers "bass" and leaves " drum" in the default format.
  CHARRANGE range{0, 4};
  SendMessage(edit_, EM_EXSETSEL, 0, LPARAM(&range));
  EXPECT_EQ(SendMessage(edit_, EM_SETCHARFORMAT, SCF_SELECTION, LPARAM(&format)), 1);

  CHARFORMAT read{};
  read.cbSize = sizeof read;
  SendMessage(edit_, EM_GETCHARFORMAT, SCF_SELECTION, LPARAM(&read));
  // On reading, a mask bit says that the attribute is the same over the whole selection; the
  // fields checked below mean something only where their bit is set.
  EXPECT_EQ(read.dwMask & (CFM_BOLD | CFM_COLOR | CFM_SIZE | CFM_FACE), CFM_BOLD | CFM_COLOR | CFM_SIZE | CFM_FACE);
  EXPECT_EQ(read.dwEffects & (CFE_BOLD | CFE_AUTOCOLOR), CFE_BOLD);
  EXPECT_EQ(read.crTextColor, RGB(0x88, 0x88, 0x88));
  EXPECT_EQ(read.yHeight, 240);
  EXPECT_STREQ(read.szFaceName, "Courier New");

  // A selection across both styles shares neither bold nor colour.
  range = CHARRANGE{2, 7};
  SendMessage(edit_, EM_EXSETSEL, 0, LPARAM(&range));
  CHARRANGE got{};
  SendMessage(edit_, EM_EXGETSEL, 0, LPARAM(&got));
  EXPECT_EQ(got.cpMin, 2);
  EXPECT_EQ(got.cpMax, 7);
  SendMessage(edit_, EM_GETCHARFORMAT, SCF_SELECTION, LPARAM(&read));
  EXPECT_EQ(read.dwMask & (CFM_BOLD | CFM_COLOR), 0u);
  // Nothing is italic yet, so italic is uniform and its bit is set: the mask tells of agreement,
  // not of the effect being on.
  EXPECT_NE(read.dwMask & CFM_ITALIC, 0u);

  const std::string rtf = StreamOut(SF_RTF);
  const StyledText runs = RtfRead(reinterpret_cast<const uint8_t*>(rtf.data()), rtf.size());
  // Reading the format of a mixed selection must not alter it: the runs are still "bass" and "
  // drum".
  ASSERT_EQ(runs.runs.size(), 2u);
  EXPECT_EQ(runs.runs[0].length, 4u);
  EXPECT_TRUE(runs.runs[0].style.bold);
  EXPECT_FALSE(runs.runs[0].style.autoColour);
  EXPECT_EQ(runs.runs[0].style.colour, RGB(0x88, 0x88, 0x88));
  EXPECT_FALSE(runs.runs[1].style.bold);

  // Select all, then everything in one colour.
  range = CHARRANGE{0, -1};
  // An end of -1 reaches to the end of the text, and the answer 9 is the length of "bass drum".
  EXPECT_EQ(SendMessage(edit_, EM_EXSETSEL, 0, LPARAM(&range)), 9);
  // The structure still carries bold, the face and the size from before. Narrowing the mask to the
  // colour keeps them from spreading to " drum", which the run count at the end relies on.
  format.dwMask = CFM_COLOR;
  format.crTextColor = RGB(0, 0, 0);
  SendMessage(edit_, EM_SETCHARFORMAT, SCF_ALL, LPARAM(&format));
  SendMessage(edit_, EM_GETCHARFORMAT, SCF_SELECTION, LPARAM(&read));
  EXPECT_NE(read.dwMask & CFM_COLOR, 0u);
  EXPECT_EQ(read.crTextColor, RGB(0, 0, 0));

  // A format set at the caret is what typing there gets.
  SendMessage(edit_, EM_SETSEL, 4, 4);
  format.dwMask = CFM_ITALIC;
  format.dwEffects = CFE_ITALIC;
  SendMessage(edit_, EM_SETCHARFORMAT, SCF_SELECTION, LPARAM(&format));
  SendMessage(edit_, EM_GETCHARFORMAT, SCF_SELECTION, LPARAM(&read));
  // Bold comes from the text before the caret. The new effects lack CFE_BOLD, but the mask names
  // only italic, so bold stays as it was.
  EXPECT_EQ(read.dwEffects & (CFE_ITALIC | CFE_BOLD), CFE_ITALIC | CFE_BOLD);
  Type("y");
  const std::string typed = StreamOut(SF_RTF);
  const StyledText after = RtfRead(reinterpret_cast<const uint8_t*>(typed.data()), typed.size());
  EXPECT_EQ(after.text, "bassy drum");
  // The runs are "bass", the single "y" and " drum"; the caret's format reaches neither neighbour.
  ASSERT_EQ(after.runs.size(), 3u);
  EXPECT_EQ(after.runs[1].length, 1u);
  EXPECT_TRUE(after.runs[1].style.italic && after.runs[1].style.bold);
}

TEST_F(RichEditTest, TheEventMaskChoosesWhatTheParentHearsAndTheFilterMayEatKeysAndClicks) {
  Type("a");
  EXPECT_TRUE(Commands().empty()) << "no EN_CHANGE without ENM_CHANGE";
  EXPECT_TRUE(Received(frame_, WM_NOTIFY).empty());

  // EM_SETEVENTMASK answers the previous mask; 0 shows that a new control reports none of these
  // events, which is why the "a" above went unheard.
  EXPECT_EQ(SendMessage(edit_, EM_SETEVENTMASK, 0, ENM_CHANGE | ENM_KEYEVENTS | ENM_MOUSEEVENTS), 0);
  std::vector<UINT> filtered;
  TestHandler() = [&](HWND window, UINT message, WPARAM, LPARAM lParam, LRESULT* result) {
    // The handler claims only EN_MSGFILTER notices from this edit and returns false for everything
    // else.
    if (window != frame_ || message != WM_NOTIFY) return false;
    const auto* filter = reinterpret_cast<const MSGFILTER*>(lParam);
    if (filter->nmhdr.code != EN_MSGFILTER || filter->nmhdr.hwndFrom != edit_ || filter->nmhdr.idFrom != 705)
      return false;
    // Recorded before the decision below, so the list also holds the messages that were eaten.
    filtered.push_back(filter->msg);
    // The parent eats the character 'x' and presses of the right button.
    *result = (filter->msg == WM_CHAR && filter->wParam == 'x') || filter->msg == WM_RBUTTONDOWN;
    return true;
  };
  MessageLog().clear();
  Type("xy");
  EXPECT_EQ(Text(), "ay");
  // Two characters were typed but only one EN_CHANGE came, because the eaten 'x' never changed the
  // text.
  EXPECT_EQ(Commands(), std::vector<uint16_t>{EN_CHANGE});
  EXPECT_EQ(filtered, (std::vector<UINT>{WM_CHAR, WM_CHAR}));

  filtered.clear();
  POINT at{5, 5};
  // Scripted mouse input takes screen coordinates, while the point is chosen in the edit's client
  // area.
  ClientToScreen(edit_, &at);
  WinScriptKey(TimeMilliseconds(), VK_END, true, 0);
  WinScriptKey(TimeMilliseconds() + 1, VK_END, false, 0);
  WinScriptMouseMove(TimeMilliseconds() + 2, at.x, at.y);
  WinScriptButton(TimeMilliseconds() + 3, WinButton::kRight, true);
  WinScriptButton(TimeMilliseconds() + 4, WinButton::kRight, false);
  AdvanceMs(10);
  Drain();
  // Eating the press of the right button doesn't hide its release, which is still offered to the
  // filter.
  EXPECT_EQ(filtered, (std::vector<UINT>{WM_KEYDOWN, WM_KEYUP, WM_MOUSEMOVE, WM_RBUTTONDOWN, WM_RBUTTONUP}));

  EXPECT_EQ(SendMessage(edit_, EM_GETEVENTMASK, 0, 0), LRESULT(ENM_CHANGE | ENM_KEYEVENTS | ENM_MOUSEEVENTS));
}

TEST_F(RichEditTest, LimitAndBackgroundColour) {
  // This message takes the limit in lParam.
  SendMessage(edit_, EM_EXLIMITTEXT, 0, 4);
  Type("abcdef");
  EXPECT_EQ(Text(), "abcd");

  // A wParam of 0 means that the colour in lParam is used, not the system's. The answer is the
  // colour before, white.
  EXPECT_EQ(SendMessage(edit_, EM_SETBKGNDCOLOR, 0, LPARAM(RGB(10, 20, 30))), LRESULT(RGB(255, 255, 255)));
  InvalidateRect(edit_, nullptr, false);
  Drain();
  DrawSurface* surface = WinGetSurface(edit_);
  ASSERT_NE(surface, nullptr);
  // The point lies far from the four letters at the top left, so it shows bare background. The
  // surface keeps red in the high byte, unlike a COLORREF: 10, 20, 30 reads as 0A, 14, 1E.
  EXPECT_EQ(DrawSurfacePixel(surface, 250, 150) & 0xFFFFFF, 0x0A141Eu);
}

// The text's inked columns move from the left edge to the middle and to the
// right edge as the alignment changes; an alignment of none of the three
// is refused and changes nothing.
TEST_F(RichEditTest, TheParagraphAlignmentPlacesTheTextLeftCentredOrRight) {
  SetWindowText(edit_, "WWW");
  // Repaints, then scans the top 20 rows for pixels that aren't white and returns the first and
  // last column holding one, or -1 and -1 if nothing is drawn.
  const auto inkedColumns = [this] {
    InvalidateRect(edit_, nullptr, false);
    Drain();
    DrawSurface* surface = WinGetSurface(edit_);
    int32_t first = -1, last = -1;
    for (int32_t x = 0; x < DrawSurfaceWidth(surface); ++x)
      for (int32_t y = 0; y < 20; ++y)
        if ((DrawSurfacePixel(surface, x, y) & 0xFFFFFF) != 0xFFFFFF) {
          // Columns are visited from left to right, so the first is set once and the last is
          // overwritten until the scan ends.
          if (first < 0) first = x;
          last = x;
        }
    return std::pair<int32_t, int32_t>(first, last);
  };
  const auto align = [this](uint16_t alignment) {
    PARAFORMAT format{};
    format.cbSize = sizeof format;
    format.dwMask = PFM_ALIGNMENT;
    format.wAlignment = alignment;
    return SendMessage(edit_, EM_SETPARAFORMAT, 0, LPARAM(&format));
  };
  const auto [leftFirst, leftLast] = inkedColumns();
  const int32_t textWidth = leftLast - leftFirst;
  // Guards the comparisons below: without ink both columns would be -1, and equal widths of 0
  // would prove nothing.
  ASSERT_GT(textWidth, 5);
  EXPECT_LT(leftFirst, 10);

  EXPECT_NE(align(PFA_CENTER), 0);
  const auto [centreFirst, centreLast] = inkedColumns();
  // Half the edit's width of 300, with 8 pixels of room for margins and the shape of the letters.
  EXPECT_NEAR((centreFirst + centreLast) / 2, 150, 8);
  EXPECT_EQ(centreLast - centreFirst, textWidth);

  EXPECT_NE(align(PFA_RIGHT), 0);
  const auto [rightFirst, rightLast] = inkedColumns();
  EXPECT_GT(rightLast, 300 - 12);
  EXPECT_EQ(rightLast - rightFirst, textWidth);

  EXPECT_EQ(align(7), 0);
  // The text still ends where the right alignment put it, so the refused value had no effect.
  EXPECT_EQ(inkedColumns().second, rightLast);
  EXPECT_NE(align(PFA_LEFT), 0);
  EXPECT_EQ(inkedColumns().first, leftFirst);
}

}  // namespace
