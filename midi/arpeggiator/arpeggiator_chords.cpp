// Chord recognition over the published chord types and the accompaniment
// voicing. Clock thread: fixed arrays only.
#include "midi/arpeggiator/arpeggiator_chords.h"

#include <algorithm>
#include <bitset>

#include "model/midi_bytes.h"

namespace {

constexpr uint16_t kOctaveMask = 0x0FFF;
constexpr uint16_t kMajorTriadMask = 0x0091;
constexpr uint16_t kRootAndFifthMask = 0x0081;
constexpr int32_t kAccompanimentRootBase = 36;
constexpr int32_t kDefaultLowestAccompaniment = 38;
constexpr int32_t kFewestVoicedTones = 3;
constexpr int32_t kToneCountForWideStart = 4;

int32_t ToneCount(uint16_t mask) { return int32_t(std::bitset<kSemitonesPerOctave>(mask).count()); }

// The pitch classes of a mask seen from a root.
uint16_t RotatedTo(uint16_t classes, int32_t root) {
  return uint16_t(((classes >> root) | (classes << (kSemitonesPerOctave - root))) & kOctaveMask);
}

}  // namespace

ArpChordTypes gArpChordTypes;

void PublishArpChordTypes(const uint16_t* masks, int32_t count) {
  count = std::clamp(count, 0, kArpChordTypeCapacity);
  gArpChordTypes.count.store(0, std::memory_order_relaxed);
  std::copy(masks, masks + count, gArpChordTypes.masks);
  gArpChordTypes.count.store(count, std::memory_order_release);
}

bool RecognizeChord(const ArpTones& tones, ArpChord* chord) {
  if (tones.count == 0) return false;
  uint16_t classes = 0;
  for (int32_t i = 0; i < tones.count; ++i) classes = uint16_t(classes | (1u << (tones.pitch[i] % kSemitonesPerOctave)));
  if (ToneCount(classes) < 2) return false;
  const int32_t types = gArpChordTypes.count.load(std::memory_order_acquire);
  const int32_t lowest = tones.pitch[0] % kSemitonesPerOctave;
  int32_t bestAdded = kSemitonesPerOctave + 1;
  for (int32_t k = 0; k < kSemitonesPerOctave; ++k) {
    const int32_t root = (lowest + k) % kSemitonesPerOctave;
    if ((classes & (1u << root)) == 0) continue;
    const uint16_t seen = RotatedTo(classes, root);
    for (int32_t t = 0; t < types; ++t) {
      const uint16_t mask = gArpChordTypes.masks[t];
      if ((mask & seen) != seen) continue;
      const int32_t added = ToneCount(mask) - ToneCount(seen);
      if (added < bestAdded) {
        bestAdded = added;
        *chord = {root, mask};
      }
    }
  }
  return bestAdded <= kSemitonesPerOctave;
}

void VoiceAccompanimentChord(const ArpChord& chord, int32_t octaves, int32_t lowest, uint8_t velocity, ArpTones* out) {
  out->count = 0;
  if (lowest == 0) lowest = kDefaultLowestAccompaniment;
  int32_t root = kAccompanimentRootBase + chord.root % kSemitonesPerOctave;
  if (root < lowest) root += kSemitonesPerOctave;
  uint16_t mask = chord.mask & kOctaveMask;
  if (mask == 0 || mask == kRootAndFifthMask) mask = kMajorTriadMask;
  mask = uint16_t(mask | 1u);
  const int32_t tones = ToneCount(mask);
  int32_t size = std::max(tones, kFewestVoicedTones);
  if (octaves != 0) size *= octaves + 1;
  size = std::min(size, kArpToneCapacity);
  AddTone(out, uint8_t(root), velocity);
  uint16_t used = 1;  // the root's interval
  for (int32_t k = tones >= kToneCountForWideStart ? 3 : 2; out->count < size; ++k) {
    const int32_t pitch = root + k;
    if (pitch > kTopPitch) break;
    const int32_t interval = k % kSemitonesPerOctave;
    if ((mask & (1u << interval)) == 0 || (used & (1u << interval)) != 0) continue;
    AddTone(out, uint8_t(pitch), velocity);
    used = uint16_t(used | (1u << interval));
    if (used == mask) used = 0;  // every interval placed: a new pass
  }
}
