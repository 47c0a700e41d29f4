// The free functions only name the report; what the user sees is the
// shell's choice. A memory shortage is always reported as one, whichever
// road it comes by, so that the document code sees gMemoryErrorPending set
// whether or not anything is shown.
#include "core/user_feedback.h"

#include "core/memory_helpers.h"
#include "core/pascal_strings.h"
#include "platform/status.h"

void ReportError(OSErr status) {
  if (status == kErrMemFull) {
    ReportOutOfMemory(status);
    return;
  }
  gUserFeedback.Report(ErrorReport{status, nullptr, nullptr, ReportKind::kStatus});
}

void ReportErrorText(OSErr status, ConstStringPtr text) {
  gUserFeedback.Report(ErrorReport{status, text, nullptr, ReportKind::kStatus});
}

void ReportFileError(const FileSpec* file, OSErr status) {
  if (status == kErrMemFull) {
    ReportOutOfMemory(status);
    return;
  }
  gUserFeedback.Report(ErrorReport{status, nullptr, file, ReportKind::kStatus});
}

void ReportAppMessage(int16_t n) {
  Str255 text;
  text[0] = 0;
  AppendIndexedString(kErrStringList, n, text);
  ReportErrorText(n, text);
}

uint16_t AskUser(int16_t alertId) { return gUserFeedback.Ask(alertId); }

void SignalBeep(int16_t units) { gUserFeedback.Beep(units); }
