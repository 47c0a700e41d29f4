// "Capture current settings to tracks": every main strip's values go to
// the engine and its MIDI outputs again (and, while recording, into the
// tracks that play through it, as a recorded move does), and the selected
// tracks take the volume and pan of the strips they play through at the
// song position, in one undo step. Outside recording the values go into
// the selected tracks alone, once each: writing them also into every track
// that plays through a strip would leave events outside the step that
// undoes the snapshot. A track written twice at one position keeps one
// value of each. User-interface thread only.
#include <cstdint>

#include "core/user_feedback.h"
#include "midi/clock/midi_clock.h"
#include "model/current_state.h"
#include "model/document_header.h"
#include "model/editors_hooks.h"
#include "model/iterators.h"
#include "model/output_channel.h"
#include "model/outputs_table_records.h"
#include "model/track_outputs.h"
#include "model/undo_menu.h"
#include "model/undo_wrappers.h"
#include "windows/mixer_automation.h"
#include "windows/mixer_midi.h"
#include "windows/mixer_values.h"

namespace {

struct SnapshotWrite {
  int32_t tick;
  bool failed;
};
SnapshotWrite gSnapshotWrite{};

// The strip's values into the current track.
void WriteStripIntoTrack(int32_t index) {
  gCurrentOutputIndex = index;
  if (!WriteStripValuesToCurrentTrack(gSnapshotWrite.tick)) gSnapshotWrite.failed = true;
}

// A track that plays through the outputs table takes its own output's
// values; any other those of every main output on its port and device type.
void WriteSelectedTrack(void*) {
  if (gCurrentTrack == nullptr) return;
  if (TrackUsesOutputsTable(gCurrentTrack)) {
    const OutputChannel* output = TrackTableOutput(gCurrentTrack);
    if (output != nullptr && gOutputs != nullptr) WriteStripIntoTrack(int32_t(output - gOutputs));
    return;
  }
  int32_t port = 0, type = 0, channel = 0;
  GetTrackOutput(0, &port, &type, &channel, gCurrentTrack);
  for (int32_t index = 0; index < gMainOutputCount; ++index) {
    const OutputChannel* output = GetOutputRecord(index);
    if (output != nullptr && output->slotType[0] == type && output->slotPort[0] == port) WriteStripIntoTrack(index);
  }
}

void WriteSnapshotIntoSelectedTracks() {
  SetCurrentUndoKind(kUndoKindInsert);
  ForEachSelectedTrackInPlace(WriteSelectedTrack, nullptr);
}

}  // namespace

void SnapshotMixerToTracks() {
  const int32_t savedIndex = gCurrentOutputIndex;
  const int32_t savedPage = gMixerPage;
  // The strips' own values, whatever page the window shows.
  gMixerPage = 0;
  const int32_t tick = gTickCount.load();
  bool recorded = true;
  for (int32_t index = 0; index < gMainOutputCount; ++index) {
    OutputChannel* channel = GetOutputRecord(index);
    if (channel == nullptr) continue;
    gCurrentOutputIndex = index;
    ApplyChannelToEngine(channel);
    SendChannelVolume();
    SendChannelPan();
    // While recording, every track the strip plays through takes them too,
    // inside the recording's own undo step.
    if (IsAutomationRecording() && !RecordMixerAutomation(tick, kRecordLevel | kRecordPan)) recorded = false;
  }
  gSnapshotWrite = {tick, false};
  const bool taken = RunUndoable(WriteSnapshotIntoSelectedTracks) != 0;
  gMixerPage = savedPage;
  gCurrentOutputIndex = savedIndex;
  if (!taken || gSnapshotWrite.failed || !recorded) SignalBeep(1);
  if (!taken) return;
  gDocumentDirty = 1;
  gEditors.RedrawTrackViews(false);
}
