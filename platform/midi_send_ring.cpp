// Positions count 4-byte words, so a message's length word in `starts_` is
// found where its room begins; its bytes may wrap past the ring's end. The
// reader clears a message's length word before it frees the room, and a
// sender claims room only after seeing that free (acquire on the tail), so a
// stale length is never read as a new message.
#include "platform/midi_send_ring.h"

#include <cstring>

namespace midi_layer {

MidiSendRing::MidiSendRing(uint32_t bytes)
    : words_(bytes / 4), bytes_(new uint8_t[bytes]), starts_(new std::atomic<uint32_t>[bytes / 4]) {
  for (uint32_t i = 0; i < words_; ++i) starts_[i].store(0, std::memory_order_relaxed);
}

bool MidiSendRing::Push(const uint8_t* bytes, uint32_t length) {
  if (length == 0) return false;
  const uint32_t words = Words(length);
  uint32_t head = head_.load(std::memory_order_relaxed);
  do {
    if (words > words_ - (head - tail_.load(std::memory_order_acquire))) return false;
  } while (!head_.compare_exchange_weak(head, head + words, std::memory_order_relaxed));
  const uint32_t start = (head % words_) * 4;
  const uint32_t first = length < words_ * 4 - start ? length : words_ * 4 - start;
  std::memcpy(&bytes_[start], bytes, first);
  std::memcpy(&bytes_[0], bytes + first, length - first);
  starts_[head % words_].store(length, std::memory_order_release);
  return true;
}

uint32_t MidiSendRing::PeekLength() const {
  return starts_[tail_.load(std::memory_order_relaxed) % words_].load(std::memory_order_acquire);
}

void MidiSendRing::Read(uint8_t* out) const {
  const uint32_t tail = tail_.load(std::memory_order_relaxed);
  const uint32_t length = starts_[tail % words_].load(std::memory_order_acquire);
  const uint32_t start = (tail % words_) * 4;
  const uint32_t first = length < words_ * 4 - start ? length : words_ * 4 - start;
  std::memcpy(out, &bytes_[start], first);
  std::memcpy(out + first, &bytes_[0], length - first);
}

void MidiSendRing::Pop() {
  const uint32_t tail = tail_.load(std::memory_order_relaxed);
  const uint32_t length = starts_[tail % words_].load(std::memory_order_relaxed);
  starts_[tail % words_].store(0, std::memory_order_relaxed);
  tail_.store(tail + Words(length), std::memory_order_release);
}

bool MidiSendRing::Drained() const {
  return tail_.load(std::memory_order_acquire) == head_.load(std::memory_order_acquire);
}

}  // namespace midi_layer
