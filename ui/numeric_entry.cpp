/*
 * Takes one typed number at a time into a single shared record, in two ways. An in-window entry is
 * opened, given its value and fed one character per call; an ending key leads to the commit, which
 * checks the number, runs the caller's routines and sets the flags to 0. The counters' entry pumps
 * messages itself until a key, a mouse press or a commit request ends it, then hands the number to
 * its callback. The flags say who owns the record: 0 means it is free, and the running bit keeps
 * the in-window key and drawing functions off it.
 */
#include "ui/numeric_entry.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/number_formatting.h"
#include "core/user_feedback.h"
#include "core/win32_helpers.h"
#include "midi/ports/midi_settings.h"
#include "platform/draw/fonts.h"
#include "platform/draw/region.h"
#include "platform/draw/shapes.h"
#include "platform/draw/text.h"
#include "platform/win/manager/message.h"
#include "platform/win/manager/win_messages.h"
#include "ui/preference_settings.h"

NumericEntryState gNumericEntry;

namespace {

constexpr int16_t kOutOfRangeBeepUnits = 5;  // 80 ms
constexpr int32_t kBigStep = 10;

constexpr WPARAM kKeyBackspace = 0x08, kKeyTab = 0x09, kKeyEnter = 0x0D, kKeyEscape = 0x1B;

// The number the entry would take now, or -1 while it lies outside its
// range.
int32_t AcceptableValue() {
  const NumericEntryState& e = gNumericEntry;
  // Callers take any result below 0 as a refusal, so the counters' entry needs a minimum of 0 or
  // more.
  if (e.value < e.minimum || e.value > e.maximum) return -1;
  return e.value;
}

// The first digit replaces the value shown and later ones shift it left: with 120 shown, typing 4
// and 5 gives 4, then 45.
void TypeDigit(int32_t digit) {
  NumericEntryState& e = gNumericEntry;
  if (e.typed >= e.digits) return;
  e.value = e.typed == 0 ? digit : e.value * 10 + digit;
  ++e.typed;
}

bool Typing() { return gNumericEntry.typingMode != kEntryNotTyping; }

// Must run before CommitNumericEntry: the commit routine finds the key in bits 8 to 15, and the
// stored key keeps the flags nonzero even when the open bit has been cleared.
void EndWithKey(uint8_t key) {
  gNumericEntry.flags = (gNumericEntry.flags & ~kNumericEntryEndKeyMask) | uint32_t(key) << kNumericEntryEndKeyShift;
}

// Appends a character within the length the field keeps.
void AppendCharacter(uint8_t c) {
  NumericEntryState& e = gNumericEntry;
  ClearTextIfReplacing();
  // The length lives in one byte, so 255 is the ceiling whatever maxTextLength says; characters
  // past the limit are dropped.
  const int limit = std::clamp<int>(e.maxTextLength, 0, 255);
  if (e.text[0] < limit) e.text[++e.text[0]] = c;
}

void SetText(const char* text) {
  const size_t n = std::min<size_t>(std::strlen(text), 255);
  gNumericEntry.text[0] = uint8_t(n);
  std::memcpy(gNumericEntry.text + 1, text, n);
}

// What the step keys add to the value; 0 for any other character.
int32_t StepOf(uint8_t c, int32_t value) {
  // The result is a difference, not the new value: for 7, 'd' gives 7 (to 14) and 'h' gives -3 (to
  // 4).
  switch (c) {
    case '+': return kBigStep;
    case '-': return -1;
    case '=': return 1;
    case 'd': return value;
    case 'h': return -(value / 2);
    default: return 0;
  }
}

}  // namespace

void ClearTextIfReplacing() {
  if (!(gNumericEntry.flags & kNumericEntryReplaceText)) return;
  gNumericEntry.text[0] = 0;
  gNumericEntry.flags &= ~kNumericEntryReplaceText;
}

int32_t ParseNumericEntryText() {
  NumericEntryState& e = gNumericEntry;
  int start = 1;
  while (start <= e.text[0] && start <= e.maxTextLength && e.text[start] == kEntryTextPad) ++start;
  char rest[256];
  // Position 1 is the first character. Two pads followed by "12" give start 3 and count 2; a text
  // of pads alone gives count 0 and an empty string.
  const int count = std::max(0, e.text[0] - start + 1);
  std::memcpy(rest, e.text + start, size_t(count));
  rest[count] = 0;
  if (e.flags & kNumericEntryTempo) {
    Str255 tenths = {uint8_t(count)};
    std::memcpy(tenths + 1, rest, size_t(count));
    return ParseTenths(tenths);
  }
  // Anything that begins with '-' counts here, so the "--" written by SetNumericEntryValue reads
  // back as the minimum.
  if ((e.flags & kNumericEntryDashMinimum) && rest[0] == '-') return e.minimum;
  if (e.flags & kNumericEntryReal) e.realValue = float(ParseFloatText(rest));
  return ParseLeadingNumber(rest);
}

void SetNumericEntryValue(int32_t value) {
  NumericEntryState& e = gNumericEntry;
  // The replace bit is left alone, so the first character typed after this still replaces the
  // whole text.
  e.value = value;
  char text[64];
  // A real entry's text comes from realValue, not from the argument, so realValue has to be set
  // before the call.
  if (e.flags & kNumericEntryReal) {
    std::snprintf(text, sizeof text, "%g", double(e.realValue));
    SetText(text);
  } else if (e.flags & kNumericEntryTempo) {
    FormatTenthsWithPoint(value, e.text);
  } else if ((e.flags & kNumericEntryDashMinimum) && value <= e.minimum) {
    SetText("--");
  } else {
    std::snprintf(text, sizeof text, "%d", value);
    SetText(text);
  }
  DrawNumericEntry();
}

void OpenInWindowEntry(TbPort* port, const Rect& field, int32_t minimum, int32_t maximum, int16_t maxTextLength,
                       NumericEntryCommitRoutine commit) {
  NumericEntryState& e = gNumericEntry;
  const NumericEntryEnd lastEnd = e.lastEnd;  // the counters' entry's, kept for them
  // An entry still open is dropped without its commit routine. The optional routines and both
  // colours are reset too, so the caller fills in those it needs after this call and before
  // anything draws.
  e = NumericEntryState{};
  e.lastEnd = lastEnd;
  e.flags = kNumericEntryOpen | kNumericEntryReplaceText;
  e.typingMode = kEntryTypingRight;
  e.minimum = minimum;
  e.maximum = maximum;
  e.maxTextLength = maxTextLength;
  e.port = port;
  e.field = field;
  e.font = port != nullptr ? port->textFont : 0;
  e.size = port != nullptr ? port->textSize : 0;
  e.commit = commit;
}

void NumericEntryKey(uint8_t c) {
  NumericEntryState& e = gNumericEntry;
  if (e.flags == 0 || (e.flags & kNumericEntryRunning)) return;
  // Escape and the arrows commit just as Return does; the commit routine has to look at the stored
  // key to treat them differently.
  if (c == kCharReturn || c == kCharEnter || c == kCharShiftEnter || (c >= kCharEscape && c <= kCharDown)) {
    EndWithKey(c);
    CommitNumericEntry();
    return;
  }
  if (c == kCharTab || c == kCharPreviousNote || c == kCharNextNote) {
    if (c != kCharTab && !Typing()) return;
    e.flags &= ~kNumericEntryOpen;
    EndWithKey(c);
    CommitNumericEntry();
    return;
  }
  if (c == kCharBackspace) {
    // With the replace bit set, one Backspace empties the whole text and leaves value as it was;
    // otherwise "120" becomes "12" and is read again.
    if (e.flags & kNumericEntryReplaceText) {
      ClearTextIfReplacing();
    } else {
      if (e.text[0] > 0) --e.text[0];
      e.value = ParseNumericEntryText();
    }
    DrawNumericEntry();
    return;
  }
  // Outside the typing modes characters are neither filtered nor drawn, and firstKey is called
  // even when the character did not fit.
  if (!Typing()) {
    AppendCharacter(c);
    if (e.firstKey != nullptr) e.firstKey(e.text[0]);
    return;
  }
  // This test comes before the step keys, so '-' steps down by 1 only where it cannot be typed.
  const bool typed = (c >= '0' && c <= '9') ||
                     (c == '-' && ((e.flags & kNumericEntryDashMinimum) || e.minimum < 0)) ||
                     (c == '.' && (e.flags & kNumericEntryTempo));
  if (typed) {
    AppendCharacter(c);
    DrawNumericEntry();
    e.value = ParseNumericEntryText();
    return;
  }
  const int32_t parsed = ParseNumericEntryText();
  const int32_t step = StepOf(c, parsed);
  if (step == 0) return;
  // The sum is made in 64 bits so that doubling a large number cannot overflow before the clamp.
  // In a range of 1 to 127, 'd' on 100 gives 200 and then 127.
  const int32_t stepped = int32_t(std::clamp<int64_t>(int64_t(parsed) + step, e.minimum, e.maximum));
  SetNumericEntryValue(stepped);
  if (e.step != nullptr) e.step(stepped);
}

void BeginNumericEntryDrawing(TbRGBColor* foreground, TbRGBColor* background) {
  const NumericEntryState& e = gNumericEntry;
  if (e.port != nullptr) TbPortCurrentSet(e.port);
  // Without the option the outs are not written, so a caller may restore from them only under the
  // same test.
  if (!(gDisplayOptions & kDisplayFieldColours)) return;
  TbColorForeGet(foreground);
  TbColorBackGet(background);
  TbColorForeSet(&e.textColour);
  TbColorBackSet(&e.fieldColour);
}

void DrawPStringRightAligned(ConstStringPtr text, bool eraseFirst, int16_t baselineOffset) {
  if (eraseFirst) TbRectErase(&gScratchRect);
  TbPenMoveTo(int16_t(gScratchRect.right - TbTextWidth(text)), int16_t(gScratchRect.bottom - baselineOffset));
  TbTextDraw(text);
}

void DrawNumericEntry() {
  const NumericEntryState& e = gNumericEntry;
  if (e.flags == 0 || (e.flags & kNumericEntryRunning) || e.port == nullptr) return;
  TbPort* const savedPort = TbPortCurrentGet();
  TbPortCurrentSet(e.port);
  TbRegion* const savedClip = TbRegionNew();
  TbClipGet(savedClip);
  TbRGBColor fore{}, back{};
  TbColorForeGet(&fore);
  TbColorBackGet(&back);
  TbRGBColor optionFore{}, optionBack{};
  BeginNumericEntryDrawing(&optionFore, &optionBack);
  // The shared scratch rectangle keeps the field afterwards; a caller that needs its old contents
  // saves them first.
  gScratchRect = e.field;
  const int16_t savedFont = e.port->textFont, savedSize = e.port->textSize;
  TbTextFontSet(e.font);
  TbTextSizeSet(e.size);
  TbClipRectSet(&gScratchRect);
  TbColorForeSet(&e.fieldColour);
  TbRectPaint(&gScratchRect);
  // The pad bytes at the front read as blanks.
  Str255 shown;
  std::memcpy(shown, e.text, size_t(e.text[0]) + 1);
  for (int i = 1; i <= shown[0] && shown[i] == kEntryTextPad; ++i) shown[i] = ' ';
  const int16_t width = TbTextWidth(shown);
  // For a field from 10 to 50 and text 12 wide, the text starts at 10 by default, at 38 when
  // right-aligned and at 24 when centred.
  int16_t left = gScratchRect.left;
  if (e.typingMode == kEntryTypingRight) left = int16_t(gScratchRect.right - width);
  if (e.typingMode == kEntryTypingCentred) left = int16_t(gScratchRect.left + (gScratchRect.right - gScratchRect.left - width) / 2);
  TbFontInfo info{};
  TbFontInfoGet(&info);
  TbPenMoveTo(left, int16_t(gScratchRect.bottom - info.descent));
  TbColorForeSet(&e.textColour);
  TbColorBackSet(&e.fieldColour);
  TbTextDraw(shown);
  // The clip, colours and font belong to the entry's port, so they go back while it is still
  // current.
  TbClipSet(savedClip);
  TbRegionDispose(savedClip);
  TbColorForeSet(&fore);
  TbColorBackSet(&back);
  TbTextFontSet(savedFont);
  TbTextSizeSet(savedSize);
  TbPortCurrentSet(savedPort);
}

int32_t CommitNumericEntry() {
  NumericEntryState& e = gNumericEntry;
  if (e.flags == 0) return 0;
  if (e.flags & kNumericEntryRunning) {
    // The counters' loop takes the number and ends itself.
    e.flags |= kNumericEntryCommitted;
    return 0;
  }
  const Rect savedScratch = gScratchRect;
  const NumericEntryCommitRoutine replacement = e.replacementCommit;
  TbPort* savedPort = nullptr;
  TbRGBColor fore{}, back{};
  if (replacement == nullptr) {
    savedPort = TbPortCurrentGet();
    BeginNumericEntryDrawing(&fore, &back);
    const int32_t parsed = ParseNumericEntryText();
    if (Typing()) {
      // In a range of 1 to 16, 45 beeps and becomes 16. A real entry clamps realValue and leaves
      // value alone.
      bool inRange;
      if (e.flags & kNumericEntryReal) {
        inRange = e.realValue >= float(e.minimum) && e.realValue <= float(e.maximum);
        e.realValue = std::clamp(e.realValue, float(e.minimum), float(e.maximum));
      } else {
        inRange = parsed >= e.minimum && parsed <= e.maximum;
        e.value = std::clamp(parsed, e.minimum, e.maximum);
      }
      if (!inRange) SignalBeep(kOutOfRangeBeepUnits);
    }
    e.typingMode = kEntryNotTyping;
    e.flags |= kNumericEntryCommitting;
    if (e.commit != nullptr) e.commit();
  } else {
    replacement();
  }
  // The commit routine can still read the end key, while afterEnd finds no entry in progress. A
  // follow-on entry therefore belongs in afterEnd; one opened by the commit routine would be
  // closed here.
  e.flags = 0;
  int32_t result = 0;
  // Tested again because the commit routine may have set a replacement; then the port and scratch
  // rectangle are not put back and afterEnd does not run.
  if (replacement == nullptr && e.replacementCommit == nullptr) {
    e.firstKey = nullptr;
    if (gDisplayOptions & kDisplayFieldColours) {
      TbColorForeSet(&fore);
      TbColorBackSet(&back);
    }
    TbPortCurrentSet(savedPort);
    gScratchRect = savedScratch;
    if (e.afterEnd != nullptr) result = e.afterEnd();
  }
  e.replacementCommit = nullptr;
  return result;
}

void RunCounterNumberEntry(NumericEntryRoutine onEnter, int32_t minimum, int32_t maximum, int32_t value,
                           int16_t digits) {
  if (gNumericEntry.flags != 0) return;
  gNumericEntry = NumericEntryState{};
  gNumericEntry.flags = kNumericEntryRunning;
  gNumericEntry.minimum = minimum;
  gNumericEntry.maximum = maximum;
  gNumericEntry.value = value;
  gNumericEntry.digits = digits;
  // Stays in force when a mouse press or a commit request ends the loop, as neither sets another.
  NumericEntryEnd end = NumericEntryEnd::kElsewhere;
  MSG message{};
  bool running = true;
  while (running && (gNumericEntry.flags & kNumericEntryCommitted) == 0) {
    if (!GetMessage(&message, 0, 0, 0)) {
      WinRepostQuit(message);
      end = NumericEntryEnd::kEscape;
      break;
    }
    if (message.message != WM_KEYDOWN) {
      if (message.message == WM_LBUTTONDOWN || message.message == WM_NCLBUTTONDOWN) {
        // A press elsewhere ends the entry with its number, then acts.
        PostMessage(message.hwnd, message.message, message.wParam, message.lParam);
        break;
      }
      DispatchMessage(&message);
      continue;
    }
    const WPARAM key = message.wParam;
    if (key >= '0' && key <= '9') {
      TypeDigit(int32_t(key - '0'));
    } else if (key == kKeyBackspace) {
      if (gNumericEntry.typed > 0) {
        --gNumericEntry.typed;
        gNumericEntry.value /= 10;
      }
    } else if (key == kKeyEscape) {
      end = NumericEntryEnd::kEscape;
      running = false;
    } else if (key == kKeyEnter || key == kKeyTab) {
      // A number out of range is refused; typing starts over.
      if (AcceptableValue() < 0) {
        // The refused number stays until the next digit replaces it: 45 refused, then 7, gives 7.
        gNumericEntry.typed = 0;
        continue;
      }
      end = key == kKeyTab ? NumericEntryEnd::kTab : NumericEntryEnd::kEnter;
      running = false;
    }
  }
  const int32_t taken = AcceptableValue();
  // Freed before the callback, which may then start another entry.
  gNumericEntry.flags = 0;
  // A mouse press or commit request with a number out of range counts as Escape, so the callback
  // gets the starting value.
  if (taken < 0) end = NumericEntryEnd::kEscape;
  gNumericEntry.lastEnd = end;
  onEnter(end == NumericEntryEnd::kEscape ? value : taken, end);
}
