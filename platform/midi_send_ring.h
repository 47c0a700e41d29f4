// The bytes of whole MIDI messages on their way from the threads that send
// them to the one thread that hands them to a backend (JACK's process thread,
// the ALSA output's sender). Bounded and lock-free for any number of
// senders: a sender claims room for its message by compare-and-swap on the
// head, copies its bytes in, and only then publishes the message by storing
// its length with release; the reader takes messages in the order their room
// was claimed, each once it is published (acquire), and frees the room by
// moving the tail with release. Nobody waits: a sender finds room or is
// refused, and a message claimed but not yet published holds back only those
// claimed after it. Not for use outside platform/midi*.cpp.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>

namespace midi_layer {

// The room of each output's ring: the longest message an output takes.
constexpr uint32_t kOutputRingBytes = 1 << 16;

class MidiSendRing {
 public:
  // `bytes`: a power of two, at least 8.
  explicit MidiSendRing(uint32_t bytes);
  MidiSendRing(const MidiSendRing&) = delete;
  MidiSendRing& operator=(const MidiSendRing&) = delete;

  // Any thread, any number at once; never blocks nor allocates. False for an
  // empty message and when there is no room for it (nothing was taken).
  bool Push(const uint8_t* bytes, uint32_t length);
  // The reader: the length of the oldest message, 0 while it is not
  // published (or there is none).
  uint32_t PeekLength() const;
  // The reader: copies the oldest message (PeekLength bytes) out.
  void Read(uint8_t* out) const;
  // The reader: frees the oldest message's room.
  void Pop();
  // Whether every message claimed so far has been taken.
  bool Drained() const;

 private:
  static uint32_t Words(uint32_t length) { return (length + 3) / 4; }

  const uint32_t words_;                             // room in 4-byte words
  std::unique_ptr<uint8_t[]> bytes_;                 // words_ * 4 bytes
  std::unique_ptr<std::atomic<uint32_t>[]> starts_;  // by word: the length of the message starting there, 0 otherwise
  std::atomic<uint32_t> head_{0};                    // words claimed, wrapping
  std::atomic<uint32_t> tail_{0};                    // words freed, wrapping; moved by the reader only
};

}  // namespace midi_layer
