// The hand-over message: what a running instance takes from its socket is
// exactly one well-formed command line, bounded by the length received;
// everything else is ignored.
#include "app/instance_handover.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(HandOver, TakesOnlyOneWellFormedLine) {
  const std::string line = "/home/user/Songs/My Song.bysq";
  const std::string good = BuildHandOverMessage(line);
  const std::string longest(kHandOverMaxLine, 'x');
  // Each call changes one byte in a fresh copy, so `good` stays whole for the later cases. Offset
  // 0 lies in the tag, 2 in the length and 8 in the text, past the 6-byte header.
  auto edited = [&](size_t at, char value) {
    std::string m = good;
    m[at] = value;
    return m;
  };
  const struct Case {
    const char* name;
    std::string message;
    bool taken;
    std::string line;
  } cases[] = {
      {"well formed", good, true, line},
      {"the longest line", BuildHandOverMessage(longest), true, longest},
      {"a line too long", BuildHandOverMessage(longest + "x"), false, ""},
      {"an empty line", BuildHandOverMessage(""), true, ""},
      {"another tag", edited(0, 0x5B), false, ""},
      {"cut short", good.substr(0, good.size() - 1), false, ""},
      {"bytes after it", good + "more", false, ""},
      {"no terminator", edited(good.size() - 1, 'x'), false, ""},
      {"a terminator inside", edited(8, '\0'), false, ""},
      {"a length past the bytes", edited(2, char(good.size())), false, ""},
      {"a length of zero", edited(2, 0), false, ""},
      {"only a header", good.substr(0, 6), false, ""},
      {"nothing", "", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The starting text makes the empty-line case count: had it been empty, a parser that accepted
    // the message but stored nothing would still match "".
    std::string taken = "unchanged";
    // The size is passed separately because a message may hold zero bytes, which would end a C
    // string early.
    const bool ok =
        ParseHandOverMessage(reinterpret_cast<const uint8_t*>(c.message.data()), c.message.size(), &taken);
    EXPECT_EQ(ok, c.taken);
    // After a refusal only the result is checked, not what the output string holds.
    if (c.taken) EXPECT_EQ(taken, c.line);
  }
}

TEST(HandOver, NothingIsDeliveredWithoutAListener) {
  // No instance runs in this test's home: the send reports that honestly.
  EXPECT_FALSE(SendCommandLineToInstance("/tmp/song.bysq"));
  EXPECT_FALSE(SendCommandLineToInstance(std::string(kHandOverMaxLine + 1, 'x')));
  EXPECT_EQ(HandOverToRunningInstance("/tmp/song.bysq"), 0);
  // With no instance to take it, a relative path gives 0 just as an absolute one does.
  EXPECT_EQ(HandOverToRunningInstance("song.bysq"), 0) << "a relative path, made absolute";
  EXPECT_EQ(HandOverToRunningInstance(""), 0);
}

}  // namespace
