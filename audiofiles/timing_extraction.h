// Extract Timing: the attacks in a track's audio found as notes. Each
// attack (a sample beyond the level of silence, at least a least distance
// after the one before), measured by its loudest sample over that
// distance, that stands out against the attacks before it (louder than 1.5 times their average, 1.75 times while a note
// is sounding) gives a note at its tick, as loud as the burst; two attacks
// closer than a thirteenth of a sixteenth make one note, as loud as the
// louder. User-interface thread only.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/types.h"

struct TimingNote {
  int32_t tick;
  uint8_t velocity;
};

// The shortest distance between two attacks: a tick at the song's start
// in frames at the rate, and never less than this.
constexpr int64_t kLeastOnsetFrames = 150;
int64_t LeastOnsetDistance(float rate);

// The notes of the attacks in channel 0 of the frames [start, end) of the
// channel's audio (gaps and silenced regions read as silence): a sample
// counts when it lies more than `threshold` (the track's own units) from
// silence; attacks lie at least `minimumFrames` apart; notes closer than
// `mergeTicks` ticks are merged. Appended to *notes in time order.
OSErr FindTimingNotes(Handle audioData, int64_t start, int64_t end, double threshold, int64_t minimumFrames,
                      int32_t mergeTicks, std::vector<TimingNote>* notes);
