// A track's outputs as the output popup of the tracks window sets them.
#include "core/win32_helpers.h"
#include "windows/track_output_popup.h"

#include <algorithm>
#include <vector>

#include "audio/graph/engine_graph.h"
#include "audio/engine_start.h"
#include "core/engine_lock.h"
#include "core/pascal_strings.h"
#include "core/small_utilities.h"
#include "core/ui_hooks.h"
#include "editors/audio_record_arming.h"
#include "editors/editor_views.h"
#include "editors/instrument_lanes.h"
#include "editors/play_position.h"
#include "editors/track_toggles.h"
#include "midi/clock/transport_state.h"
#include "midi/files/port_changes.h"
#include "midi/ports/outputs_table.h"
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
#include "plugins/plugin_chain.h"
#include "plugins/plugin_instance.h"
#include "plugins/synth_ports.h"
#include "ui/alerts.h"
#include "ui/window_records.h"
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

// Caps both how many entries are read back from a track and how many a toggle may build up.
constexpr int32_t kMaxTrackOutputs = 8;
// "Output Select" (entry 53 of "Undos").
constexpr int32_t kUndoKindOutputSelect = 52;
// Messages (codes of "Err") after a choice that does not fit the track.
constexpr OSErr kMsgAudioOnMidiOutput = 50, kMsgMidiOnAudioOutput = 51, kMsgOutputBypassed = 108;

// The outputs the undoable step gives the current track.
std::vector<int32_t> gChosenOutputs;
// The port the undoable step gives a track that leaves the outputs table.
struct OwnPortChoice {
  // Held in globals, like the outputs above, because the undoable steps are functions without
  // arguments. Set them before RunUndoableCurrentTrack is called.
  uint8_t deviceType, port;
};
OwnPortChoice gChosenPort{};

// The high byte of each stored word is the output's index in the table, so 0x0300 means output 3.
// A track on its own port gives an empty list.
std::vector<int32_t> TrackOutputs(const Track* track) {
  std::vector<int32_t> outputs;
  if (!TrackUsesOutputsTable(track)) return outputs;
  for (int32_t i = 0; i < std::min<int32_t>(track->outputCount, kMaxTrackOutputs); ++i)
    outputs.push_back(track->outputs[i] >> 8);
  return outputs;
}

// The instrument rack on the soft-synth port an output plays, or null.
PluginInstance* OutputInstrument(const OutputChannel* output) {
  // Just the output's first slot is looked at; an output whose first slot is another device type
  // has no instrument here.
  if (output == nullptr || output->slotType[0] != kDeviceTypeSoftSynth) return nullptr;
  const SynthPort* port = FindSynthPortById(output->slotPort[0], 0);
  return port != nullptr ? port->instance : nullptr;
}

// The undoable step behind ApplyTrackOutputChoice. It needs at least one entry in gChosenOutputs,
// since front() is read at once; the caller keeps to this by refusing to remove a track's last
// output.
void GiveChosenOutputs() {
  SetCurrentUndoKind(kUndoKindOutputSelect);
  Track* t = gCurrentTrack;
  const OutputChannel* first = GetOutputRecord(gChosenOutputs.front());
  // Checked before the track is touched, so a missing record leaves its outputs as they were.
  if (first == nullptr) return;
  t->outputCount = uint8_t(gChosenOutputs.size());
  // Index 5 is stored as 0x0500, the form TrackOutputs shifts back down.
  for (size_t i = 0; i < gChosenOutputs.size(); ++i) t->outputs[i] = uint16_t(gChosenOutputs[i] << 8);
  const bool audioTrack = t->kind == kTrackKindAudio || t->audioData != 0;
  if (audioTrack) {
    t->audioFlags |= kTrackAudioUsesTable;
  } else {
    const EngineEditScope edit;
    t->playFlags |= kTrackMultiOutput;
  }
  // The track's own type, port and channel mirror the first output's first slot. Leaving the table
  // later starts from these values, so the track stays on that port.
  t->deviceType = first->slotType[0];
  t->outputPort = first->slotPort[0];
  t->channel = first->slotChannel[0];
  // The instrument's own output routing takes the track's audio where the
  // graph is built (the audio callback reads a running node's destination
  // and gains unlocked, so this thread leaves them alone).
  if (const PluginInstance* instrument = OutputInstrument(first)) ChooseInstrumentLanes(instrument);
  // New audio tracks start where the last audio track was sent.
  if (audioTrack && FindOutputDriver(first->slotType[0]) != nullptr) {
    gNewTrackAudioDeviceType = first->slotType[0];
    gNewTrackAudioPort = first->slotPort[0];
  }
  // These read the current track rather than take arguments, so they come after its flags, outputs
  // and port are set.
  UpdateTrackKind();
  AssignTrackOutputs();
  UpdateCurrentChannel();
  gDocumentDirty = 1;
}

// The track leaves the outputs table for its own port.
void GiveChosenPort() {
  SetCurrentUndoKind(kUndoKindOutputSelect);
  Track* t = gCurrentTrack;
  {
    // The inner block ends the edit scope right after the play flag changes; the fields below are
    // written outside it.
    const EngineEditScope edit;
    t->playFlags &= uint8_t(~kTrackMultiOutput);
  }
  // Both table flags are cleared whatever the track holds, as either kind of track may come here.
  // The words in outputs stay, but a count of 0 hides them.
  t->audioFlags &= uint8_t(~kTrackAudioUsesTable);
  t->outputCount = 0;
  t->deviceType = gChosenPort.deviceType;
  t->outputPort = gChosenPort.port;
  UpdateTrackKind();
  UpdateCurrentChannel();
  gDocumentDirty = 1;
}

bool UseOwnPort(uint8_t deviceType, uint8_t port) {
  const Track* t = gCurrentTrack;
  // Choosing the port the track already plays makes no undo step and reports no change.
  if (!TrackUsesOutputsTable(t) && t->deviceType == deviceType && t->outputPort == port) return false;
  gChosenPort = {deviceType, port};
  return RunUndoableCurrentTrack(GiveChosenPort) != 0;
}

}  // namespace

// Without toggle the output replaces the whole list. With it, a track on outputs 2 and 5 given 5
// keeps 2, and given 7 gets 2, 5, 7. The order matters: the first entry sets the track's type,
// port and channel, so removing it promotes the next one.
bool ApplyTrackOutputChoice(int32_t output, bool toggle) {
  if (gCurrentTrack == nullptr || output < 0 || output >= gMainOutputCount) return false;
  std::vector<int32_t> outputs = toggle ? TrackOutputs(gCurrentTrack) : std::vector<int32_t>{};
  const auto found = std::find(outputs.begin(), outputs.end(), output);
  if (found != outputs.end()) {
    // A track in the table keeps at least one output; leaving the table goes through
    // GiveChosenPort instead.
    if (outputs.size() == 1) return false;
    outputs.erase(found);
  } else if (int32_t(outputs.size()) < kMaxTrackOutputs) {
    outputs.push_back(output);
  } else {
    return false;
  }
  gChosenOutputs = outputs;
  const bool taken = RunUndoableCurrentTrack(GiveChosenOutputs) != 0;
  InvalidateTrackRows();
  return taken;
}

namespace {

// Entries of "Misc", counted from 0.
constexpr int16_t kMiscPortPrefix = 26, kMiscEditPort = 25, kMiscNewOutput = 100;
// "Edit port" follows the 16th output, or the last one when there are fewer, which keeps it near
// the top of a long list.
constexpr int32_t kOutputsBeforeEditPort = 16;
constexpr int32_t kManyOutputs = 99;
constexpr int16_t kFewestPerColumn = 17, kMostPerColumn = 50;
constexpr auto kMultichannelText = PStringLiteral("Multichannel Output...");
constexpr int32_t kDeletionBit = __builtin_ctz(kOutputMarkedForDeletion);

enum class OutputItem { kOwnPort, kOutput, kEditPort, kNewOutput, kMultichannel };
// One entry for each popup item, in the same order, so that the selection can index the list.
// Items that stand for no output carry -1. The Add functions below keep both in step.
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

bool IsAudioOutput(int32_t output) {
  const OutputChannel* record = GetOutputRecord(output);
  return record != nullptr && FindOutputDriver(record->slotType[0]) != nullptr;
}

// A list no larger than its end record holds no events.
bool TrackHasMidiEvents(const Track* t) {
  return t->eventList != 0 && TbHandleSize(t->eventList) > kEventEndRecordSize;
}

// Whether the aux bus whose instrument the output plays rests bypassed
// now that the track has chosen it.
bool OutputBusBypassed(int32_t output) {
  const OutputChannel* record = GetOutputRecord(output);
  if (record == nullptr || record->slotType[0] != kDeviceTypeSoftSynth) return false;
  const SynthPort* port = FindSynthPortById(record->slotPort[0], 0);
  // More than a query: the call itself asks for the bus's auto bypass to be turned off, and a
  // non-zero result counts as still bypassed.
  return port != nullptr && port->auxIndex >= 0 && SetSynthPortsAutoBypass(port->auxIndex, false) != 0;
}

// What the track's data cannot reach through its new first output.
void ReportOutputMismatch() {
  // The choice stands whatever is reported. At most one alert is shown, and the bus is asked about
  // just when the track's data suits the output.
  const Track* t = gCurrentTrack;
  if (!TrackUsesOutputsTable(t) || t->outputCount == 0) return;
  const int32_t first = t->outputs[0] >> 8;
  const bool audio = IsAudioOutput(first);
  if (!audio && t->audioData != 0) {
    ShowErrorAlert(kMsgAudioOnMidiOutput);
  } else if (audio && t->audioData == 0 && TrackHasMidiEvents(t)) {
    ShowErrorAlert(kMsgMidiOnAudioOutput);
  } else if (OutputBusBypassed(first)) {
    ShowErrorAlert(kMsgOutputBypassed);
  }
}

// The output "Multichannel Output..." defines from the track's own port,
// type and channel: a matching output, or a new one kept only when the
// definition is accepted. -1 when cancelled.
int32_t DefineMultichannelOutput() {
  const Track* t = gCurrentTrack;
  const uint8_t type = t->deviceType, port = t->outputPort, channel = GetTrackChannel(t);
  const int16_t found = FindMatchingOutput(type, port, channel, 0, true, false);
  // Cancelling here leaves the matching output in the table, since it was there before.
  if (found >= 0) return RunDefineOutputDialog(found, true) == kItemOk ? found : -1;
  if (AssignNewOutputToTrack(nullptr, type, port, channel) != noErr) return -1;
  // The new output is the last of the table. The track takes it later, through
  // ApplyTrackOutputChoice.
  const int32_t added = gMainOutputCount - 1;
  if (RunDefineOutputDialog(added, true) == kItemOk) return added;
  if (OutputChannel* record = GetOutputRecord(added)) {
    const EngineEditScope edit;
    // The flag is a mask, while DeleteFlaggedOutputs is given the bit's number, which kDeletionBit
    // derives from that mask.
    record->flags |= kOutputMarkedForDeletion;
    DeleteFlaggedOutputs(kDeletionBit);
  }
  return -1;
}

// A record-armed track records through its new output: armed again (the
// audio engine stopped first) and audio recording prepared anew.
void RearmTrack() {
  if ((ReadTrackPlayFields(gCurrentTrack).stateFlags & kTrackStateArmed) == 0) return;
  if (gEngineRunning.load() != 0) StopAudioEngineAndReport(false);
  ApplyRecordArm(true, true);
  PrepareAudioRecordingOrAlert(gCurrentSection->recordTrack, 0);
}

}  // namespace

bool RunTrackOutputPopup() {
  if (gCurrentSection == nullptr || !HasCurrentTrack()) return false;
  Track* t = gCurrentTrack;
  // With Option held, the first output's definition is edited instead. The track's choice of
  // outputs stays the same, hence the false result.
  if (IsKeyDown(kKeyCodeOption) && TrackUsesOutputsTable(t) && t->outputCount > 0) {
    RunDefineOutputDialog(t->outputs[0] >> 8, false);
    gWindows.InvalidateMixerWindow();
    return false;
  }
  // Over the cell pressed (gScratchRect of the current port, which the
  // popup's own port replaces).
  Point corner{gScratchRect.top, gScratchRect.left};
  MapPointToPortWindow(&corner, true);
  // Point holds the vertical coordinate first, POINT the horizontal one.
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
    CopyPascalStringMax(record->name, name, int16_t(sizeof record->name - 1));
    AddTextItem(&entries, name, {OutputItem::kOutput, i});
    // Menu items count from 1, so the size just after adding is this item's number. Output 0 is
    // item 2, behind the own port, while its entry has index 1.
    if (std::find(current.begin(), current.end(), i) != current.end()) CheckPopupItem(int16_t(entries.size()));
    if (i + 1 == kOutputsBeforeEditPort) AddMiscItem(&entries, kMiscEditPort, OutputItem::kEditPort);
  }
  // With 15 outputs the item is added here; with 16 or more the loop has already placed it.
  if (gMainOutputCount < kOutputsBeforeEditPort) AddMiscItem(&entries, kMiscEditPort, OutputItem::kEditPort);
  AddMiscItem(&entries, kMiscNewOutput, OutputItem::kNewOutput);
  AddTextItem(&entries, kMultichannelText, {OutputItem::kMultichannel, -1});
  if (gMainOutputCount > kManyOutputs) {
    // A screen 600 pixels high gives (600 - 120) / 10 = 48 items per column; one of 1080 gives 96,
    // cut to 50.
    const int32_t perColumn = (GetSystemMetrics(SM_CYSCREEN) - 120) / 10;
    SetPopupItemsPerColumn(int16_t(std::clamp<int32_t>(perColumn, kFewestPerColumn, kMostPerColumn)));
  }
  if (RunPopupMenu(int16_t(at.y), int16_t(at.x), 0, true) == 0) return false;
  // The selection counts from 0, unlike the numbers CheckPopupItem takes.
  if (gPopupSelection < 0 || gPopupSelection >= int16_t(entries.size())) return false;
  const PopupEntry chosen = entries[size_t(gPopupSelection)];
  const int32_t outputsBefore = gMainOutputCount;
  switch (chosen.kind) {
    case OutputItem::kOwnPort:
      if (!TrackUsesOutputsTable(gCurrentTrack)) return false;
      // Type and port are passed unchanged: the track leaves the table but stays on the port
      // copied from its first output.
      if (!UseOwnPort(gCurrentTrack->deviceType, gCurrentTrack->outputPort)) return false;
      break;
    case OutputItem::kOutput:
      if (!ApplyTrackOutputChoice(chosen.output, IsKeyDown(kKeyCodeShift))) return false;
      break;
    case OutputItem::kNewOutput:
      RunModifyOutputsDialog(0);
      // A larger count is the sign that the dialog added an output. If it added several, the track
      // takes the last.
      if (gMainOutputCount <= outputsBefore || !ApplyTrackOutputChoice(gMainOutputCount - 1, false)) return false;
      break;
    case OutputItem::kEditPort: {
      uint8_t type = gCurrentTrack->deviceType, port = gCurrentTrack->outputPort;
      if (!RunEditPortDialog(&type, &port) || !UseOwnPort(type, port)) return false;
      break;
    }
    case OutputItem::kMultichannel: {
      const int32_t output = DefineMultichannelOutput();
      // Refreshed even after a cancel, because the dialog may have added and removed an output
      // meanwhile.
      gWindows.RefreshMixerLayout();
      if (output < 0 || !ApplyTrackOutputChoice(output, false)) return false;
      break;
    }
  }
  // Reached just when the track took the choice; each refused or cancelled branch has returned
  // false above.
  ReportOutputMismatch();
  RearmTrack();
  gEditors.InvalidateGraphicEditor();
  RequestWindowUpdate(kKindEffects);
  InvalidateTrackRows();
  return true;
}
