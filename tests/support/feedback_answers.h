// The engine's reports and questions in tests: the user-feedback stand-ins
// keep them, and a question can be answered with a chosen button.
#pragma once
#include <cstdint>
#include <string>

#include "core/standin_user_feedback.h"
#include "core/user_feedback.h"

namespace feedback_answers_detail {
inline uint16_t gButton = kAlertNotShown;
inline uint16_t (*gStandInAsk)(int16_t) = nullptr;
// The stand-in still keeps the question.
inline uint16_t AskAnswered(int16_t alertId) {
  gStandInAsk(alertId);
  return gButton;
}
}  // namespace feedback_answers_detail

// Every question from now on is answered with the button.
inline void AnswerQuestionsWith(uint16_t button) {
  using namespace feedback_answers_detail;
  if (gStandInAsk == nullptr) gStandInAsk = gUserFeedback.Ask;
  gButton = button;
  gUserFeedback.Ask = AskAnswered;
}

// Back to questions that no alert can answer.
inline void StopAnsweringQuestions() {
  using namespace feedback_answers_detail;
  if (gStandInAsk != nullptr) gUserFeedback.Ask = gStandInAsk;
}

// The text of the last report kept, as the user would read it.
inline std::string KeptReportText() {
  const KeptReport& report = LastKeptReport();
  return std::string(reinterpret_cast<const char*>(report.text + 1), report.text[0]);
}
