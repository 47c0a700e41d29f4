// The outputs table: making outputs from the ports, naming them, growing the
// table around its aux busses and master, deleting outputs with the track
// references renumbered in every section, a track's destination through the
// table, sends to outputs through the loopback ports, and the table through
// a song document written and read back.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "midi/ports/device_names.h"
#include "midi/ports/midi_devices.h"
#include "midi/ports/output_names.h"
#include "midi/ports/outputs_table.h"
#include "midi/ports/outputs_table_sends.h"
#include "midi/wiring.h"
#include "midi/ports/port_table.h"
#include "model/outputs_table_records.h"
#include "model/send_routines.h"
#include "model/track_outputs.h"
#include "platform/memory.h"
#include "tests/docs/document_test_song.h"
#include "tests/model/track_song_fixture.h"

namespace {

// The two names differ in their last character, which the twelve-character output names cut off.
// Outputs of both ports therefore read "Kestel Loopb-1" and so on, and tests tell the ports apart
// by table index.
constexpr char kLoop1[] = "Kestel Loopback 1";
constexpr char kLoop2[] = "Kestel Loopback 2";

// Reads a length-prefixed string: text[0] is the character count and the characters follow from
// text[1], with no terminating zero needed.
std::string Text(ConstStringPtr text) { return std::string(reinterpret_cast<const char*>(text + 1), text[0]); }

// Builds the same length-prefixed form. The length must fit one byte, so text is limited to 255
// characters. Callers pass data() of a temporary, which lives until the end of the full call
// expression and no longer.
std::vector<uint8_t> PString(const std::string& text) {
  std::vector<uint8_t> out(text.size() + 1);
  out[0] = uint8_t(text.size());
  std::memcpy(out.data() + 1, text.data(), text.size());
  return out;
}

class OutputsTable : public TrackSong {
 protected:
  void SetUp() override {
    WireMidi();
    MakeSong(3);
  }

  // The ports, their counts and the loopback presence are global, so they are put back here for
  // the next test. Devices are closed before the port table goes, and the handles owned by the
  // output records are freed while the table can still be walked, before the base class tears the
  // song down.
  void TearDown() override {
    CloseMidiDevices();
    if (gMidiPorts != 0) TbHandleDispose(gMidiPorts);
    gMidiPorts = 0;
    gMidiPortCount = 0;
    gListedPortCount = 0;
    MidiLoopbackSetPresent(0, true);
    MidiLoopbackSetPresent(1, true);
    MidiDevicesPoll();
    for (int32_t i = 0; i < OutputRecordCount(); ++i) FreeChannelHandles(&gOutputs[i]);
    TrackSong::TearDown();
  }

  // The port table of the loopback ports that are plugged in, with their
  // outputs open.
  void OpenPorts(bool loop1, bool loop2) {
    // Presence has to be set and polled before the devices are counted and opened, and the port
    // table is reconciled last, against what was opened.
    MidiLoopbackSetPresent(0, loop1);
    MidiLoopbackSetPresent(1, loop2);
    MidiDevicesPoll();
    std::memset(&gMidiSetup, 0, sizeof(gMidiSetup));
    CountMidiDevices();
    // A failed assertion leaves this helper and not the calling test, which is why tests that need
    // a port look up its index afterwards.
    ASSERT_EQ(OpenMidiOutputs(), 0);
    // Anything sent while the outputs were being opened is dropped, so later counts and reads see
    // the test's own messages.
    MidiLoopbackClearSent(0);
    MidiLoopbackClearSent(1);
    ReconcilePortTable(false);
  }

  // Looks a port up by the hash of its name. An entry with hash 0 ends the used part of the table,
  // so the search stops there. Returns -1 when the name is not found.
  static int32_t PortIndexOf(const char* name) {
    for (int32_t i = 0; const MidiPort* port = PortTableEntry(i); ++i) {
      if (port->hash == 0) break;
      if (port->hash == HashDeviceName(name, false)) return i;
    }
    return -1;
  }

};

TEST_F(OutputsTable, ATableOfOneRecordIsTheMasterAlone) {
  MakeOutputs(0, 0);
  EXPECT_EQ(OutputRecordCount(), 1);
  EXPECT_EQ(gMainOutputCount, 0);
  EXPECT_EQ(gAuxChannelCount, 0);
  EXPECT_EQ(GetMasterOutput(), &gOutputs[0]);

  // The master never counts as an aux buss, whatever its flags say.
  gOutputs[0].flags = kOutputAuxBuss;
  RecountOutputs();
  EXPECT_EQ(gAuxChannelCount, 0);
  // Recounting also clears the flag in the record itself. The unary plus hands the test macro a
  // plain value instead of a reference to the record's field.
  EXPECT_EQ(+gOutputs[0].flags & kOutputAuxBuss, 0);
}

TEST_F(OutputsTable, MakeOutputsFromPortsGivesOneOutputPerServedChannel) {
  OpenPorts(true, false);
  // Records lie in the order main outputs, aux busses, master. Here that is main output 0, aux
  // buss 1 and master 2; the sixteen outputs of the port go in at 1 to 16, pushing the aux buss to
  // 17 and the master to 18.
  MakeOutputs(1, 1);
  gOutputs[1].volume = 90;  // the aux buss
  gOutputs[2].volume = 100;  // the master
  const int32_t port = PortIndexOf(kLoop1);
  ASSERT_GE(port, 0);
  ASSERT_EQ(MakeOutputsFromPorts(false), noErr);
  ASSERT_EQ(gMainOutputCount, 17);
  EXPECT_EQ(gAuxChannelCount, 1);
  EXPECT_EQ(+gOutputs[17].volume, 90);
  EXPECT_EQ(+gOutputs[18].volume, 100);
  for (int32_t channel = 0; channel < 16; ++channel) {
    SCOPED_TRACE(channel);
    const OutputChannel& output = gOutputs[1 + channel];
    EXPECT_EQ(Text(output.name), "Kestel Loopb-" + std::to_string(channel + 1));
    EXPECT_EQ(output.slotType[0], kDeviceTypeMidiPort);
    EXPECT_EQ(output.slotPort[0], port);
    EXPECT_EQ(output.slotChannel[0], channel);
    // The record's port id is brought to a signed 16-bit value before it is compared with the id
    // in the port table.
    EXPECT_EQ(int16_t(output.slotPortId[0]), PortTableEntry(port)->id);
    // Bit 0 stands for slot 0, the one slot in use. The routine is stored as an id and has to be
    // turned back into a function before it can be compared.
    EXPECT_EQ(output.slotMask, 1);
    EXPECT_EQ(SendRoutineFromId(output.slotRoutine[0]), &SendShortToPortIndex);
    EXPECT_EQ(output.volume, 127);
    EXPECT_EQ(output.pan, 64);
    EXPECT_EQ(output.startProgram, kNoProgram);
  }

  // Replacing: only the outputs of the ports, the aux buss and master kept.
  ASSERT_EQ(MakeOutputsFromPorts(true), noErr);
  EXPECT_EQ(gMainOutputCount, 16);
  EXPECT_EQ(gAuxChannelCount, 1);
  EXPECT_EQ(Text(gOutputs[0].name), "Kestel Loopb-1");
  // The earlier seventeen main outputs are gone: sixteen new ones fill 0 to 15, the aux buss is at
  // 16 and the master, known by its volume of 100, at 17.
  EXPECT_EQ(+gOutputs[17].volume, 100);
}

TEST_F(OutputsTable, MakeOutputsFromPortsStopsAt254AndNeedsAPresentPort) {
  OpenPorts(true, true);
  MakeOutputs(240, 0);
  // Two ports of sixteen channels ask for 32 outputs on top of 240, which makes 272. The table is
  // filled up to the limit, the rest are left out, and the call still reports success. The
  // master's record comes on top of the limit.
  ASSERT_EQ(MakeOutputsFromPorts(false), noErr);
  EXPECT_EQ(gMainOutputCount, kMaxMainOutputs);
  EXPECT_EQ(OutputRecordCount(), kMaxMainOutputs + 1);

  // Ports that serve no channel, or are not present, give nothing.
  for (int32_t i = 0; MidiPort* port = PortTableEntry(i); ++i) {
    if (port->hash == 0) break;
    port->channelMask = 0;
  }
  DisposeHandleAndClear(&gOutputsHandle);
  MakeOutputs(2, 0);
  // Although replacing was asked for, the two existing outputs survive: with nothing to make, the
  // call fails and leaves the table as it was.
  EXPECT_EQ(MakeOutputsFromPorts(true), -2079);
  EXPECT_EQ(gMainOutputCount, 2);
}

TEST_F(OutputsTable, SetOutputNameKeepsTwelveCharactersAndAddsTheChannel) {
  OpenPorts(true, false);
  // The name is cut to twelve characters, then trailing spaces and after them trailing dashes are
  // dropped. "Piano - " loses its last space and then the dash, but keeps the space before it,
  // giving "Piano -1". "A very long name" is cut just after a space, which goes too. A name of
  // dashes alone leaves the suffix.
  const struct {
    std::string name;
    uint8_t channel;
    std::string expected;
  } cases[] = {
      {"Piano", 0, "Piano-1"},
      {"Piano--  ", 0, "Piano-1"},
      {"Piano - ", 0, "Piano -1"},
      {"A very long name", 9, "A very long-10"},
      {"Twelve chars-xyz", 15, "Twelve chars-16"},
      {"---", 3, "-4"},
  };
  OutputChannel record{};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Channels are stored from 0 and shown from 1, so channel 9 ends the name with "-10".
    record.slotChannel[0] = c.channel;
    SetOutputName(&record, PString(c.name).data());
    EXPECT_EQ(Text(record.name), c.expected);
  }
  // Without a name the output is named after its port.
  record.slotType[0] = kDeviceTypeMidiPort;
  record.slotPort[0] = uint8_t(PortIndexOf(kLoop1));
  record.slotChannel[0] = 4;
  SetOutputName(&record, nullptr);
  EXPECT_EQ(Text(record.name), "Kestel Loopb-5");
}

TEST_F(OutputsTable, InitOutputRecordMakesAFreshOutput) {
  OutputChannel record;
  // Filling the record with a pattern first exposes a field that the initialisation forgets to
  // write, which a zeroed record would hide.
  std::memset(&record, 0xAB, sizeof(record));
  // Channel 0x13 is 19, and 19 - 16 = 3, which the name shows as "-4".
  InitOutputRecord(&record, 0x13, kDeviceTypeMidiPort, 1, PString("Strings").data(), 0x1234);
  EXPECT_EQ(+record.flags, kOutputMadeByInit);
  EXPECT_EQ(record.slotChannel[0], 3);  // MIDI channels wrap after 16
  EXPECT_EQ(record.slotPort[0], 1);
  EXPECT_EQ(record.slotPortId[0], 0x1234);
  EXPECT_EQ(record.bendRange, 2);
  EXPECT_EQ(+record.volumeController, 7);
  EXPECT_EQ(record.panController, 10);
  EXPECT_EQ(record.vibratoController, 1);
  EXPECT_EQ(+record.gain, 0x8000u);
  EXPECT_EQ(record.sends[7].pan, 64);
  EXPECT_EQ(record.sends[7].flags, 80);
  EXPECT_EQ(+record.storedSysex, 0u);
  EXPECT_EQ(Text(record.name), "Strings-4");

  // A soft synth's long name keeps its first and last six characters.
  InitOutputRecord(&record, 0, kDeviceTypeSoftSynth, 3, PString("Grand Piano Deluxe").data(), 0);
  // The first six characters are "Grand " with its space and the last six "Deluxe", which together
  // make exactly twelve.
  EXPECT_EQ(Text(record.name), "Grand Deluxe-1");

  // An output that is off uses no slot.
  InitOutputRecord(&record, 0, kDeviceTypeOff, 0, PString("Off").data(), 0);
  EXPECT_EQ(record.slotMask, 0);
  EXPECT_EQ(record.slotRoutine[0], 0u);
}

TEST_F(OutputsTable, AddingAnOutputKeepsTheAuxBussesAndTheMasterLast) {
  MakeOutputs(2, 2);
  // The pans serve as markers: 11 and 12 follow the two aux busses and 13 the master when the new
  // output takes index 2.
  gOutputs[2].pan = 11;
  gOutputs[3].pan = 12;
  gOutputs[4].pan = 13;
  OutputChannel source{};
  InitOutputRecord(&source, 5, kDeviceTypeMidiPort, 0, PString("Bass").data(), 0);
  source.storedSysex = TbHandleNewZeroed(8);
  ASSERT_EQ(AddOutput(&source), noErr);
  ASSERT_EQ(gMainOutputCount, 3);
  EXPECT_EQ(gAuxChannelCount, 2);
  EXPECT_EQ(Text(gOutputs[2].name), "Bass-6");
  EXPECT_EQ(gOutputs[3].pan, 11);
  EXPECT_EQ(gOutputs[4].pan, 12);
  EXPECT_EQ(gOutputs[5].pan, 13);
  // The copy owns its own stored SysEx.
  EXPECT_NE(+gOutputs[2].storedSysex, 0u);
  // Two records sharing one handle would dispose of it twice, since the teardown frees the handles
  // of every record and this test frees the source's own.
  EXPECT_NE(+gOutputs[2].storedSysex, +source.storedSysex);
  TbHandleDispose(source.storedSysex);

  // A copy of a record of the table itself, which moves as it grows.
  ASSERT_EQ(AddOutput(&gOutputs[2]), noErr);
  EXPECT_EQ(gMainOutputCount, 4);
  EXPECT_EQ(Text(gOutputs[3].name), "Bass-6");
  EXPECT_NE(+gOutputs[3].storedSysex, +gOutputs[2].storedSysex);
}

TEST_F(OutputsTable, DeletingOutputsRenumbersTheTracksOfEverySection) {
  MakeOutputs(6, 1);
  Track* on5 = OnOutput(0, 5);
  Track* on3 = OnOutput(1, 3);
  // The track gets a destination of its own that differs from its output's, so the fallback after
  // the deletion can be recognised.
  on3->deviceType = kDeviceTypeMidiPort;
  on3->outputPort = 9;
  Track* none = OnOutput(2, 0);
  none->outputs[0] = 0xFFFF;  // names no output
  // A second section whose track plays through output 4 (entry 0) and, as an
  // audio track, its slot-7 entry through output 2.
  Handle second = TbHandleNewZeroed(kSectionHeaderSize + kTrackRecordSize);
  ASSERT_NE(second, 0u);
  gSectionHandles[1] = second;
  auto* block = static_cast<Section*>(TbHandleLock(second));
  block->trackCount = 1;
  Track* other = SectionFirstTrack(block);
  other->recordSize = kTrackRecordSize;
  other->playFlags = kTrackMultiOutput;
  other->audioFlags = kTrackAudioSecondSlot;
  other->outputCount = 1;
  // An entry holds the output index in its high byte, so output 4 is 0x0400. The value 0xFFFF
  // stands for no output.
  other->outputs[0] = 4 << 8;
  other->outputs[7] = 2 << 8;

  // Callers mark outputs with a flag bit and pass the number of that bit, here 4, to the deletion.
  gOutputs[3].flags |= 1u << 4;
  gCurrentOutputIndex = 5;
  DeleteFlaggedOutputs(4);
  ASSERT_EQ(gMainOutputCount, 5);
  EXPECT_EQ(gAuxChannelCount, 1);
  // The track pointers are fetched again after the deletion instead of trusting that the records
  // stayed where they were.
  on5 = TrackAt(0);
  on3 = TrackAt(1);
  none = TrackAt(2);
  // References above the deleted output 3 go down by one, so 5 becomes 4 and, in the second
  // section, 4 becomes 3. The reference to 2 lies below it and stays.
  EXPECT_EQ(on5->outputs[0], 4 << 8);
  EXPECT_TRUE(on5->playFlags & kTrackMultiOutput);
  // The track on the deleted output plays to its own destination now.
  EXPECT_FALSE(on3->playFlags & kTrackMultiOutput);
  // The entry itself keeps its old number. With the multi-output flag off it is no longer
  // consulted, and the track's own port 9 is used.
  EXPECT_EQ(on3->outputs[0], 3 << 8);
  int32_t port = 0;
  int32_t type = 0;
  int32_t channel = 0;
  GetTrackOutput(0, &port, &type, &channel, on3);
  EXPECT_EQ(type, kDeviceTypeMidiPort);
  EXPECT_EQ(port, 9);
  EXPECT_EQ(none->outputs[0], 0xFFFF);
  block = static_cast<Section*>(TbHandleDeref(second));
  other = SectionFirstTrack(block);
  EXPECT_EQ(other->outputs[0], 3 << 8);
  EXPECT_EQ(other->outputs[7], 2 << 8);
  EXPECT_EQ(gCurrentOutputIndex, 0);
  // The first slots' channels started out equal to the indexes. With record 3 removed they read 0,
  // 1, 2, 4, 5, which shows that the right record went.
  for (int32_t i = 0; i < gMainOutputCount; ++i) EXPECT_EQ(gOutputs[i].slotChannel[0], i < 3 ? i : i + 1);

  // With the mixer's modes an entry on a deleted output names no output.
  gOutputs[0].flags |= 1u << 7;
  // This call changes references and removes no record. Output 0 carries bit 7, so a reference to
  // 4 becomes 3 and one to 3 becomes 2, while the table keeps its five main outputs.
  RenumberOutputsForDelete(0, 7);
  EXPECT_EQ(TrackAt(0)->outputs[0], 3 << 8);
  other = SectionFirstTrack(static_cast<Section*>(TbHandleDeref(second)));
  EXPECT_EQ(other->outputs[0], 2 << 8);

  // Nothing flagged: nothing changes.
  DeleteFlaggedOutputs(6);
  EXPECT_EQ(gMainOutputCount, 5);
  TbHandleDispose(second);
  // The list entry is cleared along with the handle, so that later code does not reach the
  // disposed section.
  gSectionHandles[1] = 0;
}

TEST_F(OutputsTable, InsertingOutputsMovesTheTrackReferencesUp) {
  MakeOutputs(4, 0);
  OnOutput(0, 1);
  OnOutput(1, 3);
  OnOutput(2, 0)->outputs[0] = 0xFFFF;
  // Two outputs go in at index 2. The reference to 1 lies below and stays, the one to 3 becomes 3
  // + 2 = 5, and the track that named no output comes back on output 1.
  RenumberOutputsForInsert(2, 2, 1);
  EXPECT_EQ(TrackAt(0)->outputs[0], 1 << 8);
  EXPECT_EQ(TrackAt(1)->outputs[0], 5 << 8);
  EXPECT_EQ(TrackAt(2)->outputs[0], 1 << 8);
}

TEST_F(OutputsTable, ATrackFindsItsDestinationThroughItsOutput) {
  MakeOutputs(3, 1);
  // Ports, channels and bend ranges differ by output and slot, so a wrong record or slot shows in
  // the result. Slot 0 keeps the channel equal to the output's index.
  for (int32_t i = 0; i < 3; ++i) {
    gOutputs[i].slotType[0] = kDeviceTypeMidiPort;
    gOutputs[i].slotPort[0] = uint8_t(10 + i);
    gOutputs[i].slotType[2] = kDeviceTypeSoftSynth;
    gOutputs[i].slotPort[2] = uint8_t(20 + i);
    gOutputs[i].slotChannel[2] = 9;
    gOutputs[i].bendRange = uint8_t(12 + i);
  }
  Track* own = TrackAt(1);
  own->deviceType = kDeviceTypeRewire;
  own->outputPort = 4;
  // The low four bits of 0x35 give MIDI channel 5.
  own->channel = 0x35;
  own->bendRange = 7;
  // An output index past the end falls back to the last main output, here 2, and not to the aux
  // buss at index 3. A slot of 8 or more yields zeros for port, type and channel.
  const struct {
    const char* title;
    int32_t trackIndex;
    int32_t output;  // -1: the track's own destination
    int32_t slot;
    int32_t port;
    int32_t type;
    int32_t channel;
  } cases[] = {
      {"slot 0 of its output", 0, 1, 0, 11, kDeviceTypeMidiPort, 1},
      {"another slot of its output", 0, 1, 2, 21, kDeviceTypeSoftSynth, 9},
      {"an index past the main outputs plays through the last", 0, 9, 0, 12, kDeviceTypeMidiPort, 2},
      {"its own destination", 1, -1, 0, 4, kDeviceTypeRewire, 5},
      {"a slot outside the output's eight", 0, 1, 8, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    Track* t = TrackAt(c.trackIndex);
    if (c.output >= 0) {
      OnOutput(c.trackIndex, c.output);
      // The track's own destination is zeroed, so values found below must come from the output.
      t->deviceType = 0;
      t->outputPort = 0;
      t->channel = 0;
    }
    // Starting from -1 shows that the call writes all three results, including the zeros for a
    // slot out of range.
    int32_t port = -1;
    int32_t type = -1;
    int32_t channel = -1;
    GetTrackOutput(c.slot, &port, &type, &channel, t);
    EXPECT_EQ(port, c.port);
    EXPECT_EQ(type, c.type);
    EXPECT_EQ(channel, c.channel);
    EXPECT_EQ(gOutputSlotIndex, c.slot);
  }
  // The current track's index and pitch-bend range, and the no-output kind.
  SetCurrentTrackIndex(0);
  OnOutput(0, 9);
  EXPECT_EQ(GetTrackOutputIndex(), 2);
  EXPECT_EQ(GetTrackSlotOutputIndex(0), 2);
  EXPECT_EQ(gCurrentOutputIndex, 2);
  // The range comes from the output in use, 12 + 2 = 14, and not from the track.
  EXPECT_EQ(GetTrackPitchBendRange(), 14);
  TrackAt(0)->kind = kTrackKindNoOutput;
  int32_t port = -1;
  int32_t type = -1;
  int32_t channel = -1;
  // A null track means the current one. A track of the no-output kind gets type 0 even though it
  // still has an output entry.
  GetTrackOutput(0, &port, &type, &channel, nullptr);
  EXPECT_EQ(type, 0);
  SetCurrentTrackIndex(1);
  // Index -1 reports a track that plays to its own destination, and its bend range is then read
  // from the track itself.
  EXPECT_EQ(GetTrackOutputIndex(), -1);
  EXPECT_EQ(GetTrackPitchBendRange(), 7);
}

TEST_F(OutputsTable, TheCurrentOutputSendsThroughItsFirstSlot) {
  MakeOutputs(2, 1);
  // Output 0 alone is given a slot to send through. The checks then cover an unused main output
  // and index 2, which equals the main output count and so lies past the main outputs.
  SetOutputPorts(&gOutputs[0], 1);
  gCurrentOutputIndex = 0;
  EXPECT_NE(GetCurrentOutputSendRoutine(), nullptr);
  gCurrentOutputIndex = 1;  // slot 0 not in use
  EXPECT_EQ(GetCurrentOutputSendRoutine(), nullptr);
  gCurrentOutputIndex = 2;  // the aux buss
  EXPECT_EQ(GetCurrentOutputSendRoutine(), nullptr);
}

TEST_F(OutputsTable, WalksVisitTheRecordsWithTheirIndexCurrent) {
  MakeOutputs(3, 1);
  // The walk changes the global index while it runs and must put it back, so an unlikely value is
  // set beforehand to be found again afterwards.
  gCurrentOutputIndex = 7;
  std::vector<int32_t> seen;
  // The callback is a plain function pointer and cannot capture, so the vector travels through the
  // data argument.
  ForEachOutput([](OutputChannel*, void* data) { static_cast<std::vector<int32_t>*>(data)->push_back(gCurrentOutputIndex); },
                &seen, gMainOutputCount);
  EXPECT_EQ(seen, (std::vector<int32_t>{0, 1, 2}));
  EXPECT_EQ(gCurrentOutputIndex, 7);
  // A search ends at the first record for which the callback returns something other than null,
  // and returns that. The main outputs are 0 to 2, so a search over them misses the aux buss at 3.
  // A zero handle gives null.
  auto isAux = [](OutputChannel* record, void*) -> void* { return (record->flags & kOutputAuxBuss) ? record : nullptr; };
  EXPECT_EQ(FindOutput(isAux, nullptr, gMainOutputCount), nullptr);
  EXPECT_EQ(FindOutputIncludingAuxAndMaster(isAux, nullptr), &gOutputs[3]);
  EXPECT_EQ(ForEachOutputIn(gOutputsHandle, isAux, nullptr), &gOutputs[3]);
  EXPECT_EQ(ForEachOutputIn(0, isAux, nullptr), nullptr);
}

TEST_F(OutputsTable, MessagesGoOutOnTheOutputsChannelAndPort) {
  OpenPorts(true, true);
  MakeOutputs(1, 0);
  InitOutputRecord(&gOutputs[0], 2, kDeviceTypeMidiPort, PortIndexOf(kLoop2), nullptr, 0);
  const uint8_t program[] = {0xC0, 5};
  // The message's channel is replaced by the output's: program change 0xC0 goes out as 0xC2 on
  // channel 2. The last argument is the length, two bytes here.
  SendShortToOutput(program, &gOutputs[0], 2);
  ASSERT_TRUE(MidiLoopbackWaitSent(1, 1, 5000));
  MidiLoopbackMessage sent;
  ASSERT_TRUE(MidiLoopbackNextSent(1, &sent));
  EXPECT_EQ(sent.bytes, (std::vector<uint8_t>{0xC2, 5}));
  // The value comes before the controller number in this call: value 64 for controller 10 goes out
  // as 0xB2, 10, 64.
  SendControllerToOutput(&gOutputs[0], 64, 10);
  ASSERT_TRUE(MidiLoopbackWaitSent(1, 1, 5000));
  ASSERT_TRUE(MidiLoopbackNextSent(1, &sent));
  EXPECT_EQ(sent.bytes, (std::vector<uint8_t>{0xB2, 10, 64}));
  EXPECT_EQ(MidiLoopbackSentCount(0), 0);
}

TEST_F(OutputsTable, AllNotesOffReachesEveryChannelOfEveryPort) {
  OpenPorts(true, true);
  SendAllNotesOff();
  for (int32_t port = 0; port < 2; ++port) {
    SCOPED_TRACE(port);
    ASSERT_TRUE(MidiLoopbackWaitSent(port, 16, 5000));
    for (uint8_t channel = 0; channel < 16; ++channel) {
      MidiLoopbackMessage sent;
      ASSERT_TRUE(MidiLoopbackNextSent(port, &sent));
      // Controller 123 with value 0 is All Notes Off. It is sent once per channel, in channel
      // order.
      EXPECT_EQ(sent.bytes, (std::vector<uint8_t>{uint8_t(0xB0 | channel), 123, 0}));
    }
  }
}

// The outputs table made from the ports goes through a song document and
// comes back with every stored field; run-time fields are rebuilt.
class OutputsRoundTrip : public DocumentSong {
 protected:
  // Reading the document reconciles its port table with the open devices
  // through the real engine.
  void SetUp() override {
    DocumentSong::SetUp();
    WireMidi();
    std::memset(&gMidiSetup, 0, sizeof(gMidiSetup));
    CountMidiDevices();
    ASSERT_EQ(OpenMidiOutputs(), 0);
  }
  void TearDown() override {
    DocumentSong::TearDown();
    CloseMidiDevices();
    gMidiPortCount = 0;
    gListedPortCount = 0;
  }
};

// Offsets of the fields that are not carried by a document: the mixer's
// handles (34-59), words cleared on reading (124, 164, 176), send routines
// and the engine's run-time data (180-255).
bool IsStoredByte(int32_t offset) {
  // The offset counts from the start of one record, so callers first reduce an offset into the
  // table by the record size.
  if (offset >= 34 && offset < 60) return false;
  if (offset == 124 || offset == 125 || offset == 164 || offset == 165 || offset == 176 || offset == 177) return false;
  return offset < 180;
}

TEST_F(OutputsRoundTrip, TheOutputsTableComesBackFromADocument) {
  BuildSong();
  ASSERT_EQ(MakeOutputsFromPorts(true), noErr);
  ASSERT_GT(gMainOutputCount, 16);
  // The record is fetched after the outputs are made, because the table may move as it grows.
  OutputChannel* first = GetOutputRecord(0);
  first->volume = 90;
  first->pan = 20;
  first->programListId = 0x0203;
  first->bankWord = 0x1234;
  first->vibratoDepth = 25;
  first->vibratoDelta = -480;
  first->sends[3].value = 0x4567;
  // Outputs 0 and 1 form group 1.
  first->groupNext = 2;
  first->groupNumber = 1;
  // Group links count outputs from 1, leaving 0 for no neighbour: next 2 in output 0 names output
  // 1, and previous 1 in output 1 names output 0.
  GetOutputRecord(1)->groupPrevious = 1;
  GetOutputRecord(1)->groupNumber = 1;
  first->slotPortId[5] = 0x7654;
  SetOutputName(first, PString("Lead Synth").data());
  std::vector<uint8_t> before(size_t(OutputRecordCount()) * kOutputChannelSize);
  // The copy covers the aux busses and the master as well as the main outputs.
  std::memcpy(before.data(), gOutputs, before.size());
  const int32_t main = gMainOutputCount;
  const int32_t aux = gAuxChannelCount;

  const std::string path = MakeTestFolder("outputs_roundtrip") + "/song.bysq";
  ASSERT_EQ(WriteTo(path), noErr);
  // The table is thrown away and its cached pointer refreshed, so whatever is found after reading
  // must have come from the document.
  DisposeHandleAndClear(&gOutputsHandle);
  RefreshOutputsPointer();
  ReadFrom(path);
  EXPECT_TRUE(Messages().empty());

  // Equal sizes are required before the bytes are compared, or the loop below could read past the
  // end of the new table.
  ASSERT_EQ(OutputRecordCount() * kOutputChannelSize, int32_t(before.size()));
  EXPECT_EQ(gMainOutputCount, main);
  EXPECT_EQ(gAuxChannelCount, aux);
  const auto* after = reinterpret_cast<const uint8_t*>(gOutputs);
  for (int32_t offset = 0; offset < int32_t(before.size()); ++offset) {
    if (!IsStoredByte(offset % kOutputChannelSize)) continue;
    ASSERT_EQ(after[offset], before[size_t(offset)]) << "record " << offset / kOutputChannelSize << " byte "
                                                     << offset % kOutputChannelSize;
  }
  EXPECT_EQ(Text(GetOutputRecord(0)->name), "Lead Synth-1");
  // The word was set to 0x1234 before writing and is cleared on reading, so it is checked apart
  // from the byte comparison.
  EXPECT_EQ(+GetOutputRecord(0)->bankWord, 0);
  for (int32_t i = 0; i < gMainOutputCount; ++i) {
    // The routine ids are left out of the byte comparison too; what matters is that they lead to
    // the right function again after reading.
    EXPECT_EQ(SendRoutineFromId(GetOutputRecord(i)->slotRoutine[0]), &SendShortToPortIndex) << i;
  }
}

}  // namespace
