// The one number typed into a field at a time. Two kinds share the record:
// the in-window entry, which a window starts by filling the record and
// setting its flags and which the key routing feeds a character at a time
// (NumericEntryKey), and the transport counters' entry, which runs its own
// message loop (RunCounterNumberEntry). Flags 0 means no entry; while an
// entry is in progress the frame's keys go to it rather than to the
// windows' key commands.
#pragma once
#include <cstdint>

#include "platform/draw/port.h"
#include "platform/types.h"

// The key an entry ended with, as its on-enter routine is told.
enum class NumericEntryEnd : uint8_t { kEnter, kTab, kEscape, kElsewhere };

// Called with the number typed and the key that ended the entry.
using NumericEntryRoutine = void (*)(int32_t value, NumericEntryEnd end);
// An in-window entry's routines: the commit routine reads the value from
// the record; the after-end routine's result is the commit's; the
// first-key routine gets the text length; the step routine the new value.
using NumericEntryCommitRoutine = void (*)();
using NumericEntryAfterEndRoutine = int32_t (*)();
using NumericEntryFirstKeyRoutine = void (*)(int16_t textLength);
using NumericEntryStepRoutine = void (*)(int32_t value);

// The characters that end or edit an entry, as the keys arrive; the
// ending one is kept in the flags (kNumericEntryEndKeyMask).
constexpr uint8_t kCharEnter = 3, kCharBackspace = 8, kCharTab = 9, kCharReturn = 13, kCharShiftEnter = 14;
constexpr uint8_t kCharEscape = 27, kCharLeft = 28, kCharRight = 29, kCharUp = 30, kCharDown = 31;
// The keys that step to the previous and next note also end an entry.
constexpr uint8_t kCharPreviousNote = '[', kCharNextNote = ']';

// Typing modes of an in-window entry.
constexpr uint8_t kEntryNotTyping = 0;    // keys go to the first-key routine
constexpr uint8_t kEntryTypingRight = 1;  // digits typed, text right-aligned
constexpr uint8_t kEntryTypingCentred = 2;

// The byte that pads the front of the text; skipped when it is read.
constexpr uint8_t kEntryTextPad = 202;

struct NumericEntryState {
  uint32_t flags = 0;
  uint8_t typingMode = kEntryNotTyping;
  int32_t value = 0;  // tenths for a tempo entry
  float realValue = 0;
  int32_t minimum = 0, maximum = 0;
  Str255 text = {};  // the characters typed, length-prefixed
  int16_t maxTextLength = 0;
  TbPort* port = nullptr;
  Rect field = {};
  int16_t font = 0, size = 0;
  TbRGBColor fieldColour = {}, textColour = {};
  NumericEntryCommitRoutine commit = nullptr;  // must be set
  NumericEntryCommitRoutine replacementCommit = nullptr;  // takes over the whole commit
  NumericEntryAfterEndRoutine afterEnd = nullptr;
  NumericEntryFirstKeyRoutine firstKey = nullptr;
  NumericEntryStepRoutine step = nullptr;
  // The counters' entry.
  int16_t digits = 0;
  int16_t typed = 0;  // digits typed so far; 0 keeps the value shown
  NumericEntryEnd lastEnd = NumericEntryEnd::kEscape;  // how the last counter entry ended
};
extern NumericEntryState gNumericEntry;

// Flags. The counters' entry runs with kNumericEntryRunning; an in-window
// entry sets kNumericEntryOpen and the bits that describe it.
constexpr uint32_t kNumericEntryRunning = 0x01;
constexpr uint32_t kNumericEntryCommitted = 0x02;
constexpr uint32_t kNumericEntryEndKeyMask = 0xFF00;  // the key that ended the entry
constexpr int kNumericEntryEndKeyShift = 8;
constexpr uint32_t kNumericEntryOpen = 1u << 16;        // cleared when Tab ends the entry
constexpr uint32_t kNumericEntryReal = 1u << 17;        // a real number (realValue)
constexpr uint32_t kNumericEntryCommitting = 1u << 18;  // set just before the commit routine
constexpr uint32_t kNumericEntryReplaceText = 1u << 25;  // the first typed character replaces the text
constexpr uint32_t kNumericEntryDashMinimum = 1u << 30;  // the minimum shows as "--"; "-" means it
constexpr uint32_t kNumericEntryTempo = 1u << 31;        // tenths, typed with a point

// Runs the typed number entry in the current field: digits beyond the
// digit count are refused, a number outside minimum .. maximum is refused
// when the entry is ended with it (the entry goes on), Backspace takes the
// last digit back. On the end the on-enter routine gets the number (the
// value shown when nothing was typed). Other messages are dispatched as
// usual meanwhile. User-interface thread only; not re-entrant.
void RunCounterNumberEntry(NumericEntryRoutine onEnter, int32_t minimum, int32_t maximum, int32_t value,
                           int16_t digits);

// Opens an in-window entry over the field of the port (null: the keys are
// taken all the same, with no field to draw in), in the port's text font:
// right-aligned digits within minimum .. maximum, the first key typed
// replacing the text shown, the commit routine run when a key ends it; the
// rest of the record starts afresh. The caller then sets the value.
void OpenInWindowEntry(TbPort* port, const Rect& field, int32_t minimum, int32_t maximum, int16_t maxTextLength,
                       NumericEntryCommitRoutine commit);
// One character typed into the in-window entry: an ending key commits it,
// Backspace takes a character back, digits (and "-" or "." where they
// belong) are typed, and "+", "-", "=", "d" and "h" step the value within
// its range.
void NumericEntryKey(uint8_t character);
// Ends the entry in progress with the number typed so far: for the
// counters' entry, its loop takes it; for an in-window entry, the value is
// clamped into its range (with a beep when it was outside), the commit
// routine runs and then the after-end routine, whose result is returned. 0
// when there is no entry.
int32_t CommitNumericEntry();
// The value and its text; the field is drawn again.
void SetNumericEntryValue(int32_t value);
// The value the text stands for.
int32_t ParseNumericEntryText();
void DrawNumericEntry();
// Makes the entry's port current and, with the field-colours option,
// saves the port's colours into the outs and sets the field's.
void BeginNumericEntryDrawing(TbRGBColor* foreground, TbRGBColor* background);
// A first character replaces the text: empties it and clears the bit.
void ClearTextIfReplacing();
// Draws the text so that it ends at gScratchRect's right edge, on the
// baseline baselineOffset above its bottom, after erasing the rectangle
// when asked.
void DrawPStringRightAligned(ConstStringPtr text, bool eraseFirst, int16_t baselineOffset);
