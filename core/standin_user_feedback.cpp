// STAND-IN(app): the user-feedback defaults until the program shell fills
// gUserFeedback at start-up. Nothing is shown: a report, a question and a beep
// are kept for tests to read, a question answers kAlertNotShown (cancel),
// and the busy cursor and the message pump do nothing. A fatal
// out-of-memory report still ends the program, as it would once shown.
#include "core/standin_user_feedback.h"

#include "core/hook_slots.h"
#include "core/pascal_strings.h"
#include "core/ui_hooks.h"

namespace {

KeptReport gKeptReport = {};
KeptQuestion gKeptQuestion = {};
Str255 gPendingParams[4] = {};

std::vector<int16_t>& Beeps() {
  static std::vector<int16_t> beeps;
  return beeps;
}

void ReportStandIn(const ErrorReport& report) {
  gKeptReport.count++;
  gKeptReport.status = report.status;
  gKeptReport.kind = report.kind;
  gKeptReport.hasText = report.text != nullptr;
  gKeptReport.text[0] = 0;
  if (report.text != nullptr) CopyPascalString(report.text, gKeptReport.text);
  gKeptReport.hasFile = report.file != nullptr;
  gKeptReport.file = report.file != nullptr ? *report.file : FileSpec{};
  if (report.kind == ReportKind::kFatalOutOfMemory) gProgram.QuitProgram(1);
}

void SetAskParamsStandIn(ConstStringPtr p0, ConstStringPtr p1, ConstStringPtr p2, ConstStringPtr p3) {
  const ConstStringPtr params[4] = {p0, p1, p2, p3};
  for (int i = 0; i < 4; ++i) {
    gPendingParams[i][0] = 0;
    if (params[i] != nullptr) CopyPascalString(params[i], gPendingParams[i]);
  }
}

uint16_t AskStandIn(int16_t alertId) {
  gKeptQuestion.count++;
  gKeptQuestion.alertId = alertId;
  for (int i = 0; i < 4; ++i) CopyPascalString(gPendingParams[i], gKeptQuestion.params[i]);
  return kAlertNotShown;
}

void BeepStandIn(int16_t units) { Beeps().push_back(units); }

void AnimateBusyCursorStandIn() {}

void AdvanceBusyCursorStandIn() {}

void EndBusyCursorStandIn() {}

void RunPendingMessagesStandIn(int) {}

constexpr auto kUserFeedbackSlots = [](auto&& slot) {
  slot("Report", &UserFeedbackHooks::Report, ReportStandIn);
  slot("Ask", &UserFeedbackHooks::Ask, AskStandIn);
  slot("SetAskParams", &UserFeedbackHooks::SetAskParams, SetAskParamsStandIn);
  slot("Beep", &UserFeedbackHooks::Beep, BeepStandIn);
  slot("AnimateBusyCursor", &UserFeedbackHooks::AnimateBusyCursor, AnimateBusyCursorStandIn);
  slot("AdvanceBusyCursor", &UserFeedbackHooks::AdvanceBusyCursor, AdvanceBusyCursorStandIn);
  slot("EndBusyCursor", &UserFeedbackHooks::EndBusyCursor, EndBusyCursorStandIn);
  slot("RunPendingMessages", &UserFeedbackHooks::RunPendingMessages, RunPendingMessagesStandIn);
};

}  // namespace

KESTEL_RECORD_OF_STAND_INS(UserFeedbackHooks, gUserFeedback, kUserFeedbackSlots);

const KeptReport& LastKeptReport() { return gKeptReport; }

const KeptQuestion& LastKeptQuestion() { return gKeptQuestion; }

const std::vector<int16_t>& KeptBeeps() { return Beeps(); }

void ClearKeptFeedback() {
  gKeptReport = {};
  gKeptQuestion = {};
  Beeps().clear();
  for (auto& param : gPendingParams) param[0] = 0;
}
