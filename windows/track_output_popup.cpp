// A track's outputs as the output popup of the tracks window sets them.
#include "windows/track_output_popup.h"

#include <algorithm>
#include <vector>

#include "editors/editor_views.h"
#include "model/current_state.h"
#include "model/document_header.h"
#include "model/outputs_table_records.h"
#include "model/section_flags.h"
#include "model/track_outputs.h"
#include "model/undo_wrappers.h"

namespace {

constexpr int32_t kMaxTrackOutputs = 8;

// The outputs the undoable step gives the current track.
std::vector<int32_t> gChosenOutputs;

std::vector<int32_t> TrackOutputs(const Track* track) {
  std::vector<int32_t> outputs;
  if (!TrackUsesOutputsTable(track)) return outputs;
  for (int32_t i = 0; i < std::min<int32_t>(track->outputCount, kMaxTrackOutputs); ++i)
    outputs.push_back(track->outputs[i] >> 8);
  return outputs;
}

void GiveChosenOutputs() {
  Track* t = gCurrentTrack;
  const OutputChannel* first = GetOutputRecord(gChosenOutputs.front());
  if (first == nullptr) return;
  t->outputCount = uint8_t(gChosenOutputs.size());
  for (size_t i = 0; i < gChosenOutputs.size(); ++i) t->outputs[i] = uint16_t(gChosenOutputs[i] << 8);
  if (t->kind == kTrackKindAudio || t->audioData != 0) {
    t->audioFlags |= kTrackAudioUsesTable;
  } else {
    t->playFlags |= kTrackMultiOutput;
  }
  t->deviceType = first->slotType[0];
  t->outputPort = first->slotPort[0];
  t->channel = first->slotChannel[0];
  UpdateTrackKind();
  AssignTrackOutputs();
  UpdateCurrentChannel();
  gDocumentDirty = 1;
}

}  // namespace

// STAND-IN(windows): the popup itself, its other entries (the track's own
// port, "Edit Port...", "New Output...", "Multichannel Output..."), the
// messages on a track whose data does not fit the output and the re-arming
// of a record-armed track come with the tracks window.
void ApplyTrackOutputChoice(int32_t output, bool toggle) {
  if (gCurrentTrack == nullptr || output < 0 || output >= gMainOutputCount) return;
  std::vector<int32_t> outputs = toggle ? TrackOutputs(gCurrentTrack) : std::vector<int32_t>{};
  const auto found = std::find(outputs.begin(), outputs.end(), output);
  if (found != outputs.end()) {
    if (outputs.size() == 1) return;
    outputs.erase(found);
  } else if (int32_t(outputs.size()) < kMaxTrackOutputs) {
    outputs.push_back(output);
  } else {
    return;
  }
  gChosenOutputs = outputs;
  RunUndoableCurrentTrack(GiveChosenOutputs);
  InvalidateTrackRows();
}
