// Program names: entries made and named, their unique list ids, the standard bank select, a
// track's list and program found from its first events, and the lists kept
// in their companion file.
#include "midi/files/program_names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "core/pascal_string_lists.h"
#include "core/random.h"
#include "midi/clock/midi_packet.h"
#include "midi/wiring.h"
#include "model/device_types.h"
#include "model/plugins_hooks.h"
#include "model/program_name_lists.h"
#include "platform/bytes.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "tests/model/track_song_fixture.h"
#include "tests/support/pascal_text.h"
#include "tests/support/test_env.h"

namespace {

// Exercises the global program name list: entries are added, searched, cloned, saved and removed,
// and each result is read back through the list block. The first fixture sets up a song whose
// current track points at one device type and port, and new entries take these over as their
// destination. Tests then change the destination or channel globals to steer the searches. The
// second fixture puts hand-made entries straight into the list, because the id search needs only
// names, ids and a sign of use.
constexpr uint8_t kSynthPort = 3;

// Byte 0 is the length and the characters follow it, with no terminating zero needed.
std::string Text(ConstStringPtr text) { return std::string(reinterpret_cast<const char*>(text + 1), text[0]); }

// Copies the contents out, so the result outlives the handle. An unset handle and an empty block
// both give an empty vector.
std::vector<uint8_t> BytesOf(Handle h) {
  if (h == 0) return {};
  const auto* p = static_cast<const uint8_t*>(TbHandleDeref(h));
  return {p, p + TbHandleSize(h)};
}

class ProgramNames : public TrackSong {
 protected:
  // The track's device type and port must be set before GetTrackDestination, since entries added
  // later are expected to carry them.
  void SetUp() override {
    WireMidi();
    MakeSong(1);
    gCurrentTrack->deviceType = kDeviceTypeRewire;
    gCurrentTrack->outputPort = kSynthPort;
    GetTrackDestination();
  }
  void TearDown() override {
    // The list is global, so it is emptied here; the tests that use indices 0 and 1 count on
    // starting without entries.
    FreeProgramNameList(&gProgramNameList, true);
    TrackSong::TearDown();
  }

  // A list for every channel, with a name for programs 0 and 5 and the
  // standard bank select of `bank`.
  int32_t AddList(const std::string& name, uint16_t bank) {
    int32_t index = -1;
    // The mask has one bit per channel, so 0xFFFF covers all sixteen. The call returns false on
    // success and hands the new index back through the pointer.
    EXPECT_FALSE(AddProgramNameEntry(0xFFFF, &index, P(name).data()));
    EXPECT_EQ(SetStandardBankSelect(index, bank), noErr);
    const Handle names = ProgramEntries(gProgramNameList)[index].names;
    EXPECT_EQ(SetPStringListItem(names, 0, P(name + " zero").data()), noErr);
    // Setting item 5 also leaves items 1 to 4 in the list as empty names, which the lookup of
    // program 1 relies on further down.
    EXPECT_EQ(SetPStringListItem(names, 5, P(name + " five").data()), noErr);
    return index;
  }
};

TEST_F(ProgramNames, EntriesAreNamedAndFreedEntriesReused) {
  int32_t first = -1;
  ASSERT_FALSE(AddProgramNameEntry(0x0200, &first, P(std::string(40, 'n')).data()));
  // This reference points into the list block, so it is used only until the next entry is added,
  // which may move that block.
  const ProgramNameEntry& entry = ProgramEntries(gProgramNameList)[first];
  EXPECT_EQ(Text(entry.name), std::string(31, 'n'));
  // The check byte is the length plus the characters, kept to 8 bits: 31 + 31 * 110 = 3441, which
  // leaves 113.
  EXPECT_EQ(entry.nameCheck, uint8_t(31 + 31 * 'n'));
  EXPECT_EQ(entry.port, kSynthPort);
  EXPECT_EQ(entry.deviceType, kDeviceTypeRewire);
  EXPECT_NE(entry.listId, 0);

  // Channel 10 only (mask bit 9).
  gProgramChannel = 9;
  // The channel counts from 0, so 9 selects bit 9 of the mask 0x0200, while 8 finds nothing.
  EXPECT_EQ(FindEntryForChannel(0), first);
  gProgramChannel = 8;
  EXPECT_EQ(FindEntryForChannel(0), -1);

  int32_t second = -1;
  ASSERT_FALSE(AddProgramNameEntry(1, &second, P("").data()));
  EXPECT_EQ(Text(ProgramEntries(gProgramNameList)[second].name), "Untitled");
  FreeProgramNameEntry(ProgramEntries(gProgramNameList) + first);
  int32_t third = -1;
  ASSERT_FALSE(AddProgramNameEntry(1, &third, P("Again").data()));
  // The freed slot is taken again before the list grows, so three additions leave a count of 2.
  EXPECT_EQ(third, first);
  EXPECT_EQ(ProgramEntryCount(gProgramNameList), 2);
}

TEST_F(ProgramNames, ATracksFirstEventsChooseItsListAndProgram) {
  // A decoy with the same programs comes first, so picking the first list or matching by program
  // alone would fail.
  AddList("Bank 5", 5);
  const int32_t wanted = AddList("Bank 131", 131);
  uint8_t msb = 0, lsb = 0;
  // Bank 131 splits into 7-bit halves: 1 * 128 + 3.
  ASSERT_TRUE(ParseBankSelect(ProgramEntries(gProgramNameList)[wanted].bankSelect, &msb, &lsb));
  EXPECT_EQ(msb, 1);
  EXPECT_EQ(lsb, 3);

  const Handle list = AttachList({Short(1, 0), Short(1, 32), Short(2, 5, 0xC0), Short(10, 7)});
  auto* records = static_cast<ShortEvent*>(TbHandleDeref(list));
  // Values for controllers 0 and 32, the two halves of the bank number: 1 and 3 select bank 131.
  records[0].data2 = 1;
  records[1].data2 = 3;
  UpdateTrackProgramFromEvents();
  EXPECT_EQ(gCurrentTrack->programNamesCode, ProgramEntries(gProgramNameList)[wanted].listId);
  EXPECT_EQ(gCurrentTrack->listProgram, 5);
  // The handle is dereferenced again, so the checks do not depend on the block staying in place
  // during the update.
  records = static_cast<ShortEvent*>(TbHandleDeref(list));
  EXPECT_EQ(records[0].flags & 0x04, 0x04);
  EXPECT_EQ(records[1].flags & 0x04, 0x04);
  EXPECT_EQ(records[2].flags & 0x08, 0x08);  // the only program change
  EXPECT_EQ(records[3].flags, 0);
  Str255 name;
  GetPStringListItem(ProgramEntries(gProgramNameList)[wanted].names, name, gCurrentTrack->listProgram);
  EXPECT_EQ(Text(name), "Bank 131 five");
}

TEST_F(ProgramNames, TheCompanionFileKeepsTheLists) {
  AddList("First", 1);
  AddList("Second", 300);
  ProgramEntries(gProgramNameList)[1].controllerNames = TbHandleNewZeroed(2);
  // This snapshot still holds the old handle values, so those fields have to be blanked before it
  // is compared with what was read.
  const std::vector<uint8_t> block = BytesOf(gProgramNameList);
  std::vector<std::vector<uint8_t>> handles;
  for (int32_t i = 0; i < 2; ++i)
    for (Handle ProgramNameEntry::*owned : kProgramEntryHandles) handles.push_back(BytesOf(ProgramEntries(gProgramNameList)[i].*owned));

  ASSERT_EQ(WriteProgramNamesFile(), noErr);
  FileSpec spec;
  ASSERT_EQ(GetProgramNamesFileSpec(&spec), noErr);
  const std::string file = ReadFileBytes(std::string(reinterpret_cast<const char*>(spec.name + 1), spec.name[0]));
  ASSERT_GE(file.size(), 2u);
  EXPECT_EQ(uint8_t(file[0]), 0x03);  // 933, big-endian
  EXPECT_EQ(uint8_t(file[1]), 0xA5);

  // With the list freed first, whatever is found afterwards must have come from the file.
  FreeProgramNameList(&gProgramNameList, true);
  ASSERT_EQ(ReadProgramNamesFile(), noErr);
  ASSERT_EQ(ProgramEntryCount(gProgramNameList), 2);
  // Runs through the saved contents in the order they were collected: entry by entry, and handle
  // by handle within each.
  size_t k = 0;
  for (int32_t i = 0; i < 2; ++i) {
    for (Handle ProgramNameEntry::*owned : kProgramEntryHandles) {
      const Handle h = ProgramEntries(gProgramNameList)[i].*owned;
      EXPECT_EQ(BytesOf(h), handles[k++]);
    }
    // Apart from the handles, every byte of the entries is as it was.
    ProgramNameEntry read = ProgramEntries(gProgramNameList)[i];
    ProgramNameEntry kept;
    std::memcpy(&kept, block.data() + i * kProgramEntrySize, sizeof kept);
    // Handle values differ after a reload even when their contents match. Only the two local
    // copies are zeroed, so the list keeps its own blocks.
    for (Handle ProgramNameEntry::*owned : kProgramEntryHandles) read.*owned = kept.*owned = 0;
    EXPECT_EQ(std::memcmp(&read, &kept, sizeof read), 0);
  }

  // A file cut inside a names block leaves the lists as they were.
  const std::string path(reinterpret_cast<const char*>(spec.name + 1), spec.name[0]);
  WriteFileBytes(path, file.substr(0, file.size() - 20));
  const std::vector<uint8_t> before = BytesOf(gProgramNameList);
  EXPECT_NE(ReadProgramNamesFile(), noErr);
  // The bytes include the handle values, so the entries must still point at the same blocks, not
  // at equal copies.
  EXPECT_EQ(BytesOf(gProgramNameList), before);
}

TEST_F(ProgramNames, ListsAreFoundCountedAndRemovedByTheirDestination) {
  const int32_t alpha = AddList("Alpha", 1);
  int32_t tenth = -1;
  ASSERT_FALSE(AddProgramNameEntry(0x0200, &tenth, P("Channel ten").data()));  // channel 10 alone
  // Moves the destination to the next port for one entry, giving a second "Alpha" that searches on
  // the first port must pass over.
  gProgramDestinationPort = kSynthPort + 1;
  int32_t other = -1;
  ASSERT_FALSE(AddProgramNameEntry(0xFFFF, &other, P("Alpha").data()));
  gProgramDestinationPort = kSynthPort;
  // A count of 128 followed by 128 zero length bytes makes a list of 128 empty names.
  const Handle names = TbHandleNewZeroed(2 + 128);
  StoreField<uint16_t>(TbHandleDeref(names), 0, 128);
  // Starts as an error, so noErr afterwards shows that the call wrote it.
  OSErr status = kErrParam;
  const int32_t synth = AddSynthProgramList(names, 131, 1234567, kOriginSynthOwn, 77, &status);
  ASSERT_EQ(status, noErr);
  ASSERT_GE(synth, 0);
  const ProgramNameEntry& made = ProgramEntries(gProgramNameList)[synth];
  // The entry takes over the handle itself, not a copy, so the test must not dispose of it.
  EXPECT_EQ(made.names, names);
  EXPECT_EQ(made.bank, 131);
  // The number 1234567 is cut to its first five digits.
  EXPECT_EQ(Text(made.abbreviation), "12345");
  EXPECT_EQ(made.originKind, kOriginSynthOwn);
  EXPECT_EQ(made.destinationId, 77u);

  struct Case {
    uint8_t channel;
    int32_t forDestination, forChannel;
  };
  // Alpha, the channel 10 list and the synth list share this port, giving 3. On channels 0 and 15
  // the channel 10 list drops out, giving 2.
  for (const Case& c : {Case{0, 3, 2}, Case{9, 3, 3}, Case{15, 3, 2}}) {
    gProgramChannel = c.channel;
    EXPECT_EQ(CountEntriesForDestination(false), c.forDestination) << int(c.channel);
    EXPECT_EQ(CountEntriesForDestination(true), c.forChannel) << int(c.channel);
  }
  // Counts across destinations, so the "Alpha" on the other port is included.
  EXPECT_EQ(CountNamedEntries(), 4);
  EXPECT_EQ(FindEntryByName(P("Alpha").data()), alpha);  // not the other destination's
  EXPECT_EQ(FindEntryByName(P("Beta").data()), -1);
  EXPECT_EQ(FindEntryByDevice(kDeviceTypeRewire, kSynthPort + 1), other);
  EXPECT_EQ(FindEntryByDevice(kDeviceTypeRewire, kSynthPort + 2), -1);

  Str255 name;
  SetCurrentProgramEntry(alpha);
  EXPECT_EQ(Text(GetProgramNameItem(5, name)), "Alpha five");
  EXPECT_EQ(Text(GetProgramNameItem(1, name)), "--");    // empty
  EXPECT_EQ(Text(GetProgramNameItem(400, name)), "--");  // missing
  SetCurrentProgramEntry(-1);
  EXPECT_EQ(Text(GetProgramNameItem(5, name)), "--");

  // Only the synth lists of the origin go, and a freed entry is no longer
  // the one the dialogs work on.
  SetCurrentProgramEntry(synth);
  // The synth list has the other origin, so this call must leave it and the current entry alone.
  RemoveSynthEntries(kSynthPort, kOriginSynthMade);
  EXPECT_EQ(gCurrentProgramEntry, synth);
  RemoveSynthEntries(0, kOriginSynthOwn);
  EXPECT_EQ(gCurrentProgramEntry, -1);
  // A freed entry keeps its slot with its names handle at 0, so the other indices stay valid.
  EXPECT_EQ(ProgramEntries(gProgramNameList)[synth].names, 0u);
  EXPECT_NE(ProgramEntries(gProgramNameList)[other].names, 0u);
  EXPECT_EQ(CountNamedEntries(), 3);
}

TEST_F(ProgramNames, AClonedListOwnsCopiesAndAFailedCloneGivesNoList) {
  AddList("First", 1);
  const int32_t second = AddList("Second", 2);
  Handle copy = 0;
  ASSERT_EQ(CloneProgramNameList(&copy), noErr);
  ASSERT_EQ(ProgramEntryCount(copy), 2);
  for (int32_t i = 0; i < 2; ++i)
    for (Handle ProgramNameEntry::*owned : kProgramEntryHandles) {
      const Handle original = ProgramEntries(gProgramNameList)[i].*owned;
      const Handle cloned = ProgramEntries(copy)[i].*owned;
      EXPECT_EQ(BytesOf(cloned), BytesOf(original));
      // Unset handles are 0 on both sides, so only set ones can be required to differ.
      if (original != 0) EXPECT_NE(cloned, original);
    }
  FreeProgramNameList(&copy, true);

  // The second entry's names are too large to copy under the limit.
  TbHandleResize(ProgramEntries(gProgramNameList)[second].names, 1 << 20);
  ASSERT_EQ(TbMemoryLastError(), noErr);
  const int64_t probe = int64_t(1) << 30;
  TbMemorySetLimit(probe);
  // With a known limit in force, the limit minus the free bytes gives the bytes in use. The next
  // limit allows 200,000 more, too few for the names block of 1,048,576 bytes.
  const int64_t held = probe - TbMemoryFreeBytes();
  TbMemorySetLimit(held + 200000);
  // A value other than 0, so the final check proves that the failed clone cleared it.
  copy = 1;
  EXPECT_EQ(CloneProgramNameList(&copy), kErrMemFull);
  TbMemorySetLimit(kNoMemoryLimit);
  EXPECT_EQ(copy, 0u);
}

// Global because the hook is a plain function, with no object to keep the packets in.
std::vector<std::vector<uint8_t>> gSentToSynth;
void RecordSynthPacket(const MidiPacket* packet, uint8_t port) {
  gSentToSynth.push_back({port, packet->data[0], packet->data[1], packet->data[2]});
}

TEST_F(ProgramNames, AChosenListIsBoundAndItsBankSelectSentOnTheChannel) {
  gProgramDestinationType = kDeviceTypeSoftSynth;
  gProgramChannel = 4;
  const int32_t index = AddList("Synth", 131);
  ProgramNameEntry& entry = ProgramEntries(gProgramNameList)[index];
  // Spoils the binding and port, so the checks below can pass only if the bind call sets them
  // again.
  entry.bound = 0;
  entry.port = 9;
  BindEntryToCurrentDestination(index);
  EXPECT_EQ(entry.bound, 1);
  EXPECT_EQ(entry.port, kSynthPort);
  EXPECT_EQ(entry.deviceType, kDeviceTypeSoftSynth);

  // The hooks are shared by the whole program, so they are put back once the packets are recorded.
  const PluginHostHooks saved = gPluginHost;
  gPluginHost.DeliverToSynthPort = RecordSynthPacket;
  gSentToSynth.clear();
  SendBankSelect(index);
  // Neither -1 nor the index one past the end names an entry, so these two calls must add no
  // packets.
  SendBankSelect(-1);
  SendBankSelect(index + 1);
  gPluginHost = saved;
  // Status 0xB4 is a control change on channel index 4. Controller 0 carries 1 and controller 32
  // carries 3, which make bank 131.
  const std::vector<std::vector<uint8_t>> expected = {{kSynthPort, 0xB4, 0, 1}, {kSynthPort, 0xB4, 32, 3}};
  EXPECT_EQ(gSentToSynth, expected);
}

// Entries of a list as the id search sees them: a name, an id, and in use
// while a names handle is set (never dereferenced here).
class ProgramListIds : public ::testing::Test {
 protected:
  void TearDown() override {
    // Disposes of the list block alone, because the names handles in these entries are made-up
    // values that must not be freed.
    if (gProgramNameList) TbHandleDispose(gProgramNameList);
    gProgramNameList = 0;
  }
  static ProgramNameEntry Entry(const std::string& name, uint16_t id, bool inUse) {
    ProgramNameEntry entry{};
    entry.name[0] = uint8_t(name.size());
    std::memcpy(entry.name + 1, name.data(), name.size());
    entry.listId = id;
    entry.names = inUse ? Handle(0x1234) : Handle(0);
    return entry;
  }
  // Overwrites the list handle without disposing of an earlier one, so call it at most once per
  // test.
  void SetList(const std::vector<ProgramNameEntry>& entries) {
    ASSERT_EQ(TbHandleFromBytes(entries.data(), &gProgramNameList, int32_t(entries.size() * sizeof(ProgramNameEntry))),
              noErr);
  }
};

TEST_F(ProgramListIds, FromTheNameAndPastIdsInUse) {
  const ProgramNameEntry gm = Entry("GM", 0, false);
  // The first character times 512 plus the second: 71 * 512 + 77 = 36429.
  EXPECT_EQ(UniqueProgramListId(gm, 0), 'G' * 512 + 'M');

  // The name gives 36429, which is taken, and the next id belongs to an entry earlier in the list.
  // One forward pass would miss that clash, so the search must look at the whole list again after
  // each step.
  SetList({Entry("GS", 36430, true), Entry("GM", 36429, true), Entry("free", 36431, false)});
  EXPECT_EQ(UniqueProgramListId(gm, 0), 36431);  // the free entry's id does not count
  // A wanted id other than 0 is used in place of the one from the name, and is moved up only when
  // it is taken.
  EXPECT_EQ(UniqueProgramListId(gm, 500), 500);
  EXPECT_EQ(UniqueProgramListId(gm, 36430), 36431);
}

TEST_F(ProgramListIds, WrapsPastTheTopId) {
  SetList({Entry("a", 65535, true), Entry("b", 0, true)});
  // 65535 is taken, the next id wraps to 0, which is taken too, and 1 is free.
  EXPECT_EQ(UniqueProgramListId(Entry("z", 0, false), 65535), 1);
}

TEST_F(ProgramListIds, EmptyNameDrawsARandomIdAndDamagedLengthIsBounded) {
  gRandomState = {0, 0, 0, 0, 1234};  // next sample 1234
  EXPECT_EQ(UniqueProgramListId(Entry("", 0, false), 0), 1234);

  // A length byte of 200 sums only the 31 characters the field holds.
  ProgramNameEntry damaged = Entry(std::string(31, 'a'), 0, false);
  damaged.name[0] = 200;
  auto* bytes = reinterpret_cast<uint8_t*>(&damaged);
  // Fills what follows the name with 0xFF, so reading past the 31 characters would change the sum.
  std::fill(bytes + offsetof(ProgramNameEntry, flags), bytes + sizeof damaged, 0xFF);
  // The first character counts 512 times and the other 30 once each: 49664 + 2910 = 52574.
  EXPECT_EQ(UniqueProgramListId(damaged, 0), uint16_t('a' * 512 + 30 * 'a'));
}

}  // namespace
