// What the engine must put out for the fixture song (tests/audio/
// engine_song.h) on each output pair, from the rules alone: the float
// engine's output on the +-1.0 scale, for a master volume scale.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "model/fader_law.h"
#include "tests/audio/engine_references.h"
#include "tests/audio/engine_song.h"

// One stereo signal, +-1.0 scale.
struct Stereo {
  std::vector<double> left;
  std::vector<double> right;
  explicit Stereo(int64_t frames = 0) : left(size_t(frames), 0.0), right(size_t(frames), 0.0) {}
};

// The gains of a track at level and pan once the master scale is applied.
inline std::pair<int32_t, int32_t> TrackGains(int32_t level, int32_t pan, int32_t masterScale = kMasterScale) {
  return ReferencePanGains(ReferenceMasterScale(level, masterScale), pan);
}

// What the float engine must put out on each pair.
struct FixtureReference {
  Stereo pairs[kCapturePairs];
  explicit FixtureReference(int32_t masterScale = kMasterScale) {
    for (Stereo& p : pairs) p = Stereo(kSongFrames);
    // A: the 44.1 kHz stream interpolated to 48 kHz, on the integer scale of
    // 16 bits, through gains of pan 96; its post-fader send at unity, centred,
    // on the aux bus's pair.
    const std::vector<double> a =
        ReferenceInterpolation(TrackASourceStream(), float(kTrackARate / kDeviceRate), kSongFrames);
    const auto [al, ar] = TrackGains(kUnityGain, kTrackPan[kTrackA], masterScale);
    const auto [sl, sr] = ReferencePanGains(gFaderLawTable[127], 64);
    for (int64_t i = 0; i < kSongFrames; ++i) {
      const double x = a[size_t(i)] * ReferenceFloatScale(16);
      pairs[kTrackA].left[size_t(i)] = x * al / 32768.0;
      pairs[kTrackA].right[size_t(i)] = x * ar / 32768.0;
      pairs[kAuxPair].left[size_t(i)] = pairs[kTrackA].left[size_t(i)] * sl / 32768.0;
      pairs[kAuxPair].right[size_t(i)] = pairs[kTrackA].right[size_t(i)] * sr / 32768.0;
    }
    // B: the 24-bit ramp; the level event and the pan event at their frames.
    for (int64_t i = 0; i < kSongFrames; ++i) {
      const int32_t level = i >= kLevelEventFrame ? kLevelEventGain : kUnityGain;
      const int32_t pan = i >= kPanEventFrame ? kPanEventPan : 64;
      const auto [bl, br] = TrackGains(level, pan, masterScale);
      pairs[kTrackB].left[size_t(i)] = TrackBLeft(i) * ReferenceFloatScale(24) * bl / 32768.0;
      pairs[kTrackB].right[size_t(i)] = TrackBRight(i) * ReferenceFloatScale(24) * br / 32768.0;
    }
    // C: float samples as they are; D: unsigned bytes around 128.
    const auto [cl, cr] = TrackGains(kUnityGain, 64, masterScale);
    for (int64_t i = 0; i < kSongFrames; ++i) {
      pairs[kTrackC].left[size_t(i)] = double(TrackCSample(i)) * cl / 32768.0;
      pairs[kTrackC].right[size_t(i)] = double(TrackCSample(i)) * cr / 32768.0;
      const double d = (int32_t(TrackDSample(i)) - 128) * ReferenceFloatScale(8);
      pairs[kTrackD].left[size_t(i)] = d * cl / 32768.0;
      pairs[kTrackD].right[size_t(i)] = d * cr / 32768.0;
    }
  }
};

// The reference for a master scale, computed once per test process: its
// twelve signals of the song's length cost more to build under the
// sanitizers than a render of the song, and tests ask for it many times.
// Read only, from the test's own thread.
inline const FixtureReference& FixtureReferenceFor(int32_t masterScale = kMasterScale) {
  static std::map<int32_t, std::unique_ptr<const FixtureReference>> computed;
  std::unique_ptr<const FixtureReference>& reference = computed[masterScale];
  if (!reference) reference = std::make_unique<const FixtureReference>(masterScale);
  return *reference;
}
