// A track's outputs as the output popup of the tracks window sets them.
#include "windows/track_output_popup.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/pascal_strings.h"
#include "core/small_utilities.h"
#include "editors/audio_record_arming.h"
#include "editors/editor_views.h"
#include "midi/ports/output_type_labels.h"
#include "model/editors_hooks.h"
#include "model/section.h"
#include "model/track_event.h"
#include "model/track_records.h"
#include "model/undo_menu.h"
#include "model/windows_hooks.h"
#include "platform/memory.h"
#include "platform/win/manager/input.h"
#include "platform/win/manager/window.h"
#include "ui/alerts.h"
#include "ui/popup_menus.h"
#include "ui/toolkit/key_map.h"
#include "ui/toolkit/port_windows.h"
#include "windows/output_dialogs.h"
#include "model/current_state.h"
#include "model/document_header.h"
#include "model/outputs_table_records.h"
#include "model/section_flags.h"
#include "model/track_outputs.h"
#include "model/undo_wrappers.h"

namespace {

constexpr int32_t kMaxTrackOutputs = 8;
// "Output Select" (entry 53 of "Undos").
constexpr int32_t kUndoKindOutputSelect = 52;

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
  SetCurrentUndoKind(kUndoKindOutputSelect);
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

namespace {

// Entries of "Misc", counted from 0.
constexpr int16_t kMiscPortPrefix = 26, kMiscEditPort = 25, kMiscNewOutput = 100;
constexpr int32_t kOutputsBeforeEditPort = 16;
constexpr int32_t kManyOutputs = 99;
constexpr int16_t kFewestPerColumn = 17, kMostPerColumn = 50;
// Messages (codes of "Err") after a choice that does not fit the track.
constexpr OSErr kMsgAudioOnMidiOutput = 50, kMsgMidiOnAudioOutput = 51;
constexpr uint8_t kMultichannelText[] = "\x16Multichannel Output...";

enum class OutputItem { kOwnPort, kOutput, kEditPort, kNewOutput, kMultichannel };
struct PopupEntry {
  OutputItem kind;
  int32_t output;
};

void AddMiscItem(std::vector<PopupEntry>* entries, int16_t entry, OutputItem kind) {
  Str255 text;
  AddPopupItem(GetMiscString(entry, text));
  entries->push_back({kind, -1});
}

void AddTextItem(std::vector<PopupEntry>* entries, ConstStringPtr text, PopupEntry entry) {
  AddPopupItem(text);
  entries->push_back(entry);
}

// The track's own port: it leaves the outputs table.
void UseOwnPort() {
  SetCurrentUndoKind(kUndoKindOutputSelect);
  Track* t = gCurrentTrack;
  t->playFlags &= uint8_t(~kTrackMultiOutput);
  t->audioFlags &= uint8_t(~kTrackAudioUsesTable);
  t->outputCount = 0;
  UpdateTrackKind();
  UpdateCurrentChannel();
  gDocumentDirty = 1;
}

bool IsAudioOutput(int32_t output) {
  const OutputChannel* record = GetOutputRecord(output);
  return record != nullptr && FindOutputDriver(record->slotType[0]) != nullptr;
}

bool TrackHasMidiEvents(const Track* t) {
  return t->eventList != 0 && TbHandleSize(t->eventList) > kEventEndRecordSize;
}

// What the track's data cannot reach through its new first output.
void ReportOutputMismatch() {
  const Track* t = gCurrentTrack;
  if (!TrackUsesOutputsTable(t) || t->outputCount == 0) return;
  const int32_t first = t->outputs[0] >> 8;
  const bool audio = IsAudioOutput(first);
  if (!audio && t->audioData != 0) {
    ShowErrorAlert(kMsgAudioOnMidiOutput);
  } else if (audio && t->audioData == 0 && TrackHasMidiEvents(t)) {
    ShowErrorAlert(kMsgMidiOnAudioOutput);
  }
}

}  // namespace

// STAND-IN(windows): "Edit Port..." and "Multichannel Output..." open
// nothing until the port and multichannel output dialogs are built; the
// track keeps its outputs. No message tells of an output whose bus is
// bypassed yet.
bool RunTrackOutputPopup() {
  if (gCurrentSection == nullptr || !HasCurrentTrack()) return false;
  Track* t = gCurrentTrack;
  if (IsKeyDown(kKeyCodeOption) && TrackUsesOutputsTable(t) && t->outputCount > 0) {
    RunDefineOutputDialog(t->outputs[0] >> 8, false);
    gWindows.InvalidateMixerWindow();
    return false;
  }
  // Over the cell pressed (gScratchRect of the current port, which the
  // popup's own port replaces).
  Point corner{gScratchRect.top, gScratchRect.left};
  MapPointToPortWindow(&corner, true);
  const POINT at{corner.h, corner.v};
  std::vector<PopupEntry> entries;
  ResetPopupMenu();
  Str255 own;
  GetMiscString(kMiscPortPrefix, own);
  AppendPString(own, GetOutputTypeLabel(t->deviceType, t->outputPort, false, 0));
  AddTextItem(&entries, own, {OutputItem::kOwnPort, -1});
  const std::vector<int32_t> current = TrackOutputs(t);
  for (int32_t i = 0; i < gMainOutputCount; ++i) {
    const OutputChannel* record = GetOutputRecord(i);
    if (record == nullptr) break;
    Str255 name;
    const uint8_t length = std::min<uint8_t>(record->name[0], sizeof record->name - 1);
    name[0] = length;
    std::memcpy(name + 1, record->name + 1, length);
    AddTextItem(&entries, name, {OutputItem::kOutput, i});
    if (std::find(current.begin(), current.end(), i) != current.end()) CheckPopupItem(int16_t(entries.size()));
    if (i + 1 == kOutputsBeforeEditPort) AddMiscItem(&entries, kMiscEditPort, OutputItem::kEditPort);
  }
  if (gMainOutputCount < kOutputsBeforeEditPort) AddMiscItem(&entries, kMiscEditPort, OutputItem::kEditPort);
  AddMiscItem(&entries, kMiscNewOutput, OutputItem::kNewOutput);
  AddTextItem(&entries, kMultichannelText, {OutputItem::kMultichannel, -1});
  if (gMainOutputCount > kManyOutputs) {
    const int32_t perColumn = (GetSystemMetrics(SM_CYSCREEN) - 120) / 10;
    SetPopupItemsPerColumn(int16_t(std::clamp<int32_t>(perColumn, kFewestPerColumn, kMostPerColumn)));
  }
  if (RunPopupMenu(int16_t(at.y), int16_t(at.x), 0, true) == 0) return false;
  if (gPopupSelection < 0 || gPopupSelection >= int16_t(entries.size())) return false;
  const PopupEntry chosen = entries[size_t(gPopupSelection)];
  const int32_t outputsBefore = gMainOutputCount;
  switch (chosen.kind) {
    case OutputItem::kOwnPort:
      if (!TrackUsesOutputsTable(gCurrentTrack)) return false;
      RunUndoableCurrentTrack(UseOwnPort);
      break;
    case OutputItem::kOutput: ApplyTrackOutputChoice(chosen.output, IsKeyDown(kKeyCodeShift)); break;
    case OutputItem::kNewOutput:
      RunModifyOutputsDialog(0);
      if (gMainOutputCount <= outputsBefore) return false;
      ApplyTrackOutputChoice(gMainOutputCount - 1, false);
      break;
    case OutputItem::kEditPort:
    case OutputItem::kMultichannel: return false;
  }
  ReportOutputMismatch();
  if ((gCurrentTrack->stateFlags & kTrackStateArmed) != 0) {
    const OSErr status = PrepareAudioRecording(gCurrentSection->recordTrack, 0);
    if (status != noErr) ShowErrorAlertWithFlag(status);
  }
  gEditors.InvalidateGraphicEditor();
  InvalidateTrackRows();
  return true;
}
