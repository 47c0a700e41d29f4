// Live MIDI into a soft-synth port's ring from two threads while the engine
// side reads: nothing is lost, doubled or torn, and each writer's events
// arrive in the order it sent them.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/bytes.h"
#include "platform/memory.h"
#include "plugins/plugin_chain.h"
#include "plugins/plugin_events.h"
#include "plugins/synth_ports.h"
#include "plugins/vst2.h"

namespace {

// A port with a ring of its own.
struct RingPort {
  std::vector<PluginMidiEvent> entries = std::vector<PluginMidiEvent>(kSynthRingEntries);
  SynthInputRing ring;
  SynthPort port{};
  // The ring points into entries and the port points at the ring, so the three belong together and
  // the object has to stay where it was built.
  RingPort() {
    ring.entries = entries.data();
    port.ring = &ring;
  }
};

TEST(SynthPortRing, TwoWritersAndOneReaderLoseNothing) {
  RingPort r;
  std::vector<PluginMidiEvent>& entries = r.entries;
  SynthInputRing& ring = r.ring;
  SynthPort& port = r.port;
  // Each writer sends 0x90 | writer with a 14-bit sequence number in the
  // data bytes; a full ring refuses and the writer sends again.
  constexpr int32_t kEvents = 4000;
  auto writer = [&](int32_t id) {
    for (int32_t n = 0; n < kEvents; ++n) {
      // The writer sets neither type nor byteSize, yet the reader checks both in the stored entry.
      // Sequence number 300 travels as 44 and 2, since 300 = 2 * 128 + 44.
      PluginMidiEvent e{};
      e.midiData[0] = char(0x90 | id);
      e.midiData[1] = char(n & 0x7F);
      e.midiData[2] = char(n >> 7);
      e.flags = 2;
      while (!PostToSynthPortRing(&port, &e)) std::this_thread::yield();
    }
  };
  std::thread a(writer, 0), b(writer, 1);
  int32_t next[2] = {0, 0};
  bool ordered = true, whole = true;
  // This thread is the ring's reader. It leaves after 8000 counted events, so a lost event keeps
  // it waiting, while a doubled one breaks the sequence check.
  while (next[0] + next[1] < 2 * kEvents) {
    // The acquire load comes before the entries are read, so that what a writer stored before its
    // matching release is visible. The read index can be loaded relaxed because this thread is the
    // one that advances it.
    const uint32_t write = ring.writeIndex.load(std::memory_order_acquire);
    uint32_t read = ring.readIndex.load(std::memory_order_relaxed);
    for (; read != write; read = (read + 1) % kSynthRingEntries) {
      const PluginMidiEvent& e = entries[read];
      const int32_t id = uint8_t(e.midiData[0]) & 0x0F;
      whole = whole && e.type == kPluginMidiEventType && e.byteSize == int32_t(sizeof(PluginMidiEvent)) &&
              e.flags == 2 && id < 2;
      // Keeps a damaged writer number, such as 5, from indexing past the two elements of next. By
      // then whole is already false.
      if (id >= 2) continue;
      ordered = ordered && (uint8_t(e.midiData[1]) | uint8_t(e.midiData[2]) << 7) == next[id];
      ++next[id];
    }
    // Stored after the batch has been checked: an earlier store would hand the slots back to the
    // writers while the loop still reads them.
    ring.readIndex.store(read, std::memory_order_release);
    std::this_thread::yield();
  }
  a.join();
  b.join();
  EXPECT_TRUE(ordered);
  EXPECT_TRUE(whole);
  EXPECT_EQ(next[0], kEvents);
  EXPECT_EQ(next[1], kEvents);
}

TEST(SynthPortRing, AFullRingDropsAndDataAboveSevenBitsReadsZero) {
  RingPort r;
  std::vector<PluginMidiEvent>& entries = r.entries;
  SynthInputRing& ring = r.ring;
  SynthPort& port = r.port;
  PluginMidiEvent e{};
  e.midiData[0] = char(0xB0);
  e.midiData[1] = 7;
  e.midiData[2] = char(0x80);
  e.flags = 1;  // only bit 1 is carried
  // Equal indices mean an empty ring, so one slot stays unused and the last post that fits leaves
  // the write index at kSynthRingEntries - 1.
  for (int32_t n = 0; n < kSynthRingEntries - 1; ++n) ASSERT_TRUE(PostToSynthPortRing(&port, &e)) << n;
  EXPECT_FALSE(PostToSynthPortRing(&port, &e));
  EXPECT_EQ(ring.writeIndex.load(), uint32_t(kSynthRingEntries - 1));
  EXPECT_EQ(entries[0].midiData[2], 0);
  EXPECT_EQ(entries[0].flags, 0);
  SynthPort none{};
  EXPECT_FALSE(PostToSynthPortRing(&none, &e));
}

TEST(SynthPortRing, SendersWaitOutTheTableBeingReplaced) {
  // A table of one port, number 3, as a document holds it.
  std::vector<uint8_t> stored(80, 0);
  WriteBE32(&stored[32], kSynthPortKind);
  WriteBE32(&stored[36], 3);
  WriteBE32(&stored[40], uint32_t(-1));
  std::vector<PluginMidiEvent> entries(kSynthRingEntries);
  SynthInputRing ring;
  ring.entries = entries.data();
  auto replaceTable = [&] {
    Handle block = 0;
    ASSERT_EQ(TbHandleFromBytes(stored.data(), &block, int32_t(stored.size())), noErr);
    ASSERT_EQ(ReadSynthPorts(block, kSynthPortRecordVersion), noErr);
    // Reading a table leaves its port without a ring, so the ring is attached again after each
    // replacement. A send that falls in between has no ring to go to, which is why received may
    // stay below sent.
    SetSynthPortRing(FindSynthPortById(3, 0), &ring);
  };
  replaceTable();
  std::atomic<bool> stop{false};
  std::atomic<int32_t> sent{0};
  auto sender = [&] {
    PluginMidiEvent e{};
    e.midiData[0] = char(0x93);
    e.midiData[1] = 60;
    e.midiData[2] = 1;
    while (!stop.load()) {
      SendToSynthPorts(&e, 3);
      sent.fetch_add(1);
    }
  };
  std::thread a(sender), b(sender);
  int32_t received = 0;
  bool whole = true;
  // Goes on until there have been both 200 replacements and 1000 sends, so slow senders still
  // overlap with the changing table.
  for (int32_t round = 0; round < 200 || sent.load() < 1000; ++round) {
    replaceTable();
    const uint32_t write = ring.writeIndex.load(std::memory_order_acquire);
    uint32_t read = ring.readIndex.load(std::memory_order_relaxed);
    for (; read != write; read = (read + 1) % kSynthRingEntries, ++received)
      whole = whole && uint8_t(entries[read].midiData[0]) == 0x93 && entries[read].midiData[1] == 60;
    ring.readIndex.store(read, std::memory_order_release);
    std::this_thread::yield();
  }
  stop.store(true);
  a.join();
  b.join();
  // With the table settled a send always arrives.
  PluginMidiEvent last{};
  last.midiData[0] = char(0x93);
  last.midiData[1] = 60;
  SendToSynthPorts(&last, 3);
  sent.fetch_add(1);
  // The senders have stopped, so this picks up what they left after the last round plus the final
  // event.
  for (uint32_t read = ring.readIndex.load(); read != ring.writeIndex.load();
       read = (read + 1) % kSynthRingEntries, ++received) {
    whole = whole && uint8_t(entries[read].midiData[0]) == 0x93 && entries[read].midiData[1] == 60;
    ring.readIndex.store((read + 1) % kSynthRingEntries);
  }
  EXPECT_TRUE(whole);
  EXPECT_GT(received, 0);
  EXPECT_LE(received, sent.load());
  // Empties the global table while ring and entries still exist; its port would otherwise keep a
  // pointer to locals that are gone.
  ReadSynthPorts(0, kSynthPortRecordVersion);
}

}  // namespace
