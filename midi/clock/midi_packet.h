// The one message record of the MIDI engine: every send routine takes one.
// flags (0x80 scheduler and transport, 0x02 LFO, 0 received input), length
// (6 plus the number of MIDI bytes), a time stamp (0 = now), then the bytes,
// status first.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr uint8_t kMidiPacketHeaderSize = 6;
constexpr uint8_t kMidiPacketMaxBytes = 3;
// The flags of a packet the program itself sends: the scheduler and the
// transport, and the pitch-bend LFOs.
constexpr uint8_t kPacketFromProgram = 0x80;
constexpr uint8_t kPacketFromLfo = 0x02;

#pragma pack(push, 1)
struct MidiPacket {
  uint8_t flags;
  uint8_t length;
  uint32_t time;
  uint8_t data[kMidiPacketMaxBytes];
};
#pragma pack(pop)
static_assert(sizeof(MidiPacket) == 9);
static_assert(offsetof(MidiPacket, time) == 2);
static_assert(offsetof(MidiPacket, data) == kMidiPacketHeaderSize);

// The number of MIDI bytes the packet carries (0..3).
inline uint8_t MidiPacketByteCount(const MidiPacket* packet) {
  if (packet->length <= kMidiPacketHeaderSize) return 0;
  const uint8_t count = uint8_t(packet->length - kMidiPacketHeaderSize);
  return count > kMidiPacketMaxBytes ? kMidiPacketMaxBytes : count;
}
