// The song that the playback tests play: one section at 384 clocks per
// quarter, 4/4, 120.0 BPM, four bars long (section end 6145), whose tracks
// each show one thing playback must get right, all sending to the loopback
// ports of the platform MIDI layer (port-table index 0 is "Kestel Loopback
// 1", index 1 "Kestel Loopback 2"), where every message sent is kept with
// the engine tick it was sent at.
//
//   track 0 kNotesTrack      own port 0, channel 1: notes of durations 96,
//                            96 (same tick), 1, 0 and 384, release velocities
//                            64 and 40; programs, controllers and a pitch
//                            bend before bar 3 (the chase material)
//   track 1 kTransposeTrack  own port 0, channel 2, transpose +10, velocity
//                            offset +50: pitch 120 sounds at 118, velocity
//                            100 at 127
//   track 2 kOutputTrack     through output 0, which has two destinations:
//                            port 0 channel 3 and port 1 channel 6
//   track 3 kLoopTrack       own port 1, channel 4, loops over ticks 1..96
//   track 4 kSysexTrack      own port 0: a 100-byte SysEx event at tick 25
//   track 5 kSubsectionTrack own port 0: a SubSection event at tick 769 of
//                            length 200 naming a subsection whose one track
//                            (port 1, channel 5) holds notes at its ticks 1
//                            and 250 (the second lies after the countdown
//                            runs out, so it never sounds)
//
// Tests that drive the scheduler directly place the song with
// PrepareSchedulerAt and run ticks with RunTicks; the end-to-end tests play
// it through the transport. Sent() gives what a loopback port received.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "midi/clock/midi_clock.h"
#include "midi/ports/midi_devices.h"
#include "midi/ports/outputs_table.h"
#include "midi/wiring.h"
#include "midi/ports/port_table.h"
#include "midi/ports/sysex_send.h"
#include "midi/clock/tick_scheduler.h"
#include "midi/clock/tick_scheduler_fields.h"
#include "midi/clock/timed_events.h"
#include "midi/playback/velocity.h"
#include "model/current_state.h"
#include "model/iterators.h"
#include "model/loops.h"
#include "model/track_outputs.h"
#include "model/track_records.h"
#include "platform/midi.h"
#include "platform/time.h"
#include "tests/model/track_song_fixture.h"
#include "tests/support/midi_ports.h"

constexpr int32_t kNotesTrack = 0;
constexpr int32_t kTransposeTrack = 1;
constexpr int32_t kOutputTrack = 2;
constexpr int32_t kLoopTrack = 3;
constexpr int32_t kSysexTrack = 4;
constexpr int32_t kSubsectionTrack = 5;
constexpr int32_t kPlaybackTrackCount = 6;
constexpr int32_t kPlaybackSectionEnd = 6145;  // four bars of 1536 ticks, plus one
constexpr int32_t kLoopTrackEnd = 97;          // the loop plays ticks 1..96
constexpr int32_t kSysexTick = 25;
constexpr int32_t kSysexRecordSize = 100;
constexpr int32_t kSubsectionEventTick = 769;
constexpr int32_t kSubsectionLength = 200;

// One message as a loopback port received it.
struct SentMessage {
  int32_t tick;
  std::vector<uint8_t> bytes;
  bool operator==(const SentMessage& o) const { return tick == o.tick && bytes == o.bytes; }
};
inline std::ostream& operator<<(std::ostream& os, const SentMessage& m) {
  os << "{tick " << m.tick << ":";
  for (uint8_t b : m.bytes) os << " " << std::hex << int(b) << std::dec;
  return os << "}";
}

class PlaybackSong : public TrackSong {
 protected:
  void SetUp() override {
    WireMidi();
    ASSERT_EQ(InitTimedEvents(), noErr);
    ASSERT_EQ(InitVelocityTable(), noErr);
    OpenLoopbackPorts();
    MakeSong(kPlaybackTrackCount);
    gCurrentSection->sectionLength = kPlaybackSectionEnd;
    gCurrentSection->defaultBeatsPerBar = 4;
    gCurrentSection->defaultClocksPerBeat = 384;
    MakeOutputs(2, 0);
    BuildTracks();
    MidiLoopbackSetTickSource([] { return gTickCount.load(); });
    ClearSent();
  }

  void TearDown() override {
    FlushChainNoteOffs();
    FlushZeroLengthNoteOffs();
    gPlayChainStart.store(nullptr);
    MidiLoopbackSetTickSource(nullptr);
    ClosePortTable();
    DisposeSubsectionTrackList();
    TrackSong::TearDown();
  }

  // --- Ports -------------------------------------------------------------------
  void OpenLoopbackPorts() {
    const Handle table = TbHandleNewZeroed(kPortTableCapacity * int32_t(sizeof(MidiPort)));
    ASSERT_NE(table, 0u);
    InitPortTableEntries(table, 0);
    int32_t listed = 0;
    for (const char* name : {"Kestel Loopback 1", "Kestel Loopback 2"}) {
      const int32_t device = OutputNumber(name);
      ASSERT_GE(device, 0) << name;
      HMIDIOUT handle = 0;
      // With the program's own callback, as the program opens them: a
      // SysEx's headers go back to the pool once sent.
      ASSERT_EQ(midiOutOpen(&handle, uint32_t(device), MidiOutCallback, 0, CALLBACK_FUNCTION), MMSYSERR_NOERROR);
      handles_.push_back(handle);
      MakePortEntry(table, listed++, name, handle, 0xFFFF, uint8_t(device));
    }
    gMidiPorts = table;
    gMidiPortCount = uint8_t(kPortTableCapacity);
    gListedPortCount = listed;
  }

  void ClosePortTable() {
    // A SysEx may still be on its way: its headers come back first.
    for (HMIDIOUT h : handles_) {
      midiOutReset(h);
      for (int32_t tries = 0; tries < 200 && midiOutClose(h) == MIDIERR_STILLPLAYING; ++tries) TimeSleepMilliseconds(5);
    }
    handles_.clear();
    if (gMidiPorts != 0) TbHandleDispose(gMidiPorts);
    gMidiPorts = 0;
    gListedPortCount = 0;
  }

  // What loopback `port` (0 or 1) received since the last call, oldest first.
  static std::vector<SentMessage> Sent(int32_t port) {
    std::vector<SentMessage> out;
    MidiLoopbackMessage m;
    while (MidiLoopbackNextSent(port, &m)) out.push_back({m.tick, m.bytes});
    return out;
  }
  static void ClearSent() {
    MidiLoopbackClearSent(0);
    MidiLoopbackClearSent(1);
  }
  // Only the channel messages among them (no clock, start or SysEx).
  static std::vector<SentMessage> ChannelMessages(const std::vector<SentMessage>& all) {
    std::vector<SentMessage> out;
    for (const SentMessage& m : all) {
      if (!m.bytes.empty() && m.bytes[0] >= 0x80 && m.bytes[0] < 0xF0) out.push_back(m);
    }
    return out;
  }

  // --- Records -------------------------------------------------------------------
  static std::vector<uint8_t> NoteRecord(int32_t time, uint8_t status, uint8_t pitch, uint8_t velocity,
                                         uint16_t duration, uint8_t release = 64) {
    NoteEvent e = {time, 0, status, pitch, velocity, release, 0, 0, kEventLongMarker, duration};
    const auto* b = reinterpret_cast<const uint8_t*>(&e);
    return {b, b + sizeof e};
  }
  static std::vector<uint8_t> ShortRecord(int32_t time, uint8_t status, uint8_t data1, uint8_t data2) {
    ShortEvent e = {time, 0, status, data1, data2};
    const auto* b = reinterpret_cast<const uint8_t*>(&e);
    return {b, b + sizeof e};
  }
  // A SysEx record of `total` bytes: head, data count, 16-byte name, the
  // message F0 ... F7 (total - 38 bytes), trailer of the size and 512.
  static std::vector<uint8_t> SysexRecord(int32_t time, int32_t total) {
    std::vector<uint8_t> r(size_t(total), 0);
    SysexEventHead head = {time, 0, 0x40, total};
    std::memcpy(r.data(), &head, sizeof head);
    const uint32_t count = uint32_t(total - 38);
    std::memcpy(r.data() + 10, &count, 4);
    r[14] = 5;
    std::memcpy(r.data() + 15, "SysEx", 5);
    // The message after its 0xF0: data bytes, then the 0xF7.
    for (uint32_t i = 0; i < count; ++i) r[30 + i] = uint8_t(i % 0x70);
    r[30 + count - 1] = 0xF7;
    std::memcpy(r.data() + total - 8, &total, 4);
    const uint32_t marker = 512;
    std::memcpy(r.data() + total - 4, &marker, 4);
    return r;
  }
  static std::vector<uint8_t> SubsectionRecord(int32_t time, int32_t reference, int32_t bars, int32_t length) {
    SubsectionEvent e = {time, 0, 0x50, uint16_t(reference * 4), uint8_t(bars & 0xFF), uint8_t(length >> 16),
                         uint8_t(bars >> 8), kEventLongMarker, uint16_t(length & 0xFFFF)};
    const auto* b = reinterpret_cast<const uint8_t*>(&e);
    return {b, b + sizeof e};
  }

  // The expected bytes of the fixture's SysEx as the port receives it: the
  // 0xF0, then the record's message.
  static std::vector<uint8_t> FixtureSysexBytes() {
    const auto r = SysexRecord(kSysexTick, kSysexRecordSize);
    std::vector<uint8_t> bytes = {0xF0};
    bytes.insert(bytes.end(), r.begin() + 30, r.begin() + 30 + (kSysexRecordSize - 38));
    return bytes;
  }

  // Makes track `index` current, sends it to its own port and channel.
  Track* OwnTrack(int32_t index, uint8_t port, uint8_t channel) {
    SetCurrentTrackIndex(index);
    Track* t = gCurrentTrack;
    t->deviceType = kDeviceTypeMidiPort;
    t->outputPort = port;
    t->channel = channel;
    t->playFlags = kTrackAudible;
    t->endTick = kPlaybackSectionEnd;
    t->pitchBend = 8192;
    return t;
  }

  void BuildTracks() {
    OwnTrack(kNotesTrack, 0, 0);
    AttachList({NoteRecord(1, 0x90, 60, 100, 96), NoteRecord(1, 0x90, 64, 90, 96), ShortRecord(2, 0xC0, 5, 0xFF),
                ShortRecord(5, 0xB0, 10, 20), ShortRecord(10, 0xB0, 7, 80), NoteRecord(97, 0x90, 62, 70, 1, 40),
                NoteRecord(193, 0x90, 65, 60, 0), NoteRecord(385, 0x90, 67, 50, 384),
                ShortRecord(1600, 0xC0, 9, 0xFF), ShortRecord(1700, 0xE0, 0x10, 0x50), ShortRecord(1800, 0xB0, 7, 90),
                ShortRecord(1900, 0xB0, 10, 30), NoteRecord(3073, 0x90, 69, 80, 48)});
    Track* t = OwnTrack(kTransposeTrack, 0, 1);
    SetTrackTranspose(t, 10);
    SetTrackVelocityOffset(t, 50);
    AttachList({NoteRecord(49, 0x91, 120, 100, 24), NoteRecord(50, 0x91, 60, 20, 24)});
    t = OwnTrack(kOutputTrack, 0, 0);
    t->playFlags |= kTrackMultiOutput;
    t->outputCount = 1;
    t->outputs[0] = 0 << 8;
    AttachList({ShortRecord(1, 0xC0, 7, 0xFF), ShortRecord(49, 0xB0, 1, 64), NoteRecord(49, 0x90, 50, 100, 10)});
    OutputChannel* out = GetOutputRecord(0);
    out->flags = kOutputMadeByInit;
    out->volumeController = 7;
    out->panController = 10;
    out->slotChannel[0] = 2;
    out->slotPort[0] = 0;
    out->slotType[0] = kDeviceTypeMidiPort;
    out->slotChannel[1] = 5;
    out->slotPort[1] = 1;
    out->slotType[1] = kDeviceTypeMidiPort;
    SetOutputPorts(out, 0x03);
    t = OwnTrack(kLoopTrack, 1, 3);
    t->playFlags |= kTrackLoops;
    t->endTick = kLoopTrackEnd;
    AttachList({NoteRecord(1, 0x93, 72, 100, 10), NoteRecord(90, 0x93, 74, 100, 3)});
    OwnTrack(kSysexTrack, 0, 0);
    AttachList({SysexRecord(kSysexTick, kSysexRecordSize)});
    t = OwnTrack(kSubsectionTrack, 0, 0);
    AttachList({SubsectionRecord(kSubsectionEventTick, 0, 0, kSubsectionLength)});
    ResizeSubsectionRefs(1);
    TrackSubsectionRef(gCurrentTrack, 0)->section = MakeSubsectionBlock();
  }

  // A subsection block with one track on port 1, channel 5.
  static Handle MakeSubsectionBlock() {
    const Handle h = TbHandleNewZeroed(kSectionHeaderSize + kTrackRecordSize);
    auto* s = static_cast<Section*>(TbHandleDeref(h));
    s->trackCount = 1;
    s->sectionFlags = kSectionIsSubsection;
    s->defaultBeatsPerBar = 4;
    s->defaultClocksPerBeat = 384;
    s->sectionLength = 1537;
    Track* t = SectionFirstTrack(s);
    t->recordSize = kTrackRecordSize;
    t->deviceType = kDeviceTypeMidiPort;
    t->outputPort = 1;
    t->channel = 4;
    t->playFlags = kTrackAudible;
    t->endTick = 1537;
    std::vector<uint8_t> bytes;
    for (const auto& r : {NoteRecord(1, 0x94, 80, 100, 5), NoteRecord(250, 0x94, 81, 100, 5)}) {
      bytes.insert(bytes.end(), r.begin(), r.end());
    }
    bytes.insert(bytes.end(), size_t(kEventEndRecordSize), 0);
    Handle list = 0;
    TbHandleFromBytes(bytes.data(), &list, int32_t(bytes.size()));
    t->eventList = list;
    t->eventBytes = int32_t(bytes.size());
    return h;
  }

  // The subsection's own track list goes with the fixture (the section's
  // disposal frees the subsection block itself).
  void DisposeSubsectionTrackList() {
    if (gSectionHandles == nullptr || gSectionHandles[0] == 0) return;
    SelectSectionByIndex(0);
    RelockCurrentSection();
    SetCurrentTrackIndex(kSubsectionTrack);
    if (gCurrentTrack->subsectionRefCount == 0) return;
    const Handle h = TrackSubsectionRef(gCurrentTrack, 0)->section;
    if (h == 0) return;
    Track* t = SectionFirstTrack(static_cast<Section*>(TbHandleDeref(h)));
    if (t->eventList != 0) TbHandleDispose(t->eventList);
    t->eventList = 0;
  }

  // --- Driving the scheduler directly ------------------------------------------------
  // Places every track at the song position and makes the section the play
  // chain, as playback start does: the first RunTicks(1) plays `position`.
  void PrepareSchedulerAt(int32_t position) {
    gMidiTimer.endTick.store(kPlaybackSectionEnd);
    gConductorLoopLength.store(kPlaybackSectionEnd);
    gConductorTick.store(position - 1);
    Section* s = gCurrentSection;
    s->sectionFlags = uint8_t(s->sectionFlags | kChainSectionSounds);
    SetChainNext(s, nullptr);
    SubsectionCountdown(s) = 0x7FFFFFFF;
    for (int32_t i = 0; i < s->trackCount; ++i) {
      SetCurrentTrackIndex(i);
      int32_t tick = position;
      PrepareTrackPlayPosition(&tick);
    }
    SetChainConductorPosition(s, FindConductorEventAtOrAfter(s, position));
    // The position of tick position - 1 (tick 1 is bar 0, beat 0, clock 0):
    // the first tick's clock step advances it to the position's own.
    const int32_t before = position - 2;
    gBar.store(before < 0 ? 0 : before / 1536);
    gBeatInBar.store(uint16_t(before < 0 ? 0 : (before / 384) % 4));
    gClockInBeat.store(int16_t(before < 0 ? -1 : before % 384));
    gBeatsPerBar.store(4);
    gClocksPerBeat.store(384);
    gTickCount.store(position - 1);
    gPlayChainStart.store(s);
    ClearSent();
  }

  static void RunTicks(int32_t n) {
    for (int32_t i = 0; i < n; ++i) PlayTickHandler();
  }

  std::vector<HMIDIOUT> handles_;
};
