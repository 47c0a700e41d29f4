// The Keyboard window's own keys.
#include "windows/keyboard_window_keys.h"

#include <algorithm>

#include "core/ui_hooks.h"
#include "editors/step_entry_values.h"
#include "windows/keyboard_display.h"
#include "midi/clock/transport_state.h"
#include "model/editors_hooks.h"
#include "platform/status.h"
#include "platform/win/manager/toolbox_windows.h"
#include "ui/numeric_entry.h"
#include "ui/toolkit/key_map.h"
#include "ui/window_records.h"
#include "windows/keyboard_notes.h"
#include "windows/window_keys.h"

namespace {

// The modifiers with which a key is a command, never the Keyboard window's.
constexpr uint16_t kCommandModifiers = kModifierCommand | kModifierOption | kModifierControl;
constexpr int32_t kTopDigit = 9;
// Added after the scaling, so digit 0 gives velocity 4 and not 0, which MIDI reads as a note-off.
constexpr int32_t kVelocityFloor = 4;
constexpr int32_t kTopVelocity = 127;
// The arrow characters that rotate the pattern while the arpeggiators run.
constexpr uint16_t kLeftArrowCharacter = 28;
constexpr uint16_t kRightArrowCharacter = 29;
constexpr uint16_t kTabCharacter = 9;
// The solo key command's letter goes on to the program.
constexpr uint16_t kPassedLetter = 'S';
constexpr uint16_t kPassedLetterLower = 's';

// Takes character codes 65 to 122 in one range.
bool IsLetter(uint16_t c) { return c >= 'A' && c <= 'z'; }
bool IsDigit(uint16_t c) { return c >= '0' && c <= '9'; }

}  // namespace

uint8_t DigitKeyVelocity(int32_t digit) {
  // Adding half the divisor before dividing rounds to nearest in whole numbers: digit 5 gives
  // (1270 + 9) / 18 = 71, then 75 with the floor. Digit 9 gives 127 + 4 = 131, which the line
  // below caps at 127.
  const int32_t velocity = (kTopVelocity * digit * 2 + kTopDigit) / (2 * kTopDigit) + kVelocityFloor;
  return uint8_t(std::min(velocity, kTopVelocity));
}

int32_t HandleKeyboardWindowKey(uint16_t character, const EventRecord* event) {
  const WindowRecord* keyboard = GetWindowByKind(kKindKeyboard);
  if (keyboard == nullptr || keyboard->window == 0) return kErrNotHandled;
  if (event != nullptr && (event->modifiers & kCommandModifiers) != 0) return kErrNotHandled;
  if (gKeyboardWindowFocused.load(std::memory_order_relaxed) == 0) return kErrNotHandled;
  // While a modal dialog or a numeric entry is under way, digits and letters belong to it, so the
  // key passes on even though this window has the focus.
  if (gModalActive != 0 || gNumericEntry.flags != 0) return kErrNotHandled;
  const uint8_t code = EventKeyCode(event);
  // The bound is tested first because the code indexes the table. This comes before the digit and
  // letter tests, so a key that plays a note neither sets the velocity nor passes on as the solo
  // letter.
  if (code < kNoteKeyCodes && gKeyNoteTable[code] != 0) return noErr;
  if (IsDigit(character)) {
    const uint8_t velocity = DigitKeyVelocity(character - '0');
    gKeyboardVelocity.store(velocity, std::memory_order_relaxed);
    // Step entry gets the same velocity as the keyboard, so both globals must change together.
    gStepVelocity = velocity;
    ShowKeyboardVelocity();
    gEditors.InvalidateGraphicEditor();
    return noErr;
  }
  if (IsLetter(character) && character != kPassedLetter && character != kPassedLetterLower) return noErr;
  if (character == '.' || character == kTabCharacter) return noErr;
  // The arrows stop here only while input streams are active; otherwise they fall through and stay
  // available to the program.
  if (gInputStreamsActive.load() != 0 && (character == kLeftArrowCharacter || character == kRightArrowCharacter))
    return noErr;
  return kErrNotHandled;
}
