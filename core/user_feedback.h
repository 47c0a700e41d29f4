// The one way the engine folders (model/, docs/, midi/, audiofiles/,
// audio/) reach the user: a report of a status (with a text or a file where
// there is one), a question answered by an alert's button, a beep and the
// busy cursor of a long loop.
// The engine never opens a window itself; the program shell fills
// gUserFeedback at start-up so that each report shows as the alert the user
// has always seen, and until then the stand-ins show nothing (see
// core/standin_user_feedback.cpp). User-interface thread only.
#pragma once
#include <cstdint>

#include "platform/types.h"

// How a report shows. kStatus: the file's message when `file` is set, else
// `text` when set, else the status's own message (some statuses, such as a
// cancelled operation, show nothing). kOutOfMemory: " Insufficient Memory"
// with the status. kFatalOutOfMemory: the fatal out-of-memory message with
// the status, after which the program ends.
enum class ReportKind : uint8_t { kStatus = 0, kOutOfMemory, kFatalOutOfMemory };

struct ErrorReport {
  OSErr status;
  ConstStringPtr text;    // null where the status's own message is meant
  const FileSpec* file;   // the file that could not be opened, or null
  ReportKind kind;
};

// The button an alert answers when it could not be shown; callers treat it
// as cancel.
constexpr uint16_t kAlertNotShown = 65535;

struct UserFeedbackHooks {
  void (*Report)(const ErrorReport& report);
  // Shows the alert and returns its pressed button (1 to 3), or
  // kAlertNotShown.
  uint16_t (*Ask)(int16_t alertId);
  // The four texts that replace ^0..^3 in the next alert asked (null: empty).
  void (*SetAskParams)(ConstStringPtr p0, ConstStringPtr p1, ConstStringPtr p2, ConstStringPtr p3);
  // The system beep, `units` long.
  void (*Beep)(int16_t units);
  // Advances the busy cursor when its next step is due; long loops call it on
  // every pass.
  void (*AnimateBusyCursor)();
  // Shows the next busy cursor at once: a long operation is starting.
  void (*AdvanceBusyCursor)();
  // Shows the arrow again: the long operation has ended.
  void (*EndBusyCursor)();
  // Lets the user interface handle at most `limit` waiting messages, so that
  // what it shows is up to date before a long operation begins.
  void (*RunPendingMessages)(int limit);
};
extern UserFeedbackHooks gUserFeedback;

// Reports a status with its own message.
void ReportError(OSErr status);
// Reports a status with the text the user is shown.
void ReportErrorText(OSErr status, ConstStringPtr text);
// Reports that the file could not be opened, and why.
void ReportFileError(const FileSpec* file, OSErr status);
// Reports entry n + 1 of the "Err" list (0-based n) as the status n.
void ReportAppMessage(int16_t n);
// Asks the alert's question: the pressed button, kAlertNotShown when no
// alert could be shown.
uint16_t AskUser(int16_t alertId);
void SignalBeep(int16_t units);
// The short beep of a typed value a dialog kept within its range.
constexpr int16_t kClampedValueBeep = 1;
