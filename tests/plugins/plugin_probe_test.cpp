// Probing plug-in libraries in the helper process: what it finds in each
// kind of library, and that a library that crashes, hangs or prints
// neither takes the program down nor reaches its terminal.
#include "plugins/plugin_probe.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/debug_output.h"
#include "platform/status.h"
#include "plugins/plugin_list.h"
#include "plugins/vst2.h"
#include "tests/plugins/test_plugin_files.h"
#include "tests/support/test_env.h"
#include "tests/support/wait_until.h"

namespace {

// The file of the loaded library that holds `symbol`.
std::string LibraryHolding(const void* symbol) {
  Dl_info info{};
  return dladdr(symbol, &info) != 0 && info.dli_fname != nullptr ? info.dli_fname : "";
}

// A CLAP plug-in's identity: its id's bytes summed as little-endian 32-bit
// words, then each byte left over as a signed number.
uint32_t ClapIdentityOf(const std::string& id) {
  uint32_t sum = 0;
  size_t at = 0;
  for (; at + 4 <= id.size(); at += 4) {
    uint32_t word = 0;
    for (size_t i = 0; i < 4; ++i) word |= uint32_t(uint8_t(id[at + i])) << (8 * i);
    sum += word;
  }
  for (; at < id.size(); ++at) sum += uint32_t(int32_t(int8_t(id[at])));
  return sum;
}

class PluginProbe : public ::testing::Test {
 protected:
  void TearDown() override {
    EndPluginProbes();
    SetPluginProbeTimeLimit(0);
  }
};

TEST_F(PluginProbe, FindsWhatEachLibraryHolds) {
  const std::string text = MakeTestFolder("probe") + "/not-a-library.so";
  std::ofstream(text) << "not ELF at all\n";
  const std::string mathLibrary = LibraryHolding(reinterpret_cast<const void*>(static_cast<double (*)(double)>(&::cos)));
  ASSERT_FALSE(mathLibrary.empty());
  struct Case {
    const char* what;
    std::string path;
    uint8_t kind;
    uint32_t uniqueId;
    int16_t inputs;
    int16_t outputs;
    uint8_t stateFlags;
    int32_t category;
  };
  const Case cases[] = {
      {"an effect", TestPluginPath("tp_gain"), kPluginKindVst, uint32_t(kTpGainId), 2, 2, 0, kPlugCategEffect},
      {"an instrument", TestPluginPath("tp_synth"), kPluginKindVst, uint32_t(kTpSynthId), 0, 2,
       kPluginStateInstrument, kPlugCategSynth},
      {"a shell with no member asked", TestPluginPath("tp_shell"), kPluginKindVst, uint32_t(kTpShellId), 2, 2, 0,
       kPlugCategShell},
      {"a library without an entry", mathLibrary, kPluginKindInvalid, 0, 0, 0, 0, 0},
      {"a file that is no library", text, kPluginKindInvalid, 0, 0, 0, 0, 0},
      {"a file that does not exist", text + ".gone", kPluginKindInvalid, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PluginProbeResult result{};
    ASSERT_EQ(ProbePluginLibrary(c.path.c_str(), &result), noErr);
    EXPECT_EQ(result.kind, c.kind);
    EXPECT_EQ(result.uniqueId, c.uniqueId);
    EXPECT_EQ(result.inputCount, c.inputs);
    EXPECT_EQ(result.outputCount, c.outputs);
    EXPECT_EQ(result.stateFlags, c.stateFlags);
    EXPECT_EQ(result.category, c.category);
  }
  EXPECT_FALSE(LibraryLoaded(TestPluginPath("tp_gain"))) << "the program itself loads nothing";
}

TEST_F(PluginProbe, ACLAPLibraryIsKnownByItsFirstDescriptor) {
  ASSERT_EQ(std::string(kTpClapIdsId).size() % 4, 1u) << "the id ends in a byte that makes no whole word";
  struct Case {
    const char* mode;
    uint8_t kind;
    uint32_t uniqueId;
  };
  const Case cases[] = {
      {"", kPluginKindClap, ClapIdentityOf(kTpClapIdsId)},
      {"init-fails", kPluginKindInvalid, 0},
      {"no-factory", kPluginKindInvalid, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    // The helper takes the setting when it starts.
    ScopedEnv mode(kTpClapIdsModeEnv, c.mode);
    PluginProbeResult result{};
    ASSERT_EQ(ProbePluginLibrary(TestPluginPath("tp_clap_ids").c_str(), &result), noErr);
    EXPECT_EQ(result.kind, c.kind);
    EXPECT_EQ(result.uniqueId, c.uniqueId);
    EndPluginProbes();
  }
}

TEST_F(PluginProbe, ACLAPLibrarysChannelsAndFeaturesAreThoseOfItsFirstPlugin) {
  struct Case {
    std::string path;
    int16_t inputs, outputs;
    const char* features;
  };
  // The test library's first plug-in is its synth: one stereo output port.
  const Case cases[] = {{TestClapPluginPath(), 0, 2, "instrument;synthesizer;stereo;"},
                        {TestClapPluginPath(false), 0, 2, "instrument;synthesizer;stereo;"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    PluginProbeResult result{};
    ASSERT_EQ(ProbePluginLibrary(c.path.c_str(), &result), noErr);
    EXPECT_EQ(result.kind, kPluginKindClap);
    EXPECT_EQ(result.inputCount, c.inputs);
    EXPECT_EQ(result.outputCount, c.outputs);
    EXPECT_STREQ(result.features, c.features);
  }
  // A packaged effect has channels both ways.
  const char* zam = "/usr/lib/clap/ZamComp.clap";
  ASSERT_EQ(access(zam, R_OK), 0) << zam << " is not installed: run scripts/setup.sh";
  PluginProbeResult result{};
  ASSERT_EQ(ProbePluginLibrary(zam, &result), noErr);
  EXPECT_EQ(result.kind, kPluginKindClap);
  EXPECT_GT(result.inputCount, 0);
  EXPECT_GT(result.outputCount, 0);
}

TEST_F(PluginProbe, ALibraryThatCrashesOrHangsIsInvalidAndTheNextIsProbed) {
  // A crash is seen at once, however long a sanitizer takes to report it;
  // a hang only at the end of the limit, shortened here.
  struct Case {
    const char* library;
    int32_t timeLimitMs;
    OSErr status;
  };
  const Case cases[] = {{"tp_crash_on_load", 0, kErrProbeCrashed}, {"tp_hang", 300, kErrProbeTimedOut}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.library);
    SetPluginProbeTimeLimit(c.timeLimitMs);
    PluginProbeResult result{};
    EXPECT_EQ(ProbePluginLibrary(TestPluginPath(c.library).c_str(), &result), c.status);
    EXPECT_EQ(result.kind, kPluginKindInvalid);
    // The next library has the usual time: a helper started afresh takes
    // its own while the machine is busy.
    SetPluginProbeTimeLimit(0);
    ASSERT_EQ(ProbePluginLibrary(TestPluginPath("tp_gain").c_str(), &result), noErr);
    EXPECT_EQ(result.kind, kPluginKindVst);
    EXPECT_EQ(result.uniqueId, uint32_t(kTpGainId));
  }
}

TEST_F(PluginProbe, WhatALibraryPrintsGoesToTheDebugOutput) {
  DebugOutputClear();
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  PluginProbeResult result{};
  const OSErr status = ProbePluginLibrary(TestPluginPath("tp_noisy").c_str(), &result);
  EndPluginProbes();
  const std::string out = ::testing::internal::GetCapturedStdout();
  const std::string error = ::testing::internal::GetCapturedStderr();
  ASSERT_EQ(status, noErr);
  EXPECT_EQ(result.kind, kPluginKindVst);
  EXPECT_EQ(result.uniqueId, uint32_t(kTpNoisyId));
  EXPECT_EQ(out.find("tp_noisy"), std::string::npos) << out;
  EXPECT_EQ(error.find("tp_noisy"), std::string::npos) << error;
  const std::string debug = DebugOutputText();
  for (const std::string& line : {std::string(kTpNoisyOutText) + " (loaded)", std::string(kTpNoisyOutText) + " (made)",
                                 std::string(kTpNoisyErrorText) + " (loaded)",
                                 std::string(kTpNoisyErrorText) + " (made)"})
    EXPECT_NE(debug.find(line), std::string::npos) << line << " in\n" << debug;
}

TEST_F(PluginProbe, AChildALibraryStartsEndsWithTheHelperAndHoldsNothingUp) {
  const std::string pidFile = MakeTestFolder("probe child") + "/child.pid";
  // The helper takes the setting when it starts.
  ScopedEnv child(kTpNoisyChildPidFileEnv, pidFile);
  PluginProbeResult result{};
  ASSERT_EQ(ProbePluginLibrary(TestPluginPath("tp_noisy").c_str(), &result), noErr);
  EXPECT_EQ(result.kind, kPluginKindVst);
  const pid_t pid = pid_t(std::atoll(ReadFileBytes(pidFile).c_str()));
  ASSERT_GT(pid, 0);
  EXPECT_EQ(kill(pid, 0), 0) << "the child sleeps on, holding the helper's output";
  // The end of the probes neither waits for the child nor leaves it behind.
  EndPluginProbes();
  EXPECT_TRUE(WaitUntil([pid] { return kill(pid, 0) != 0; }));
}

TEST_F(PluginProbe, ALibraryThatPrintsALotIsProbedAndItsLinesReachTheDebugOutput) {
  constexpr int64_t kBytes = 16 << 20;
  ScopedEnv bytes(kTpNoisyPrintBytesEnv, std::to_string(kBytes));
  DebugOutputClear();
  PluginProbeResult result{};
  ASSERT_EQ(ProbePluginLibrary(TestPluginPath("tp_noisy").c_str(), &result), noErr);
  EXPECT_EQ(result.kind, kPluginKindVst);
  EXPECT_EQ(result.uniqueId, uint32_t(kTpNoisyId));
  EndPluginProbes();
  // The debug output keeps only its last lines: the closing line among them,
  // the line before it whole.
  const std::string debug = DebugOutputText();
  const int64_t lines = kBytes / kTpNoisyLineBytes;
  EXPECT_NE(debug.find(std::string(kTpNoisyLastLineText) + " " + std::to_string(lines) + "\n"), std::string::npos);
  const std::string before = std::string(kTpNoisyLineText) + " " + std::to_string(lines - 1) + " ";
  const size_t at = debug.find(before);
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(debug.find('\n', at) - at, size_t(kTpNoisyLineBytes - 1));
}

}  // namespace
