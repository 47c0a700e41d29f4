// The soft-synth port table: names, numbers, the metronome's port and the
// document block.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "model/audio_records.h"
#include "model/device_types.h"
#include "model/outputs_table_records.h"
#include "platform/bytes.h"
#include "platform/memory.h"
#include "platform/status.h"
#include "plugins/plugin_chain.h"
#include "plugins/plugin_instance.h"
#include "plugins/plugin_list.h"
#include "plugins/plugin_service.h"
#include "plugins/synth_ports.h"
#include "plugins/unique_names.h"
#include "plugins/vst2.h"
#include "tests/docs/document_test_song.h"
#include "tests/model/track_song_fixture.h"
#include "tests/plugins/test_plugin_files.h"
#include "tests/support/handle_bytes.h"

namespace {

std::string NameOf(const uint8_t* name) { return std::string(reinterpret_cast<const char*>(name + 1), name[0]); }

// An instrument rack of one instance under a name, in its own channel data.
struct Rack {
  AEffect effect{};
  PluginInstance instance;
  Handle data = 0;
  // With instrument false the effect lacks effFlagsIsSynth, and the port made for the rack is then
  // named "--" whatever the instance is called.
  explicit Rack(const char* name, bool instrument = true) {
    effect.flags = instrument ? effFlagsIsSynth : 0;
    instance.effect = &effect;
    std::strncpy(instance.name, name, sizeof instance.name - 1);
    data = TbHandleNewZeroed(sizeof(AudioChannelData));
    auto* d = static_cast<AudioChannelData*>(TbHandleDeref(data));
    d->flags = kAudioDataAudioCapable | kAudioDataNotTrackSlot;
    // The channel data holds the address of this object's own instance as a 64-bit number, so a
    // Rack must stay in place for as long as its data is in use.
    d->rack = uint64_t(uintptr_t(&instance));
  }
  ~Rack() { TbHandleDispose(data); }
};

class SynthPorts : public ::testing::Test {
 protected:
  // The port table is global. Reading handle 0 empties it, so a test neither inherits ports nor
  // leaves some that point at racks it has destroyed.
  void SetUp() override { ReadSynthPorts(0, kSynthPortRecordVersion); }
  void TearDown() override {
    // Cleared before the read, which looks at the metronome's channel; the test's Rack has
    // disposed of that handle by the time TearDown runs.
    gMetronomeChannelData = 0;
    ReadSynthPorts(0, kSynthPortRecordVersion);
  }
  // Passes in the wanted number and returns the one given; -1 asks for no number in particular.
  // EXPECT is used because gtest's ASSERT macros cannot stand in a function that returns a value.
  static int32_t Assign(Rack& rack, int32_t wanted, int32_t channel = 0) {
    int32_t number = wanted;
    EXPECT_EQ(AssignSynthPort(rack.data, &number, channel), noErr);
    return number;
  }
};

// One stored record, big-endian, as a document holds it.
std::vector<uint8_t> StoredRecord(int32_t size, const char* name, uint32_t number, int32_t aux, uint16_t flags,
                                  uint16_t useCount, int16_t section) {
  // The name has bytes 0 to 31, a length and at most 31 characters, before the kind at 32. Track
  // index 3 at 46, subsection 64 at 54 and its track 5 at 62 are fixed values that the widening
  // test expects back. Bytes not written stay zero.
  std::vector<uint8_t> r(size_t(size), 0);
  r[0] = uint8_t(std::strlen(name));
  std::memcpy(&r[1], name, r[0]);
  WriteBE32(&r[32], kSynthPortKind);
  WriteBE32(&r[36], number);
  WriteBE32(&r[40], uint32_t(aux));
  WriteBE16(&r[44], flags);
  WriteBE16(&r[46], 3);
  WriteBE16(&r[52], useCount);
  WriteBE16(&r[54], 64);
  WriteBE16(&r[60], uint16_t(section));
  r[62] = 5;
  return r;
}

// The longest name is 31 characters: 29 plus "-2" just fits, 30 plus "-2" would be 32, and 28 plus
// "-99" would grow to 32 as "-100". A refused name is left as it was. "A-B" and "Pad-" have no
// number after the last dash, so "-2" is appended.
TEST(UniqueNames, SuffixesCountUpAndStopAtTheLongestName) {
  struct Case {
    std::string from, to;
    bool made;
  } cases[] = {{"Synth", "Synth-2", true},
               {"Synth-2", "Synth-3", true},
               {"Synth-9", "Synth-10", true},
               {"A-B", "A-B-2", true},
               {"Pad-", "Pad--2", true},
               {std::string(29, 'x'), std::string(29, 'x') + "-2", true},
               {std::string(30, 'x'), std::string(30, 'x'), false},
               {std::string(28, 'x') + "-99", std::string(28, 'x') + "-99", false}};
  for (const Case& c : cases) {
    uint8_t name[64] = {uint8_t(c.from.size())};
    std::memcpy(name + 1, c.from.data(), c.from.size());
    EXPECT_EQ(MakeUniqueName(name), c.made) << c.from;
    EXPECT_EQ(NameOf(name), c.to) << c.from;
  }
}

TEST_F(SynthPorts, EqualInstrumentNamesBecomeDistinctPortNames) {
  Rack a("Synth"), b("Synth"), c("Synth"), effect("Delay", false);
  Assign(a, -1);
  Assign(b, -1, 1);
  Assign(c, -1, 2);
  Assign(effect, -1, 3);
  ASSERT_EQ(gSynthPortCount, 4);
  const char* expected[] = {"Synth", "Synth-2", "Synth-3", "--"};
  // Numbers start at 1 and table positions at 0. With no number asked for, the ports get 1 to 4 in
  // the order they were assigned.
  for (int32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(NameOf(SynthPortAt(i)->name), expected[i]) << i;
    EXPECT_EQ(SynthPortAt(i)->number, uint32_t(i + 1)) << i;
  }
  // The instance and its channel learn their port.
  EXPECT_EQ(b.instance.synthPortId, 2);
  EXPECT_EQ(static_cast<AudioChannelData*>(TbHandleDeref(b.data))->chainByte, 2);
  EXPECT_EQ(FindSynthPortByInstance(&c.instance), SynthPortAt(2));
}

// A VST 2 instrument names nothing itself: its port takes the name the
// plug-in list gives it; an instrument that nothing names gives "--".
TEST_F(SynthPorts, AnInstrumentWithoutANameOfItsOwnGivesItsPortItsListName) {
  const int32_t listIndex = AddPluginEntry(TestPluginPath("tp_synth"));
  ASSERT_GE(listIndex, 0);
  SetPluginEntryName(PluginEntryAt(listIndex), "Acme-Pad Synth");
  Rack unnamed("");
  // An empty instance name makes the port take the name of the list entry at listIndex. The
  // orphan's -1 below points at no entry, which leaves "--".
  unnamed.instance.listIndex = listIndex;
  Assign(unnamed, -1);
  ASSERT_EQ(gSynthPortCount, 1);
  EXPECT_EQ(NameOf(SynthPortAt(0)->name), "Acme-Pad Synth");
  Rack orphan("");
  orphan.instance.listIndex = -1;
  Assign(orphan, -1, 1);
  EXPECT_EQ(NameOf(SynthPortAt(1)->name), "--");
  // The plug-in list is global too and the fixture resets only the port table, so the test clears
  // the list itself.
  DisposePluginList(gPluginCount);
}

TEST_F(SynthPorts, ATakenNumberGivesTheSmallestFreeOne) {
  Rack one("One"), three("Three"), five("Five"), late("Late"), reused("Reused");
  EXPECT_EQ(Assign(one, 1), 1);
  EXPECT_EQ(Assign(three, 3, 1), 3);
  EXPECT_EQ(Assign(five, 5, 2), 5);
  // 1, 3 and 5 are taken, so the request for 3 ends at 2, the lowest gap, and not at 4.
  EXPECT_EQ(Assign(late, 3, 3), 2);
  // A hidden port's number is taken again, its record reused.
  SynthPortAt(2)->flags |= kSynthPortHidden;
  EXPECT_EQ(Assign(reused, 5, 4), 5);
  EXPECT_EQ(gSynthPortCount, 4);
  EXPECT_EQ(SynthPortAt(2)->instance, &reused.instance);
  EXPECT_EQ(SynthPortAt(2)->flags & kSynthPortHidden, 0);
}

TEST_F(SynthPorts, OldDocumentRecordsAreWidenedAndSwapped) {
  std::vector<uint8_t> block = StoredRecord(kOldSynthPortSize, "Piano", 1, -1, 0, 2, 0);
  std::vector<uint8_t> second = StoredRecord(kOldSynthPortSize, "Strings", 7, 2, 0, 0, 1);
  // Older records used the words at 48 and 56 for something else.
  WriteBE32(&second[48], 0x11223344);
  WriteBE32(&second[56], 0x55667788);
  block.insert(block.end(), second.begin(), second.end());
  // 0x650 stands for a document from before kSynthPortRecordVersion, so the records are taken as
  // kOldSynthPortSize bytes long. Each becomes 80 bytes in the table, with its fields in native
  // byte order.
  ASSERT_EQ(ReadSynthPorts(HandleOf(block), 0x650), noErr);
  ASSERT_EQ(gSynthPortCount, 2);
  EXPECT_EQ(TbHandleSize(gSynthPorts), 2 * 80);
  const SynthPort* p = SynthPortAt(1);
  EXPECT_EQ(NameOf(p->name), "Strings");
  EXPECT_EQ(p->kind, kSynthPortKind);
  EXPECT_EQ(p->number, 7u);
  EXPECT_EQ(p->auxIndex, 2);
  EXPECT_EQ(p->trackIndex, 3);
  EXPECT_EQ(p->subsectionRef, 64);
  EXPECT_EQ(p->sectionNumber, 1);
  EXPECT_EQ(p->subsectionTrack, 5);
  // Both words are cleared in old records although the test wrote values there; records of the
  // current version keep them, as the round-trip test shows.
  EXPECT_EQ(p->unused48, 0u);
  EXPECT_EQ(p->unused56, 0u);
  EXPECT_EQ(p->ring, nullptr);
  EXPECT_EQ(p->instance, nullptr);
  EXPECT_EQ(SynthPortAt(0)->useCount, 2);
}

TEST_F(SynthPorts, ABlockOfBrokenRecordsLeavesTheTableEmpty) {
  // 100 bytes make one 80-byte record with 20 left over. After a refused block the count must be
  // 0, so no part of it stays in the table.
  EXPECT_EQ(ReadSynthPorts(HandleOf(std::vector<uint8_t>(100, 1)), kSynthPortRecordVersion), kErrRecordBadSize);
  EXPECT_EQ(gSynthPortCount, 0);
  EXPECT_EQ(ReadSynthPorts(HandleOf(std::vector<uint8_t>(80, 1)), 0x650), kErrRecordBadSize);
  EXPECT_EQ(gSynthPortCount, 0);
}

TEST_F(SynthPorts, TheMetronomePortIsHiddenAndUncountedWithoutItsChannel) {
  std::vector<uint8_t> block = StoredRecord(80, "Piano", 1, -1, 0, 1, 0);
  const std::vector<uint8_t> click = StoredRecord(80, "Metronome", kMetronomeSynthPort, -1, 0, 1, -1);
  block.insert(block.end(), click.begin(), click.end());
  ASSERT_EQ(ReadSynthPorts(HandleOf(block), kSynthPortRecordVersion), noErr);
  ASSERT_EQ(gSynthPortCount, 2);
  // The second argument of FindSynthPortById names flags that rule a port out: 0 finds the hidden
  // port, kSynthPortHidden passes over it.
  EXPECT_NE(FindSynthPortById(kMetronomeSynthPort, 0)->flags & kSynthPortHidden, 0);
  EXPECT_EQ(FindSynthPortById(kMetronomeSynthPort, kSynthPortHidden), nullptr);
  // The argument says whether the metronome counts. Both calls give 1 here because its port is
  // hidden; below, with the channel set, they give 2 and 1.
  EXPECT_EQ(CountSynthPorts(true), 1);
  EXPECT_EQ(CountSynthPorts(false), 1);
  EXPECT_EQ(GetNthSynthPortId(0, true), 1);
  EXPECT_EQ(GetNthSynthPortId(1, true), -1);
  uint8_t name[40] = {};
  EXPECT_EQ(NameOf(GetSynthPortName(kMetronomeSynthPort, name)), "[Metronome]");

  // With its channel the port shows again, under the instrument's name.
  Rack metronome("Metronome");
  // Has to be set before the block is read, since the read is what binds the metronome's instance
  // to its port and shows it.
  gMetronomeChannelData = metronome.data;
  ASSERT_EQ(ReadSynthPorts(HandleOf(block), kSynthPortRecordVersion), noErr);
  EXPECT_EQ(FindSynthPortById(kMetronomeSynthPort, kSynthPortHidden)->instance, &metronome.instance);
  EXPECT_EQ(CountSynthPorts(true), 2);
  EXPECT_EQ(CountSynthPorts(false), 1);
  EXPECT_EQ(GetNthSynthPortId(1, true), kMetronomeSynthPort);
  EXPECT_EQ(GetNthSynthPortId(1, false), -1);
}

TEST_F(SynthPorts, TheBlockComesBackAsItWasStored) {
  std::vector<uint8_t> block;
  // The third record mixes a negative aux index and section with a flag word and use count whose
  // top bit is set, so a slip in sign, width or byte order would change the copied bytes.
  for (const auto& r : {StoredRecord(80, "Bass", 2, -1, 0, 1, 0), StoredRecord(80, "Keys", 9, 1, 1, 4, 2),
                        StoredRecord(80, "Lead", 0x1234, -7, 0x8001, 0xFEDC, -2)})
    block.insert(block.end(), r.begin(), r.end());
  // The unused words keep what the file held.
  WriteBE32(&block[48], 0x01020304);
  WriteBE32(&block[80 + 56], 0xA0B0C0D0);
  ASSERT_EQ(ReadSynthPorts(HandleOf(block), kSynthPortRecordVersion), noErr);
  EXPECT_EQ(SynthPortAt(2)->number, 0x1234u);
  EXPECT_EQ(SynthPortAt(2)->auxIndex, -7);
  EXPECT_EQ(SynthPortAt(2)->useCount, 0xFEDC);
  // Starts as an error, so noErr below has to come from the copy call.
  OSErr status = kErrParam;
  Handle copy = CopySynthPortsForDocument(&status);
  ASSERT_EQ(status, noErr);
  ASSERT_NE(copy, 0u);
  ASSERT_EQ(TbHandleSize(copy), int32_t(block.size()));
  EXPECT_EQ(std::memcmp(TbHandleDeref(copy), block.data(), block.size()), 0);
  TbHandleDispose(copy);
}

TEST_F(SynthPorts, OldDocumentsTakeTheSectionFromTheUseCountField) {
  std::vector<uint8_t> block;
  // Aux index 0 makes the second record the port of bus 0, where -1 means no bus. Its use count of
  // 3 is cleared by the fix but not moved into the section.
  for (const auto& r : {StoredRecord(80, "Track", 1, -1, 0, 0, 0), StoredRecord(80, "Bus", 2, 0, 0, 3, 0)})
    block.insert(block.end(), r.begin(), r.end());
  ASSERT_EQ(ReadSynthPorts(HandleOf(block), kSynthPortRecordVersion), noErr);
  FixSynthPortsForOldDocument(0x621);
  EXPECT_EQ(SynthPortAt(0)->useCount, 0);
  EXPECT_EQ(SynthPortAt(1)->useCount, 0);
  EXPECT_EQ(SynthPortAt(1)->sectionNumber, 0);  // an aux bus port keeps its field
}

TEST_F(SynthPorts, BindingCountsUsesAndHidesANullInstance) {
  Rack a("A");
  Assign(a, 4);
  PluginInstance other;
  // The result is 1 for a port that was found, joined with the hidden bit if that is set, and 0
  // when no port has the number. Assign made the first use, so this bind brings the count to 2.
  EXPECT_EQ(BindInstanceToSynthPort(&other, 4), 1);
  EXPECT_EQ(SynthPortAt(0)->useCount, 2);
  EXPECT_EQ(BindInstanceToSynthPort(nullptr, 4), 1);
  EXPECT_NE(SynthPortAt(0)->flags & kSynthPortHidden, 0);
  EXPECT_EQ(BindInstanceToSynthPort(&other, 4), 1 | kSynthPortHidden);
  EXPECT_EQ(BindInstanceToSynthPort(&other, 5), 0);
  // Set to 0 by hand, because HideUnusedSynthPorts goes by the use count.
  SynthPortAt(0)->useCount = 0;
  HideUnusedSynthPorts();
  EXPECT_NE(SynthPortAt(0)->flags & kSynthPortHidden, 0);
}

// The table rebuilt from a song: tracks with instrument racks, a main
// output and an aux bus with racks, a track without one.
class SynthPortSong : public TrackSong {
 protected:
  void TearDown() override {
    // The racks were locals of the test body and have disposed of their handles, so the tracks and
    // outputs must forget them before the base class tears the song down.
    for (int32_t i = 0; i < gCurrentSection->trackCount; ++i) TrackAt(i)->audioData = 0;
    for (int32_t i = 0; i < OutputRecordCount(); ++i) GetOutputRecord(i)->audioData = 0;
    gMetronomeChannelData = 0;
    ReadSynthPorts(0, kSynthPortRecordVersion);
    TrackSong::TearDown();
  }
};

TEST_F(SynthPortSong, RebuildingGivesEveryInstrumentRackItsPort) {
  MakeSong(3);
  // Records 0 and 1 are the main outputs and 2 and 3 the aux buses, so record 3 is bus 1.
  MakeOutputs(2, 2);
  Rack drums("Drums"), bass("Drums"), bus("Strings"), main("Organ"), metronome("Metronome");
  TrackAt(0)->audioData = drums.data;
  TrackAt(0)->outputPort = 4;
  TrackAt(2)->audioData = bass.data;
  GetOutputRecord(3)->audioData = bus.data;
  GetOutputRecord(1)->audioData = main.data;
  // A track asks for a number through outputPort, an output through its instance's synthPortId. 4
  // and 9 are granted; the bass and bus racks name none and get the lowest free numbers, 1 and 2.
  main.instance.synthPortId = 9;
  gMetronomeChannelData = metronome.data;
  RebuildSynthPorts();

  // The rows follow the table: tracks, main outputs, aux buses, metronome. mainPlus1 is the output
  // record's index plus one, with 0 for none, so record 1 gives 2 and record 3 gives 4.
  struct Expected {
    uint32_t number;
    const char* name;
    int32_t aux;
    uint8_t mainPlus1;
    uint16_t track;
    const PluginInstance* instance;
  } expected[] = {{4, "Drums", -1, 0, 0, &drums.instance},   {1, "Drums-2", -1, 0, 2, &bass.instance},
                  {9, "Organ", -1, 2, 0, &main.instance},    {2, "Strings", 1, 4, 0, &bus.instance},
                  {254, "Metronome", -1, 0, 0, &metronome.instance}};
  ASSERT_EQ(gSynthPortCount, 5);
  for (int32_t i = 0; i < 5; ++i) {
    const SynthPort* p = SynthPortAt(i);
    EXPECT_EQ(p->number, expected[i].number) << i;
    EXPECT_EQ(NameOf(p->name), expected[i].name) << i;
    EXPECT_EQ(p->auxIndex, expected[i].aux) << i;
    EXPECT_EQ(p->mainOutputPlus1, expected[i].mainPlus1) << i;
    // The limit i < 2 keeps out the metronome's row, which also has no bus and no main output; the
    // track index is checked just for the two track ports.
    if (expected[i].aux < 0 && expected[i].mainPlus1 == 0 && i < 2) EXPECT_EQ(p->trackIndex, expected[i].track) << i;
    EXPECT_EQ(p->instance, expected[i].instance) << i;
  }
  EXPECT_EQ(TrackAt(2)->outputPort, 1);
  EXPECT_EQ(SynthPortAt(4)->sectionNumber, -1);
  // Each port plays the channel it came from.
  EXPECT_EQ(GetSynthPortChannelData(SynthPortAt(1), nullptr), bass.data);
  EXPECT_EQ(GetSynthPortChannelData(SynthPortAt(2), nullptr), main.data);
  EXPECT_EQ(GetSynthPortChannelData(SynthPortAt(3), nullptr), bus.data);
  EXPECT_EQ(FindSynthPortByAux(1), SynthPortAt(3));
  // Where each port's instrument sits: the bus port also carries its mixer
  // channel, and is still the bus's.
  const struct {
    // Track ports report the current section and the others -1. The metronome comes out as track 0
    // of section -1, so its section is what tells it from a real track 0.
    int32_t port, kind, channel, section;
  } targets[] = {{0, kAssignTrack, 0, gCurrentSectionIndex},
                 {1, kAssignTrack, 2, gCurrentSectionIndex},
                 {2, kAssignTrackMainOutput, 1, -1},
                 {3, kAssignAux, 1, -1},
                 {4, kAssignTrack, 0, -1}};
  for (const auto& t : targets) {
    const SynthPortTarget target = GetSynthPortTarget(SynthPortAt(t.port));
    EXPECT_EQ(target.kind, t.kind) << t.port;
    EXPECT_EQ(target.channel, t.channel) << t.port;
    EXPECT_EQ(target.section, t.section) << t.port;
  }

  // The current track's channel data, followed through its port or not.
  SetCurrentTrackIndex(1);
  TrackAt(1)->deviceType = kDeviceTypeSoftSynth;
  TrackAt(1)->outputPort = 4;
  Rack own("Own");
  TrackAt(1)->audioData = own.data;
  SynthPort* port = nullptr;
  // Track 1 plays port 4, whose instrument is the drums rack on track 0. Following the port gives
  // that rack's channel data; not following it gives the track's own.
  EXPECT_EQ(GetCurrentAudioChannelData(&port, true), drums.data);
  EXPECT_EQ(port, SynthPortAt(0));
  EXPECT_EQ(GetCurrentAudioChannelData(&port, false), own.data);
  TrackAt(1)->audioData = 0;
  gCurrentOutputIndex = 3;
  TrackAt(1)->outputPort = 77;
  // With no data of its own and no port 77 in the table, the track falls back to the current
  // output, record 3, and the port comes back null.
  EXPECT_EQ(GetCurrentAudioChannelData(&port, true), bus.data);
  EXPECT_EQ(port, nullptr);
  SetCurrentTrackIndex(0);
  SetMetronomePortSection(true);
  EXPECT_EQ(SynthPortAt(4)->sectionNumber, gCurrentSectionIndex);
  SetMetronomePortSection(false);
  EXPECT_EQ(SynthPortAt(4)->sectionNumber, -1);

  // Deleting track 1 moves the ports of the tracks above it down.
  FixSynthPortTrackIndexes(1);
  // Track 0 lies below the deleted one and keeps its index, while 2 becomes 1. The call adjusts
  // the ports alone; the song here still has its three tracks.
  EXPECT_EQ(SynthPortAt(0)->trackIndex, 0);
  EXPECT_EQ(SynthPortAt(1)->trackIndex, 1);
}

// Which track of the current section owns a port: only a port a track's
// rack made names one; the mixer's, the metronome's, another section's and
// a port whose track has gone name none.
TEST_F(SynthPortSong, APortNamesTheTrackOfThisSectionThatOwnsIt) {
  MakeSong(3);
  MakeOutputs(2, 2);
  Rack drums("Drums"), bass("Bass"), bus("Strings"), main("Organ"), metronome("Metronome");
  TrackAt(0)->audioData = drums.data;
  TrackAt(0)->outputPort = 4;
  TrackAt(2)->audioData = bass.data;
  TrackAt(2)->outputPort = 6;
  GetOutputRecord(3)->audioData = bus.data;
  GetOutputRecord(1)->audioData = main.data;
  main.instance.synthPortId = 9;
  gMetronomeChannelData = metronome.data;
  RebuildSynthPorts();
  const int32_t busPort = int32_t(FindSynthPortByAux(1)->number);

  const struct {
    int32_t port, track;
  } cases[] = {{4, 0}, {6, 2}, {9, -1}, {busPort, -1}, {kMetronomeSynthPort, -1}, {77, -1}};
  for (const auto& c : cases) EXPECT_EQ(GetSynthPortTrack(c.port), c.track) << "port " << c.port;

  // The same port seen from another section names no track there.
  FindSynthPortById(6, 0)->sectionNumber = int16_t(gCurrentSectionIndex + 1);
  EXPECT_EQ(GetSynthPortTrack(6), -1);
  // Put back so that the next check depends on the track index alone.
  FindSynthPortById(6, 0)->sectionNumber = int16_t(gCurrentSectionIndex);
  // A port still naming a track past the section's last one.
  FindSynthPortById(6, 0)->trackIndex = 3;
  // The song has tracks 0 to 2, so 3 is the first index outside it.
  EXPECT_EQ(GetSynthPortTrack(6), -1);
}

// Through the document itself: the block a save writes is the table in
// big-endian order, and reopening the file gives the same table back.
TEST_F(SynthPortSong, AnAuxBussInstrumentRestsWhileNoTrackPlaysItsPort) {
  MakeSong(2);
  MakeOutputs(1, 1);  // output 1 is aux bus 0
  Rack bus("Strings");
  AEffect secondEffect{};
  PluginInstance second;
  second.effect = &secondEffect;
  // Chains a second instance into the bus's rack, so the checks below show that bypassing reaches
  // the whole chain and not just its first instance.
  bus.instance.next = &second;
  GetOutputRecord(1)->audioData = bus.data;
  RebuildSynthPorts();
  ASSERT_NE(FindSynthPortByAux(0), nullptr);
  const int32_t number = int32_t(FindSynthPortByAux(0)->number);
  // Slot 0 of output 0 plays the bus's port. This counts only in the last row, where track 0 is
  // put on output 0; the other rows clear kTrackMultiOutput.
  GetOutputRecord(0)->slotType[0] = kDeviceTypeSoftSynth;
  GetOutputRecord(0)->slotPort[0] = uint8_t(number);
  struct Case {
    const char* what;
    bool force;
    uint8_t ownType, ownPort;  // of track 1
    bool throughTable;         // track 0 plays through output 0, on the port
    uint8_t bypassed;
  } cases[] = {
      {"not switched on", false, 0, 0, false, 0},
      {"no track plays the port", true, 0, 0, false, 1},
      {"a track routed to the port", false, kDeviceTypeSoftSynth, uint8_t(number), false, 0},
      {"a track on another port", false, kDeviceTypeSoftSynth, uint8_t(number + 1), false, 1},
      {"a track through the outputs table", false, 0, 0, true, 0},
  };
  // The rows share one rack and run in order, so each sets the routing of both tracks again. The
  // returned value and the flags of both instances must agree.
  for (const Case& c : cases) {
    TrackAt(1)->deviceType = c.ownType;
    TrackAt(1)->outputPort = c.ownPort;
    if (c.throughTable) {
      OnOutput(0, 0);
    } else {
      TrackAt(0)->playFlags &= uint8_t(~kTrackMultiOutput);
    }
    EXPECT_EQ(SetSynthPortsAutoBypass(0, c.force), c.bypassed) << c.what;
    EXPECT_EQ(bus.instance.bypassed.load(), c.bypassed) << c.what;
    EXPECT_EQ(second.bypassed.load(), c.bypassed) << c.what;
  }
  EXPECT_NE(second.changedBits & kChangedBypass, 0);
  // A clone's rack belongs to its original: the bus leaves it alone.
  static_cast<AudioChannelData*>(TbHandleDeref(bus.data))->flags &= uint8_t(~kAudioDataNotTrackSlot);
  // The routing and the force argument are now those of the second row, which bypassed the rack.
  // What differs is the flag cleared above, so the 0 comes from that.
  TrackAt(1)->deviceType = 0;
  TrackAt(0)->playFlags &= uint8_t(~kTrackMultiOutput);
  EXPECT_EQ(SetSynthPortsAutoBypass(0, true), 0);
  EXPECT_EQ(bus.instance.bypassed.load(), 0);
  EXPECT_EQ(SetSynthPortsAutoBypass(1, true), 0);  // no such bus
}

class SynthPortDocument : public DocumentSong {
 protected:
  void SetUp() override {
    DocumentSong::SetUp();
    // Kept before WireSynthPorts runs, so that TearDown can put the global hooks back as they
    // were.
    kept_ = gPluginHost;
    WireSynthPorts();
    folder_ = MakeTestFolder("synth_port_document");
  }
  void TearDown() override {
    ReadSynthPorts(0, kSynthPortRecordVersion);
    gPluginHost = kept_;
    DocumentSong::TearDown();
  }
  PluginHostHooks kept_{};
  std::string folder_;
};

TEST_F(SynthPortDocument, TheBlockComesBackFromSaveAndReopenByteForByte) {
  BuildSong();
  std::vector<uint8_t> block;
  for (const auto& r : {StoredRecord(80, "Bass", 2, -1, 0, 1, 0), StoredRecord(80, "Pad-2", 7, 0, 1, 3, -1)})
    block.insert(block.end(), r.begin(), r.end());
  ASSERT_EQ(ReadSynthPorts(HandleOf(block), kSynthPortRecordVersion), noErr);
  const std::string first = folder_ + "/first.bysq", second = folder_ + "/second.bysq";
  ASSERT_EQ(WriteTo(first), noErr);
  const std::vector<uint8_t> file = FileBytes(first);
  // The last block of the header's slots, with its length word before it.
  std::vector<uint8_t> framed(4);
  // Two records of 80 bytes make 160, so the searched bytes begin 00 00 00 A0. Searching for
  // length and block together ties the match to the framing, not just the contents.
  WriteBE32(framed.data(), uint32_t(block.size()));
  framed.insert(framed.end(), block.begin(), block.end());
  EXPECT_NE(std::search(file.begin(), file.end(), framed.begin(), framed.end()), file.end());

  // Empties the table, so the two ports found after ReadFrom have to come from the file.
  ReadSynthPorts(0, kSynthPortRecordVersion);
  ReadFrom(first);
  ASSERT_EQ(gSynthPortCount, 2);
  EXPECT_EQ(SynthPortAt(1)->number, 7u);
  EXPECT_EQ(gDocHeader.synthPortSlot.presence, 0u);
  ASSERT_EQ(WriteTo(second), noErr);
  EXPECT_EQ(FileBytes(second), file);
}

}  // namespace
