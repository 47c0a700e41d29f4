#include "ui/numeric_entry.h"

#include "platform/win/manager/message.h"
#include "platform/win/manager/win_messages.h"

NumericEntryState gNumericEntry;

namespace {

constexpr WPARAM kKeyBackspace = 0x08, kKeyTab = 0x09, kKeyEnter = 0x0D, kKeyEscape = 0x1B;

// The number the entry would take now, or -1 while it lies outside its
// range.
int32_t AcceptableValue() {
  const NumericEntryState& e = gNumericEntry;
  if (e.value < e.minimum || e.value > e.maximum) return -1;
  return e.value;
}

void TypeDigit(int32_t digit) {
  NumericEntryState& e = gNumericEntry;
  if (e.typed >= e.digits) return;
  e.value = e.typed == 0 ? digit : e.value * 10 + digit;
  ++e.typed;
}

}  // namespace

void RunCounterNumberEntry(NumericEntryRoutine onEnter, int32_t minimum, int32_t maximum, int32_t value,
                           int16_t digits) {
  if (gNumericEntry.flags != 0) return;
  gNumericEntry = NumericEntryState{kNumericEntryRunning, minimum, maximum, value, digits, 0, NumericEntryEnd::kEscape};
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
        gNumericEntry.typed = 0;
        continue;
      }
      end = key == kKeyTab ? NumericEntryEnd::kTab : NumericEntryEnd::kEnter;
      running = false;
    }
  }
  const int32_t taken = AcceptableValue();
  gNumericEntry.flags = 0;
  if (taken < 0) end = NumericEntryEnd::kEscape;
  gNumericEntry.lastEnd = end;
  onEnter(end == NumericEntryEnd::kEscape ? value : taken, end);
}

void CommitNumericEntry() {
  if (gNumericEntry.flags != 0) gNumericEntry.flags |= kNumericEntryCommitted;
}
