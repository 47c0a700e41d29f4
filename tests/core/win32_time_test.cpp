// Dates of file times as the lists and dialogs show them, and the
// processor count.
#include "core/win32_helpers.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "core/pascal_strings.h"

namespace {

// 2 March 2026, 14:05 UTC (a Monday), as a file time.
constexpr uint64_t kUnixEpochIn100ns = 11644473600ULL * 10000000ULL;
// 1772460300 is the moment in Unix seconds. File times count units of 100 ns from 1601, so both
// terms are scaled by ten million before they are added.
constexpr uint64_t kSample = kUnixEpochIn100ns + 1772460300ULL * 10000000ULL;

std::string Text(ConstStringPtr text) { return std::string(reinterpret_cast<const char*>(text + 1), text[0]); }

class FileTimeDates : public ::testing::Test {
 protected:
  // The expected texts depend on the local zone, so the fixture fixes it to UTC. tzset makes the C
  // library take up the changed TZ.
  void SetUp() override {
    const char* zone = std::getenv("TZ");
    hadZone_ = zone != nullptr;
    // The value is copied because setenv may overwrite the storage that getenv returned.
    if (hadZone_) zone_ = zone;
    setenv("TZ", "UTC", 1);
    tzset();
  }
  void TearDown() override {
    if (hadZone_) {
      setenv("TZ", zone_.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }
  bool hadZone_ = false;
  std::string zone_;
};

TEST_F(FileTimeDates, TheWidthChoosesTheForm) {
  // The widths stand on both sides of each change of form: 76 against 77, and 128 against 129.
  struct Case {
    int16_t width;
    std::string text;
  } cases[] = {{40, "3/2/2026"}, {76, "3/2/2026"}, {77, "03/02/26"}, {128, "03/02/26"}, {129, "Mon, March 02 2026"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    Str255 out;
    FormatFileTimeDate(double(kSample), c.width, out);
    EXPECT_EQ(Text(out), c.text);
  }
}

TEST_F(FileTimeDates, NoTimeGivesNoText) {
  for (int16_t width : {0, 76, 100, 200}) {
    Str255 out = {3, 'o', 'l', 'd'};
    FormatFileTimeDate(0, width, out);
    EXPECT_EQ(out[0], 0) << width;
  }
  // A stale length shows whether the empty result was really written.
  gPascalScratch[0] = 3;
  EXPECT_EQ(FormatFileTime(0, true)[0], 0);
}

TEST_F(FileTimeDates, AFileTimeWithAndWithoutItsTime) {
  EXPECT_EQ(Text(FormatFileTime(kSample, true)), "Monday 3/2/2026 14:05");
  EXPECT_EQ(Text(FormatFileTime(kSample, false)), "03/02/2026");
}

// A process confined to one processor (a taskset, a container) counts one,
// whatever the machine has.
TEST(Processors, TheCountIsThatOfTheProcessorsTheProcessMayUse) {
  EXPECT_GE(CountProcessors(), 1);
  cpu_set_t before;
  ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
  int32_t first = 0;
  while (!CPU_ISSET(first, &before)) ++first;
  // The lowest processor in the present mask is chosen, since processor 0 may not be open to this
  // process.
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  EXPECT_EQ(CountProcessors(), 1);
  // The mask belongs to the thread, so later tests would stay confined without this.
  ASSERT_EQ(sched_setaffinity(0, sizeof before, &before), 0);
}

}  // namespace
