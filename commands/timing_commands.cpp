/*
 * Turns attacks found in selected audio into notes on one new track. ExtractTimingCommand works in
 * two phases: a walk over the selected audio tracks, where ExtractTimingTrack collects notes, and
 * an undo step, where WriteTimingTrack inserts them. The phases share gTimingRun, whose status the
 * command checks after each one, so a failed walk leaves the document untouched.
 */
#include "commands/timing_commands.h"

#include <cstring>
#include <vector>

#include "audiofiles/amplitude_edits.h"
#include "audiofiles/audio_edit_output.h"
#include "audiofiles/silence_edits.h"
#include "audiofiles/timing_extraction.h"
#include "audiofiles/track_audio_files.h"
#include "midi/playback/edit_while_playing.h"
#include "midi/ports/midi_settings.h"
#include "model/audio_records.h"
#include "model/current_state.h"
#include "model/document_header.h"
#include "model/editors_hooks.h"
#include "model/event_list.h"
#include "model/iterators.h"
#include "model/resolution.h"
#include "model/selection.h"
#include "model/track_event.h"
#include "model/track_numbers.h"
#include "model/track_outputs.h"
#include "model/undo_menu.h"
#include "model/undo_wrappers.h"
#include "model/windows_hooks.h"
#include "platform/status.h"
#include "ui/alerts.h"

namespace {

constexpr uint8_t kTimingPitch = 60;
// Attacks closer than this share of a sixteenth make one note, whose
// length is this share of a sixteenth.
constexpr int32_t kMergeShare = 13, kLengthShare = 4;

struct TimingRun {
  std::vector<TimingNote> notes;
  OSErr status = noErr;
  // Stays -1 until a track has been prepared, which tells the command whether there is one to
  // select.
  int32_t trackNumber = -1;
};
// Kept at file level because WriteTimingTrack is called without an argument. Each command starts
// by resetting it.
TimingRun gTimingRun;

void ExtractTimingTrack(void* data) {
  auto* run = static_cast<TimingRun*>(data);
  int64_t start = 0, end = 0;
  OSErr status = SetupSelectionEdit(&start, &end);
  if (status == noErr) {
    constexpr int16_t kExtractingTimingMessage = 37;
    const EditProgress progress(kExtractingTimingMessage, end - start);
    const Handle audio = gCurrentTrack->audioData;
    status = FindTimingNotes(audio, start, end, SilenceThresholdFor(audio, gSilenceSettings),
                             LeastOnsetDistance(AudioChannelDataOf(audio)->sampleRate),
                             gClocksPerSixteenth / kMergeShare, &run->notes);
  }
  // This status skips the track without an error and lets the walk go on. Any other failure is
  // stored and ends the walk.
  if (status == kErrNotHandled) return;
  if (status != noErr) {
    run->status = status;
    gWalkAbort = 1;
  }
}

void WriteTimingTrack() {
  SetCurrentUndoKind(kUndoKindExtract);
  if (OSErr status = PrepareTrackForAudio(gDefaultDeviceType); status != noErr) {
    gTimingRun.status = status;
    return;
  }
  // Noted before anything else can fail, so the command still selects the track when a later step
  // stops.
  gTimingRun.trackNumber = gCurrentTrack->number;
  if (OSErr status = CreateTrackEventList(); status != noErr) {
    gTimingRun.status = status;
    return;
  }
  NoteEvent note = {};
  note.status = uint8_t(kEventKindNote | (gCurrentChannel & 0x0F));
  note.pitch = kTimingPitch;
  note.releaseVelocity = kDefaultReleaseVelocity;
  // With 120 clocks to a sixteenth the note lasts 120 / 4 = 30. Clamping precedes the cast to the
  // 16-bit field.
  note.duration = uint16_t(ClampNoteDuration(gClocksPerSixteenth / kLengthShare));
  for (const TimingNote& found : gTimingRun.notes) {
    note.time = found.tick;
    note.velocity = found.velocity;
    // The insertion takes its event from the shared template, so the template is filled again for
    // each note.
    std::memcpy(&gEventTemplate, &note, sizeof note);
    if (OSErr status = InsertTemplateEventAt(found.tick); status != noErr) {
      gTimingRun.status = status;
      return;
    }
  }
}

}  // namespace

void ExtractTimingCommand() {
  if (!SectionHasRoomForTrack()) {
    ShowErrorAlert(kErrMemFull);
    return;
  }
  gTimingRun = TimingRun{};
  // The selection is read before the undo step takes its snapshot, which
  // resets the edit range while it runs.
  ForEachSelectedAudioTrack(ExtractTimingTrack, &gTimingRun);
  if (gTimingRun.status != noErr) {
    // Stopped from the progress window: nothing to say.
    if (!IsUserStop(gTimingRun.status)) ShowErrorAlert(gTimingRun.status);
    return;
  }
  StopPlaybackForEdit(0);
  if (RunUndoableKeepLocators(WriteTimingTrack) == 0) return;
  gDocumentDirty = 1;
  if (gTimingRun.trackNumber >= 0) SelectTrackNumber(gTimingRun.trackNumber);
  gWindows.InvalidateTracksWindow();
  gEditors.RedrawTrackViews(false);
  // Shown last, after the views have been redrawn with whatever notes were inserted before the
  // failure.
  if (gTimingRun.status != noErr) ShowErrorAlert(gTimingRun.status);
}
