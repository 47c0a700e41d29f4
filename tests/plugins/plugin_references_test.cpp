// A song's plug-in references turned back into instances against a list
// the tests arrange: a plug-in whose id changed between versions, a moved
// library found by its id, references of older documents, a bridged
// reference met by a direct load, the "Cannot load plugin" question asked
// once per plug-in, the search by name, and the search cancelled.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/alias_records.h"
#include "core/pascal_strings.h"
#include "model/audio_hooks.h"
#include "model/document_header.h"
#include "platform/memory.h"
#include "platform/status.h"
#include "plugins/plugin_insert.h"
#include "plugins/plugin_instance.h"
#include "plugins/plugin_list.h"
#include "plugins/plugin_references.h"
#include "plugins/plugin_removal.h"
#include "plugins/wiring.h"
#include "model/track_outputs_audio.h"
#include "tests/plugins/plugin_screen_recorder.h"
#include "tests/plugins/test_plugin_files.h"
#include "tests/support/test_env.h"

namespace {

constexpr float kRate = 48000.0f;
const std::string kCannotLoad = "Cannot load plugin '";

class PluginReferences : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { OpenProgramResources(&resources_, "plugin_references"); }
  static void TearDownTestSuite() { CloseProgramResources(&resources_); }

  void SetUp() override {
    WirePluginHost();
    savedFlags_ = gDocHeader.documentFlags;
    gDocHeader.documentFlags |= kDocFlagCurrentFormat;
    ClearAskedPluginIds();
    ASSERT_EQ(NewAudioChannelData(&channel_, kRate), noErr);
  }

  void TearDown() override {
    RemoveAllPluginsOfChannel(channel_, nullptr);
    ReleaseAudioData(&channel_);
    for (int32_t index = 0; index < gPluginCount; ++index) TbHandleDispose(PluginEntryAt(index)->fileReference);
    if (gPluginList != 0) TbHandleDispose(gPluginList);
    gPluginList = 0;
    gPluginCount = 0;
    ClearAskedPluginIds();
    gDocHeader.documentFlags = savedFlags_;
  }

  // An entry for the library, arranged as a scan would have left it: its
  // display name, id and kind, listed.
  static int32_t List(const std::string& path, const std::string& name, uint32_t uniqueId,
                      uint8_t kind = kPluginKindVst) {
    const int32_t index = AddPluginEntry(path, kind);
    PluginListEntry* entry = PluginEntryAt(index);
    entry->name[0] = uint8_t(name.size());
    name.copy(reinterpret_cast<char*>(entry->name + 1), name.size());
    entry->vendorSplit = 0;
    entry->uniqueId = uniqueId;
    entry->kind = kind;
    entry->stateFlags |= kPluginStateListed;
    return index;
  }

  // A file in the test's home that no loader takes for a library.
  static std::string NotALibrary(const std::string& name) {
    const std::string path = TestHome() + "/" + name;
    WriteFileBytes(path, "not a library");
    return path;
  }

  // The rack's plug-ins: the id each effect reports and its list index.
  std::vector<std::pair<int32_t, int32_t>> Rack() const {
    std::vector<std::pair<int32_t, int32_t>> rack;
    for (PluginInstance* p = ChannelRackHead(channel_); p != nullptr; p = p->next)
      rack.emplace_back(p->effect != nullptr ? p->effect->uniqueID : 0, p->listIndex);
    return rack;
  }

  std::vector<std::string> Questions() const {
    std::vector<std::string> texts;
    for (const std::string& question : windows_.questions)
      if (question.compare(0, kCannotLoad.size(), kCannotLoad) == 0) texts.push_back(question);
    return texts;
  }

  static int16_t resources_;
  uint8_t savedFlags_ = 0;
  Handle channel_ = 0;
  // The host's questions kept and answered Yes (keep) unless told No.
  PluginScreenRecorder windows_;
};
int16_t PluginReferences::resources_ = -1;

TEST(PluginReferenceIds, IdsThatNameOnePluginMatchEachOther) {
  struct Case {
    uint32_t listed;
    uint32_t referenced;
    bool same;
  };
  const Case cases[] = {
      {0x5374794D, 0x5374796C, true},  {0x5374796C, 0x5374794D, true},  {0x000798A8, 0x4B534E58, true},
      {0x414D4252, 0x5A754452, true},  {0x4654696D, 0x46546D73, true},  {0x73743231, 0x53543231, true},
      {0x31325453, 0x73743231, true},  {0x12345678, 0x12345678, true},  {0x5374794D, 0x4B534E58, false},
      {0x000798A8, 0x0002D54A, false}, {0x53543231, 0x5374796C, false}, {0, 0x5374796C, false},
  };
  for (const Case& c : cases) {
    PluginListEntry entry = {};
    entry.uniqueId = c.listed;
    PluginReference reference = {};
    reference.uniqueId = c.referenced;
    EXPECT_EQ(PluginMatchesReference(&entry, c.referenced, &reference), c.same)
        << std::hex << c.listed << " for " << c.referenced;
  }
}

TEST(PluginReferenceIds, TheKindOfAReferenceIsRecordedOnlyByCurrentDocuments) {
  const uint8_t saved = gDocHeader.documentFlags;
  PluginReference reference = {};
  struct Case {
    uint8_t stored;
    bool current;
    int32_t kind;
  };
  for (const Case& c : {Case{13, true, 14}, Case{0xFF, true, 0}, Case{15, true, 16}, Case{13, false, 1},
                        Case{0xFF, false, 1}}) {
    reference.kindMinusOne = c.stored;
    gDocHeader.documentFlags = c.current ? kDocFlagCurrentFormat : 0;
    EXPECT_EQ(GetReferenceKind(&reference), c.kind) << int(c.stored) << (c.current ? " current" : " old");
  }
  gDocHeader.documentFlags = saved;
}

TEST(PluginReferenceIds, TheDriversRateReplacesTheChannelsOnlyWhenItTellsOne) {
  const AudioEngineHooks saved = gAudioEngine;
  gAudioEngine.AudioDeviceSampleRate = [] { return 96000.0f; };
  float rate = 44100.0f;
  GetCurrentSampleRate(&rate);
  EXPECT_EQ(rate, 96000.0f);
  gAudioEngine.AudioDeviceSampleRate = [] { return 0.0f; };
  GetCurrentSampleRate(&rate);
  EXPECT_EQ(rate, 96000.0f);
  gAudioEngine = saved;
}

// Each case arranges the list, the rack and the reference; the rack then
// holds the plug-ins of the expected entries (id and list index).
using RackContents = std::vector<std::pair<int32_t, int32_t>>;
struct FindCase {
  const char* name;
  std::function<RackContents(PluginReference*)> arrange;
  bool currentDocument;
  int32_t savedStateAfter;  // -1: either
};

TEST_F(PluginReferences, AReferenceFindsItsPluginByIdKindOrFile) {
  const std::string gain = TestPluginPath("tp_gain"), synth = TestPluginPath("tp_synth");
  LibraryHold holdGain(gain), holdSynth(synth);
  const std::vector<FindCase> cases = {
      {"an id a later version changed is matched by its partner",
       [&](PluginReference* reference) {
         List(synth, "TpSynth", kTpSynthId);
         reference->uniqueId = 0x5374796C;
         return RackContents{{kTpGainId, List(gain, "Renamed Id", 0x5374794D)}};
       },
       true, 1},
      {"a library that moved is found by its id",
       [&](PluginReference* reference) {
         const std::string old = MakeTestFolder("moved_from") + "/tp_gain.so";
         WriteFileBytes(old, ReadFileBytes(gain));
         const FileSpec spec = SpecOfPath(old);
         EXPECT_EQ(OpenFileWithShortPathRetry(&spec, &reference->fileReference), noErr);
         std::filesystem::rename(old, MakeTestFolder("moved_to") + "/tp_gain.so");
         reference->uniqueId = kTpGainId;
         List(synth, "TpSynth", kTpSynthId);
         return RackContents{{kTpGainId, List(gain, "TpGain", kTpGainId)}};
       },
       true, 1},
      {"an older document's reference has no kind and matches a VST entry",
       [&](PluginReference* reference) {
         // Neither the stored kind (CLAP) nor the file (tp_synth) counts.
         reference->kindMinusOne = kPluginKindClap - 1;
         const FileSpec spec = SpecOfPath(synth);
         EXPECT_EQ(OpenFileWithShortPathRetry(&spec, &reference->fileReference), noErr);
         reference->uniqueId = kTpGainId;
         List(synth, "TpSynth", kTpSynthId);
         return RackContents{{kTpGainId, List(gain, "TpGain", kTpGainId)}};
       },
       false, 1},
      {"an older document's reference matches any kind of the VST family",
       [&](PluginReference* reference) {
         reference->uniqueId = kTpGainId;
         return RackContents{{kTpGainId, List(gain, "TpGain", kTpGainId, kPluginKindCakewalk)}};
       },
       false, 1},
      {"a bridged reference takes the direct load and loses its saved state",
       [&](PluginReference* reference) {
         reference->kindMinusOne = kPluginKindBridgedVst - 1;
         reference->uniqueId = kTpGainId;
         List(NotALibrary("Bridged.so"), "TpGain", kTpGainId, kPluginKindBridgedVst);
         return RackContents{{kTpGainId, List(gain, "TpGain", kTpGainId, kPluginKindVst)}};
       },
       true, 0},
      {"a copy that cannot be loaded gives way to the next entry of its id",
       [&](PluginReference* reference) {
         reference->uniqueId = kTpGainId;
         List(NotALibrary("Stale.so"), "TpGain", kTpGainId);
         return RackContents{{kTpGainId, List(gain, "TpGain", kTpGainId)}};
       },
       true, -1},
      {"the same behind a plug-in the rack already holds",
       [&](PluginReference* reference) {
         reference->uniqueId = kTpGainId;
         const int32_t first = List(synth, "TpSynth", kTpSynthId);
         PluginInstance* head = nullptr;
         EXPECT_EQ(InstantiatePlugin(nullptr, first, kRate, 512, &head, kInstantiateSilent), noErr);
         SetChannelRackHead(channel_, head);
         List(NotALibrary("Stale.so"), "TpGain", kTpGainId);
         return RackContents{{kTpSynthId, first}, {kTpGainId, List(gain, "TpGain", kTpGainId)}};
       },
       true, -1},
  };
  for (const FindCase& c : cases) {
    SCOPED_TRACE(c.name);
    PluginReference reference = {};
    reference.kindMinusOne = kPluginKindVst - 1;
    reference.savedState = 1;
    const RackContents expected = c.arrange(&reference);
    gDocHeader.documentFlags = c.currentDocument ? kDocFlagCurrentFormat : 0;
    EXPECT_EQ(ResolvePluginReference(&reference, channel_, CStringToPascal("tp_gain.so")), noErr);
    EXPECT_EQ(Rack(), expected);
    if (c.savedStateAfter >= 0) EXPECT_EQ(reference.savedState, c.savedStateAfter);
    EXPECT_TRUE(Questions().empty());
    TearDown();
    if (reference.fileReference != 0) TbHandleDispose(reference.fileReference);
    SetUp();
  }
}

// An entry listed by a scan that never made its plug-in (its id unknown)
// is made once for a reference that names its library: the instance that
// plays is the first the library made, as it was when the plug-in was put
// in (some plug-ins sound otherwise once another of theirs was made).
TEST_F(PluginReferences, AnEntryNeverMadeIsMadeOnceForItsReference) {
  const std::string gain = TestPluginPath("tp_gain");
  LibraryHold hold(gain);
  ClearTestPluginLog(gain);
  const int32_t index = List(gain, "TpGain", 0);
  PluginReference reference = {};
  reference.kindMinusOne = kPluginKindVst - 1;
  reference.uniqueId = kTpGainId;
  const FileSpec spec = SpecOfPath(gain);
  ASSERT_EQ(OpenFileWithShortPathRetry(&spec, &reference.fileReference), noErr);
  EXPECT_EQ(ResolvePluginReference(&reference, channel_, CStringToPascal("tp_gain.so")), noErr);
  TbHandleDispose(reference.fileReference);
  const std::string log = TestPluginLog(gain);
  size_t made = 0;
  for (size_t at = log.find("entry"); at != std::string::npos; at = log.find("entry", at + 1)) ++made;
  EXPECT_EQ(made, 1u) << log;
  const std::vector<std::pair<int32_t, int32_t>> expected = {{kTpGainId, index}};
  EXPECT_EQ(Rack(), expected);
  EXPECT_EQ(PluginEntryAt(index)->uniqueId, uint32_t(kTpGainId)) << "the entry learnt its id";
}

TEST_F(PluginReferences, APluginThatCannotBeLoadedIsAskedAboutOncePerId) {
  constexpr uint32_t kBrokenId = 0x42726B6E, kMissingId = 0x4D697373;
  List(NotALibrary("Broken.so"), "Broken", kBrokenId);
  windows_.answerNo = true;
  // Two references to the broken plug-in and one to a plug-in not listed,
  // each followed by the question its status calls for, as a song's
  // opening asks it.
  struct Step {
    uint32_t id;
    const char* name;
    OSErr status;
    int32_t remove;
  };
  const Step steps[] = {
      {kBrokenId, "Broken.so", kMsgPluginNotLoaded, 1},
      {kBrokenId, "Broken.so", kMsgPluginNotLoaded, 0},
      {kMissingId, "Gone.so", kErrFileNotFound, 1},
  };
  for (const Step& step : steps) {
    PluginReference reference = {};
    reference.uniqueId = step.id;
    reference.kindMinusOne = kPluginKindVst - 1;
    const OSErr status = ResolvePluginReference(&reference, channel_, CStringToPascal(step.name));
    EXPECT_EQ(status, step.status) << step.name;
    EXPECT_EQ(AskKeepPluginReference(CStringToPascal(step.name), step.id, status == kMsgPluginNotLoaded) & 0xFF,
              step.remove)
        << step.name;
    EXPECT_TRUE(Rack().empty());
  }
  EXPECT_EQ(Questions(),
            (std::vector<std::string>{"Cannot load plugin 'Broken.so' because it is not valid. Keep reference? "
                                      "Select 'Yes' to keep reference or 'No' to remove it.",
                                      "Cannot load plugin 'Gone.so' because it was not found. Keep reference? "
                                      "Select 'Yes' to keep reference or 'No' to remove it."}));
  EXPECT_TRUE(IsPluginIdAsked(kBrokenId));
  EXPECT_TRUE(IsPluginIdAsked(kMissingId));
  ClearAskedPluginIds();
  EXPECT_FALSE(IsPluginIdAsked(kBrokenId));
}

TEST_F(PluginReferences, AQuestionWithALongNameKeepsWithinAStringsLength) {
  const std::string name(200, 'n');
  EXPECT_EQ(AskKeepPluginReference(CStringToPascal(name.c_str()), 7, false), 0);
  ASSERT_EQ(Questions().size(), 1u);
  // The question no longer fits after the name and the reason.
  EXPECT_EQ(Questions()[0], kCannotLoad + name + "' because it was not found.");
}

TEST_F(PluginReferences, AReferenceNamedByItsLibraryTriesTheEntriesWhoseNamesHoldItsStem) {
  const std::string gain = TestPluginPath("tp_gain"), synth = TestPluginPath("tp_synth");
  LibraryHold holdGain(gain), holdSynth(synth);
  ClearTestPluginLog(gain);
  ClearTestPluginLog(synth);
  // No entry knows the referenced id yet: only probing can tell it.
  const int32_t oldReverb = List(NotALibrary("OldReverb.so"), "Reverb Old", 0);
  const int32_t delay = List(synth, "Delay", 0);
  const int32_t lowerCase = List(NotALibrary("Small.so"), "Small reverb", 0);
  const int32_t reverb = List(gain, "Acme-Reverb", 0);
  PluginReference reference = {};
  reference.uniqueId = kTpGainId;
  reference.kindMinusOne = kPluginKindVst - 1;
  const OSErr status = ResolvePluginReference(&reference, channel_, CStringToPascal("Reverb.dll"));

  EXPECT_EQ(PluginEntryAt(oldReverb)->kind, kPluginKindInvalid) << "tried, and not loadable";
  EXPECT_EQ(PluginEntryAt(delay)->kind, kPluginKindVst) << "not tried";
  EXPECT_EQ(PluginEntryAt(lowerCase)->kind, kPluginKindVst) << "names are compared with their case";
  EXPECT_TRUE(TestPluginLog(synth).empty()) << TestPluginLog(synth);
  EXPECT_FALSE(TestPluginLog(gain).empty()) << "the entry holding Reverb was made";
  // Once the probe has taught the entry its id, the plug-in is made for the
  // song; the probe's own instance never stays in the rack.
  if (PluginEntryAt(reverb)->uniqueId == uint32_t(kTpGainId)) {
    EXPECT_EQ(status, noErr);
    EXPECT_EQ(Rack(), (std::vector<std::pair<int32_t, int32_t>>{{kTpGainId, reverb}}));
  } else {
    EXPECT_EQ(status, kErrFileNotFound);
    EXPECT_TRUE(Rack().empty());
  }
}

// The search's Cancel, pressed while the search lets the pending messages
// run after its first candidate, as a user would.
std::vector<std::string> gShownNames;
int32_t gSearchesEnded = 0;
void WireCancellingSearch() {
  gShownNames.clear();
  gSearchesEnded = 0;
  gPluginScreen.ShowSearchCandidate = [](ConstStringPtr name, bool) {
    gShownNames.push_back(StringFromPascal(name));
  };
  gPluginScreen.StepSearchProgress = [](int32_t) { gStopPluginSearch = true; };
  gPluginScreen.EndSearchProgress = [] { ++gSearchesEnded; };
}

TEST_F(PluginReferences, TheSearchOverEveryPluginEndsWhenItIsCancelled) {
  std::vector<int32_t> entries;
  for (const char* name : {"First", "Second", "Third", "Fourth"})
    entries.push_back(List(NotALibrary(std::string(name) + ".so"), name, 0));
  PluginReference reference = {};
  reference.uniqueId = 0x51515151;
  reference.kindMinusOne = kPluginKindVst - 1;
  // A name too short to search by: every plug-in is tried in turn.
  WireCancellingSearch();
  const OSErr status = ResolvePluginReference(&reference, channel_, CStringToPascal("X"));

  EXPECT_EQ(status, kErrFileNotFound);
  EXPECT_EQ(gShownNames, std::vector<std::string>{"First"});
  EXPECT_EQ(gSearchesEnded, 1) << "the window goes with the search";
  EXPECT_EQ(PluginEntryAt(entries[0])->kind, kPluginKindInvalid);
  for (size_t i = 1; i < entries.size(); ++i) EXPECT_EQ(PluginEntryAt(entries[i])->kind, kPluginKindVst) << i;
  EXPECT_TRUE(Rack().empty());

  // The next reference's walk goes past the first entry as ever.
  const std::string gain = TestPluginPath("tp_gain");
  LibraryHold hold(gain);
  const int32_t listed = List(gain, "TpGain", kTpGainId);
  reference.uniqueId = kTpGainId;
  EXPECT_EQ(ResolvePluginReference(&reference, channel_, CStringToPascal("Unrelated.so")), noErr);
  EXPECT_EQ(Rack(), (std::vector<std::pair<int32_t, int32_t>>{{kTpGainId, listed}}));
}

}  // namespace
