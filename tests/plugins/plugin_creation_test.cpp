// Creating plug-ins from their libraries through the list: the order of the
// first calls and what the plug-in hears from its host while it is made,
// plug-ins that misbehave (too many outputs, odd counts, a library without
// an entry), shell containers with their chooser, and a plug-in with a
// thread of its own made and released many times.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "model/audio_hooks.h"
#include "platform/debug_output.h"
#include "platform/status.h"
#include "platform/time.h"
#include "platform/win/manager/input.h"
#include "platform/win/manager/win_keys.h"
#include "plugins/plugin_cache.h"
#include "plugins/plugin_instance.h"
#include "plugins/plugin_list.h"
#include "plugins/vst2_host.h"
#include "tests/plugins/plugin_screen_recorder.h"
#include "tests/plugins/test_plugin_files.h"
#include "tests/support/test_env.h"

namespace {

constexpr float kRate = 48000.0f;
constexpr int32_t kBlock = 256;
constexpr int32_t kSilent = 1 << 2;

bool LogHas(const std::string& log, const std::string& line) { return log.find(line + "\n") != std::string::npos; }
// The position of the line in the log (npos when absent).
size_t LogAt(const std::string& log, const std::string& line) { return log.find(line + "\n"); }
std::string CloseLine(int32_t uniqueId) { return "close " + std::to_string(uniqueId); }

class PluginCreation : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { OpenProgramResources(&resources_, "plugin_creation"); }
  static void TearDownTestSuite() { CloseProgramResources(&resources_); }
  void SetUp() override {
    savedEngine_ = gAudioEngine;
    gAudioEngine.AudioEngineSampleRate = [] { return double(kRate); };
    gAudioEngine.AudioEngineBlockFrames = [] { return kBlock; };
  }
  void TearDown() override {
    while (head_ != nullptr) {
      PluginInstance* next = head_->next;
      head_->next = nullptr;
      ReleasePluginInstance(head_);
      head_ = next;
    }
    gAudioEngine = savedEngine_;
  }
  OSErr Instantiate(int32_t index, const PluginReference* reference = nullptr) {
    return InstantiatePlugin(reference, index, kRate, kBlock, &head_, kSilent);
  }

  static int16_t resources_;
  PluginInstance* head_ = nullptr;
  AudioEngineHooks savedEngine_{};
  // The host's warnings kept, its chooser scripted.
  PluginScreenRecorder windows_;
};
int16_t PluginCreation::resources_ = -1;

TEST_F(PluginCreation, APluginIsOpenedAndThenHearsTheEnginesRateAndBlock) {
  const std::string path = TestPluginPath("tp_gain");
  LibraryHold hold(path);
  ClearTestPluginLog(path);
  const int32_t index = AddPluginEntry(path);
  ASSERT_EQ(Instantiate(index), noErr);
  ASSERT_NE(head_, nullptr);
  const std::string log = TestPluginLog(path);
  // Asked during the entry, before any instance exists.
  EXPECT_TRUE(LogHas(log, "callback 1 0 0 -> 2400")) << log;
  EXPECT_TRUE(LogHas(log, "callback 16 0 0 -> 48000")) << log;
  EXPECT_TRUE(LogHas(log, "callback 17 0 0 -> 256")) << log;
  // Rate and block size reach the effect after effOpen, as hosts on Linux
  // send them.
  const size_t rate = LogAt(log, "dispatcher 10 0 0 48000"), block = LogAt(log, "dispatcher 11 0 256 0"),
               open = LogAt(log, "dispatcher 0 0 0 0");
  ASSERT_NE(rate, std::string::npos) << log;
  ASSERT_NE(block, std::string::npos) << log;
  EXPECT_LT(open, rate) << log;
  EXPECT_LT(open, block) << log;
  // A VST 2.4 plug-in made the first time: replacing and composited.
  const PluginListEntry* entry = PluginEntryAt(index);
  EXPECT_NE(entry->optionFlags & kPluginOptionCanReplace, 0u);
  EXPECT_NE(entry->optionFlags & kPluginOptionComposited, 0u);
  EXPECT_EQ(entry->instantiationCount, 1u);
  EXPECT_NE(head_->hostFlags & kHostProgramChunks, 0);
  EXPECT_EQ(head_->useCount, 1);
  EXPECT_EQ(FindInstanceForEffect(head_->effect), head_);
}

// The calls that switch a plug-in on and off, and give it its rate and
// block size, in the order the plug-in hears them.
std::vector<std::string> SwitchingCalls(const std::string& log) {
  std::vector<std::string> calls;
  size_t start = 0;
  for (size_t end; (end = log.find('\n', start)) != std::string::npos; start = end + 1) {
    const std::string line = log.substr(start, end - start);
    for (const int32_t opcode : {effOpen, effSetSampleRate, effSetBlockSize, effMainsChanged, effStartProcess,
                                 effStopProcess})
      if (line.rfind("dispatcher " + std::to_string(opcode) + " ", 0) == 0) calls.push_back(line);
    if (line.rfind("close ", 0) == 0) calls.push_back(line);
  }
  return calls;
}

TEST_F(PluginCreation, ThePluginHearsTheBlockSizeTheEnginePassesAndIsSwitchedOffForEveryChange) {
  const std::string path = TestPluginPath("tp_gain");
  LibraryHold hold(path);
  ClearTestPluginLog(path);
  // The longest block the engine could pass is not what it passes.
  gAudioEngine.AudioEngineBlockFrames = [] { return 1024; };
  ASSERT_EQ(InstantiatePlugin(nullptr, AddPluginEntry(path), kRate, 512, &head_, kSilent), noErr);
  ASSERT_NE(head_, nullptr);
  const auto askBlockSize = [this] {
    TpHostCall call = {audioMasterGetBlockSize, 0, 0, nullptr, 0, 0};
    EXPECT_EQ(CallPluginDispatcher(head_, effVendorSpecific, kTpCallHost, 0, &call, 0), 1);
    return call.answer;
  };
  EXPECT_TRUE(LogHas(TestPluginLog(path), "callback 17 0 0 -> 512")) << "asked while it is made";
  EXPECT_EQ(askBlockSize(), 512);
  // A run on a driver of 256-frame blocks, twice; then at another rate.
  SetChainSampleRateAndBlockSize(head_, kRate, 256);
  EXPECT_EQ(askBlockSize(), 256);
  SetChainSampleRateAndBlockSize(head_, kRate, 256);
  SetChainSampleRateAndBlockSize(head_, 44100.0f, 256);
  // The run ends; the next starts; the plug-in goes while it is on.
  SuspendChainPlugins(head_);
  SetChainSampleRateAndBlockSize(head_, 44100.0f, 256);
  ASSERT_EQ(ReleasePluginInstance(head_), 1);
  head_ = nullptr;
  const std::vector<std::string> expected = {
      "dispatcher 0 0 0 0",  "dispatcher 10 0 0 48000", "dispatcher 11 0 512 0",
      // The run's block size, before it is switched on.
      "dispatcher 11 0 256 0", "dispatcher 12 0 1 0", "dispatcher 71 0 0 0",
      // A new rate: off, told, on again.
      "dispatcher 72 0 0 0", "dispatcher 12 0 0 0", "dispatcher 10 0 0 44100", "dispatcher 12 0 1 0",
      "dispatcher 71 0 0 0",
      // The end of the run, and the next.
      "dispatcher 72 0 0 0", "dispatcher 12 0 0 0", "dispatcher 12 0 1 0", "dispatcher 71 0 0 0",
      // Switched off before it is closed.
      "dispatcher 72 0 0 0", "dispatcher 12 0 0 0", CloseLine(kTpGainId)};
  EXPECT_EQ(SwitchingCalls(TestPluginLog(path)), expected);
}

TEST_F(PluginCreation, WhatAPluginPrintsWhileItIsLoadedMadeAndOpenedGoesToTheDebugOutput) {
  const std::string path = TestPluginPath("tp_noisy");
  ASSERT_FALSE(LibraryLoaded(path)) << "its banner prints as it loads";
  DebugOutputClear();
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  const OSErr status = Instantiate(AddPluginEntry(path));
  const std::string out = ::testing::internal::GetCapturedStdout();
  const std::string error = ::testing::internal::GetCapturedStderr();
  ASSERT_EQ(status, noErr);
  EXPECT_EQ(out.find("tp_noisy"), std::string::npos) << out;
  EXPECT_EQ(error.find("tp_noisy"), std::string::npos) << error;
  const std::string debug = DebugOutputText();
  for (const std::string& line : {std::string(kTpNoisyOutText) + " (loaded)", std::string(kTpNoisyErrorText) + " (loaded)",
                                 std::string(kTpNoisyOutText) + " (made)", std::string(kTpNoisyErrorText) + " (made)",
                                 std::string(kTpNoisyOutText) + " (opened)"})
    EXPECT_TRUE(LogHas(debug, line)) << line << " in\n" << debug;
}

TEST_F(PluginCreation, AnEntryListedAsOtherTakesTheCategoryThePluginReportsWhenMade) {
  // Old caches list every plug-in as "(Other)" (category 0).
  const std::string path = TestPluginPath("tp_synth");
  const int32_t index = AddPluginEntry(path);
  ASSERT_EQ(PluginEntryAt(index)->category, 0);
  ASSERT_EQ(Instantiate(index), noErr);
  Str255 name = {};
  GetCategoryName(name, PluginEntryAt(index)->category);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(name + 1), name[0]), "Synthesizer");
}

TEST_F(PluginCreation, ThePluginsFolderIsAnsweredEndingInASlash) {
  const std::string path = TestPluginPath("tp_gain");
  ASSERT_EQ(Instantiate(AddPluginEntry(path)), noErr);
  TpHostCall call = {audioMasterGetDirectory, 0, 0, nullptr, 0, 0};
  ASSERT_EQ(CallPluginDispatcher(head_, effVendorSpecific, kTpCallHost, 0, &call, 0), 1);
  ASSERT_NE(call.answer, 0);
  const std::string folder = reinterpret_cast<const char*>(call.answer);
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder.back(), '/');
  EXPECT_EQ(std::filesystem::canonical(folder), std::filesystem::canonical(TestBinaryDir()));
}

// The option key held while a plug-in is made keeps its editor out: the
// effect's editor flag is cleared and the instance has no editor.
TEST_F(PluginCreation, TheOptionKeyHeldAtCreationLeavesTheEditorOut) {
  ScopedEnv editor(kTpGainEditorEnv, "1");
  const std::string path = TestPluginPath("tp_gain");
  struct Case {
    bool optionHeld;
    bool wantEditor;
  };
  for (const Case& c : {Case{false, true}, Case{true, false}}) {
    WinInputReset();
    if (c.optionHeld) WinScriptKey(TimeMilliseconds(), VK_MENU, true, 0);
    const int32_t index = AddPluginEntry(path);
    ASSERT_EQ(Instantiate(index), noErr);
    EXPECT_EQ((head_->effect->flags & effFlagsHasEditor) != 0, c.wantEditor) << c.optionHeld;
    EXPECT_EQ((head_->editorFlags & kEditorExists) != 0, c.wantEditor) << c.optionHeld;
    EXPECT_EQ((PluginEntryAt(index)->stateFlags & kPluginStateHasEditor) != 0, c.wantEditor) << c.optionHeld;
    ReleasePluginInstance(head_);
    head_ = nullptr;
  }
  WinInputReset();
}

// Plug-ins whose answers the host refuses: each effect made is closed
// before its library is given back.
TEST_F(PluginCreation, RefusedPluginsAreClosedAndReported) {
  struct Case {
    const char* name;
    const char* inputs;
    const char* outputs;
    OSErr want;
    uint8_t wantKind;
  };
  const Case cases[] = {
      {"129 outputs", "2", "129", kMsgPluginTooManyOutputs, kPluginKindInvalid},
      {"negative inputs", "-1", "2", kMsgPluginNotLoaded, kPluginKindInvalid},
      {"negative outputs", "2", "-2", kMsgPluginNotLoaded, kPluginKindInvalid},
      {"129 inputs", "129", "2", kMsgPluginNotLoaded, kPluginKindInvalid},
      {"128 in, 128 out", "128", "128", noErr, kPluginKindVst},
  };
  const std::string path = TestPluginPath("tp_bigout");
  LibraryHold hold(path);
  for (const Case& c : cases) {
    ScopedEnv inputs(kTpBigoutInputsEnv, c.inputs);
    ScopedEnv outputs(kTpBigoutOutputsEnv, c.outputs);
    ClearTestPluginLog(path);
    const int32_t index = AddPluginEntry(path);
    EXPECT_EQ(Instantiate(index), c.want) << c.name;
    EXPECT_EQ(PluginEntryAt(index)->kind, c.wantKind) << c.name;
    const bool closed = LogHas(TestPluginLog(path), CloseLine(kTpBigoutId));
    EXPECT_EQ(closed, c.want != noErr) << c.name;
    EXPECT_EQ(head_ != nullptr, c.want == noErr) << c.name;
    if (head_ != nullptr) {
      EXPECT_EQ(ReleasePluginInstance(head_), 1);
      head_ = nullptr;
      EXPECT_TRUE(LogHas(TestPluginLog(path), CloseLine(kTpBigoutId))) << c.name;
    }
  }
}

TEST_F(PluginCreation, ALibraryWithoutAnEntryOrNoLibraryAtAllIsInvalid) {
  // The packaged family's shared core library exports no entry; a listed
  // library can be gone by the time it is loaded.
  const std::string gone = MakeTestFolder("gone") + "/tp_gain.so";
  std::filesystem::copy_file(TestPluginPath("tp_gain"), gone);
  const int32_t goneIndex = AddPluginEntry(gone);
  std::filesystem::remove(gone);
  const std::pair<std::string, int32_t> cases[] = {
      {"/usr/lib/vst/lsp-plugins/lsp-plugins-vst2-1.2.5.so", -1}, {gone, goneIndex}};
  for (const auto& [path, listed] : cases) {
    const int32_t index = listed >= 0 ? listed : AddPluginEntry(path);
    EXPECT_EQ(Instantiate(index), kMsgPluginNotLoaded) << path;
    EXPECT_EQ(PluginEntryAt(index)->kind, kPluginKindInvalid) << path;
    EXPECT_EQ(head_, nullptr);
  }
}

TEST_F(PluginCreation, CancellingTheShellChooserClosesTheContainer) {
  const std::string path = TestPluginPath("tp_shell");
  LibraryHold hold(path);
  ClearTestPluginLog(path);
  windows_.choice = -1;
  EXPECT_EQ(Instantiate(AddPluginEntry(path)), kErrUserCanceled);
  EXPECT_EQ(head_, nullptr);
  const std::string log = TestPluginLog(path);
  EXPECT_TRUE(LogHas(log, "made container")) << log;
  EXPECT_TRUE(LogHas(log, CloseLine(kTpShellId))) << log;
}

TEST_F(PluginCreation, TheShellChooserListsTheMembersAndMakesTheOneChosen) {
  const std::string path = TestPluginPath("tp_shell");
  LibraryHold hold(path);
  ClearTestPluginLog(path);
  windows_.choice = 1;
  ASSERT_EQ(Instantiate(AddPluginEntry(path)), noErr);
  EXPECT_EQ(windows_.chooserNames,
            (std::vector<std::string>{kTpShellMemberNames[0], kTpShellMemberNames[1], kTpShellMemberNames[2]}));
  ASSERT_NE(head_, nullptr);
  EXPECT_EQ(head_->effect->uniqueID, kTpShellMemberIds[1]);
  EXPECT_EQ(head_->shellId, kTpShellMemberIds[1]);
  EXPECT_STREQ(head_->name, kTpShellMemberNames[1]);
  EXPECT_NE(head_->shellContainer, nullptr);
  // The member first, then its container, both before the library goes.
  ReleasePluginInstance(head_);
  head_ = nullptr;
  const std::string log = TestPluginLog(path);
  const size_t member = LogAt(log, CloseLine(kTpShellMemberIds[1])), container = LogAt(log, CloseLine(kTpShellId));
  ASSERT_NE(member, std::string::npos) << log;
  ASSERT_NE(container, std::string::npos) << log;
  EXPECT_LT(member, container);
}

TEST_F(PluginCreation, AShellWithoutMembersSaysSoAndMakesNothing) {
  const std::string path = TestPluginPath("tp_shell");
  LibraryHold hold(path);
  ClearTestPluginLog(path);
  ScopedEnv empty(kTpShellEmptyEnv, "1");
  EXPECT_EQ(Instantiate(AddPluginEntry(path)), kErrUserCanceled);
  EXPECT_EQ(windows_.warnings, (std::vector<PluginScreenRecorder::Warning>{
                                   {"No pearls in shell container", PluginWarning::kNotice}}));
  EXPECT_EQ(head_, nullptr);
  EXPECT_TRUE(LogHas(TestPluginLog(path), CloseLine(kTpShellId)));
}

// A member named by the document or by its list entry is made without
// asking; a member the shell does not have is refused.
TEST_F(PluginCreation, AShellMemberNamedInAdvance) {
  struct Case {
    const char* name;
    bool withReference;
    uint32_t referenceMember;
    uint8_t kind;
    uint32_t entryMember;
    OSErr want;
    int32_t wantId;
    bool containerKept;
  };
  const Case cases[] = {
      {"reference", true, uint32_t(kTpShellMemberIds[2]), kPluginKindVst, 0, noErr, kTpShellMemberIds[2], true},
      {"member entry", false, 0, kPluginKindShellMember, uint32_t(kTpShellMemberIds[0]), noErr, kTpShellMemberIds[0],
       false},
      {"missing member", true, uint32_t(VstFourCharCode("Gone")), kPluginKindVst, 0, kMsgPluginNotLoaded, 0, false},
      {"member entry without id", false, 0, kPluginKindShellMember, 0, kMsgPluginNotLoaded, 0, false},
      {"reference without member, member entry", true, 0, kPluginKindShellMember, uint32_t(kTpShellMemberIds[1]),
       noErr, kTpShellMemberIds[1], false},
  };
  const std::string path = TestPluginPath("tp_shell");
  LibraryHold hold(path);
  for (const Case& c : cases) {
    ClearTestPluginLog(path);
    windows_.chooserRuns = 0;
    PluginReference reference = {};
    reference.shellMemberId = c.referenceMember;
    const int32_t index = AddPluginEntry(path, c.kind, c.entryMember);
    EXPECT_EQ(Instantiate(index, c.withReference ? &reference : nullptr), c.want) << c.name;
    EXPECT_EQ(windows_.chooserRuns, 0) << c.name;
    if (c.want == noErr) {
      ASSERT_NE(head_, nullptr) << c.name;
      EXPECT_EQ(head_->effect->uniqueID, c.wantId) << c.name;
      EXPECT_EQ(head_->shellContainer != nullptr, c.containerKept) << c.name;
      ReleasePluginInstance(head_);
      head_ = nullptr;
    }
    // Whatever happened, no container is left open.
    EXPECT_TRUE(LogHas(TestPluginLog(path), CloseLine(kTpShellId))) << c.name;
  }
}

// A plug-in that starts a thread when it is made: every release closes it
// (stopping the thread) before its library is unloaded; the library aborts
// the process otherwise.
TEST_F(PluginCreation, APluginWithAThreadIsMadeAndReleasedAHundredTimes) {
  const std::string path = TestPluginPath("tp_thread");
  const int32_t index = AddPluginEntry(path);
  for (int32_t i = 0; i < 100; ++i) {
    ASSERT_EQ(Instantiate(index), noErr) << i;
    ASSERT_EQ(ReleasePluginInstance(head_), 1) << i;
    head_ = nullptr;
    ASSERT_FALSE(LibraryLoaded(path)) << i;
  }
}

}  // namespace
