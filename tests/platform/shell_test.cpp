// The desktop's opener: the address reaches the opener as one argument,
// exactly as given (blanks, quotes and shell words included, none of them
// run), the call returns without waiting for the opener, an opener that is
// not there is a clear status, and a test's own opener takes the place of
// the desktop's until it is taken away.
#include "platform/shell.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/test_env.h"
#include "tests/support/wait_until.h"

namespace {

class DesktopOpener : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = MakeTestFolder("shell");
    opened_ = folder_ + "/opened";
    const std::string opener = folder_ + "/opener.sh";
    // One line per call: the count of arguments, then the first.
    std::ofstream(opener) << "#!/bin/sh\nprintf '%s %s\\n' \"$#\" \"$1\" >> '" << opened_ << "'\n";
    chmod(opener.c_str(), 0700);
    setenv("KESTEL_OPEN_COMMAND", opener.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("KESTEL_OPEN_COMMAND");
    SetDesktopOpener(nullptr);
  }

  std::string folder_, opened_;
};

TEST_F(DesktopOpener, TheAddressReachesTheOpenerWhole) {
  const std::vector<std::string> addresses = {
      "https://kestel.example/help/151",
      "/home/user/a folder/Help 2.shtml",
      "it's \"quoted\"; echo gone > " + folder_ + "/gone `true` $(true)",
  };
  std::string expected;
  for (const std::string& address : addresses) {
    EXPECT_EQ(OpenWithDesktop(address), noErr) << address;
    expected += "1 " + address + "\n";
    ASSERT_TRUE(WaitUntil([&] { return ReadFileBytes(opened_) == expected; })) << ReadFileBytes(opened_);
  }
  struct stat info {};
  EXPECT_NE(stat((folder_ + "/gone").c_str(), &info), 0) << "no shell ran the address";
}

TEST_F(DesktopOpener, AnOpenerThatIsNotThereIsAClearStatus) {
  setenv("KESTEL_OPEN_COMMAND", (folder_ + "/no-such-opener").c_str(), 1);
  EXPECT_EQ(OpenWithDesktop("https://kestel.example/"), kErrFileNotFound);
}

TEST_F(DesktopOpener, ATestsOwnOpenerStandsInUntilTakenAway) {
  std::vector<std::string> seen;
  SetDesktopOpener([&](const std::string& address) {
    seen.push_back(address);
    return OSErr(-36);
  });
  EXPECT_EQ(OpenWithDesktop("first"), -36);
  EXPECT_EQ(seen, std::vector<std::string>{"first"});
  SetDesktopOpener(nullptr);
  EXPECT_EQ(OpenWithDesktop("second"), noErr);
  ASSERT_TRUE(WaitUntil([&] { return ReadFileBytes(opened_) == "1 second\n"; })) << ReadFileBytes(opened_);
  EXPECT_EQ(seen.size(), 1u);
}

// The suspend waits for its command and tells how it ended: the program
// takes the command's return for the wake, so a command that failed must
// not pass for one that slept. Never the computer's own suspend here.
TEST(ComputerSuspend, TheCommandIsWaitedForAndItsFailureIsAStatus) {
  const std::string folder = MakeTestFolder("suspend");
  const std::string marker = folder + "/slept";
  const std::string sleeper = folder + "/sleeper.sh";
  // Leaves its mark only once it has ended its wait.
  std::ofstream(sleeper) << "#!/bin/sh\nsleep 0.2\necho done > '" << marker << "'\n";
  chmod(sleeper.c_str(), 0700);
  struct Case {
    std::string command;
    OSErr status;
  };
  const Case cases[] = {{sleeper, noErr}, {"false", kErrIo}, {folder + "/no-such-command", kErrFileNotFound}};
  for (const Case& c : cases) {
    setenv("KESTEL_SUSPEND_COMMAND", c.command.c_str(), 1);
    EXPECT_EQ(SuspendComputer(), c.status) << c.command;
  }
  EXPECT_EQ(ReadFileBytes(marker), "done\n") << "returned before the command ended";
  // A test's own suspender stands in for the command.
  SetComputerSuspender([] { return OSErr(kErrParam); });
  EXPECT_EQ(SuspendComputer(), kErrParam);
  SetComputerSuspender(nullptr);
  unsetenv("KESTEL_SUSPEND_COMMAND");
}



// A file moved to the trash can be put back: it is renamed into the
// trash's files folder whole, and its info file names where it was (the
// path percent-encoded) and when. A second file of the same name gets a
// name of its own; a file that is not there leaves no info behind.
TEST(DesktopTrash, AFileMovesWholeIntoTheTrashWithItsPlaceRemembered) {
  const std::string folder = MakeTestFolder("trash");
  const std::string trash = folder + "/data/Trash";
  setenv("XDG_DATA_HOME", (folder + "/data").c_str(), 1);
  const std::string songs = folder + "/my songs";
  mkdir(songs.c_str(), 0755);
  const std::string first = songs + "/a&b 100%.wav";
  std::ofstream(first) << "first";
  ASSERT_EQ(MoveToTrash(first), noErr);
  struct stat info {};
  EXPECT_NE(stat(first.c_str(), &info), 0) << "the file left its folder";
  EXPECT_EQ(ReadFileBytes(trash + "/files/a&b 100%.wav"), "first");
  const std::string record = ReadFileBytes(trash + "/info/a&b 100%.wav.trashinfo");
  EXPECT_EQ(record.rfind("[Trash Info]\nPath=", 0), 0u) << record;
  const std::string encoded = folder + "/my%20songs/a%26b%20100%25.wav";
  EXPECT_NE(record.find("\nPath=" + encoded + "\n"), std::string::npos) << record;
  EXPECT_NE(record.find("\nDeletionDate=2"), std::string::npos) << record;

  std::ofstream(first) << "second";
  ASSERT_EQ(MoveToTrash(first), noErr);
  EXPECT_EQ(ReadFileBytes(trash + "/files/a&b 100%.wav"), "first");
  EXPECT_EQ(ReadFileBytes(trash + "/files/a&b 100%.wav 2"), "second");
  EXPECT_NE(ReadFileBytes(trash + "/info/a&b 100%.wav 2.trashinfo").find(encoded), std::string::npos);

  EXPECT_EQ(MoveToTrash(songs + "/never.wav"), kErrFileNotFound);
  EXPECT_NE(stat((trash + "/info/never.wav.trashinfo").c_str(), &info), 0);
  unsetenv("XDG_DATA_HOME");
}

}  // namespace
