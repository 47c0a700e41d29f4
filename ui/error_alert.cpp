// Codes above 500 carry an errno (code - 500); their text is the system's.
#include "ui/error_alert.h"

#include <cstring>

#include "model/app_messages.h"
#include "model/memory_helpers.h"
#include "model/pascal_strings.h"

namespace {
constexpr OSErr kErrNotHandled = -9874;
constexpr OSErr kErrProgressStopped = -2019;
constexpr OSErr kLastAppMessage = 500;
}  // namespace

void ShowErrorAlert(OSErr code) {
  if (code > kLastAppMessage) {
    ShowErrorText(CStringToPascal(std::strerror(code - kErrnoBase)));
  } else if (code >= 1) {
    ShowAppMessage(code);
  } else if (code == kErrNotHandled || code == kErrProgressStopped || code == kErrUserCanceled) {
    return;
  } else if (code == kErrPathTooLong) {
    ShowErrorText(CStringToPascal("Path Too Long!"));
  } else if (code == kErrMemFull) {
    ShowMemoryAlert(code);
  } else {
    ShowMessageWithCode(code, CStringToPascal("Error"));
  }
}
