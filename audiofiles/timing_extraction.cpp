#include "audiofiles/timing_extraction.h"

#include <algorithm>
#include <cmath>

#include "audiofiles/amplitude_edits.h"
#include "audiofiles/audio_positions.h"
#include "core/arithmetic.h"
#include "model/audio_records.h"
#include "model/current_state.h"
#include "model/tempo_samples.h"
#include "platform/status.h"

namespace {

constexpr int32_t kTimingBufferBytes = 16384;
constexpr int kOnsetRing = 4;
constexpr double kTopVelocity = 127;
// An attack gives a note when it is louder than the average of the bursts
// before it by these shares (of 200), the larger while a note sounds.
constexpr int32_t kIdleShare = 300, kSoundingShare = 350, kShareBase = 200;
constexpr int32_t kQuietestNote = 3;
// Quieter onsets in a row after which the running level falls halfway
// to the average, and onsets at the bottom after which no note sounds.
constexpr int kDecayOnsets = 20, kIdleOnsets = 15;

enum class NoteState : uint8_t { kIdle, kWritten, kMerged };

struct OnsetDetector {
  double half = 1;
  float rate = 0;
  int64_t minimumFrames = 0;
  int32_t mergeTicks = 0;
  int64_t lastOnset = 0;
  double ring[kOnsetRing] = {};
  int ringCount = 0, ringNext = 0;
  double burstPeak = 0;
  int32_t running = 0;  // the running level, 0..127
  NoteState state = NoteState::kIdle;
  int decay = 0, idle = 0;
  double threshold = 0;
  bool judging = false;  // the attack at lastOnset is still being measured
  bool noted = false;    // a note was written in this run
  int32_t lastNoteTick = 0;
  std::vector<TimingNote>* notes = nullptr;
  size_t lastNote = 0;
};

int32_t VelocityOf(const OnsetDetector& run, double level) {
  return int32_t(std::min(kTopVelocity, level * kTopVelocity / run.half));
}

void EmitTimingNote(OnsetDetector* run, int32_t velocity, int64_t position) {
  const int32_t tick = ClampedTicksAtFrame(position, run->rate);
  if (run->noted && std::abs(tick - run->lastNoteTick) < run->mergeTicks) {
    TimingNote& note = (*run->notes)[run->lastNote];
    note.velocity = uint8_t(std::max<int32_t>(note.velocity, velocity));
    run->state = NoteState::kMerged;
  } else if (run->state == NoteState::kIdle || run->running < velocity) {
    run->notes->push_back(TimingNote{tick, uint8_t(velocity)});
    run->lastNote = run->notes->size() - 1;
    run->noted = true;
    run->state = NoteState::kWritten;
    run->lastNoteTick = tick;
    run->ringCount = 0;
    run->ringNext = 0;
  }
  run->running = velocity;
}

// The attack that began at run->lastOnset, its loudest sample known.
void JudgeOnset(OnsetDetector* run) {
  int32_t average = run->running;
  if (run->ringCount > 0) {
    double sum = 0;
    for (int i = 0; i < run->ringCount; ++i) sum += run->ring[i];
    average = VelocityOf(*run, sum / run->ringCount);
  }
  run->ring[run->ringNext] = run->burstPeak;
  run->ringNext = (run->ringNext + 1) % kOnsetRing;
  run->ringCount = std::min(run->ringCount + 1, kOnsetRing);
  const int32_t g = VelocityOf(*run, run->burstPeak);
  const int32_t share = run->state == NoteState::kIdle ? kIdleShare : kSoundingShare;
  if (g > kQuietestNote && g > MulDivRounded(average, share, kShareBase)) EmitTimingNote(run, g, run->lastOnset);
  if (g >= run->running) {
    run->decay = run->idle = 0;
  } else if (g > 1) {
    run->idle = 0;
    if (++run->decay > kDecayOnsets) {
      run->running = (average + run->running) / 2;
      run->decay = run->idle = 0;
    }
  } else if (++run->idle > kIdleOnsets) {
    run->state = NoteState::kIdle;
  }
  run->burstPeak = 0;
  run->judging = false;
}

// An attack is measured over its own first frames (up to where the next
// attack may begin), not by the burst before it: its level is known once
// those frames have passed.
void DetectOnsetSample(OnsetDetector* run, double level, int64_t position) {
  if (run->judging && position > run->lastOnset + run->minimumFrames) JudgeOnset(run);
  const double size = std::fabs(level);
  if (!(size > run->threshold)) return;
  if (!run->judging && position > run->lastOnset + run->minimumFrames) {
    run->lastOnset = position;
    run->judging = true;
  }
  if (run->judging) run->burstPeak = std::max(run->burstPeak, size);
}

}  // namespace

int64_t LeastOnsetDistance(float rate) {
  const int64_t tick = ClocksToMs(2, gCurrentSection, double(rate)) - ClocksToMs(1, gCurrentSection, double(rate));
  return std::max(kLeastOnsetFrames, tick);
}

OSErr FindTimingNotes(Handle audioData, int64_t start, int64_t end, double threshold, int64_t minimumFrames,
                      int32_t mergeTicks, std::vector<TimingNote>* notes) {
  SampleScale scale;
  if (OSErr status = SampleScaleOfChannel(audioData, &scale); status != noErr) return status;
  if (end < start) return kErrParam;
  const std::vector<AudioRegion> records = CopyRegionRecords(AudioChannelDataOf(audioData)->regions);
  OnsetDetector run;
  run.half = scale.half;
  run.rate = AudioChannelDataOf(audioData)->sampleRate;
  run.minimumFrames = minimumFrames;
  run.mergeTicks = mergeTicks;
  // The first attack may lie at the selection's first frame.
  run.lastOnset = start - minimumFrames - 1;
  run.notes = notes;
  run.threshold = threshold;
  const int32_t capacity = kTimingBufferBytes / scale.bytesPerFrame;
  std::vector<uint8_t> buffer(size_t(capacity) * size_t(scale.bytesPerFrame));
  for (int64_t at = start; at < end;) {
    const auto count = int32_t(std::min<int64_t>(capacity, end - at));
    if (OSErr status = ReadEditFrames(records, scale, at, count, buffer.data()); status != noErr) return status;
    for (int32_t frame = 0; frame < count; ++frame)
      DetectOnsetSample(&run, ReadEditValue(buffer.data(), scale, 0, frame) - scale.zero, at + frame);
    at += count;
    if (OSErr status = AdvanceEditProgress(count); status != noErr) return status;
  }
  if (run.judging) JudgeOnset(&run);
  return noErr;
}
