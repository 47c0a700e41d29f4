// The engine's reports and questions in tests: the user-feedback stand-ins
// keep them, and a question can be answered with a chosen button.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/message_journal.h"
#include "core/pascal_strings.h"
#include "core/standin_user_feedback.h"
#include "core/user_feedback.h"
#include "platform/status.h"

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

// From RecordReports on, every report also goes to the message journal
// (core/message_journal.h) as a test reads it: its text when it has one,
// the "Err" entry of a message code, " Insufficient Memory" with the status
// of a memory shortage, otherwise "Error" with the status (a file report:
// with the file's name). Tests that read the journal thus see
// the engine's reports beside what the program's own code shows.
namespace feedback_answers_detail {
inline void (*gStandInReport)(const ErrorReport&) = nullptr;
inline void RecordReport(const ErrorReport& report) {
  std::string text;
  if (report.kind != ReportKind::kStatus) {
    text = " Insufficient Memory    " + std::to_string(report.status);
  } else if (report.text != nullptr) {
    text.assign(reinterpret_cast<const char*>(report.text + 1), report.text[0]);
  } else if (report.status >= 1 && report.status <= kLastAppMessage) {
    Str255 entry;
    entry[0] = 0;
    AppendIndexedString(kErrStringList, report.status, entry);
    text.assign(reinterpret_cast<const char*>(entry + 1), entry[0]);
  } else {
    text = "Error " + std::to_string(report.status);
    if (report.file != nullptr)
      text += " \"" + std::string(reinterpret_cast<const char*>(report.file->name + 1), report.file->name[0]) + "\"";
  }
  MessageJournalAddText(CStringToPascal(text.c_str()));
  gStandInReport(report);
}
}  // namespace feedback_answers_detail

inline void RecordReports() {
  using namespace feedback_answers_detail;
  if (gStandInReport == nullptr) gStandInReport = gUserFeedback.Report;
  gUserFeedback.Report = RecordReport;
}
inline void StopRecordingReports() {
  using namespace feedback_answers_detail;
  if (gStandInReport != nullptr) gUserFeedback.Report = gStandInReport;
}
