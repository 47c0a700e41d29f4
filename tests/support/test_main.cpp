// Test entry: every test process gets its own KESTEL_HOME, so no test reads
// or writes the user's settings, and the platform layer is started (tests of
// the not-started answers stop it themselves and start it again). No test
// process walks the machine's plug-in folders: the system's plug-in folders
// are folders of the test's home unless a test names others. No test opens
// the desktop's file manager or browser: the opener is `true` unless the
// run or a test names another. Each test process has a /dev/shm of its own,
// so JACK servers and clients of tests running side by side never meet.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/layer.h"
#include "tests/support/test_env.h"

namespace {
class KestelEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    setenv("KESTEL_HOME", TestHome().c_str(), 1);
    // The machine's plug-in folders are never walked unless a test names one.
    for (const auto& [variable, folder] : TestPluginFolderVariables(TestHome()))
      setenv(variable.c_str(), folder.c_str(), 1);
    setenv("KESTEL_OPEN_COMMAND", "true", 0);
    TbLayerInit(0x47);
  }
  void TearDown() override {
    TbLayerTerm();
    std::error_code ignored;
    std::filesystem::remove_all(TestHome(), ignored);
  }
};
}  // namespace

int main(int argc, char** argv) {
  UseOwnSharedMemoryFolder();
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new KestelEnvironment);
  return RUN_ALL_TESTS();
}
