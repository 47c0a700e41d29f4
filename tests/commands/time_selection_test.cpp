// Commands that act on a span of time go on only with a range that holds a
// tick; otherwise the user reads "Nothing Selected!" and nothing happens.
#include <gtest/gtest.h>

#include "commands/edit_commands.h"
#include "core/user_feedback.h"
#include "model/selection_range.h"
#include "platform/status.h"

namespace {

OSErr gReported = noErr;
void KeepReport(const ErrorReport& report) { gReported = report.status; }

TEST(TimeSelection, OnlyARangeThatHoldsATickPassesAndAnEmptyOneSaysSo) {
  const auto saved = gUserFeedback.Report;
  gUserFeedback.Report = KeepReport;
  const struct Case {
    int32_t start, end;
    bool passes;
  } cases[] = {{1, 6145, true}, {100, 101, true}, {1, 1, false}, {200, 100, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.start) + ".." + std::to_string(c.end));
    gReported = noErr;
    gSelectionStartTick = c.start;
    gSelectionEndTick = c.end;
    EXPECT_EQ(RequireTimeSelection(), c.passes);
    EXPECT_EQ(gReported, c.passes ? noErr : kMsgNothingSelected);
  }
  gUserFeedback.Report = saved;
  gSelectionStartTick = gSelectionEndTick = 1;
}

}  // namespace
