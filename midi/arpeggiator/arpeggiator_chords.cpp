// Chord recognition over the published chord types and the accompaniment
// voicing. Clock thread: fixed arrays only.
#include "midi/arpeggiator/arpeggiator_chords.h"

#include <algorithm>
#include <bitset>
#include <cstdlib>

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

bool IsChordTone(uint16_t mask, int32_t root, int32_t pitch) {
  return (mask & (1u << ((pitch - root + kSemitonesPerOctave * kSemitonesPerOctave) % kSemitonesPerOctave))) != 0;
}

int32_t CentreOf(const ArpTones& tones) { return (tones.pitch[0] + tones.pitch[tones.count - 1]) / 2; }

// Moves one note of the sorted voicing an octave toward the last chord's
// centre when the centre comes nearer: down, the highest note goes below
// (the second highest when the highest would sit a semitone under the
// lowest); up, the next chord tone above goes on top in place of the lowest
// (the second lowest an octave up when that tone would sit a semitone over
// the highest). The centre kept is the new one.
void MoveTowardLastCentre(uint16_t mask, int32_t root, int32_t* lastCentre, ArpTones* out) {
  const int32_t t = *lastCentre;
  const int32_t v = CentreOf(*out);
  *lastCentre = v;
  if (t == 0 || v == t || out->count < 2) return;
  ArpTones candidate = *out;
  const int32_t n = candidate.count;
  if (v > t) {
    const int32_t below = candidate.pitch[n - 1] - kSemitonesPerOctave;
    if (below == candidate.pitch[0] - 1) {
      if (candidate.pitch[n - 2] < kSemitonesPerOctave) return;
      candidate.pitch[n - 2] = uint8_t(candidate.pitch[n - 2] - kSemitonesPerOctave);
    } else {
      if (below < 0) return;
      candidate.pitch[n - 1] = uint8_t(below);
    }
  } else {
    int32_t above = candidate.pitch[n - 1] + 1;
    while (above <= kTopPitch && !IsChordTone(mask, root, above)) ++above;
    if (above > kTopPitch) return;
    if (above == candidate.pitch[n - 1] + 1) {
      if (candidate.pitch[1] + kSemitonesPerOctave > kTopPitch) return;
      candidate.pitch[1] = uint8_t(candidate.pitch[1] + kSemitonesPerOctave);
    } else {
      candidate.pitch[0] = uint8_t(above);
    }
  }
  SortTones(&candidate);
  const int32_t w = CentreOf(candidate);
  if (std::abs(w - t) < std::abs(v - t)) {
    *out = candidate;
    *lastCentre = w;
  }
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

void VoiceAccompanimentChord(const ArpChord& chord, const ArpVoicing& voicing, uint8_t velocity, ArpTones* out) {
  out->count = 0;
  const int32_t lowest = voicing.lowest != 0 ? voicing.lowest : kDefaultLowestAccompaniment;
  int32_t root = kAccompanimentRootBase + chord.root % kSemitonesPerOctave;
  if (root < lowest) root += kSemitonesPerOctave;
  uint16_t mask = chord.mask & kOctaveMask;
  if (mask == 0 || mask == kRootAndFifthMask) mask = kMajorTriadMask;
  mask = uint16_t(mask | 1u);
  const int32_t tones = ToneCount(mask);
  int32_t size = std::max(tones, kFewestVoicedTones);
  if (voicing.octaves != 0) size *= voicing.octaves + 1;
  size = std::min(size, kArpToneCapacity);
  const bool climbs = voicing.inversion != kInvertNone;
  auto place = [&](int32_t pitch) {
    AddTone(out, uint8_t(pitch), velocity);
    if (climbs && out->pitch[0] < voicing.lowLimit) out->count = 0;
  };
  place(root);
  uint16_t used = 1;  // the root's interval
  for (int32_t k = tones >= kToneCountForWideStart ? 3 : 2; out->count < size; ++k) {
    const int32_t pitch = root + k;
    if (pitch > kTopPitch) break;
    const int32_t interval = k % kSemitonesPerOctave;
    if ((mask & (1u << interval)) == 0 || (used & (1u << interval)) != 0) continue;
    place(pitch);
    used = uint16_t(used | (1u << interval));
    if (used == mask) used = 0;  // every interval placed: a new pass
  }
  if (voicing.inversion == kInvertClosest && voicing.lastCentre != nullptr && out->count > 0)
    MoveTowardLastCentre(mask, chord.root, voicing.lastCentre, out);
}
