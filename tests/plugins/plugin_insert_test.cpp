// Inserting and removing plug-ins as the menus and the effects rack do it,
// each step undone and redone: the test plug-ins (tp_gain.so, tp_synth.so)
// of the build folder go into racks of tracks and aux busses of a small
// song. Beside them, the program's own Metronome loaded as the audio click,
// and plug-ins that only carry its name refused.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "core/pascal_string_lists.h"
#include "core/pascal_strings.h"
#include "docs/automation_list.h"
#include "midi/files/program_names.h"
#include "model/audio_hooks.h"
#include "model/outputs_table_records.h"
#include "model/plugins_hooks.h"
#include "model/program_name_lists.h"
#include "model/undo_exchange.h"
#include "model/undo_store.h"
#include "model/device_types.h"
#include "core/ui_hooks.h"
#include "model/engine_warning_bits.h"
#include "platform/status.h"
#include "plugins/metronome_loading.h"
#include "plugins/plugin_insert.h"
#include "plugins/plugin_chain.h"
#include "plugins/plugin_instance.h"
#include "plugins/plugin_list.h"
#include "plugins/plugin_manager.h"
#include "plugins/plugin_removal.h"
#include "plugins/synth_ports.h"
#include "plugins/wiring.h"
#include "tests/plugins/plugin_song_fixture.h"
#include "tests/support/test_env.h"
#include "tests/test_plugins/tp_interface.h"

namespace {

constexpr float kDriverRate = 48000.0f;
constexpr int32_t kTracks = 17;
constexpr int32_t kMainOutputs = 1;
constexpr int32_t kAuxBusses = 2;

class PluginInsert : public PluginSong {
 public:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(MakePluginSong(kTracks, kMainOutputs, kAuxBusses, kDriverRate));
    gain_ = List("tp_gain.so");
    synth_ = List("tp_synth.so");
    SelectTrackNumber(0);
  }

  static int32_t List(const std::string& file) { return ListPlugin(TestBinaryDir() + "/" + file, file); }

  static Handle AuxData(int32_t bus) { return GetOutputRecord(gMainOutputCount + bus)->audioData; }
  static Handle TrackData(int32_t index) { return GetTrackByIndex(index)->audioData; }

  static std::vector<PluginInstance*> Rack(Handle data) {
    std::vector<PluginInstance*> rack;
    for (PluginInstance* p = ChannelRackHead(data); p != nullptr; p = p->next) rack.push_back(p);
    return rack;
  }

  // Unique ids of the rack's plug-ins in rack order.
  static std::vector<int32_t> RackIds(Handle data) {
    std::vector<int32_t> ids;
    for (PluginInstance* p : Rack(data)) ids.push_back(p->effect != nullptr ? p->effect->uniqueID : 0);
    return ids;
  }

  // The soft-synth port and channel track `index` plays through; port -1
  // when it plays through none.
  static std::pair<int32_t, int32_t> SynthOutput(int32_t index) {
    int32_t port = 0, type = 0, channel = 0;
    GetTrackOutput(0, &port, &type, &channel, GetTrackByIndex(index));
    return type == kDeviceTypeSoftSynth ? std::make_pair(port, channel) : std::make_pair(-1, -1);
  }

  // A plug-in put into a track's rack outside any undo step.
  void Prepare(int32_t track, int32_t listIndex) {
    SelectTrackNumber(track);
    int32_t index = 0, assignment = 0;
    const Handle data = GetTargetChainForInsert(kInsertTargetTrack, -1, false, &index, &assignment);
    ASSERT_EQ(InsertPluginIntoChannel(kInsertKeepPlayingNoWiring, 0.0f, data, listIndex, -1, kNotUndoable), noErr);
  }

  // The song's outputs remade with `busses` aux busses, each with a
  // plug-in in its rack.
  void MakeBussesInUse(int32_t busses) {
    TbHandleDispose(gOutputsHandle);
    ASSERT_NO_FATAL_FAILURE(MakeOutputs(kMainOutputs, busses));
    ASSERT_EQ(gAuxChannelCount, busses);
    for (int32_t bus = 0; bus < busses; ++bus) {
      int32_t index = 0, assignment = 0;
      const Handle data = GetTargetChainForInsert(kInsertTargetOutput, gMainOutputCount + bus, false, &index, &assignment);
      ASSERT_EQ(InsertPluginIntoChannel(kInsertKeepPlayingNoWiring, 0.0f, data, gain_, -1, kNotUndoable), noErr);
    }
  }

  int32_t gain_ = -1, synth_ = -1;
};

// A case: what is set up outside the history, the one undoable step, and
// what must hold before it (after undo) and after it (after redo).
struct InsertCase {
  const char* name;
  std::function<void(PluginInsert*)> setUp;
  std::function<void(PluginInsert*)> step;
  std::function<void(PluginInsert*)> before;
  std::function<void(PluginInsert*)> after;
};

TEST_F(PluginInsert, EachInsertionAndRemovalIsUndoneAndRedone) {
  static std::vector<PluginInstance*> held;
  const InsertCase cases[] = {
      {"an effect on an aux bus without channel data",
       [](PluginInsert*) { ASSERT_EQ(AuxData(0), 0u); },
       [](PluginInsert* f) {
         int32_t index = 0, assignment = 0;
         const Handle data = GetTargetChainForInsert(kInsertTargetOutput, gMainOutputCount, false, &index, &assignment);
         EXPECT_EQ(assignment, kAssignAux);
         EXPECT_EQ(index, 0);
         ASSERT_EQ(InsertFromManager(data, f->gain_, -1), noErr);
       },
       [](PluginInsert*) { EXPECT_TRUE(Rack(AuxData(0)).empty()); },
       [](PluginInsert*) {
         const AudioChannelData* channel = AudioChannelDataOf(AuxData(0));
         ASSERT_NE(channel, nullptr);
         EXPECT_EQ(channel->sampleRate, kDriverRate);
         EXPECT_EQ(channel->format.bits, 16);
         EXPECT_NE(channel->flags & kAudioDataNotTrackSlot, 0);
         EXPECT_EQ(RackIds(AuxData(0)), (std::vector<int32_t>{kTpGainId}));
       }},
      {"a multitimbral instrument on an aux bus points 16 tracks at its port",
       [](PluginInsert* f) { PluginEntryAt(f->synth_)->optionFlags |= kPluginOptionMultitimbral; },
       [](PluginInsert* f) { ASSERT_EQ(PluginManagerCommand(kManagerToUnusedAux, f->synth_), noErr); },
       [](PluginInsert*) {
         for (int32_t t = 0; t < kTracks; ++t) EXPECT_EQ(SynthOutput(t).first, -1) << "track " << t;
       },
       [](PluginInsert*) {
         const PluginInstance* instrument = ChannelRackHead(AuxData(0));
         ASSERT_NE(instrument, nullptr);
         const int32_t port = instrument->synthPortId;
         EXPECT_GT(port, 0);
         for (int32_t t = 0; t < 16; ++t) EXPECT_EQ(SynthOutput(t), std::make_pair(port, t)) << "track " << t;
         EXPECT_EQ(SynthOutput(16).first, -1);
       }},
      {"a plain instrument on an aux bus points one track at its port",
       [](PluginInsert* f) { PluginEntryAt(f->synth_)->optionFlags &= ~kPluginOptionMultitimbral; },
       [](PluginInsert* f) { ASSERT_EQ(PluginManagerCommand(kManagerToUnusedAux, f->synth_), noErr); },
       [](PluginInsert*) {
         for (int32_t t = 0; t < kTracks; ++t) EXPECT_EQ(SynthOutput(t).first, -1) << "track " << t;
       },
       [](PluginInsert*) {
         const PluginInstance* instrument = ChannelRackHead(AuxData(0));
         ASSERT_NE(instrument, nullptr);
         EXPECT_EQ(SynthOutput(0), std::make_pair(int32_t(instrument->synthPortId), 0));
         for (int32_t t = 1; t < kTracks; ++t) EXPECT_EQ(SynthOutput(t).first, -1) << "track " << t;
       }},
      {"removing position 1 of 3 moves the automation of position 2 to 1",
       [](PluginInsert* f) {
         for (int i = 0; i < 3; ++i) ASSERT_NO_FATAL_FAILURE(f->Prepare(0, f->gain_));
         held = Rack(TrackData(0));
         Handle list = 0;
         // One parameter event per position, and a volume event that names
         // no position.
         for (uint32_t position : {0u, 1u, 2u, 5u}) {
           AutomationEvent* event = nullptr;
           int32_t offset = -1;
           ASSERT_EQ(NewAutomationSlot(&list, &event, &offset), noErr);
           event->time = 100 * (position + 1);
           event->kind = position == 5 ? kAutomationVolume : kAutomationEffect;
           event->volume = uint16_t(position);
           event->index = 3;
         }
         AudioChannelDataOf(TrackData(0))->automation = list;
       },
       [](PluginInsert*) {
         SelectTrackNumber(0);
         ASSERT_EQ(RemovePluginUndoable(TrackData(0), 1), noErr);
       },
       [](PluginInsert*) {
         EXPECT_EQ(Rack(TrackData(0)), held);
         const auto* events = static_cast<const AutomationEvent*>(
             TbHandleDeref(AudioChannelDataOf(TrackData(0))->automation));
         EXPECT_EQ(events[0].volume, 0);
         EXPECT_EQ(events[1].volume, 1);
         EXPECT_EQ(events[2].volume, 2);
         EXPECT_EQ(events[3].volume, 5);
       },
       [](PluginInsert*) {
         EXPECT_EQ(Rack(TrackData(0)), (std::vector<PluginInstance*>{held[0], held[2]}));
         const auto* events = static_cast<const AutomationEvent*>(
             TbHandleDeref(AudioChannelDataOf(TrackData(0))->automation));
         EXPECT_EQ(events[0].volume, 0);
         EXPECT_EQ(events[1].volume, 1);  // the removed plug-in's own events stay
         EXPECT_EQ(events[2].volume, 1);
         EXPECT_EQ(events[3].volume, 5);  // a volume event is no plug-in's
       }},
      {"removing position 0 hands its routing to the new head",
       [](PluginInsert* f) {
         for (int i = 0; i < 2; ++i) ASSERT_NO_FATAL_FAILURE(f->Prepare(0, f->gain_));
         held = Rack(TrackData(0));
         held[0]->pinKinds[0] = 24, held[0]->pinChannels[0] = 3, held[0]->pinExtras[0] = 7;
         held[1]->pinKinds[0] = kPinNotRouted, held[1]->pinChannels[0] = 0, held[1]->pinExtras[0] = 0;
       },
       [](PluginInsert*) {
         SelectTrackNumber(0);
         ASSERT_EQ(RemovePluginUndoable(TrackData(0), 0), noErr);
       },
       [](PluginInsert*) { EXPECT_EQ(Rack(TrackData(0)), held); },
       [](PluginInsert*) {
         ASSERT_EQ(Rack(TrackData(0)), (std::vector<PluginInstance*>{held[1]}));
         EXPECT_EQ(held[1]->pinKinds[0], 24);
         EXPECT_EQ(held[1]->pinChannels[0], 3);
         EXPECT_EQ(held[1]->pinExtras[0], 7);
       }},
      {"\"To Aux Buss\" with every aux bus in use adds one",
       [](PluginInsert* f) {
         for (int32_t bus = 0; bus < kAuxBusses; ++bus) {
           int32_t index = 0, assignment = 0;
           const Handle data =
               GetTargetChainForInsert(kInsertTargetOutput, gMainOutputCount + bus, false, &index, &assignment);
           ASSERT_EQ(InsertPluginIntoChannel(kInsertKeepPlayingNoWiring, 0.0f, data, f->gain_, -1, kNotUndoable), noErr);
         }
         ASSERT_EQ(AnyAuxWithoutRack(true, false), 0);
       },
       [](PluginInsert* f) { ASSERT_EQ(PluginManagerCommand(kManagerToUnusedAux, f->synth_), noErr); },
       [](PluginInsert*) { EXPECT_EQ(gAuxChannelCount, kAuxBusses); },
       [](PluginInsert*) {
         ASSERT_EQ(gAuxChannelCount, kAuxBusses + 1);
         EXPECT_EQ(RackIds(AuxData(kAuxBusses)), (std::vector<int32_t>{kTpSynthId}));
         for (int32_t bus = 0; bus < kAuxBusses; ++bus) EXPECT_EQ(RackIds(AuxData(bus)), (std::vector<int32_t>{kTpGainId}));
       }},
  };
  // However few aux busses a song has, a plug-in for "the first aux buss
  // without plug-ins" gets one: a new bus when there is none, or when the
  // one there has plug-ins.
  std::vector<InsertCase> fewBusses;
  for (const int32_t busses : {0, 1}) {
    fewBusses.push_back(
        {busses == 0 ? "\"To Aux Buss\" on a song without aux busses adds one"
                     : "\"To Aux Buss\" with the one aux bus in use adds one",
         [busses](PluginInsert* f) { ASSERT_NO_FATAL_FAILURE(f->MakeBussesInUse(busses)); },
         [](PluginInsert* f) { ASSERT_EQ(PluginManagerCommand(kManagerToUnusedAux, f->gain_), noErr); },
         [busses](PluginInsert*) { EXPECT_EQ(gAuxChannelCount, busses); },
         [busses](PluginInsert*) {
           ASSERT_EQ(gAuxChannelCount, busses + 1);
           EXPECT_EQ(RackIds(AuxData(busses)), (std::vector<int32_t>{kTpGainId}));
         }});
  }
  std::vector<InsertCase> all(std::begin(cases), std::end(cases));
  all.insert(all.end(), fewBusses.begin(), fewBusses.end());
  for (const InsertCase& c : all) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    ASSERT_NO_FATAL_FAILURE(c.setUp(this));
    ClearUndoHistory();
    ASSERT_NO_FATAL_FAILURE(c.step(this));
    ASSERT_TRUE(CanUndo());
    c.after(this);
    UndoLastStep();
    c.before(this);
    RedoNextStep();
    c.after(this);
  }
}

}  // namespace

namespace {

// Each instrument's port knows the instance it plays, and each instance
// the port that plays it: the synth's own program list follows its synth
// to its port and to no other, and an effect after the synth answers with
// the synth's port.
TEST_F(PluginInsert, APortAndTheInstrumentItPlaysFindEachOther) {
  ASSERT_EQ(PluginManagerCommand(kManagerToUnusedAux, synth_), noErr);
  ASSERT_EQ(PluginManagerCommand(kManagerToUnusedAux, synth_), noErr);
  const PluginInstance* first = ChannelRackHead(AuxData(0));
  const PluginInstance* second = ChannelRackHead(AuxData(1));
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  ASSERT_EQ(InsertPluginIntoChannel(kInsertKeepPlayingNoWiring, 0.0f, AuxData(1), gain_, -1, kNotUndoable), noErr);
  const std::vector<PluginInstance*> secondRack = Rack(AuxData(1));
  ASSERT_EQ(secondRack.size(), 2u);
  const uint8_t firstPort = first->synthPortId, secondPort = second->synthPortId;
  ASSERT_NE(firstPort, secondPort);
  EXPECT_NE(first->instanceId, 0u);
  EXPECT_NE(first->instanceId, second->instanceId);

  EXPECT_EQ(gPluginHost.GetSynthPortInstance(firstPort), first->instanceId);
  EXPECT_EQ(gPluginHost.GetSynthPortInstance(secondPort), second->instanceId);
  EXPECT_EQ(gPluginHost.GetSynthPortInstance(200), 0u) << "a port no instrument plays";
  EXPECT_EQ(gPluginHost.GetPluginSynthPortId(first->instanceId), firstPort);
  EXPECT_EQ(gPluginHost.GetPluginSynthPortId(secondRack[1]->instanceId), secondPort);
  EXPECT_EQ(gPluginHost.GetPluginSynthPortId(0), -1);
  EXPECT_EQ(gPluginHost.GetPluginSynthPortId(secondRack[1]->instanceId + 1000), -1);

  const Handle names = TbHandleNewZeroed(2 + 128);
  OSErr status = kErrParam;
  const int32_t list = AddSynthProgramList(names, 0, 1, kOriginSynthOwn, second->instanceId, &status);
  ASSERT_EQ(status, noErr);
  ASSERT_GE(list, 0);
  const ProgramNameEntry& entry = ProgramEntries(gProgramNameList)[list];
  EXPECT_TRUE(EntryMatchesDestination(entry, secondPort, kDeviceTypeSoftSynth));
  EXPECT_FALSE(EntryMatchesDestination(entry, firstPort, kDeviceTypeSoftSynth));
  FreeProgramNameList(&gProgramNameList, false);
}

// A synth's own programs name the programs of its port, 128 a bank, made
// afresh (never doubled) when they are asked for again; and the output a
// track gets for the synth names the synth, which AddOutput follows to the
// synth's port.
TEST_F(PluginInsert, ASynthsProgramsNameItsPortsProgramsAndItsTracksOutputNamesIt) {
  setenv(kTpSynthProgramsEnv, "130", 1);
  SelectTrackNumber(0);
  const OSErr inserted = PluginManagerCommand(kManagerToUnusedAux, synth_);
  unsetenv(kTpSynthProgramsEnv);
  ASSERT_EQ(inserted, noErr);
  PluginInstance* synth = ChannelRackHead(AuxData(0));
  ASSERT_NE(synth, nullptr);
  const uint8_t port = synth->synthPortId;
  ASSERT_EQ(synth->programs, 130);

  const auto ownLists = [port] {
    std::vector<const ProgramNameEntry*> lists;
    for (int32_t i = 0; i < ProgramEntryCount(gProgramNameList); ++i) {
      const ProgramNameEntry& entry = ProgramEntries(gProgramNameList)[i];
      if (entry.names != 0 && entry.originKind == kOriginSynthOwn &&
          EntryMatchesDestination(entry, port, kDeviceTypeSoftSynth))
        lists.push_back(&entry);
    }
    return lists;
  };
  const auto name = [](const ProgramNameEntry* entry, int32_t item) {
    Str255 text;
    GetPStringListItem(entry->names, text, item);
    return StringFromPascal(text);
  };
  for (int32_t pass = 0; pass < 2; ++pass) {
    const std::vector<const ProgramNameEntry*> lists = ownLists();
    ASSERT_EQ(lists.size(), 2u) << "pass " << pass;
    EXPECT_EQ(name(lists[0], 0), "Program 1");
    EXPECT_EQ(name(lists[0], 127), "Program 128");
    EXPECT_EQ(name(lists[1], 0), "Program 129");
    EXPECT_EQ(name(lists[1], 1), "Program 130");
    EXPECT_EQ(name(lists[1], 2), "");
    uint8_t msb = 0, lsb = 0;
    ASSERT_TRUE(ParseBankSelect(lists[1]->bankSelect, &msb, &lsb));
    EXPECT_EQ(msb * 128 + lsb, 1) << "the second list is bank 1";
    RefreshSynthProgramLists(port, synth);
  }

  const OutputChannel* output = TrackTableOutput(GetTrackByIndex(0));
  ASSERT_NE(output, nullptr);
  EXPECT_EQ(output->slotType[0], kDeviceTypeSoftSynth);
  uint32_t named = 0;  // the record keeps the field unaligned
  std::memcpy(&named, reinterpret_cast<const uint8_t*>(output) + offsetof(OutputChannel, synthInstance), sizeof named);
  EXPECT_EQ(named, synth->instanceId);
  FreeProgramNameList(&gProgramNameList, false);
}

// The audio click: the Metronome taken from a folder, and what is refused.
class MetronomeLoading : public PluginInsert {
 public:
  void SetUp() override {
    PluginInsert::SetUp();
    // The list lives as long as the process: what earlier tests listed is
    // no Metronome to this one.
    for (int32_t i = 0; i < gPluginCount; ++i) PluginEntryAt(i)->name[0] = 0;
    savedWarning_ = gAudioEngine.SetEngineWarning;
    gWarnings = 0;
    gAudioEngine.SetEngineWarning = [](uint32_t bits, bool on) { gWarnings = on ? gWarnings | bits : gWarnings & ~bits; };
  }
  void TearDown() override {
    ReleaseMetronomePlugin();
    gAudioEngine.SetEngineWarning = savedWarning_;
    PluginInsert::TearDown();
  }

  // A folder holding `library` of the build folder as "Metronome.so",
  // with the click samples beside it.
  static std::string FolderWith(const std::string& name, const std::string& library) {
    const std::string folder = MakeTestFolder(name);
    WriteFileBytes(folder + "/Metronome.so", ReadFileBytes(TestBinaryDir() + "/" + library));
    for (const char* click : {"MBar.aif", "MBeat.aif"})
      WriteFileBytes(folder + "/" + click, ReadFileBytes(TestBinaryDir() + "/" + click));
    return folder;
  }

  static const SynthPort* VisibleMetronomePort() { return FindSynthPortById(kMetronomeSynthPort, kSynthPortHidden); }

  static inline uint32_t gWarnings = 0;
  void (*savedWarning_)(uint32_t, bool) = nullptr;
};

TEST_F(MetronomeLoading, TheProgramsOwnMetronomePlaysOnPort254) {
  const int32_t entry = ListMetronomeInFolder(FolderWith("own", "Metronome.so"));
  ASSERT_GE(entry, 0);
  ASSERT_EQ(InstantiateMetronome(entry), noErr);
  const PluginInstance* metronome = GetMetronomeInstance();
  ASSERT_NE(metronome, nullptr);
  EXPECT_EQ(metronome->effect->uniqueID, kMetronomeUniqueId);
  EXPECT_NE(PluginEntryAt(entry)->optionFlags & kPluginOptionCanReplace, 0u);
  const SynthPort* port = VisibleMetronomePort();
  ASSERT_NE(port, nullptr);
  EXPECT_EQ(port->instance, metronome);
  EXPECT_EQ(metronome->synthPortId, kMetronomeSynthPort);
  EXPECT_FALSE(CanUndo());  // loading the click is no step of the song
  EXPECT_EQ(gDocumentDirty, 0);
}

TEST_F(MetronomeLoading, AnotherPluginUnderTheMetronomesNameIsRefused) {
  struct Case {
    const char* name;
    bool listed;  // in the plug-in list by name, else beside the program
  };
  for (const Case c : {Case{"beside", false}, Case{"listed", true}}) {
    SCOPED_TRACE(c.name);
    const std::string folder = FolderWith(c.name, "tp_synth.so");
    const int32_t entry = ListMetronomeInFolder(folder);
    ASSERT_GE(entry, 0);
    if (c.listed) {
      // The test binary's own folder holds no Metronome.so: the list is
      // all there is to search.
      gWarnings = 0;
      EXPECT_NE(LoadMetronomePlugin(false), noErr);
      EXPECT_NE(gWarnings & kWarningMetronomeFailed, 0u);
      EXPECT_NE(gPendingWindowUpdates.load() & (1u << kKindGraphicEditor), 0u);
    } else {
      EXPECT_EQ(InstantiateMetronome(entry), kMsgPluginNotLoaded);
    }
    EXPECT_EQ(GetMetronomeInstance(), nullptr);
    EXPECT_EQ(VisibleMetronomePort(), nullptr);
    ReadSynthPorts(0, kSynthPortRecordVersion);
  }
}

TEST_F(MetronomeLoading, TheWarningClearsOnceTheMetronomeLoads) {
  EXPECT_NE(LoadMetronomePlugin(false), noErr);
  EXPECT_NE(gWarnings & kWarningMetronomeFailed, 0u);
  ListMetronomeInFolder(FolderWith("later", "Metronome.so"));
  EXPECT_EQ(LoadMetronomePlugin(true), noErr);
  EXPECT_EQ(gWarnings & kWarningMetronomeFailed, 0u);
  EXPECT_NE(VisibleMetronomePort(), nullptr);
}

}  // namespace
