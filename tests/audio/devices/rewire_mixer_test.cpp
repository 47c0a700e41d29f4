// The mixer's ReWire library: found in the ReWire folder, bound by its
// entry names, its devices listed; a missing library leaves everything as it
// was, and a library that lacks an entry or answers garbage is refused with
// a message naming it.
#include "audio/devices/rewire_mixer.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/test_env.h"

namespace {

constexpr const char* kReWireTestControlVariable = "KESTEL_REWIRE_TEST_CONTROL";

std::string ReWireTestLibrary() { return TestBinaryDir() + "/kestel_rewire_test.so"; }
std::string ReWirePartialTestLibrary() { return TestBinaryDir() + "/kestel_rewire_test_partial.so"; }

class ReWireMixerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = MakeTestFolder("rewire");
    setenv(kReWireFolderVariable, folder_.c_str(), 1);
    control_ = folder_ + "-control.txt";
    setenv(kReWireTestControlVariable, control_.c_str(), 1);
    // The test's own load keeps the library's state past the mixer's unloading.
    engine_ = dlopen(ReWireTestLibrary().c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(engine_, nullptr) << dlerror();
    isOpen_ = reinterpret_cast<int32_t (*)()>(dlsym(engine_, "KestelReWireTestIsOpen"));
    ASSERT_NE(isOpen_, nullptr);
  }
  void TearDown() override {
    CloseReWireLibrary();
    gReWireMixer.library.problem.clear();
    unsetenv(kReWireFolderVariable);
    unsetenv(kReWireTestControlVariable);
    if (engine_ != nullptr) dlclose(engine_);
  }
  void Install(const std::string& name, const std::string& library) {
    ASSERT_EQ(symlink(library.c_str(), (folder_ + "/" + name).c_str()), 0);
  }
  void Control(const std::string& text) { WriteFileBytes(control_, text); }

  std::string folder_;
  std::string control_;
  void* engine_ = nullptr;
  int32_t (*isOpen_)() = nullptr;
};

TEST_F(ReWireMixerTest, ListsTheConnectedProgramsWithTheirChannels) {
  Install("ReWire.so", ReWireTestLibrary());
  Control("device 2 Drum Machine\ndevice 8 Synth Rack One\n");
  int32_t result = 0;
  ASSERT_TRUE(OpenReWire(&result));
  EXPECT_EQ(result, kReWireOk);
  EXPECT_EQ(isOpen_(), 1);
  ASSERT_EQ(FetchReWireDevices(), kReWireOk);
  const std::vector<ReWireDeviceSummary> devices = ReWireDeviceSummaries();
  ASSERT_EQ(devices.size(), 2u);
  EXPECT_EQ(devices[0].name, "Drum Machine");
  EXPECT_EQ(devices[0].channels, 2);
  EXPECT_EQ(devices[1].name, "Synth Rack One");
  EXPECT_EQ(devices[1].channels, 8);
  // Opening again only says so, and counts as open.
  EXPECT_TRUE(OpenReWire(&result));
  EXPECT_EQ(result, kReWireErrorAlreadyOpen);
  CloseReWireLibrary();
  EXPECT_EQ(isOpen_(), 0);
  EXPECT_EQ(gReWireMixer.library.module, nullptr);
  EXPECT_TRUE(ReWireDeviceSummaries().empty());
}

TEST_F(ReWireMixerTest, TheDebugLibraryComesFirstAndOneThatDoesNotLoadIsPassedOver) {
  Install("ReWire.so", ReWireTestLibrary());
  Install("ReWireDebug.so", ReWirePartialTestLibrary());
  int32_t result = 0;
  EXPECT_FALSE(OpenReWire(&result));
  EXPECT_EQ(result, kReWireErrorDllTooOld);
  EXPECT_NE(ReWireProblem().find(folder_ + "/ReWireDebug.so"), std::string::npos) << ReWireProblem();

  ASSERT_EQ(unlink((folder_ + "/ReWireDebug.so").c_str()), 0);
  WriteFileBytes(folder_ + "/ReWireDebug.so", "not a library");
  Control("device 2 Drum Machine\n");
  ASSERT_TRUE(OpenReWire(&result));
  EXPECT_EQ(gReWireMixer.library.path, folder_ + "/ReWire.so");
}

TEST_F(ReWireMixerTest, WithoutALibraryNothingOpensAndNothingIsMade) {
  int32_t result = 0;
  EXPECT_FALSE(OpenReWire(&result));
  EXPECT_EQ(result, kReWireErrorDllNotFound);
  EXPECT_EQ(ReWireErrorToMessage(result), 79);
  EXPECT_NE(ReWireProblem().find(folder_), std::string::npos) << ReWireProblem();
  EXPECT_FALSE(gReWireMixer.open);
  EXPECT_EQ(gReWireMixer.library.module, nullptr);
  EXPECT_EQ(FetchReWireDevices(), kReWireErrorDllNotFound);
  EXPECT_TRUE(ReWireDeviceSummaries().empty());

  // Looked for in the common files folder of the settings home, which the
  // look does not create.
  unsetenv(kReWireFolderVariable);
  const std::string common = TestHome() + "/CommonFiles";
  struct stat before {};
  const bool existed = stat(common.c_str(), &before) == 0;
  EXPECT_FALSE(OpenReWire(&result));
  EXPECT_EQ(ReWireLibraryFolder(), common + "/Propellerhead Software/ReWire");
  struct stat after {};
  EXPECT_EQ(stat(common.c_str(), &after) == 0, existed);
  EXPECT_NE(stat((common + "/Propellerhead Software").c_str(), &after), 0);
}

struct ReWireGarbageCase {
  const char* what;
  const char* control;
  bool partialLibrary;
  const char* problem;  // part of the refusal's message
};

class ReWireGarbageTest : public ReWireMixerTest, public ::testing::WithParamInterface<ReWireGarbageCase> {};

TEST_P(ReWireGarbageTest, IsRefusedWithAMessageAndTheLibraryClosed) {
  const ReWireGarbageCase& garbage = GetParam();
  Install("ReWire.so", garbage.partialLibrary ? ReWirePartialTestLibrary() : ReWireTestLibrary());
  Control(garbage.control);
  int32_t result = 0;
  if (OpenReWire(&result)) result = FetchReWireDevices();
  EXPECT_EQ(result, kReWireErrorDllTooOld);
  EXPECT_NE(ReWireProblem().find(folder_ + "/ReWire.so"), std::string::npos) << ReWireProblem();
  EXPECT_NE(ReWireProblem().find(garbage.problem), std::string::npos) << ReWireProblem();
  EXPECT_FALSE(gReWireMixer.open);
  EXPECT_EQ(gReWireMixer.library.module, nullptr);
  EXPECT_TRUE(ReWireDeviceSummaries().empty());
  EXPECT_EQ(isOpen_(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, ReWireGarbageTest,
    ::testing::Values(ReWireGarbageCase{"missing entry", "device 2 A\n", true, "RWM2GetDeviceInfoImp"},
                      ReWireGarbageCase{"negative count", "device 2 A\ncount -3\n", false, "count of -3"},
                      ReWireGarbageCase{"huge count", "device 2 A\ncount 1000000\n", false, "count of 1000000"},
                      ReWireGarbageCase{"damaged record", "device 2 A\ndevice 2 B\ndamaged 1\n", false, "device 1"}),
    [](const ::testing::TestParamInfo<ReWireGarbageCase>& info) {
      std::string name = info.param.what;
      for (char& c : name) {
        if (c == ' ') c = '_';
      }
      return name;
    });

}  // namespace
