#include "commands/amplitude_edit_commands.h"

#include <algorithm>
#include <string>

#include "audiofiles/audio_edit_output.h"
#include "audiofiles/gap_edits.h"
#include "audiofiles/silence_edits.h"
#include "audiofiles/split_stereo.h"
#include "midi/files/error_texts.h"
#include "midi/playback/edit_while_playing.h"
#include "model/audio_records.h"
#include "model/current_state.h"
#include "model/document_header.h"
#include "model/editors_hooks.h"
#include "model/iterators.h"
#include "model/section.h"
#include "model/selection.h"
#include "model/selection_range.h"
#include "model/undo_menu.h"
#include "model/undo_store.h"
#include "model/undo_wrappers.h"
#include "model/windows_hooks.h"
#include "platform/files.h"
#include "platform/status.h"
#include "ui/alerts.h"

AmplitudeEditSettings gAmplitudeEditSettings;

namespace {

// What one command's walk over the selected tracks found: its first
// failure and the output file it concerned; for a group the factors
// measured over all the tracks.
struct AmplitudeEditRun {
  int32_t undoKind = 0;
  void (*trackEdit)(AmplitudeEditRun* run) = nullptr;
  OSErr status = noErr;
  FileSpec failedFile = {};
  double groupDivisorShare = 0;  // the group's divisor as a share of each track's full scale
  bool makesTracks = false;  // the edit selects the tracks it makes
};
AmplitudeEditRun gAmplitudeRun;

// Silent outcomes: the user stopped, or there was nothing to change.
bool ShowsNothing(OSErr status) { return status == noErr || status == kErrNotHandled || IsUserStop(status); }

void NoteFailure(AmplitudeEditRun* run, OSErr status, const FileSpec& file) {
  if (ShowsNothing(status)) return;
  run->status = status;
  run->failedFile = file;
  gWalkAbort = 1;
}

// The edit of the range into a new file; the range and the output come
// from the track, the edit's own values from `data`.
// The progress window's message of an edit, by its undo kind.
int16_t ProgressMessageOf(int32_t undoKind) {
  constexpr int16_t kNormalizingMessage = 14, kScalingMessage = 15, kFadingMessage = 25, kCombiningMessage = 29,
                    kGapsMessage = 39;
  switch (undoKind) {
    case kUndoKindNormalize: return kNormalizingMessage;
    case kUndoKindScaleAmplitude: return kScalingMessage;
    case kUndoKindFade: return kFadingMessage;
    case kUndoKindCombine: return kCombiningMessage;
    case kUndoKindGap: return kGapsMessage;
    default: return 0;
  }
}

void RunRangeEdit(AmplitudeEditRun* run, int64_t start, int64_t end, TrackAudioEditFn edit, void* data) {
  FileSpec made = {};
  const EditProgress progress(ProgressMessageOf(run->undoKind), end - start);
  NoteFailure(run, RunTrackAudioEdit(start, end, edit, data, &made), made);
}

OSErr DivideRange(Handle audioData, int64_t start, int64_t end, EditOutput* output, void* data) {
  return ApplyDivisors(audioData, start, end, static_cast<const double*>(data), output);
}

OSErr FadeRange(Handle audioData, int64_t start, int64_t end, EditOutput* output, void* data) {
  return ApplyFade(audioData, start, end, *static_cast<const FadeShape*>(data), output);
}

OSErr CombineRange(Handle audioData, int64_t start, int64_t end, EditOutput* output, void*) {
  return ApplyCombine(audioData, start, end, output);
}

OSErr GapsRange(Handle audioData, int64_t start, int64_t end, EditOutput* output, void* data) {
  return ApplyCreateGaps(audioData, start, end, *static_cast<const GapSettings*>(data), output);
}

// The range and scale of the current track, or a failure noted.
bool CurrentTrackRange(AmplitudeEditRun* run, int64_t* start, int64_t* end, SampleScale* scale) {
  OSErr status = SampleScaleOfChannel(gCurrentTrack->audioData, scale);
  if (status == noErr) status = SetupSelectionEdit(start, end);
  if (status != noErr) NoteFailure(run, status, FileSpec{});
  return status == noErr;
}

// One track of Normalize (measure on: divisors that bring the selection's
// peaks to the target) or of Scale Amplitude (measure off: the settings'
// percent). A track the edit would not change keeps its regions.
void RunNormalizeOrScale(AmplitudeEditRun* run, bool measure) {
  int64_t start = 0, end = 0;
  SampleScale scale;
  if (!CurrentTrackRange(run, &start, &end, &scale)) return;
  double divisors[2] = {};
  if (measure) {
    double peaks[2] = {};
    if (OSErr status = MeasureRangePeaks(gCurrentTrack->audioData, start, end, peaks); status != noErr) {
      NoteFailure(run, status, FileSpec{});
      return;
    }
    // A track already at the target (or silent) keeps its regions; the
    // others are still normalized.
    if (!NormalizeDivisors(scale, peaks, gAmplitudeEditSettings.normalizePercent,
                           gAmplitudeEditSettings.independentChannels, divisors))
      return;
  } else if (!ScaleDivisors(scale, gAmplitudeEditSettings.scalePercent, divisors)) {
    return;
  }
  RunRangeEdit(run, start, end, DivideRange, divisors);
}

void NormalizeTrack(AmplitudeEditRun* run) { RunNormalizeOrScale(run, true); }

void GroupNormalizeTrack(AmplitudeEditRun* run) {
  int64_t start = 0, end = 0;
  SampleScale scale;
  if (!CurrentTrackRange(run, &start, &end, &scale)) return;
  double divisors[2];
  divisors[0] = divisors[1] = run->groupDivisorShare * scale.half;
  RunRangeEdit(run, start, end, DivideRange, divisors);
}

void ScaleTrack(AmplitudeEditRun* run) { RunNormalizeOrScale(run, false); }

void FadeTrack(AmplitudeEditRun* run) {
  int64_t start = 0, end = 0;
  SampleScale scale;
  if (!CurrentTrackRange(run, &start, &end, &scale)) return;
  FadeShape fade;
  fade.fromPercent = gAmplitudeEditSettings.fadeFromPercent;
  fade.toPercent = gAmplitudeEditSettings.fadeToPercent;
  fade.curve = gAmplitudeEditSettings.fadeCurve;
  RunRangeEdit(run, start, end, FadeRange, &fade);
}

void CombineTrack(AmplitudeEditRun* run) {
  int64_t start = 0, end = 0;
  SampleScale scale;
  if (!CurrentTrackRange(run, &start, &end, &scale)) return;
  RunRangeEdit(run, start, end, CombineRange, nullptr);
}

void CreateGapsTrack(AmplitudeEditRun* run) {
  int64_t start = 0, end = 0;
  SampleScale scale;
  if (!CurrentTrackRange(run, &start, &end, &scale)) return;
  GapSettings settings = gGapSettings;
  RunRangeEdit(run, start, end, GapsRange, &settings);
}

void RemoveSilenceTrack(AmplitudeEditRun* run) {
  int64_t start = 0, end = 0;
  SampleScale scale;
  if (!CurrentTrackRange(run, &start, &end, &scale)) return;
  NoteFailure(run, RemoveSilenceInRange(gCurrentTrack->audioData, start, end, gSilenceSettings), FileSpec{});
}

void SplitStereoTrackEdit(AmplitudeEditRun* run) {
  FileSpec failed = {};
  NoteFailure(run, SplitStereoTrack(&failed), failed);
}

void EditCurrentTrack(void* data) {
  auto* run = static_cast<AmplitudeEditRun*>(data);
  run->trackEdit(run);
}

void RunEditOverSelectedTracks() {
  SetCurrentUndoKind(gAmplitudeRun.undoKind);
  ForEachSelectedAudioTrack(EditCurrentTrack, &gAmplitudeRun);
  if (!gAmplitudeRun.makesTracks) return;
  // The tracks the edit made were selected as it made them: the step's
  // record names them too, so that Undo takes them away and Redo brings
  // them back.
  RecomputeSelectionBounds(&gTrackSelection, true);
  if (UndoRecord* record = GetCurrentUndoRecord()) record->selection = gTrackSelection;
}

void ShowEditFailure(const AmplitudeEditRun& run) {
  if (ShowsNothing(run.status)) return;
  if (run.failedFile.name[0] != 0) {
    ShowErrorString(FileNotWrittenText(SpecPath(&run.failedFile), run.status));
  } else {
    ShowErrorAlert(run.status);
  }
}

// The edit as one undo step over the selected audio tracks, with playback
// stopped: the engine never reads a table the edit replaces.
void RunAmplitudeEdit(int32_t undoKind, void (*trackEdit)(AmplitudeEditRun*), double groupDivisorShare = 0,
                      bool makesTracks = false) {
  StopPlaybackForEdit(0);
  gAmplitudeRun = AmplitudeEditRun{};
  gAmplitudeRun.undoKind = undoKind;
  gAmplitudeRun.trackEdit = trackEdit;
  gAmplitudeRun.groupDivisorShare = groupDivisorShare;
  gAmplitudeRun.makesTracks = makesTracks;
  if (RunUndoable(RunEditOverSelectedTracks) == 0) return;
  gDocumentDirty = 1;
  gWindows.InvalidateTracksWindow();
  gEditors.RedrawTrackViews(false);
  ShowEditFailure(gAmplitudeRun);
}

// The peaks of the selected tracks, as shares of each one's full scale.
struct PeakWalk {
  SelectionPeaks* peaks;
  bool measured;
  OSErr status;
};

void MeasureGroupPeaks(void* data) {
  auto* walk = static_cast<PeakWalk*>(data);
  SampleScale scale;
  int64_t start = 0, end = 0;
  double peaks[2] = {};
  OSErr status = SampleScaleOfChannel(gCurrentTrack->audioData, &scale);
  if (status == noErr) status = SetupSelectionEdit(&start, &end);
  if (status == noErr) status = MeasureRangePeaks(gCurrentTrack->audioData, start, end, peaks);
  if (status == kErrNotHandled) return;
  if (status != noErr) {
    walk->status = status;
    gWalkAbort = 1;
    return;
  }
  for (int c = 0; c < 2; ++c)
    walk->peaks->percent[c] = std::max(walk->peaks->percent[c], 100.0 * peaks[c] / double(scale.half));
  walk->peaks->stereo = scale.channels == 2;
  walk->measured = true;
}

struct SilenceMeasure {
  bool measured = false;
  OSErr status = noErr;
};

void MeasureSilenceTrack(void* data) {
  auto* measure = static_cast<SilenceMeasure*>(data);
  int64_t start = 0, end = 0;
  OSErr status = SetupSelectionEdit(&start, &end);
  if (status == noErr) status = MeasureSilenceLevel(gCurrentTrack->audioData, start, end, &gSilenceSettings);
  if (status == kErrNotHandled) return;
  if (status != noErr) {
    measure->status = status;
    gWalkAbort = 1;
    return;
  }
  measure->measured = true;
}

}  // namespace

bool MeasureSelectionSilenceLevel() {
  if (!IsSelectionNonEmpty()) return true;
  const SilenceSettings before = gSilenceSettings;
  gSilenceSettings.threshold = 0;
  SilenceMeasure measure;
  ForEachSelectedAudioTrack(MeasureSilenceTrack, &measure);
  if (measure.status == noErr && measure.measured) return true;
  gSilenceSettings = before;
  if (measure.status == noErr) return true;
  ShowErrorAlert(measure.status);
  return false;
}

bool MeasureSelectedTrackPeaks(SelectionPeaks* peaks) {
  *peaks = SelectionPeaks{};
  PeakWalk walk{peaks, false, noErr};
  ForEachSelectedAudioTrack(MeasureGroupPeaks, &walk);
  if (walk.status != noErr) ShowErrorAlert(walk.status);
  return walk.measured && walk.status == noErr;
}

void NormalizeSelectedTracks(bool group) {
  if (!group) {
    RunAmplitudeEdit(kUndoKindNormalize, NormalizeTrack);
    return;
  }
  SelectionPeaks peaks;
  if (!MeasureSelectedTrackPeaks(&peaks)) return;
  // The group's peak as a share of the target: below 1, the group is
  // quieter than the target and every track is raised by the same factor.
  const double target = gAmplitudeEditSettings.normalizePercent;
  const double share = std::max(peaks.percent[0], peaks.percent[1]) / target;
  if (!(share > 0) || share >= 1) return;
  RunAmplitudeEdit(kUndoKindNormalize, GroupNormalizeTrack, share);
}

void ScaleAmplitudeCommand() { RunAmplitudeEdit(kUndoKindScaleAmplitude, ScaleTrack); }
void FadeCommand() { RunAmplitudeEdit(kUndoKindFade, FadeTrack); }
void CombineCommand() { RunAmplitudeEdit(kUndoKindCombine, CombineTrack); }
void CreateGapsCommand() {
  if (gGapSettings.gapSeconds > 0) RunAmplitudeEdit(kUndoKindGap, CreateGapsTrack);
}
void RemoveSilenceTracks() { RunAmplitudeEdit(kUndoKindRemoveSilence, RemoveSilenceTrack); }
void SplitStereoCommand() { RunAmplitudeEdit(kUndoKindSplitStereo, SplitStereoTrackEdit, 0, true); }
