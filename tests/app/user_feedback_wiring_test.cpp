// The engine's reports and questions, once the shell has wired the
// user-feedback record, show exactly what the program's own alerts show for
// the same status, text, file or question: the same Error dialog text, the
// same alert with the same parameters, the same answer.
#include "app/user_feedback_wiring.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/memory_helpers.h"
#include "core/message_journal.h"
#include "core/pascal_strings.h"
#include "core/ui_hooks.h"
#include "core/user_feedback.h"
#include "platform/status.h"
#include "ui/alerts.h"
#include "ui/toolkit/app_messages.h"
#include "tests/support/dialog_answers.h"
#include "tests/support/test_env.h"

namespace {

// Runs the same message twice, once by a direct alert call and once through the engine's reporting
// calls, and compares the texts that Shown collects from the message journal. SetUp saves the
// global hook record and arranges a fixed dialog answer, so no alert waits for a user. Each test
// then calls WireUserFeedback itself, and TearDown puts the saved record back. The resource copy
// is shared by the whole suite.
class UserFeedbackWiring : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { resources_ = OpenProgramResourcesCopy("feedback_resources"); }
  static void TearDownTestSuite() { CloseProgramResources(&resources_); }
  void SetUp() override {
    ASSERT_NE(resources_, -1) << "build kestel_resources";
    // Must come before any wiring: the record is global, and TearDown restores it from this copy
    // so later tests don't inherit the hooks.
    saved_ = gUserFeedback;
    gModalActive = 0;
    AnswerDialogsWith(kSaveChangesDontSave);
  }
  void TearDown() override {
    StopAnsweringDialogs();
    gUserFeedback = saved_;
  }

  // The texts the journal received while `show` ran.
  static std::vector<std::string> Shown(const std::function<void()>& show) {
    // Without this, texts from an earlier call would be counted in this one's list.
    MessageJournalClear();
    show();
    std::vector<std::string> texts;
    // Copied into strings of their own, so a first list outlives the clearing done by the next
    // call.
    for (const JournalEntry& entry : MessageJournalEntries()) texts.push_back(entry.text);
    return texts;
  }

  static inline int16_t resources_ = -1;
  UserFeedbackHooks saved_{};
};

TEST_F(UserFeedbackWiring, AReportShowsWhatTheProgramsOwnAlertShows) {
  const FileSpec missing = SpecOfPath(MakeTestFolder("feedback") + "/gone.bysq");
  static constexpr auto kText = PStringLiteral("The JACK server missed 3 cycles.");
  // The pairs may differ in what they are passed: the text case gives kErrIo to the report alone,
  // so a match also means that the status adds nothing to the alert.
  const struct Case {
    const char* what;
    std::function<void()> report, show;
  } cases[] = {
      {"a message code", [] { ReportError(kMsgNoCue); }, [] { ShowErrorAlert(kMsgNoCue); }},
      {"a status of the error table", [] { ReportError(kErrFileLocked); }, [] { ShowErrorAlert(kErrFileLocked); }},
      {"an errno", [] { ReportError(kErrnoBase + 28); }, [] { ShowErrorAlert(kErrnoBase + 28); }},
      {"an entry of the message list", [] { ReportAppMessage(kMsgInputOverflowed); },
       [] { ShowAppMessage(kMsgInputOverflowed); }},
      {"a text", [] { ReportErrorText(kErrIo, kText); }, [] { ShowErrorText(kText); }},
      {"a file", [&missing] { ReportFileError(&missing, kErrFileNotFound); },
       [&missing] { ShowFileErrorAlert(&missing, kErrFileNotFound); }},
      {"a memory shortage", [] { ReportOutOfMemory(kErrMemFull); }, [] { ShowMemoryAlert(kErrMemFull); }},
      {"a memory status as a code", [] { ReportError(kErrMemFull); }, [] { ShowErrorAlert(kErrMemFull); }},
  };
  WireUserFeedback();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<std::string> expected = Shown(c.show);
    // Two empty lists would compare equal, so the direct call must first prove that it shows
    // exactly one text.
    ASSERT_EQ(expected.size(), 1u);
    EXPECT_EQ(Shown(c.report), expected);
  }
  // A cancelled operation shows nothing either way.
  EXPECT_TRUE(Shown([] { ReportError(kErrUserCanceled); }).empty());
}

TEST_F(UserFeedbackWiring, AQuestionShowsTheSameAlertWithItsParametersAndGivesItsAnswer) {
  static constexpr auto kName = PStringLiteral("Song.bysq");
  static constexpr auto kEnding = PStringLiteral("?");
  uint16_t shownAnswer = 0, askedAnswer = 0;
  const std::vector<std::string> expected = Shown([&] {
    SetAlertParams(kName, kEnding, nullptr, nullptr);
    shownAnswer = ShowAlert(kSaveChangesAlert, 0);
  });
  ASSERT_EQ(expected.size(), 1u);
  // With the name known to be in the expected text, the comparison below also covers the
  // parameters.
  ASSERT_NE(expected[0].find("Song.bysq"), std::string::npos) << expected[0];

  WireUserFeedback();
  EXPECT_EQ(Shown([&] {
              gUserFeedback.SetAskParams(kName, kEnding, nullptr, nullptr);
              askedAnswer = AskUser(kSaveChangesAlert);
            }),
            expected);
  EXPECT_EQ(askedAnswer, shownAnswer);
  // Matching answers could both be the initial 0; this ties them to the one chosen in SetUp.
  EXPECT_EQ(askedAnswer, kSaveChangesDontSave);
}

}  // namespace
