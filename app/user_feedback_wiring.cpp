// The engine's reports show exactly as the program's own errors do: a file
// error names the file, a text goes to the Error dialog as it stands, and a
// bare status is decoded by the error alert, the one place that knows the
// codes.
#include "app/user_feedback_wiring.h"

#include "core/user_feedback.h"
#include "ui/alerts.h"
#include "ui/toolkit/app_messages.h"
#include "ui/toolkit/busy_cursor.h"
#include "ui/toolkit/cursors.h"
#include "ui/toolkit/modal_loops.h"
#include "ui/toolkit/screen_helpers.h"

namespace {

void ShowReport(const ErrorReport& report) {
  switch (report.kind) {
    case ReportKind::kOutOfMemory:
      ShowMemoryAlert(report.status);
      return;
    case ReportKind::kFatalOutOfMemory:
      ShowFatalMemoryError(report.status);
      return;
    case ReportKind::kStatus:
      break;
  }
  if (report.file != nullptr) {
    ShowFileErrorAlert(report.file, report.status);
  } else if (report.text != nullptr) {
    ShowErrorText(report.text);
  } else {
    ShowErrorAlert(report.status);
  }
}

uint16_t AskWithAlert(int16_t alertId) { return ShowAlert(alertId, 0); }

}  // namespace

void WireUserFeedback() {
  gUserFeedback.Report = ShowReport;
  gUserFeedback.Ask = AskWithAlert;
  gUserFeedback.SetAskParams = SetAlertParams;
  gUserFeedback.Beep = PlayBeep;
  gUserFeedback.AnimateBusyCursor = AnimateBusyCursor;
  gUserFeedback.AdvanceBusyCursor = AdvanceBusyCursor;
  gUserFeedback.EndBusyCursor = ShowArrowCursor;
  gUserFeedback.RunPendingMessages = RunPendingMessages;
}
