// The destination popup over two loopback ports: its entries by mask in
// their order, the "Error" entry of a pair that is gone, the entry found
// back from each pair, a choice, a popup left, a choice of "Error", the
// beep when nothing is offered; then the track port choice as one undoable
// step, the current track's second audio output and its sustain reset.
#include "windows/destination_popup.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "audio/audio_commands.h"
#include "audio/devices/rewire_mixer.h"
#include "core/pascal_strings.h"
#include "core/standin_user_feedback.h"
#include "midi/clock/midi_packet.h"
#include "midi/files/port_changes.h"
#include "midi/ports/midi_settings.h"
#include "midi/ports/output_edits.h"
#include "model/audio_hooks.h"
#include "model/current_state.h"
#include "model/device_types.h"
#include "model/outputs_table_records.h"
#include "model/port_table_records.h"
#include "model/section_flags.h"
#include "model/track_records.h"
#include "model/undo_exchange.h"
#include "model/undo_store.h"
#include "platform/memory.h"
#include "platform/win/manager/menu.h"
#include "tests/model/track_song_fixture.h"
#include "tests/support/port_table_entries.h"
#include "tests/ui/popup_window_fixture.h"
#include "windows/track_port_dialog.h"

namespace {

// TrackSong is itself a test fixture, and DestinationPopup already has another one as its base, so
// the song is held as a member instead. The empty TestBody makes the type one that can be created,
// and the using lines let the owner call the song's set-up and clean-up.
struct Song : TrackSong {
  using TrackSong::MakeSong;
  using TrackSong::TearDown;
  void TestBody() override {}
};

// The fixture fills ports 0 and 1 only, so port 9 is a pair that no table entry answers to. "Off"
// and "none" are separate device types, both with port 0.
constexpr DestinationPair kOff{kDeviceTypeOff, 0}, kPort1{kDeviceTypeMidiPort, 0}, kPort2{kDeviceTypeMidiPort, 1},
    kNone{kDeviceTypeNone, 0}, kGone{kDeviceTypeMidiPort, 9};

// The name carries its length in its first byte and has its text after it: "Error" is 5 followed
// by five letters.
std::string Name(const DestinationEntry& entry) {
  return std::string(reinterpret_cast<const char*>(entry.name + 1), entry.name[0]);
}

std::vector<DestinationPair> Pairs(const std::vector<DestinationEntry>& entries) {
  std::vector<DestinationPair> pairs;
  for (const DestinationEntry& entry : entries) pairs.push_back(entry.pair);
  return pairs;
}

// The port table, extra destinations, kept beeps and playing flag are all global, so they are set
// up or saved for each test. The port table is made after the base set-up and released before the
// base clean-up.
class DestinationPopup : public PopupWindowTest {
 protected:
  void SetUp() override {
    PopupWindowTest::SetUp();
    gNoteNameOptions = kNoteNameStandardPopups;
    ports_ = std::make_unique<ScopedPortTable>();
    ASSERT_NE(gMidiPorts, 0u);
    SetPortTableEntry(0, "Kestel Loopback 1", true, 0x6200);
    SetPortTableEntry(1, "Kestel Loopback 2", true, 0x6201);
    ClearExtraDestinations();
    ClearKeptFeedback();
    savedPlaying_ = gPlaying;
  }
  void TearDown() override {
    gPlaying = savedPlaying_;
    ClearExtraDestinations();
    ports_.reset();
    PopupWindowTest::TearDown();
  }

  std::unique_ptr<ScopedPortTable> ports_;
  uint8_t savedPlaying_ = 0;
};

// Masks 143 and 159 differ by 16 alone, and that bit is what brings the "none" entry. The order
// stays the same whatever the mask: Off, ports, none, then the extra destinations.
TEST_F(DestinationPopup, TheMaskChoosesTheEntriesInTheirOrder) {
  const struct {
    const char* what;
    uint8_t mask;
    bool withExtra;
    std::vector<DestinationPair> expected;
  } cases[] = {
      {"MIDI ports alone", kPopupMidiPorts, false, {kPort1, kPort2}},
      {"Off first", kPopupOff | kPopupMidiPorts, false, {kOff, kPort1, kPort2}},
      {"the track port mask", 143, false, {kOff, kPort1, kPort2}},
      {"the track port mask with none", 159, false, {kOff, kPort1, kPort2, kNone}},
      {"the extra destinations last", 159, true, {kOff, kPort1, kPort2, kNone, kGone}},
      {"audio devices alone: no driver, nothing", kPopupAudioDevices, false, {}},
  };
  for (const auto& c : cases) {
    // Extra destinations outlast a call, so they are dropped each round; otherwise "[Gone]" would
    // show up in the next case.
    ClearExtraDestinations();
    if (c.withExtra) AddExtraDestination(kGone.type, kGone.port, PStringLiteral("[Gone]"));
    const std::vector<DestinationEntry> offered = OfferedDestinations(c.mask);
    EXPECT_EQ(Pairs(offered), c.expected) << c.what;
    // Asking for the entries also stores the mask, which later lookups and the popup use without
    // being given it.
    EXPECT_EQ(gDestinationPopupMask, c.mask) << c.what;
  }
  // The last round added no extra destination, so exactly Off, two ports and none remain.
  const std::vector<DestinationEntry> named = OfferedDestinations(159);
  ASSERT_EQ(named.size(), 4u);
  EXPECT_EQ(Name(named[1]), "Kestel Loopback 1");
  EXPECT_EQ(Name(named[2]), "Kestel Loopback 2");
}

// The current ReWire device's channels follow "none", each by its program
// channel and named by the device.
TEST_F(DestinationPopup, TheReWireChannelsAreOfferedByTheirProgramChannels) {
  ASSERT_FALSE(gReWireMixer.open);
  EXPECT_EQ(Pairs(OfferedDestinations(159)), (std::vector<DestinationPair>{kOff, kPort1, kPort2, kNone}));
  // The length byte is written first and then serves as the count of bytes to copy.
  auto entry = [](int32_t bus, int32_t channel, int16_t programChannel, const char* name) {
    ReWireChannelEntry e{};
    e.bus = bus;
    e.channel = channel;
    e.programChannel = programChannel;
    e.assigned = 1;
    e.name[0] = uint8_t(std::strlen(name));
    std::memcpy(e.name + 1, name, e.name[0]);
    return e;
  };
  gReWireMixer.open = true;
  gReWireMixer.haveChannelTable = true;
  // The program channels run 0, 2, 1, so the test can tell table order from sorted order. "Keys"
  // sits on channel 4 but is offered as port 2, its program channel, and stays ahead of "Bass"
  // with 1.
  gReWireMixer.channels = {entry(0, 0, 0, "Drums"), entry(0, 4, 2, "Keys"), entry(3, 1, 1, "Bass")};
  gReWireDevice = 0;
  const std::vector<DestinationEntry> offered = OfferedDestinations(159);
  const DestinationPair drums{kDeviceTypeRewire, 0}, keys{kDeviceTypeRewire, 2}, bass{kDeviceTypeRewire, 1};
  EXPECT_EQ(Pairs(offered), (std::vector<DestinationPair>{kOff, kPort1, kPort2, kNone, drums, keys, bass}));
  EXPECT_EQ(Name(offered[5]), "Keys");
  EXPECT_EQ(Pairs(OfferedDestinations(kPopupMidiPorts)), (std::vector<DestinationPair>{kPort1, kPort2}));
  // The fixture does not restore the mixer, so the test closes it by hand; the next run of this
  // test asserts that it starts closed.
  gReWireMixer.channels.clear();
  gReWireMixer.haveChannelTable = false;
  gReWireMixer.open = false;
  gReWireDevice = -1;
}

TEST_F(DestinationPopup, APairThatIsGoneIsTheErrorEntryAndEveryOtherIsFoundBack) {
  // FindPopupEntry takes no mask, so the global has to match the one given to CollectDestinations
  // or the indexes would not agree.
  gDestinationPopupMask = 159;
  const std::vector<DestinationEntry> entries = CollectDestinations(159, kGone.type, kGone.port);
  ASSERT_EQ(entries.size(), 5u);
  EXPECT_EQ(entries.back().pair, (DestinationPair{kDeviceTypeError, 0}));
  EXPECT_EQ(Name(entries.back()), "Error");
  // The index counts from zero: four offered entries take 0 to 3, and "Error" comes after them at
  // 4.
  EXPECT_EQ(FindPopupEntry(kGone.type, kGone.port), 4);
  // The bound stops before the last entry, since "Error" is not an offered pair.
  for (size_t n = 0; n + 1 < entries.size(); ++n) {
    EXPECT_EQ(FindPopupEntry(entries[n].pair.type, entries[n].pair.port), int32_t(n)) << n;
    // An offered pair brings no "Error" entry.
    EXPECT_EQ(CollectDestinations(159, entries[n].pair.type, entries[n].pair.port).size(), 4u) << n;
  }
}

TEST_F(DestinationPopup, AChoiceBecomesTheSelectedDestination) {
  gDestinationPopupMask = 159;
  gSelectedDestination = kPort1;
  // Popup answers count from one, with 0 for leaving the menu, while FindPopupEntry counts from
  // zero.
  WinMenuAnswerNextPopup(3);  // the third entry: the second port
  EXPECT_TRUE(RunDestinationPopup(frame_, 7));
  EXPECT_EQ(gSelectedDestination, kPort2);

  // Left without a choice: nothing changes.
  WinMenuAnswerNextPopup(0);
  EXPECT_FALSE(RunDestinationPopup(frame_, 7));
  EXPECT_EQ(gSelectedDestination, kPort2);

  // "Error" stands for the pair that is gone and is no choice.
  gSelectedDestination = kGone;
  // With the missing pair selected, "Error" is added after Off, the two ports and none, which
  // makes it the fifth entry.
  WinMenuAnswerNextPopup(5);
  EXPECT_FALSE(RunDestinationPopup(frame_, 7));
  EXPECT_EQ(gSelectedDestination, kGone);
  EXPECT_TRUE(KeptBeeps().empty());
}

TEST_F(DestinationPopup, NothingToOfferBeepsUnlessPlaying) {
  for (const uint8_t playing : {0, 1}) {
    ClearKeptFeedback();
    gPlaying = playing;
    // Without an audio driver this mask yields no entries, so no menu answer is prepared. The call
    // fails and keeps the selection either way; only the beep depends on playing.
    gDestinationPopupMask = kPopupAudioDevices;
    gSelectedDestination = kPort1;
    EXPECT_FALSE(RunDestinationPopup(frame_, 7)) << int(playing);
    EXPECT_EQ(KeptBeeps().size(), playing ? 0u : 1u) << int(playing);
    EXPECT_EQ(gSelectedDestination, kPort1);
  }
}

// Adds an outputs table, a two-track song and an undo store to the popup's ports. The choice of a
// track port also changes the port for new tracks, so those globals are saved here and put back
// afterwards.
class TrackDestinations : public DestinationPopup {
 protected:
  void SetUp() override {
    DestinationPopup::SetUp();
    // Three main outputs and the master record.
    gOutputsHandle = TbHandleNewZeroed(4 * kOutputChannelSize);
    ASSERT_NE(gOutputsHandle, 0u);
    TakeOutputsPointer();
    for (int32_t n = 0; n < 3; ++n) {
      OutputChannel* output = GetOutputRecord(n);
      output->slotType[0] = kDeviceTypeMidiPort;
      // The ports alternate and the channels start at 4, so each output has its own pair: output 1
      // is port 1, channel 5, and output 2 is port 0, channel 6.
      output->slotPort[0] = uint8_t(n % 2);
      output->slotChannel[0] = uint8_t(n + 4);
      output->slotMask = 1;
    }
    song_.MakeSong(2);
    ASSERT_EQ(AllocUndoStore(kDefaultUndoLevels), noErr);
    savedNewType_ = gNewTrackDeviceType;
    savedNewPort_ = gNewTrackPort;
    savedNewId_ = gNewTrackPortId;
  }
  void TearDown() override {
    gNewTrackDeviceType = savedNewType_;
    gNewTrackPort = savedNewPort_;
    gNewTrackPortId = savedNewId_;
    song_.TearDown();
    DestinationPopup::TearDown();
  }

  Song song_;
  int32_t savedNewType_ = 0, savedNewPort_ = 0;
  int16_t savedNewId_ = 0;
};

TEST_F(TrackDestinations, TheTrackPortChoiceMovesTheTrackAndNewTracksAndUndoesInOneStep) {
  gCurrentTrack->deviceType = kPort1.type;
  gCurrentTrack->outputPort = kPort1.port;
  gCurrentTrack->channel = 0x25;  // an audio channel above the MIDI nibble
  EXPECT_EQ(TrackPortPopupMask(), 159);  // no audio: "none" is offered

  // Left without a choice: no change and no step.
  WinMenuAnswerNextPopup(0);
  EXPECT_FALSE(RunTrackPortDialog(frame_, 7));
  EXPECT_EQ(gCurrentTrack->outputPort, kPort1.port);
  EXPECT_EQ(gCurrentTrack->channel, 0x25);

  // Answer 3 picks port 2, whose pair holds port index 1.
  WinMenuAnswerNextPopup(3);  // "Off", port 1, port 2
  EXPECT_TRUE(RunTrackPortDialog(frame_, 7));
  EXPECT_EQ(gCurrentTrack->deviceType, kPort2.type);
  EXPECT_EQ(gCurrentTrack->outputPort, kPort2.port);
  // 0x25 keeps only its low four bits and becomes 5.
  EXPECT_EQ(gCurrentTrack->channel, 0x25 & 0x0F);  // no audio driver: the MIDI channel alone
  EXPECT_EQ(gNewTrackDeviceType, kPort2.type);
  EXPECT_EQ(gNewTrackPort, kPort2.port);
  // The id comes from the port table's entry for index 1, set up by the fixture.
  EXPECT_EQ(gNewTrackPortId, int16_t(0x6201));

  UndoLastStep();
  // A single undo must bring back the device type, the port and the full channel 0x25 together.
  // The track is looked up again by index instead of through the current track pointer.
  const Track* undone = GetTrackByIndex(0);
  EXPECT_EQ(undone->deviceType, kPort1.type);
  EXPECT_EQ(undone->outputPort, kPort1.port);
  EXPECT_EQ(undone->channel, 0x25);
}

TEST_F(TrackDestinations, TheSecondAudioOutputIsFoundOnlyWhenItIsThere) {
  const struct {
    const char* what;
    bool flagged;
    int32_t index;
    bool found;
  } cases[] = {
      {"flagged, output 2", true, 2, true},
      {"flagged, output 1", true, 1, true},
      {"not flagged", false, 2, false},
      {"past the main outputs", true, 3, false},
  };
  for (const auto& c : cases) {
    gCurrentTrack->audioFlags = c.flagged ? kTrackAudioSecondSlot : 0;
    // The output's index sits in the high byte, so output 2 is stored as 0x0200.
    gCurrentTrack->outputs[7] = uint16_t(c.index << 8);
    // 99 is no valid result here, so a port still at 99 shows that a failed lookup left it
    // unwritten. Index 3 fails even when flagged, because it is the master record after the three
    // main outputs.
    uint8_t port = 99, type = 99, channel = 99;
    EXPECT_EQ(GetTrackSlot7Destination(&port, &type, &channel), c.found) << c.what;
    if (!c.found) {
      EXPECT_EQ(port, 99) << c.what;
      continue;
    }
    EXPECT_EQ(type, kDeviceTypeMidiPort) << c.what;
    EXPECT_EQ(port, c.index % 2) << c.what;
    EXPECT_EQ(channel, c.index + 4) << c.what;
  }
}

// The hook is set to a plain function, which cannot capture a local, so the packets are gathered
// here. Each row is the port followed by the three message bytes.
std::vector<std::vector<uint8_t>> gSent;
void RecordPacket(const MidiPacket* packet, uint8_t port) {
  gSent.push_back({port, packet->data[0], packet->data[1], packet->data[2]});
}

TEST_F(TrackDestinations, ResettingTheControllersTurnsSustainOffOnEveryChannelOfTheTrack) {
  const AudioEngineHooks saved = gAudioEngine;
  // The ReWire device type set below sends the reset through this hook. The whole hook table is
  // put back before the comparison, so a mismatch cannot leave the recorder installed.
  gAudioEngine.DeliverToRewireChannel = RecordPacket;
  gSent.clear();
  gCurrentTrack->deviceType = kDeviceTypeRewire;
  gCurrentTrack->outputPort = 3;
  ResetTrackControllers();
  gAudioEngine = saved;
  std::vector<std::vector<uint8_t>> expected;
  // 0xB0 plus the channel is a control change, 64 is the sustain pedal and 0 releases it; channel
  // 9 gives 3, 0xB9, 64, 0. The comparison also fixes the order, channels 0 to 15, and allows no
  // further messages.
  for (uint8_t channel = 0; channel < 16; ++channel) expected.push_back({3, uint8_t(0xB0 + channel), 64, 0});
  EXPECT_EQ(gSent, expected);
}

}  // namespace
