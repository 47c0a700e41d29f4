// Create Gaps: the selection chopped into periods, each faded in, passed
// and faded out, then followed by silence: inserted after it (the audio
// grows) or in place of the period's end (the length kept). The faded audio
// goes to a new file as one stretch; the silence inserted is made of gaps
// of the region table, which read as silence and take no room on disk.
// User-interface thread only.
#pragma once
#include <cstdint>

#include "audiofiles/amplitude_edits.h"
#include "platform/types.h"

// The dialog's values, kept between uses (not saved with the song).
struct GapSettings {
  double gapSeconds = 0.125;  // the period
  int32_t passPercent = 75;   // the share of the period between the fades that passes
  int32_t fadePercent = 15;   // each fade, as a share of the period
  bool preserveLength = true;
};
extern GapSettings gGapSettings;
constexpr double kMostGapSeconds = 1.0;
constexpr int32_t kMostGapPassPercent = 100, kMostGapFadePercent = 50;

// The frames of one period at a rate: the period P, each fade F, the pass
// R between them and the silence S after them (P = 2F + R + S).
struct GapPeriod {
  int64_t period = 0;
  int64_t fade = 0;
  int64_t pass = 0;
  int64_t silence = 0;
};
GapPeriod GapPeriodAt(const GapSettings& settings, double rate);
// The seconds `ticks` last at a tempo in tenths of a beat per minute and a
// resolution of `clocksPerWhole` ticks per whole note (a quarter a beat):
// the gap time "Sync Time To:" sets for a note length. 0 without a tempo.
double GapSecondsOfTicks(int32_t ticks, int32_t tempoTenths, int32_t clocksPerWhole);
// The gain of the frame `n` frames into its period.
double GapGain(const GapPeriod& period, int64_t n);
// The frames of input that one period takes: the whole period when the
// length is kept, else the audio before the inserted silence.
int64_t GapInputFrames(const GapPeriod& period, bool preserveLength);

// Create Gaps on the frames [start, end) of the channel's audio into the
// output; kErrNotHandled when the period is shorter than a frame. Gaps and
// silenced regions of the range read as silence. On an error the table is
// left as it was.
OSErr ApplyCreateGaps(Handle audioData, int64_t start, int64_t end, const GapSettings& settings,
                      EditOutput* output);
