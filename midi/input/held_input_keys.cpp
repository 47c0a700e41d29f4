// The notes held on the MIDI inputs.
#include "midi/input/held_input_keys.h"

#include <atomic>

#include "model/midi_bytes.h"

namespace {

constexpr int32_t kHeldKeyWordBits = 32;
constexpr int32_t kHeldKeyWords = 4;
constexpr uint8_t kHeldNoteOff = 0x80, kHeldNoteOn = 0x90;
// Note n is bit n % 32 of word n / 32, so note 60 is bit 28 of word 1.
std::atomic<uint32_t> gHeldInputKeyWords[kHeldKeyWords] = {};

}  // namespace

bool HeldInputKeys::operator==(const HeldInputKeys& other) const {
  for (int32_t i = 0; i < kHeldKeyWords; ++i)
    if (words[i] != other.words[i]) return false;
  return true;
}

void NoteHeldInputKey(uint8_t status, uint8_t data1, uint8_t data2) {
  const uint8_t kind = status & kStatusKindMask;
  if (kind != kHeldNoteOn && kind != kHeldNoteOff) return;
  const int32_t note = data1 & kMidiDataMask;
  const uint32_t bit = 1u << (note % kHeldKeyWordBits);
  std::atomic<uint32_t>& word = gHeldInputKeyWords[note / kHeldKeyWordBits];
  // Each change is one atomic read-modify-write, so input threads changing different notes of the
  // same word at once lose neither change.
  if (kind == kHeldNoteOn && data2 != 0)
    word.fetch_or(bit, std::memory_order_relaxed);
  else
    word.fetch_and(~bit, std::memory_order_relaxed);
}

bool IsInputKeyHeld(int32_t note) {
  // Checked first, since a negative note would give a negative shift count and a large one an
  // index past the four words.
  if (note < 0 || note > kMidiDataMask) return false;
  return (gHeldInputKeyWords[note / kHeldKeyWordBits].load(std::memory_order_relaxed) &
          (1u << (note % kHeldKeyWordBits))) != 0;
}

HeldInputKeys ReadHeldInputKeys() {
  HeldInputKeys keys{};
  // Each word is loaded on its own, so keys changing during the loop can leave a mix of earlier
  // and later states.
  for (int32_t i = 0; i < kHeldKeyWords; ++i) keys.words[i] = gHeldInputKeyWords[i].load(std::memory_order_relaxed);
  return keys;
}

void ForgetHeldInputKeys() {
  for (std::atomic<uint32_t>& word : gHeldInputKeyWords) word.store(0, std::memory_order_relaxed);
}
