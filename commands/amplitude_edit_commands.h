// The amplitude edits of the Audio menu on the time selection of every
// selected audio track: Normalize (alone or as a group), Scale Amplitude,
// Fade and Combine, Create Gaps, Remove Silence (its level measured for
// Define Silence), and Split Stereo. Each command is one undo step, marks the song changed
// and shows its first failure, naming the file it could not write; a track
// that fails stops the walk, and its regions stay as they were. The values
// the dialogs show are kept between uses (not saved with the song).
// User-interface thread only.
#pragma once
#include <cstdint>

#include "audiofiles/amplitude_edits.h"

struct AmplitudeEditSettings {
  int32_t normalizePercent = 100;  // the peak's target, percent of full scale
  bool independentChannels = false;
  int32_t scalePercent = 100;
  double fadeFromPercent = 100;
  double fadeToPercent = 0;
  FadeCurve fadeCurve = FadeCurve::kExponential1;
  int16_t fadeMode = 1;  // 0 fade in, 1 fade out, 2 the percents given
};
extern AmplitudeEditSettings gAmplitudeEditSettings;

// The dialogs' ranges.
constexpr int32_t kLeastEditPercent = 1, kMostNormalizePercent = 200, kMostScalePercent = 500;
constexpr int32_t kMostFadePercent = 1000;
enum FadeMode : int16_t { kFadeIn = 0, kFadeOut = 1, kFadeSpecified = 2 };

// The peaks of the selection over the selected audio tracks, per channel,
// as percent of each track's full scale, and whether the last track
// measured has two channels. False when nothing could be measured.
struct SelectionPeaks {
  double percent[2] = {0, 0};
  bool stereo = false;
};
bool MeasureSelectedTrackPeaks(SelectionPeaks* peaks);

// Each track's selection to gAmplitudeEditSettings.normalizePercent of full
// scale (a track already there is left alone); with `group`, the loudest
// peak over all the selected tracks sets one factor for all of them, which
// are changed only when that peak lies below the target.
void NormalizeSelectedTracks(bool group);
void ScaleAmplitudeCommand();
void FadeCommand();
void CombineCommand();
// The silent stretches of each track's selection (gSilenceSettings) become
// gaps; no file is written.
void RemoveSilenceTracks();
// Each selected stereo track's channels onto two new mono tracks, which
// join the selection; the stereo tracks keep no audio (the whole track is
// split, whatever time is selected).
void SplitStereoCommand();
// The selection of each track chopped into periods with gaps between
// (gGapSettings); nothing when the gap time is not above 0.
void CreateGapsCommand();
// The level of silence set to the peak of the selection over the selected
// audio tracks, when there is audio and a selection (else it stays). False
// when the measuring failed (shown): the level in force is put back.
bool MeasureSelectionSilenceLevel();
