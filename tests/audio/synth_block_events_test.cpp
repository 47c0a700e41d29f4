// A soft synth's MIDI per block: the track collector's offsets and note
// transform, tempo segments, sounding notes and their note-offs, the audio
// click, SysEx items, the order of the list, and the pitch-bend queue.
// Song: 384 clocks per quarter at 120.0 BPM; one tick is 600 / (1200 x 384)
// seconds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <cstring>
#include <utility>
#include <vector>

#include "audio/graph/block_events.h"
#include "audio/graph/channel_node.h"
#include "audio/graph/engine_graph.h"
#include "audio/graph/synth_channel_state.h"
#include "audio/graph/synth_port_engine.h"
#include "audio/graph/synth_track_events.h"
#include "midi/clock/midi_clock.h"
#include "midi/clock/transport_state.h"
#include "midi/playback/edit_while_playing.h"
#include "midi/playback/metronome_click.h"
#include "midi/playback/note_output.h"
#include "midi/playback/transport.h"
#include "midi/playback/velocity.h"
#include "model/conductor_list.h"
#include "model/device_types.h"
#include "model/drum_sets.h"
#include "model/locators.h"
#include "model/loops.h"
#include "model/outputs_table_records.h"
#include "model/section_flags.h"
#include "model/tempo_samples.h"
#include "model/track_event.h"
#include "plugins/plugin_events.h"
#include "tests/audio/graph/vibrato_reference.h"
#include "tests/model/tempo_fixture.h"

namespace {

constexpr double kRate = 48000.0;
constexpr uint8_t kPort = 5;
constexpr double kSecondsPerTick = 600.0 / (1200.0 * 384.0);
constexpr double kSamplesPerTick = kSecondsPerTick * kRate;

// The offset of a tick in a block starting at tick `from`, by the rule of
// the collector.
int32_t OffsetOf(double tick, double from, double rate = kRate) {
  return int32_t((tick - from) * kSecondsPerTick * rate + 0.001);
}

struct Item {
  int32_t delta;
  uint8_t status, data1, data2;
  int32_t noteLength;
  bool operator==(const Item& o) const {
    return delta == o.delta && status == o.status && data1 == o.data1 && data2 == o.data2 &&
           noteLength == o.noteLength;
  }
};
std::ostream& operator<<(std::ostream& out, const Item& i) {
  return out << "{" << i.delta << ", " << std::hex << int(i.status) << ", " << std::dec << int(i.data1) << ", "
             << int(i.data2) << ", " << i.noteLength << "}";
}

class SynthBlockEvents : public TempoSong {
 protected:
  void SetUp() override {
    TempoSong::SetUp();
    events_ = NewSynthNodeEvents();
    ASSERT_NE(events_, nullptr);
    node_.synthEvents = events_;
    node_.rate = kRate;
    node_.sampleRate = float(kRate);
    events_->portNumber = kPort;
    // A run earlier in the process may have left the engine's position.
    gPositionOffset64.store(0);
    gCurrentTrack->deviceType = kDeviceTypeSoftSynth;
    gCurrentTrack->kind = kTrackKindRoutedAudio;
    gCurrentTrack->outputPort = kPort;
    gCurrentTrack->channel = 16;  // the events' own channels
    gCurrentTrack->playFlags |= kTrackAudible;
    gPlayEndTick = 0;
    Restart(1.0);
  }
  // Playback starts again at a tick: the tracks follow the clock.
  void Restart(double tick) { StartSynthBlockClock(events_, gCurrentSection, tick); }
  void TearDown() override {
    DisposeSynthNodeEvents(events_);
    gClockRunning.store(0);
    gPlayEndTick = 0;
    TempoSong::TearDown();
  }

  // Events of the track: (tick, status, data 1, data 2, duration).
  struct Note {
    int32_t tick;
    uint8_t status, data1, data2;
    uint16_t duration;
  };
  void SetEvents(const std::vector<Note>& notes) {
    DisposeHandleAndClear(&gCurrentTrack->eventList);
    int32_t size = kEventEndRecordSize;
    for (const Note& n : notes) size += RecordSize(n);
    Handle list = TbHandleNewZeroed(size);
    auto* at = static_cast<uint8_t*>(TbHandleDeref(list));
    for (const Note& n : notes) {
      if (RecordSize(n) == kLongEventSize) {
        auto* note = reinterpret_cast<NoteEvent*>(at);
        note->time = n.tick;
        note->status = n.status;
        note->pitch = n.data1;
        note->velocity = n.data2;
        note->releaseVelocity = 33;
        note->marker = kEventLongMarker;
        note->duration = n.duration;
      } else {
        auto* event = reinterpret_cast<ShortEvent*>(at);
        event->time = n.tick;
        event->status = n.status;
        event->data1 = n.data1;
        event->data2 = n.data2;
      }
      at += RecordSize(n);
    }
    gCurrentTrack->eventList = list;
    gCurrentTrack->eventBytes = size;
    gCurrentTrack->playPosition = 0.0;
    StoreRunTimePointer(gCurrentTrack->playPointer2, nullptr);
  }
  static int32_t RecordSize(const Note& n) {
    return (n.status & 0xF0) == kEventKindNote ? kLongEventSize : kShortEventSize;
  }
  // The note-ons of a block.
  std::vector<Item> NoteOns(int32_t frames) {
    std::vector<Item> ons;
    for (const Item& i : Block(frames))
      if ((i.status & 0xF0) == 0x90 && i.data2 > 0) ons.push_back(i);
    return ons;
  }

  std::vector<Item> Block(int32_t frames, BlockSegmentHandler handler = CollectSynthTrackEvents) {
    PluginEventList* list = BuildBlockEvents(&node_, nullptr, frames, handler);
    std::vector<Item> items;
    const auto* all = reinterpret_cast<const SynthBlockEventList*>(list);
    for (int32_t i = 0; i < all->numEvents; ++i) {
      const auto* m = reinterpret_cast<const PluginMidiEvent*>(all->events[i]);
      items.push_back({m->deltaFrames, uint8_t(m->midiData[0]), uint8_t(m->midiData[1]), uint8_t(m->midiData[2]),
                       m->type == kPluginMidiEventType ? m->noteLength : -1});
    }
    return items;
  }

  // The sample positions from the start, and keys, of the note-ons of
  // `blocks` blocks of `frames`.
  std::vector<std::pair<int32_t, uint8_t>> NoteOnsOver(int32_t blocks, int32_t frames) {
    std::vector<std::pair<int32_t, uint8_t>> ons;
    for (int32_t b = 0; b < blocks; ++b) {
      for (const Item& i : NoteOns(frames)) ons.push_back({b * frames + i.delta, i.data1});
    }
    return ons;
  }

  AudioChannelNode node_{};
  SynthNodeEvents* events_ = nullptr;
};

// The sample of a song tick from the song's start at tick 1, by the
// collector's offset rule.
int32_t SampleOfSongTick(int32_t tick) { return int32_t((tick - 1) * kSamplesPerTick + 0.001); }

TEST_F(SynthBlockEvents, TransposeFoldsKeysIntoRangeAndVelocitiesAreOffsetAndClamped) {
  struct Case {
    uint8_t key;
    int16_t transpose;
    uint8_t velocity;
    int16_t velocityOffset;
    uint8_t playedKey, playedVelocity, release;
  } cases[] = {
      {60, -61, 100, 0, 11, 100, 33},   // -1
      {60, 80, 100, 0, 116, 100, 33},   // 140
      {60, 68, 100, 0, 116, 100, 33},   // 128
      {0, -12, 100, 0, 0, 100, 33},     // -12
      {0, -13, 100, 0, 11, 100, 33},    // -13
      {127, 0, 110, 30, 127, 127, 33},
      {64, 0, 100, -120, 64, 0, 33},
      {64, 0, 200, 0, 64, 200 & 0x7F, 64},  // a computed velocity
  };
  for (const Case& c : cases) {
    gCurrentTrack->transpose = c.transpose;
    gCurrentTrack->velocityOffset = c.velocityOffset;
    SetEvents({{2, 0x91, c.key, c.velocity, 4}});
    Restart(1.0);
    const std::vector<Item> items = Block(1024);
    ASSERT_GE(items.size(), 1u) << int(c.key) << " " << c.transpose;
    EXPECT_EQ(items[0].data1, c.playedKey) << int(c.key) << " " << c.transpose;
    EXPECT_EQ(items[0].data2, c.playedVelocity) << int(c.key) << " " << c.transpose;
    const auto* sounding = reinterpret_cast<const PluginMidiEvent*>(events_->soundingItems.items[0]);
    EXPECT_EQ(uint8_t(sounding->noteOffVelocity), c.release);
    Block(4096);  // the note ends and its items return
  }
}

TEST_F(SynthBlockEvents, NotesGetTheirOffsetLengthAndEndInsideTheBlock) {
  SetEvents({{2, 0x90, 60, 100, 4}, {5, 0x92, 62, 90, 100}});
  const std::vector<Item> items = Block(512);
  const int32_t first = OffsetOf(2, 1), second = OffsetOf(5, 1);
  // A note ends on its end tick's sample, rounded as its start is.
  auto length = [](int32_t tick, int32_t ticks) {
    return int32_t(std::floor((tick - 1 + ticks) * kSecondsPerTick * kRate + 0.001) -
                   std::floor((tick - 1) * kSecondsPerTick * kRate + 0.001));
  };
  const int32_t shortLength = length(2, 4);
  const int32_t longLength = length(5, 100);
  const std::vector<Item> expected = {{first, 0x90, 60, 100, shortLength},
                                      {second, 0x92, 62, 90, longLength},
                                      {first + shortLength, 0x90, 60, 0, 0}};
  EXPECT_EQ(items, expected);
  // The long note's note-off comes in the block where it ends, with its
  // release velocity; the short note ends no second time.
  const int32_t end = second + longLength;
  std::vector<Item> later;
  for (int32_t block = 1; block * 512 <= end; ++block) later = Block(512);
  const std::vector<Item> off = {{end % 512, 0x82, 62, 33, 0}};
  EXPECT_EQ(later, off);
  EXPECT_TRUE(Block(512).empty());
}

TEST_F(SynthBlockEvents, OnlyTracksRoutedToThePortPlayIntoIt) {
  SetEvents({{2, 0x90, 60, 100, 4}});
  struct Case {
    const char* what;
    uint8_t kind, deviceType, port, playFlags;
    bool plays;
  } cases[] = {{"routed to the port", kTrackKindRoutedAudio, kDeviceTypeSoftSynth, kPort, kTrackAudible, true},
               {"muted", kTrackKindRoutedAudio, kDeviceTypeSoftSynth, kPort, 0, false},
               {"another port", kTrackKindRoutedAudio, kDeviceTypeSoftSynth, kPort + 1, kTrackAudible, false},
               {"a MIDI track", 0, 22, kPort, kTrackAudible, false},
               {"no output", kTrackKindNoOutput, kDeviceTypeSoftSynth, kPort, kTrackAudible, false}};
  for (const Case& c : cases) {
    gCurrentTrack->playFlags = c.playFlags;
    gCurrentTrack->kind = c.kind;
    gCurrentTrack->deviceType = c.deviceType;
    gCurrentTrack->outputPort = c.port;
    Restart(1.0);
    EXPECT_EQ(!Block(512).empty(), c.plays) << c.what;
    Block(512);
  }
}

TEST_F(SynthBlockEvents, AnEventAtTheEndOfTheWindowLandsOnTheLastFrame) {
  // 99.9995 samples per tick: the window of 100 frames reaches just past
  // tick 2, and the offset of tick 2, rounded up by 0.001, would be 100.
  const double rate = 99.9995 / kSecondsPerTick;
  node_.rate = rate;
  SetEvents({{2, 0x90, 64, 100, 1}});
  ASSERT_GE(OffsetOf(2, 1, rate), 100);
  const std::vector<Item> items = Block(100);
  ASSERT_FALSE(items.empty());
  EXPECT_EQ(items[0].delta, 99);
  EXPECT_EQ(items[0].data1, 64);
}

TEST_F(SynthBlockEvents, ATempoChangeSplitsTheSegmentsAtItsSample) {
  ASSERT_EQ(SetTempoAt(5, 600), noErr);
  Restart(1.0);
  struct Call {
    int32_t frames, offset;
    double ticks;
  };
  static std::vector<Call> calls;
  calls.clear();
  BuildBlockEvents(&node_, nullptr, 1024,
                   [](AudioChannelNode*, PluginEventList*, void*, void*, int32_t frames, double, int32_t,
                      int32_t offset, int64_t, double ticks, bool, int32_t, int32_t) {
                     calls.push_back({frames, offset, ticks});
                   });
  const int32_t change = int32_t(4 * kSecondsPerTick * kRate);
  const double slowSecondsPerTick = 600.0 / (600.0 * 384.0);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].offset, 0);
  EXPECT_EQ(calls[0].frames, change);
  EXPECT_NEAR(calls[0].ticks, 4.0, 1e-9);
  EXPECT_EQ(calls[1].offset, change);
  EXPECT_EQ(calls[1].frames, 1024 - change);
  EXPECT_NEAR(calls[1].ticks, (1024 - change) / kRate / slowSecondsPerTick, 1e-9);
  EXPECT_NEAR(events_->clock.tick, 5.0 + calls[1].ticks, 1e-9);
  EXPECT_NEAR(events_->clock.secondsPerTick, slowSecondsPerTick, 1e-15);
}

TEST_F(SynthBlockEvents, TheCycleEndSplitsTheBlockAndTheClockGoesBackToItsStart) {
  gCycleOn = 1;
  gCueStart.tick = 3;
  gCueEnd.tick = 9;
  Restart(5.0);
  struct Call {
    int32_t frames, offset;
    bool loopJump;
  };
  static std::vector<Call> calls;
  calls.clear();
  BuildBlockEvents(&node_, nullptr, 512,
                   [](AudioChannelNode*, PluginEventList*, void*, void*, int32_t frames, double, int32_t,
                      int32_t offset, int64_t, double, bool loopJump, int32_t, int32_t) {
                     calls.push_back({frames, offset, loopJump});
                   });
  gCycleOn = 0;
  // Ticks 5 to 9 before the wrap, then fewer than the cycle's 6 ticks.
  const int32_t end = int32_t(4 * kSecondsPerTick * kRate);
  ASSERT_LT(512 - end, int32_t(6 * kSecondsPerTick * kRate));
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].frames, end);
  EXPECT_FALSE(calls[0].loopJump);
  EXPECT_EQ(calls[1].offset, end);
  EXPECT_EQ(calls[1].frames, 512 - end);
  EXPECT_TRUE(calls[1].loopJump);
  EXPECT_NEAR(events_->clock.tick, 3.0 + (512 - end) / kRate / kSecondsPerTick, 1e-9);
}

TEST_F(SynthBlockEvents, ATransportJumpEndsEverySoundingNoteAtOffsetZero) {
  SetEvents({{2, 0x90, 60, 100, 2000}, {3, 0x93, 67, 100, 2000}});
  ASSERT_EQ(Block(256).size(), 2u);
  events_->reset.store(1);
  const std::vector<Item> items = Block(256);
  const std::vector<Item> expected = {{0, 0x80, 60, 33, 0}, {0, 0x83, 67, 33, 0}};
  EXPECT_EQ(items, expected);
  EXPECT_TRUE(Block(256).empty());
  EXPECT_EQ(events_->freeItems.count, kSynthEventItems);
}

// A move of the stopped song (a ReWire device's reposition) asked for from
// another thread: the node's next block starts at the new tick, its
// sounding notes end at offset 0 and the events there play; the move is
// taken once.
TEST_F(SynthBlockEvents, AMoveOfTheStoppedSongStartsTheNextBlockAtItsTick) {
  SetEvents({{2, 0x90, 60, 100, 2000}, {400, 0x91, 64, 90, 10}});
  ASSERT_EQ(Block(256).size(), 1u);
  int32_t tick = 400;
  EXPECT_EQ(SetNodeReWirePositions(&node_, &tick), 0);
  FillEngineBlockContext(&node_);
  EXPECT_EQ(node_.blockContext.blockStartTick, 400.0);
  std::vector<Item> items = Block(256);
  ASSERT_EQ(items.size(), 2u);
  // Of different channels, the two at offset 0 come in either order.
  if (items[0].status != 0x80) std::swap(items[0], items[1]);
  EXPECT_EQ(items[0].delta, 0);
  EXPECT_EQ(items[0].status, 0x80);
  EXPECT_EQ(items[0].data1, 60);
  EXPECT_EQ(items[1].delta, 0);
  EXPECT_EQ(items[1].status, 0x91);
  EXPECT_EQ(items[1].data1, 64);
  // The block went on from the new tick; the next context is not moved back.
  FillEngineBlockContext(&node_);
  EXPECT_NEAR(node_.blockContext.blockStartTick, 400.0 + 256 / kRate / kSecondsPerTick, 1e-9);
}

TEST_F(SynthBlockEvents, AtEqualDeltasTheNoteOffComesFirst) {
  struct Case {
    const char* what;
    std::vector<Item> in, out;
    int32_t offFlags;
  } cases[] = {
      {"note-off", {{7, 0x90, 60, 100, 0}, {7, 0x80, 60, 0, 0}}, {{7, 0x80, 60, 0, 0}, {7, 0x90, 60, 100, 0}}, 0},
      {"velocity 0", {{7, 0x91, 60, 100, 0}, {7, 0x91, 60, 0, 0}}, {{7, 0x91, 60, 0, 0}, {7, 0x91, 60, 100, 0}}, 0},
      // Notes that only touch never overlap, on a one-voice instrument too.
      {"other note", {{7, 0x90, 60, 100, 0}, {7, 0x80, 61, 0, 0}}, {{7, 0x80, 61, 0, 0}, {7, 0x90, 60, 100, 0}}, 0},
      {"other channel", {{7, 0x90, 60, 100, 0}, {7, 0x81, 60, 0, 0}}, {{7, 0x90, 60, 100, 0}, {7, 0x81, 60, 0, 0}}, 0},
      {"flag bit 0", {{7, 0x90, 60, 100, 0}, {7, 0x80, 60, 0, 0}}, {{7, 0x90, 60, 100, 0}, {7, 0x80, 60, 0, 0}}, 1},
      {"sorted first", {{9, 0x80, 60, 0, 0}, {7, 0x90, 60, 100, 0}, {7, 0x80, 60, 0, 0}},
       {{7, 0x80, 60, 0, 0}, {7, 0x90, 60, 100, 0}, {9, 0x80, 60, 0, 0}}, 0},
  };
  for (const Case& c : cases) {
    SynthBlockEventList list{};
    std::vector<PluginMidiEvent> records(c.in.size());
    for (size_t i = 0; i < c.in.size(); ++i) {
      PluginMidiEvent& m = records[i];
      m.type = kPluginMidiEventType;
      m.deltaFrames = c.in[i].delta;
      m.midiData[0] = char(c.in[i].status);
      m.midiData[1] = char(c.in[i].data1);
      m.midiData[2] = char(c.in[i].data2);
      m.flags = (c.in[i].status & 0xF0) == 0x80 || c.in[i].data2 == 0 ? c.offFlags : 0;
      list.events[list.numEvents++] = reinterpret_cast<PluginEvent*>(&m);
    }
    SortBlockEvents(reinterpret_cast<PluginEventList*>(&list));
    std::vector<Item> out;
    for (int32_t i = 0; i < list.numEvents; ++i) {
      const auto* m = reinterpret_cast<const PluginMidiEvent*>(list.events[i]);
      out.push_back({m->deltaFrames, uint8_t(m->midiData[0]), uint8_t(m->midiData[1]), uint8_t(m->midiData[2]), 0});
    }
    EXPECT_EQ(out, c.out) << c.what;
  }
}

TEST_F(SynthBlockEvents, WithNoFreeItemLeftTheListIsStillSorted) {
  // The handler spends every free item, with falling offsets.
  const std::vector<Item> items =
      Block(1024, [](AudioChannelNode*, PluginEventList* events, void* freeItems, void* soundingItems, int32_t, double,
                     int32_t, int32_t, int64_t, double, bool, int32_t, int32_t) {
        auto* free = static_cast<SynthEventStack*>(freeItems);
        for (int32_t delta = 1000; free->count > 0; delta -= 3) {
          PluginEvent* item = TakeEventItem(free);
          item->deltaFrames = delta;
          reinterpret_cast<PluginMidiEvent*>(item)->midiData[0] = char(0xB0);
          if (!AppendBlockEvent(events, item)) {
            ReturnEventItem(free, item);
            break;
          }
          KeepSounding(static_cast<SynthEventStack*>(soundingItems), item);
        }
        while (free->count > 0) KeepSounding(static_cast<SynthEventStack*>(soundingItems), TakeEventItem(free));
      });
  EXPECT_EQ(events_->freeItems.count, 0);
  ASSERT_EQ(items.size(), size_t(kBlockEventLimit));
  for (size_t i = 1; i < items.size(); ++i) ASSERT_LE(items[i - 1].delta, items[i].delta) << i;
  // The next block hands every item back.
  Block(1024, nullptr);
  EXPECT_EQ(events_->freeItems.count, kSynthEventItems);
}

TEST_F(SynthBlockEvents, ASysexItemCarriesTheWholeMessageWithoutTouchingTheSong) {
  const std::vector<uint8_t> message = {0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7};
  const int32_t total = int32_t(sizeof(SysexMessageHead) + message.size() + sizeof(SysexEventTail));
  std::vector<uint8_t> record(size_t(total) + kEventEndRecordSize, 0);
  SysexMessageHead head{};
  head.time = 3;
  head.status = kEventKindSysex;
  head.totalSize = total;
  head.messageLength = uint32_t(message.size());
  std::memcpy(record.data(), &head, sizeof head);
  std::memcpy(record.data() + sizeof head, message.data(), message.size());
  SysexEventTail tail{};
  tail.totalSize = total;
  tail.marker = kEventSysexMarker;
  std::memcpy(record.data() + sizeof head + message.size(), &tail, sizeof tail);
  DisposeHandleAndClear(&gCurrentTrack->eventList);
  ASSERT_EQ(TbHandleFromBytes(record.data(), &gCurrentTrack->eventList, int32_t(record.size())), noErr);
  const std::vector<uint8_t> before = record;

  PluginEventList* list = BuildBlockEvents(&node_, nullptr, 512, CollectSynthTrackEvents);
  ASSERT_EQ(list->numEvents, 1);
  // The whole record is read and written: a smaller item would overrun.
  PluginSysexEvent sysex;
  std::memcpy(&sysex, list->events[0], sizeof sysex);
  std::memcpy(list->events[0], &sysex, sizeof sysex);
  EXPECT_EQ(sysex.type, kPluginSysexEventType);
  EXPECT_EQ(sysex.byteSize, int32_t(sizeof(PluginSysexEvent)));
  EXPECT_EQ(sysex.deltaFrames, OffsetOf(3, 1));
  ASSERT_EQ(sysex.dumpBytes, int32_t(message.size()) + 1);
  std::vector<uint8_t> dump(sysex.sysexDump, sysex.sysexDump + sysex.dumpBytes);
  std::vector<uint8_t> whole = {0xF0};
  whole.insert(whole.end(), message.begin(), message.end());
  EXPECT_EQ(dump, whole);
  EXPECT_EQ(std::memcmp(TbHandleDeref(gCurrentTrack->eventList), before.data(), before.size()), 0);
  // The item goes back to the pool as a MIDI item.
  Block(512, nullptr);
  EXPECT_EQ(events_->freeItems.count, kSynthEventItems);
}

TEST_F(SynthBlockEvents, AClickAndItsEndLandInOneBlockAndEndNoMore) {
  SetFactoryClickSettings();
  gClickSettings.flags |= kClickOn;
  gClockRunning.store(1);
  events_->metronome = 1;
  const ClickNote bar = gClickSettings.bar;
  const int32_t length = int32_t(std::min(int32_t(bar.duration), 384 - 1) * kSecondsPerTick * kRate);
  ASSERT_LT(length, 4096);
  const std::vector<Item> first = Block(4096, nullptr);
  const std::vector<Item> expected = {{0, bar.status, bar.note, bar.velocity, length},
                                      {length, bar.status, bar.note, 0, 0}};
  EXPECT_EQ(first, expected);
  // The next click is a beat later: 384 ticks, 24000 samples at 120 BPM.
  const int32_t beatSamples = int32_t(384 * kSecondsPerTick * kRate);
  std::vector<Item> between;
  int32_t at = 4096;
  for (; at + 4096 <= beatSamples; at += 4096) {
    const std::vector<Item> b = Block(4096, nullptr);
    between.insert(between.end(), b.begin(), b.end());
  }
  EXPECT_TRUE(between.empty());
  const ClickNote beat = gClickSettings.beat;
  const std::vector<Item> next = Block(4096, nullptr);
  ASSERT_FALSE(next.empty());
  EXPECT_EQ(next[0].delta, beatSamples - at);
  EXPECT_EQ(next[0].data1, beat.note);
  EXPECT_EQ(next[0].data2, beat.velocity);
}

TEST_F(SynthBlockEvents, UnderAFixedTempoTheBlockAndItsClicksFollowItNotTheSong) {
  ASSERT_EQ(SetTempoAt(5, 600), noErr);  // the song's change would split the block
  const uint16_t savedManual = gManualTempo.load();
  gManualTempo.store(2400);
  SetTransportRequestBits(kTransportFixedTempo);
  SetFactoryClickSettings();
  gClickSettings.flags |= kClickOn;
  gClockRunning.store(1);
  events_->metronome = 1;
  Restart(1.0);
  static int32_t calls;
  calls = 0;
  const auto count = [](AudioChannelNode*, PluginEventList*, void*, void*, int32_t, double, int32_t, int32_t, int64_t,
                        double, bool, int32_t, int32_t) { ++calls; };
  // 240.0 BPM: a beat of 384 ticks, from tick 1 at sample 0.
  const double secondsPerTick = 600.0 / (2400.0 * 384.0);
  const int32_t beat = int32_t(384 * secondsPerTick * kRate);
  std::vector<int32_t> clicks;
  for (int32_t at = 0; at < 2 * beat + 1024; at += 1024) {
    for (const Item& i : Block(1024, count))
      if (i.data2 > 0) clicks.push_back(at + i.delta);
  }
  ClearTransportRequestBits(kTransportFixedTempo);
  gManualTempo.store(savedManual);
  EXPECT_EQ(calls, (2 * beat + 1024 + 1023) / 1024);  // one segment per block
  EXPECT_EQ(clicks, (std::vector<int32_t>{0, beat, 2 * beat}));
  EXPECT_DOUBLE_EQ(events_->clock.secondsPerTick, secondsPerTick);
}

TEST_F(SynthBlockEvents, ANoteIsCutWhereThePlayEnds) {
  gPlayEndTick = 10;
  SetEvents({{2, 0x90, 60, 100, 96}, {10, 0x90, 61, 100, 1}});  // the second would start at the end
  const int64_t end = ClocksToMs(10, gCurrentSection, kRate);
  const int32_t start = OffsetOf(2, 1);
  const std::vector<Item> items = Block(1024);
  const std::vector<Item> expected = {{start, 0x90, 60, 100, int32_t(end) - start},
                                      {int32_t(end) - 1, 0x90, 60, 0, 0}};
  EXPECT_EQ(items, expected);
  EXPECT_TRUE(Block(1024).empty());
}

TEST_F(SynthBlockEvents, LiveInputJoinsTheBlockAtItsStart) {
  SynthPort port{};
  port.ring = &events_->ring;
  PluginMidiEvent e{};
  e.midiData[0] = char(0xB2);
  e.midiData[1] = 64;
  e.midiData[2] = 127;
  ASSERT_TRUE(PostToSynthPortRing(&port, &e));
  SetEvents({{2, 0x90, 60, 100, 4}});
  const std::vector<Item> items = Block(512);
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0], (Item{0, 0xB2, 64, 127, 0}));
  EXPECT_TRUE(Block(512).empty());
  EXPECT_EQ(events_->freeItems.count, kSynthEventItems);
}

TEST_F(SynthBlockEvents, PlugInsReadTheBlockTheyAreRenderedIn) {
  ASSERT_EQ(SetTempoAt(5, 600), noErr);
  Restart(7.0);
  node_.pluginLatency = 300;
  FillEngineBlockContext(&node_);
  const EngineBlockContext& b = node_.blockContext;
  EXPECT_EQ(b.blockStartTick, 7.0);
  EXPECT_EQ(b.tempo, 600);
  EXPECT_DOUBLE_EQ(b.secondsPerTick, 600.0 / (600.0 * 384.0));
  EXPECT_EQ(b.sampleRate, kRate);
  EXPECT_EQ(b.latencyOffset, 300);
}

TEST_F(SynthBlockEvents, ALoopingTrackWrapsInsideTheBlockAlikeForEveryBlockSize) {
  // The track loops over ticks 1 to 8: a pass is 8 ticks, 500 samples;
  // three passes take 1500 samples.
  gCurrentTrack->playFlags |= kTrackLoops;
  gCurrentTrack->endTick = 9;
  SetEvents({{2, 0x90, 60, 100, 1}, {6, 0x90, 61, 100, 1}});
  const int32_t pass = int32_t(8 * kSamplesPerTick);
  std::vector<std::pair<int32_t, uint8_t>> expected;
  for (int32_t p = 0; p < 3; ++p) {
    expected.push_back({p * pass + SampleOfSongTick(2), 60});
    expected.push_back({p * pass + SampleOfSongTick(6), 61});
  }
  for (const int32_t frames : {1500, 300, 60}) {
    Restart(1.0);
    EXPECT_EQ(NoteOnsOver(3 * pass / frames, frames), expected) << frames;
    Block(4096);  // the last notes end
  }
}

TEST_F(SynthBlockEvents, ALoopRecordRepeatsItsLoopThenTheTrackPlaysOn) {
  // Ticks 3 to 6 play twice, then the track goes on to its end at 20 and
  // is finished: its events at track ticks 4 and 8 sound at song ticks 4,
  // 8 (the second pass) and 12.
  gCurrentTrack->playFlags |= kTrackLoops;
  const int32_t size = kLoopRecordHeaderSize + kLoopEntrySize;
  gCurrentTrack->loopRecord = TbHandleNewZeroed(size);
  LoopRecordView view = ViewLoopRecord(gCurrentTrack->loopRecord);
  view.header->count = 1;
  view.header->trackEnd = 20;
  view.entries[0].start = 3;
  view.entries[0].end = 7;
  view.entries[0].count = 2;
  ComputeLoopSpan(&view.entries[0]);
  SetEvents({{4, 0x90, 60, 100, 1}, {8, 0x90, 61, 100, 1}});
  const std::vector<std::pair<int32_t, uint8_t>> expected = {
      {SampleOfSongTick(4), 60}, {SampleOfSongTick(8), 60}, {SampleOfSongTick(12), 61}};
  EXPECT_EQ(NoteOnsOver(40, 100), expected);
  DisposeHandleAndClear(&gCurrentTrack->loopRecord);
}

TEST_F(SynthBlockEvents, AtTheCycleJumpTheTrackGoesBackWithTheClock) {
  gCycleOn = 1;
  gCueStart.tick = 3;
  gCueEnd.tick = 9;
  SetEvents({{4, 0x90, 60, 100, 1}, {6, 0x90, 61, 100, 1}});
  Restart(5.0);
  const std::vector<Item> ons = NoteOns(512);
  gCycleOn = 0;
  // Ticks 5 to 9, then from 3 again at the jump's sample.
  const int32_t jump = int32_t(4 * kSamplesPerTick);
  const std::vector<std::pair<int32_t, uint8_t>> expected = {
      {OffsetOf(6, 5), 61}, {jump + OffsetOf(4, 3), 60}, {jump + OffsetOf(6, 3), 61}};
  std::vector<std::pair<int32_t, uint8_t>> played;
  for (const Item& i : ons) played.push_back({i.delta, i.data1});
  EXPECT_EQ(played, expected);
}

TEST_F(SynthBlockEvents, AnEditedListIsSoughtAgainFromTheTracksPositionNeverThroughItsOldPointer) {
  SetEvents({{2, 0x90, 60, 100, 1}, {8, 0x90, 61, 100, 1}});
  const int32_t frames = 300;  // 4.8 ticks
  ASSERT_EQ(NoteOns(frames).size(), 1u);
  // While the track is edited its pointer is empty and it is passed over.
  gCurrentTrack->trackFlags |= kTrackEditing;
  StoreRunTimePointer(gCurrentTrack->playPointer2, nullptr);
  EXPECT_TRUE(NoteOns(frames).empty());
  gCurrentTrack->trackFlags &= uint8_t(~kTrackEditing);
  // The edit gave the track a new list; a pointer into the old one (now
  // freed) would be read by the next block.
  const void* old = TbHandleDeref(gCurrentTrack->eventList);
  StoreRunTimePointer(gCurrentTrack->playPointer2, old);
  const double position = gCurrentTrack->playPosition;
  Handle previous = gCurrentTrack->eventList;
  gCurrentTrack->eventList = 0;
  SetEvents({{2, 0x90, 62, 100, 1}, {5, 0x90, 63, 100, 1}, {12, 0x90, 64, 100, 1}});
  DisposeHandleAndClear(&previous);
  gCurrentTrack->playPosition = position;
  StoreRunTimePointer(gCurrentTrack->playPointer2, old);
  const std::vector<Item> ons = NoteOns(frames);
  ASSERT_EQ(ons.size(), 1u);
  EXPECT_EQ(ons[0].data1, 64);
  EXPECT_EQ(ons[0].delta, OffsetOf(12, position));
}

TEST_F(SynthBlockEvents, AfterAnEditALoopingTrackFindsItsPlaceFromTheSongsTick) {
  gCurrentTrack->playFlags |= kTrackLoops;
  gCurrentTrack->endTick = 9;
  SetEvents({{2, 0x90, 60, 100, 1}, {6, 0x90, 61, 100, 1}});
  const int32_t pass = int32_t(8 * kSamplesPerTick);
  // Samples 600 to 1500 after the edit.
  const std::vector<std::pair<int32_t, uint8_t>> expected = {
      {pass + SampleOfSongTick(6), 61}, {2 * pass + SampleOfSongTick(2), 60}, {2 * pass + SampleOfSongTick(6), 61}};
  Block(300);
  Block(300);
  // The edit left the track without a pointer and a place of its own that
  // no longer holds.
  gCurrentTrack->trackFlags |= kTrackEditReseek;
  StoreRunTimePointer(gCurrentTrack->playPointer2, nullptr);
  gCurrentTrack->playPosition = 3.0;
  std::vector<std::pair<int32_t, uint8_t>> played;
  for (int32_t b = 2; b < 5; ++b) {
    for (const Item& i : NoteOns(300)) played.push_back({b * 300 + i.delta, i.data1});
  }
  gCurrentTrack->trackFlags &= uint8_t(~kTrackEditReseek);
  EXPECT_EQ(played, expected);
}

// An outputs table of one main output and the master for one test; the
// song's own table comes back afterwards.
class OneMainOutput {
 public:
  OneMainOutput() : savedHandle_(gOutputsHandle), savedOutputs_(gOutputs), savedMain_(gMainOutputCount) {
    gOutputsHandle = TbHandleNewZeroed(2 * kOutputChannelSize);
    TakeOutputsPointer();
  }
  ~OneMainOutput() {
    TbHandleUnlock(gOutputsHandle);
    DisposeHandleAndClear(&gOutputsHandle);
    gOutputsHandle = savedHandle_;
    gOutputs = savedOutputs_;
    gMainOutputCount = savedMain_;
  }
  OneMainOutput(const OneMainOutput&) = delete;
  OneMainOutput& operator=(const OneMainOutput&) = delete;

 private:
  Handle savedHandle_;
  OutputChannel* savedOutputs_;
  int32_t savedMain_;
};

TEST_F(SynthBlockEvents, ATrackThatFollowsTheOutputsTableTakesItsPortChannelBankAndProgram) {
  const OneMainOutput table;
  ASSERT_EQ(gMainOutputCount, 1);
  OutputChannel* output = GetOutputRecord(0);
  output->slotMask = 1;
  output->slotType[0] = kDeviceTypeSoftSynth;
  output->slotPort[0] = kPort;
  output->slotChannel[0] = 3;
  gCurrentTrack->playFlags |= kTrackMultiOutput;
  gCurrentTrack->outputCount = 1;
  gCurrentTrack->outputs[0] = 0;
  gCurrentTrack->outputPort = kPort + 1;  // its own port is another
  SetEvents({{2, 0xB0, 0, 5, 0}, {2, 0xB0, 32, 9, 0}, {3, 0xC0, 12, 0, 0}, {4, 0x90, 60, 100, 1}});
  const std::vector<Item> items = Block(512);
  ASSERT_EQ(items.size(), 2u);  // controllers and programs stay with the output
  EXPECT_EQ(items[0].status, 0x93);
  output = GetOutputRecord(0);
  EXPECT_EQ(output->bankWord, (5 << 7) | 9);
  EXPECT_EQ(output->bankFlags & (kOutputBankLsbReceived | kOutputBankMsbReceived),
            kOutputBankLsbReceived | kOutputBankMsbReceived);
  EXPECT_EQ(output->shownProgram, 0x80 | 12);
  gCurrentTrack->playFlags &= uint8_t(~kTrackMultiOutput);
}

TEST_F(SynthBlockEvents, AComputedVelocityTakesTheNextOffsetOfItsRow) {
  // Velocity bytes above 127 vary: the low seven bits plus the next value of
  // the row that the release-velocity byte (33 here) names, at most 127.
  const VelocityTable saved = gVelocityTable;
  for (int32_t i = 0; i < kVelocityRowLength; ++i) gVelocityTable.rows[33][i] = uint8_t(10 * i);
  gVelocityTable.counters[33] = 0;
  SetEvents({{2, 0x90, 60, 128 + 40, 1}, {3, 0x90, 61, 128 + 40, 1}, {4, 0x90, 62, 128 + 110, 1}});
  const std::vector<Item> ons = NoteOns(512);
  ASSERT_EQ(ons.size(), 3u);
  EXPECT_EQ(ons[0].data2, 40 + 0);
  EXPECT_EQ(ons[1].data2, 40 + 10);
  EXPECT_EQ(ons[2].data2, std::min(127, 110 + 20));
  gVelocityTable = saved;
}

TEST(PendingBends, TheSixtyFifthBendIsIgnored) {
  SynthChannelState state{};
  for (int32_t i = 0; i < kPendingBendLimit + 1; ++i) {
    state.currentBend = uint16_t(100 + i);
    PushPendingBend(&state, float(i));
  }
  ASSERT_EQ(state.pendingCount, kPendingBendLimit);
  EXPECT_EQ(state.pendingBends[kPendingBendLimit - 1].value, 100 + kPendingBendLimit - 1);
  EXPECT_EQ(state.pendingBends[kPendingBendLimit - 1].time, float(kPendingBendLimit - 1));
}

TEST(PendingBends, TheEarliestValueIsTakenAndEarlierEqualTimesAreConsumed) {
  SynthChannelState state{};
  for (const auto& [time, value] : std::vector<std::pair<float, uint16_t>>{{5, 1}, {2, 2}, {2, 3}, {9, 4}}) {
    state.currentBend = value;
    PushPendingBend(&state, time);
  }
  int32_t position = 0;
  EXPECT_EQ(NextPendingBend(&state, &position), 2);
  EXPECT_GT(state.pendingBends[1].time, 1e30f);
  EXPECT_EQ(state.pendingBends[0].time, 5.0f);
}

TEST_F(SynthBlockEvents, TheVibratoBendsEveryTickAboutTheTracksBendWithTheControllersDepth) {
  gSecondsPerTick.store(kSecondsPerTick);
  SynthChannelState table[kSynthChannelStates]{};
  SynthChannelState& state = table[2];
  state.enabled = 1;
  state.channel = 2;
  state.controller = 1;
  state.range = 1000;
  state.basePeriod = state.period = 8.0f;
  state.quarterPeriod = 2.0f;
  state.periodDrift = 4;
  state.centre = kBendCentre;
  state.lastBendSent = kBendCentre;
  state.currentBend = kBendCentre;
  node_.vibratoTable = table;
  constexpr int32_t kTrackBend = kBendCentre + 2000;
  // The wheel at 100 at the block's start; the track's bend at tick 4 (the
  // block starts at tick 1); a bend on a channel without a vibrato.
  SetEvents({{1, 0xB2, 1, 100, 0},
             {4, 0xE2, kTrackBend & 0x7F, kTrackBend >> 7, 0},
             {5, 0xE6, 0, 80, 0}});
  constexpr int32_t kFrames = 1024;  // 16.384 ticks: 17 steps
  const std::vector<Item> items = Block(kFrames);
  const int32_t depth = 100 * 1000 / 127;
  EXPECT_EQ(state.depth, depth);

  // The collected bend comes before the vibrato's at the same sample.
  std::vector<Item> expected{{OffsetOf(5, 1), 0xE6, 0, 80, 0}};
  const auto centreAt = [](int32_t step) { return step >= 3 ? kTrackBend : kBendCentre; };
  const int32_t steps = int32_t(std::ceil(kFrames / kSamplesPerTick));
  for (const ExpectedBend& b : ExpectedVibratoBends(steps, 8.0, 4, depth, centreAt, kBendCentre)) {
    expected.push_back(
        {int32_t(b.step * kSamplesPerTick), 0xE2, uint8_t(b.value & 0x7F), uint8_t(b.value >> 7), 0});
  }
  std::stable_sort(expected.begin(), expected.end(), [](const Item& a, const Item& b) { return a.delta < b.delta; });
  EXPECT_EQ(items, expected);
  EXPECT_EQ(state.currentBend, kTrackBend) << "the track's bend stays the channel's bend";
  EXPECT_EQ(state.pendingCount, 0);

  // Switched off, the channel sends no more bends.
  state.enabled = 0;
  SetEvents({});
  EXPECT_TRUE(Block(kFrames).empty());
  node_.vibratoTable = nullptr;
}

TEST(VibratoController, AValueSetsTheDepthAndZeroRestoresTheBend) {
  SynthChannelState state{};
  state.range = 1000;
  state.basePeriod = 40.0f;
  state.currentBend = 9000;
  state.lastBendSent = kBendCentre;
  PluginMidiEvent e{};
  e.midiData[0] = char(0xB3);
  EXPECT_FALSE(ControllerToBend(&state, &e, 64));
  EXPECT_EQ(state.depth, 64 * 1000 / 127);
  EXPECT_EQ(state.depthTarget, 64 * 1000 / 127);
  EXPECT_TRUE(ControllerToBend(&state, &e, 0));
  EXPECT_EQ(state.depth, 0);
  EXPECT_EQ(uint8_t(e.midiData[0]), 0xE3);
  EXPECT_EQ(uint8_t(e.midiData[1]), 9000 & 0x7F);
  EXPECT_EQ(uint8_t(e.midiData[2]), 9000 >> 7);
  EXPECT_EQ(state.lastBendSent, 9000);
  EXPECT_FALSE(ControllerToBend(&state, &e, 0));  // nothing left to restore
}

}  // namespace

namespace {

// The ReWire strip's items with the port byte each carries.
struct ReWireItem {
  Item item;
  uint8_t port;
  bool operator==(const ReWireItem& o) const { return item == o.item && port == o.port; }
};
std::ostream& operator<<(std::ostream& out, const ReWireItem& i) { return out << i.item << " port " << int(i.port); }

class ReWireBlockEvents : public SynthBlockEvents {
 protected:
  static constexpr uint8_t kReWirePort = 3;
  void SetUp() override {
    SynthBlockEvents::SetUp();
    gCurrentTrack->deviceType = kDeviceTypeRewire;
    gCurrentTrack->outputPort = kReWirePort;
  }
  std::vector<ReWireItem> ReWireBlock(int32_t frames) {
    PluginEventList* list = BuildBlockEvents(&node_, nullptr, frames, ScheduleReWireEvents);
    std::vector<ReWireItem> items;
    const auto* all = reinterpret_cast<const SynthBlockEventList*>(list);
    for (int32_t i = 0; i < all->numEvents; ++i) {
      const auto* m = reinterpret_cast<const PluginMidiEvent*>(all->events[i]);
      items.push_back({{m->deltaFrames, uint8_t(m->midiData[0]), uint8_t(m->midiData[1]), uint8_t(m->midiData[2]),
                        (uint8_t(m->midiData[0]) & 0xF0) == 0x90 ? m->noteLength : 0},
                       uint8_t(m->midiData[3])});
    }
    return items;
  }
};

TEST_F(ReWireBlockEvents, EveryChannelMessagePassesOnWithTheTracksPort) {
  SetEvents({{2, 0x90, 60, 100, 4},
             {3, 0xC1, 7, 0, 0},
             {4, 0xB2, 10, 64, 0},
             {5, 0xD3, 50, 0, 0},
             {6, 0xE4, 0, 64, 0},
             {7, 0x95, 62, 0, 2}});
  const int32_t length = int32_t(std::floor(5 * kSamplesPerTick + 0.001) - std::floor(1 * kSamplesPerTick + 0.001));
  const int32_t zeroLength =
      int32_t(std::floor(8 * kSamplesPerTick + 0.001) - std::floor(6 * kSamplesPerTick + 0.001));
  // In offset order, a note-off before another event at its offset.
  const std::vector<ReWireItem> expected = {
      {{OffsetOf(2, 1), 0x90, 60, 100, length}, kReWirePort},
      {{OffsetOf(3, 1), 0xC1, 7, 0, 0}, kReWirePort},
      {{OffsetOf(4, 1), 0xB2, 10, 64, 0}, kReWirePort},
      {{OffsetOf(5, 1), 0xD3, 50, 0, 0}, kReWirePort},
      {{OffsetOf(2, 1) + length, 0x90, 60, 0, 0}, kReWirePort},
      {{OffsetOf(6, 1), 0xE4, 0, 64, 0}, kReWirePort},
      {{OffsetOf(7, 1), 0x95, 62, 0, zeroLength}, kReWirePort},
      {{OffsetOf(7, 1) + zeroLength, 0x95, 62, 0, 0}, kReWirePort},
  };
  ASSERT_EQ(OffsetOf(2, 1) + length, OffsetOf(6, 1));
  EXPECT_EQ(ReWireBlock(512), expected);
  // A soft synth's port takes none of a ReWire track's events.
  Restart(1.0);
  SetEvents({{2, 0x90, 60, 100, 4}});
  EXPECT_TRUE(Block(512).empty());
}

TEST_F(ReWireBlockEvents, AForcedChannelAndNoPlayQuantize) {
  gCurrentTrack->channel = 9;
  gCurrentTrack->playbackQuantum = 4;  // the synth would move tick 3 to tick 1
  SetEvents({{3, 0xB0, 7, 90, 0}});
  EXPECT_EQ(ReWireBlock(512), (std::vector<ReWireItem>{{{OffsetOf(3, 1), 0xB9, 7, 90, 0}, kReWirePort}}));
}

TEST_F(ReWireBlockEvents, ALoopingTrackContinuesFromTickOneInTheSameSegment) {
  gCurrentTrack->playFlags |= kTrackLoops;
  gCurrentTrack->endTick = 9;
  SetEvents({{2, 0xC0, 1, 0, 0}, {6, 0xC0, 2, 0, 0}});
  const int32_t pass = int32_t(8 * kSamplesPerTick);
  std::vector<ReWireItem> expected;
  for (int32_t p = 0; p < 3; ++p) {
    expected.push_back({{p * pass + SampleOfSongTick(2), 0xC0, 1, 0, 0}, kReWirePort});
    expected.push_back({{p * pass + SampleOfSongTick(6), 0xC0, 2, 0, 0}, kReWirePort});
  }
  EXPECT_EQ(ReWireBlock(3 * pass), expected);
}

// A controller on a ReWire track moves the output that maps it (its volume
// or its pan, for the mixer to take) and reaches the device unchanged,
// whether or not the output follows MIDI controllers.
TEST_F(ReWireBlockEvents, AControllerMovesTheOutputItIsMappedToAndStillReachesTheDevice) {
  const OneMainOutput table;
  const uint8_t savedSyncFlags = gSyncFlags.load();
  ASSERT_EQ(gMainOutputCount, 1);
  constexpr uint8_t kChannel = 2, kVolume = 90, kPan = 30;
  struct Case {
    const char* what;
    bool followsControllers;
    uint8_t playedVolume, panReceived;  // what the output holds for the mixer afterwards
  } cases[] = {
      {"follows controllers", true, uint8_t(kOutputPlayedPending | kVolume), uint8_t(kOutputPlayedPending | kPan)},
      {"ignores controllers", false, 0, 0},
  };
  for (const Case& c : cases) {
    OutputChannel* output = GetOutputRecord(0);
    output->flags = c.followsControllers ? kOutputMadeByInit : 0;
    output->slotMask = 1;
    output->slotType[0] = kDeviceTypeRewire;
    output->slotPort[0] = kReWirePort;
    output->slotChannel[0] = kChannel;
    output->volumeController = 7;
    output->panController = 10;
    output->playedVolume = 0;
    output->panReceived = 0;
    if (c.followsControllers) {
      gSyncFlags.fetch_or(kSyncFlagMidiControl);
    } else {
      gSyncFlags.fetch_and(uint8_t(~kSyncFlagMidiControl));
    }
    SetEvents({{2, uint8_t(0xB0 | kChannel), 7, kVolume, 0}, {3, uint8_t(0xB0 | kChannel), 10, kPan, 0}});
    Restart(1.0);
    const std::vector<ReWireItem> expected = {
        {{OffsetOf(2, 1), uint8_t(0xB0 | kChannel), 7, kVolume, 0}, kReWirePort},
        {{OffsetOf(3, 1), uint8_t(0xB0 | kChannel), 10, kPan, 0}, kReWirePort}};
    EXPECT_EQ(ReWireBlock(512), expected) << c.what;
    output = GetOutputRecord(0);
    EXPECT_EQ(output->playedVolume, c.playedVolume) << c.what;
    EXPECT_EQ(output->panReceived, c.panReceived) << c.what;
  }
  gSyncFlags.store(savedSyncFlags);
}

// At the cycle's jump the tracks start again from the cycle's start with
// its tempo, not with the slower one in force at the cycle's end: on a
// ReWire device as on a soft synth.
TEST_F(ReWireBlockEvents, AtTheCycleJumpTheTracksRestartWithTheTempoOfTheCyclesStart) {
  // Ticks 4 to 6 at 120 BPM, 6 to 9 at 60 BPM: the jump comes at 2 fast
  // and 3 slow ticks, both whole numbers of frames.
  ASSERT_EQ(SetTempoAt(6, 600), noErr);
  const double slowSamplesPerTick = 600.0 / (600.0 * 384.0) * kRate;
  const int32_t change = int32_t(2 * kSamplesPerTick);
  const int32_t jump = change + int32_t(3 * slowSamplesPerTick);
  ASSERT_DOUBLE_EQ(double(change), 2 * kSamplesPerTick);
  ASSERT_DOUBLE_EQ(double(jump), change + 3 * slowSamplesPerTick);
  SetEvents({{4, 0x90, 60, 100, 1}, {7, 0x90, 61, 100, 1}});
  const std::vector<std::pair<int32_t, uint8_t>> expected = {
      {0, 60}, {change + int32_t(1 * slowSamplesPerTick + 0.001), 61}, {jump + OffsetOf(4, 3), 60}};
  // The block ends before the restarted pass would reach tick 4 at the
  // slow tempo.
  const int32_t frames = jump + int32_t(1.5 * kSamplesPerTick);
  ASSERT_LT(frames, jump + OffsetOf(4, 3) + int32_t(slowSamplesPerTick - kSamplesPerTick));
  for (const bool rewire : {true, false}) {
    gCurrentTrack->deviceType = rewire ? kDeviceTypeRewire : kDeviceTypeSoftSynth;
    gCurrentTrack->outputPort = rewire ? kReWirePort : kPort;
    const BlockSegmentHandler handler = rewire ? BlockSegmentHandler(ScheduleReWireEvents) : CollectSynthTrackEvents;
    gCycleOn = 1;
    gCueStart.tick = 3;
    gCueEnd.tick = 9;
    Restart(4.0);
    std::vector<std::pair<int32_t, uint8_t>> played;
    for (const Item& i : Block(frames, handler))
      if ((i.status & 0xF0) == 0x90 && i.data2 > 0) played.push_back({i.delta, i.data1});
    gCycleOn = 0;
    EXPECT_EQ(played, expected) << (rewire ? "ReWire" : "soft synth");
    Restart(1.0);
    Block(4096, handler);  // the notes end and their items return
  }
}

// A drum track's notes whose keys are muted, or left out of a solo, in its
// drum set stay silent on a soft synth and on a ReWire device, as they do
// on a MIDI port.
TEST_F(ReWireBlockEvents, ADrumSetsMutedAndUnsoloedKeysStaySilent) {
  Handle set = TbHandleNewZeroed(sizeof(DrumSet));
  ASSERT_NE(set, Handle(0));
  gCurrentTrack->drumSet = set;
  gCurrentTrack->stateFlags |= kTrackStateHasDrumSet;
  auto* drums = static_cast<DrumSet*>(TbHandleDeref(set));
  struct Case {
    const char* what;
    uint8_t deviceType, port;
    uint8_t muted, soloed;  // keys, 0 for none
    bool filterOn;
    std::vector<uint8_t> heard;
  } cases[] = {
      {"ReWire, snare muted", kDeviceTypeRewire, kReWirePort, 38, 0, true, {36, 42}},
      {"ReWire, hat soloed", kDeviceTypeRewire, kReWirePort, 0, 42, true, {42}},
      {"ReWire, snare muted, hat soloed", kDeviceTypeRewire, kReWirePort, 38, 42, true, {42}},
      {"ReWire, no drum set in use", kDeviceTypeRewire, kReWirePort, 38, 0, false, {36, 38, 42}},
      {"soft synth, snare muted", kDeviceTypeSoftSynth, kPort, 38, 0, true, {36, 42}},
      {"soft synth, hat soloed", kDeviceTypeSoftSynth, kPort, 0, 42, true, {42}},
  };
  for (const Case& c : cases) {
    std::memset(drums->pitchFlags, 0, sizeof drums->pitchFlags);
    if (c.muted != 0) drums->pitchFlags[c.muted] |= kDrumPitchMuted;
    if (c.soloed != 0) drums->pitchFlags[c.soloed] |= kDrumPitchSolo;
    if (c.filterOn) {
      gCurrentTrack->stateFlags |= kTrackStateHasDrumSet;
    } else {
      gCurrentTrack->stateFlags &= uint8_t(~kTrackStateHasDrumSet);
    }
    gCurrentTrack->deviceType = c.deviceType;
    gCurrentTrack->outputPort = c.port;
    SetEvents({{2, 0x99, 36, 100, 1}, {3, 0x99, 38, 100, 1}, {4, 0x99, 42, 100, 1}});
    Restart(1.0);
    const BlockSegmentHandler handler =
        c.deviceType == kDeviceTypeRewire ? BlockSegmentHandler(ScheduleReWireEvents) : CollectSynthTrackEvents;
    std::vector<uint8_t> heard;
    for (const Item& i : Block(1024, handler))
      if ((i.status & 0xF0) == 0x90 && i.data2 > 0) heard.push_back(i.data1);
    EXPECT_EQ(heard, c.heard) << c.what;
    Block(4096, handler);  // the notes end and their items return
  }
  gCurrentTrack->drumSet = 0;
  TbHandleDispose(set);
}

}  // namespace
