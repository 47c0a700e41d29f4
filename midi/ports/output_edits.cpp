// Every edit here resizes or rewrites records the MIDI clock reads while a
// song plays: playback is stopped for the edit first, and the records are
// written under the engine lock besides, so that even the idle clock never
// reads a record half-written.
#include "midi/ports/output_edits.h"

#include <algorithm>
#include <cstring>

#include "core/engine_lock.h"
#include "core/pascal_strings.h"
#include "core/user_feedback.h"
#include "midi/clock/midi_clock.h"
#include "midi/playback/edit_while_playing.h"
#include "midi/playback/song_position.h"
#include "midi/ports/missing_destinations.h"
#include "midi/ports/output_dialogs.h"
#include "midi/ports/output_names.h"
#include "midi/ports/outputs_table.h"
#include "midi/ports/port_table.h"
#include "model/audio_hooks.h"
#include "model/current_state.h"
#include "model/device_types.h"
#include "model/iterators.h"
#include "model/output_channel.h"
#include "model/output_groups.h"
#include "model/outputs_table_records.h"
#include "model/track_outputs.h"
#include "model/undo_menu.h"
#include "model/undo_wrappers.h"
#include "model/windows_hooks.h"
#include "platform/memory.h"

namespace {

constexpr uint8_t kAuxBussFlags = kOutputMadeByInit | kOutputAuxBuss;
constexpr int16_t kDefaultAuxVolume = 127;
constexpr uint8_t kBussCentrePan = 64;
constexpr int32_t kSelectedBit = __builtin_ctz(kOutputSelected);


bool Selected(int32_t index) {
  const OutputChannel* output = GetOutputRecord(index);
  return output != nullptr && (output->flags & kOutputSelected) != 0;
}

ModifyOutputsChoice gChoice{};

void ModifyOutputsStep() {
  SetCurrentUndoKind(kUndoKindModifyOutputs);
  if (gChoice.reflectPorts) {
    DeleteMidiOutputs();
    {
      EngineEditScope edit;
      MakeOutputsFromPorts(false);
    }
  } else {
    AddOutputRows(gChoice.rows, kOutputRows, gChoice.replace);
  }
  SetAuxBusCount(gChoice.auxCount, gChoice.auxType, gChoice.auxPort);
  RebuildOutputControllerMaps();
  gWindows.RefreshMixerLayout();
  gWindows.InvalidateMixerWindow();
}

// Takes the output out of its chain: its neighbours link past it, and a
// neighbour left alone leaves the group too.
void Unlink(int32_t index) {
  OutputChannel* output = GetOutputRecord(index);
  OutputChannel* before = output->groupPrevious ? GetOutputRecord(output->groupPrevious - 1) : nullptr;
  OutputChannel* after = output->groupNext ? GetOutputRecord(output->groupNext - 1) : nullptr;
  if (before != nullptr) before->groupNext = output->groupNext;
  if (after != nullptr) after->groupPrevious = output->groupPrevious;
  // A member left alone is in no group any more.
  for (OutputChannel* neighbour : {before, after}) {
    if (neighbour != nullptr && neighbour->groupPrevious == 0 && neighbour->groupNext == 0) {
      neighbour->options &= uint8_t(~kOutputInGroup);
      neighbour->groupNumber = 0;
    }
  }
  output->groupPrevious = 0;
  output->groupNext = 0;
  output->groupNumber = 0;
  output->options &= uint8_t(~kOutputInGroup);
}

// The selected outputs become one group under a number no other output
// holds: each first leaves the group it was in (so that no member of that
// group still links to it), then the chains are made again from the
// numbers. With all numbers taken nothing changes.
bool SelectedIndex(int32_t index, const void*) { return Selected(index); }

uint8_t gNewGroupNumber = 0;
void GroupStep() {
  SetUndoKindOutputsEdit();
  const uint8_t number = gNewGroupNumber;
  EngineEditScope edit;
  for (int32_t index = 0; index < gMainOutputCount; ++index)
    if (Selected(index)) Unlink(index);
  for (int32_t index = 0; index < gMainOutputCount; ++index) {
    if (!Selected(index)) continue;
    OutputChannel* output = GetOutputRecord(index);
    output->options |= kOutputInGroup;
    output->groupNumber = number;
  }
  RebuildChannelGroups();
}

void UngroupStep() {
  SetUndoKindOutputsEdit();
  EngineEditScope edit;
  for (int32_t index = 0; index < gMainOutputCount; ++index)
    if (Selected(index)) Unlink(index);
}

bool gNegative = false;
void PolarityStep() {
  SetUndoKindOutputsEdit();
  EngineEditScope edit;
  for (int32_t index = 0; index < gMainOutputCount; ++index) {
    if (!Selected(index)) continue;
    OutputChannel* output = GetOutputRecord(index);
    output->flags = uint8_t(gNegative ? output->flags | kOutputFaderNegative : output->flags & ~kOutputFaderNegative);
  }
}

int32_t gDefinedIndex = -1;
OutputChannel gDefined{};

void UpdateKind(Track* track, void*) {
  Track* const current = gCurrentTrack;
  gCurrentTrack = track;
  UpdateTrackKind();
  gCurrentTrack = current;
}

void DeleteSelectedStep() {
  SetCurrentUndoKind(kUndoKindClear);
  EngineEditScope edit;
  DeleteFlaggedOutputs(kSelectedBit);
  // Each track's kind follows its output as renumbered.
  ForEachSongTrack(UpdateKind, nullptr);
}

void DefineStep() {
  SetUndoKindOutputsEdit();
  {
    EngineEditScope edit;
    OutputChannel* output = GetOutputRecord(gDefinedIndex);
    if (output == nullptr) return;
    std::memcpy(output->name, gDefined.name, sizeof output->name);
    output->bendRange = gDefined.bendRange;
    output->slotType[0] = gDefined.slotType[0];
    output->slotPort[0] = gDefined.slotPort[0];
    output->slotPortId[0] = gDefined.slotPortId[0];
    output->slotChannel[0] = gDefined.slotChannel[0];
    output->options = gDefined.options;
    output->startProgram = gDefined.startProgram;
    output->playReset = gDefined.playReset;
    output->vibratoDepth = gDefined.vibratoDepth;
    output->vibratoDuration = gDefined.vibratoDuration;
    output->vibratoController = gDefined.vibratoController;
    output->vibratoDelta = gDefined.vibratoDelta;
    SetOutputPorts(output, uint8_t(output->slotMask | 1));
  }
  // A failure leaves the vibrato as it was: the settings themselves stand.
  if (OutputChannel* output = GetOutputRecord(gDefinedIndex); output != nullptr)
    gAudioEngine.SetupOutputVibrato(output);
  RebuildOutputControllerMaps();
  ForEachSongTrack(UpdateKind, nullptr);
}

bool AnySelected() {
  for (int32_t index = 0; index < gMainOutputCount; ++index)
    if (Selected(index)) return true;
  return false;
}

Handle gPastedRecords = 0;
int32_t gPastedCount = 0;

// After the last selected main output, else after the last one.
int32_t PasteInsertionIndex() {
  for (int32_t index = gMainOutputCount - 1; index >= 0; --index)
    if (Selected(index)) return index + 1;
  return gMainOutputCount;
}

void PasteOutputsStep() {
  SetCurrentUndoKind(kUndoKindPaste);
  gPastedCount = 0;
  const int32_t first = PasteInsertionIndex();
  int32_t at = first;
  const int32_t count = TbHandleSize(gPastedRecords) / int32_t(sizeof(OutputChannel));
  for (int32_t i = 0; i < count && gMainOutputCount < kMaxMainOutputs; ++i) {
    OutputChannel copy;
    std::memcpy(&copy, static_cast<const OutputChannel*>(TbHandleDeref(gPastedRecords)) + i, sizeof copy);
    if ((copy.flags & kOutputSelected) == 0) continue;
    // The copy's group links name the strips it was copied beside.
    copy.groupPrevious = 0;
    copy.groupNext = 0;
    copy.options &= uint8_t(~kOutputInGroup);
    copy.synthInstance = 0;
    if (AddOutput(&copy) != noErr) break;
    const int32_t from = gMainOutputCount - 1;
    if (from != at) {
      EngineEditScope edit;
      RenumberOutputsForMove(from, at);
      OutputChannel* records = GetOutputRecord(0);
      std::rotate(records + at, records + from, records + from + 1);
    }
    ++at;
    ++gPastedCount;
  }
  // The inserted outputs lie together from the insertion point.
  for (int32_t index = 0; index < gMainOutputCount; ++index) {
    OutputChannel* output = GetOutputRecord(index);
    const bool pasted = index >= first && index < at;
    output->flags = uint8_t(pasted ? output->flags | kOutputSelected : output->flags & ~kOutputSelected);
  }
  RenumberMixerColumns();
  RebuildOutputControllerMaps();
  ForEachSongTrack(UpdateKind, nullptr);
  gWindows.RefreshMixerLayout();
}

void RunOutputsEdit(void (*step)()) {
  if (!AnySelected()) return;
  StopPlaybackForEdit(1);
  RunUndoableKeepLocators(step);
  gWindows.InvalidateMixerWindow();
}

}  // namespace

OSErr AddOutputRows(const OutputRow* rows, int32_t count, bool replace) {
  int32_t total = 0;
  for (int32_t r = 0; r < count; ++r) total += rows[r].count > 0 ? rows[r].count : 0;
  if (total == 0) return noErr;
  EngineEditScope edit;
  Handle saved = 0;
  int32_t next = 0, main = 0;
  const OSErr status = MakeRoomForOutputs(total, replace, &saved, &next, &main);
  if (status != noErr) return status;
  for (int32_t r = 0; r < count; ++r) {
    const OutputRow& row = rows[r];
    int16_t id = 0;
    uint16_t mask = 0;
    if (row.type == kDeviceTypeMidiPort) GetPortIdAndChannelMask(row.port, &id, &mask);
    for (int32_t k = 0; k < row.count && next < main; ++k)
      InitOutputRecord(&gOutputs[next++], row.startChannel + k, row.type, row.port, row.name, id);
  }
  RestoreAuxAndMaster(saved);
  RefreshOutputsPointer();
  return noErr;
}

OSErr SetAuxBusCount(int32_t count, uint8_t type, uint8_t port) {
  if (count < 0) count = 0;
  if (count > kMaxAuxBusses) count = kMaxAuxBusses;
  if (OutputRecordCount() == 0) return noErr;
  EngineEditScope edit;
  const int32_t old = gAuxChannelCount;
  const int32_t records = OutputRecordCount();
  for (int32_t bus = count; bus < old; ++bus) {
    FreeChannelHandles(GetOutputRecord(gMainOutputCount + bus));
    for (int32_t index = 0; index < records; ++index) GetOutputRecord(index)->sends[bus] = SendSlot{0, kBussCentrePan, 0};
  }
  Handle saved = 0;
  int32_t main = 0;
  const OSErr status = AllocateOutputs(gMainOutputCount, &saved, &main, count);
  if (status != noErr) return status;
  RestoreAuxAndMaster(saved);
  // The counts are taken again from the records' flags: the new busses are
  // flagged first, or the recount would take them (and the busses before
  // them) for main outputs.
  for (int32_t bus = old; bus < count; ++bus) GetOutputRecord(main + bus)->flags = kAuxBussFlags;
  RefreshOutputsPointer();
  for (int32_t bus = 0; bus < gAuxChannelCount; ++bus) {
    OutputChannel* record = GetOutputRecord(gMainOutputCount + bus);
    record->flags = kAuxBussFlags;
    if (bus >= old) record->volume = kDefaultAuxVolume;
    CopyPascalString(GetDefaultOutputName(bus), record->name);
    record->pan = kBussCentrePan;
    record->slotType[0] = type;
    record->slotPort[0] = port;
    SetOutputPorts(record, 1);
  }
  return noErr;
}

void DeleteMidiOutputs() {
  EngineEditScope edit;
  for (int32_t index = 0; index < gMainOutputCount; ++index) {
    OutputChannel* output = GetOutputRecord(index);
    const uint8_t type = output->slotType[0];
    const bool kept = type == kDeviceTypeSoftSynth || (IsPluginOrAudioKind(type) && type != kDeviceTypeRewire);
    // The mixer's own selection of a kept output must not delete it too.
    output->flags = uint8_t(kept ? output->flags & ~kOutputSelected : output->flags | kOutputSelected);
  }
  DeleteFlaggedOutputs(kSelectedBit);
}

void ApplyModifyOutputs(const ModifyOutputsChoice& choice) {
  gChoice = choice;
  StopPlaybackForEdit(1);
  RunUndoableKeepLocators(ModifyOutputsStep);
}

// A grouping refused for want of a number is no edit: it beeps before the
// undo step is opened, so Undo does not offer an empty step.
void GroupSelectedChannels() {
  if (!AnySelected()) return;
  gNewGroupNumber = FreeGroupNumber(SelectedIndex, nullptr);
  if (gNewGroupNumber == 0) {
    SignalBeep(1);
    return;
  }
  RunOutputsEdit(GroupStep);
}

OSErr PasteOutputs(Handle records) {
  if (records == 0 || gMainOutputCount >= kMaxMainOutputs) return kErrParam;
  StopPlaybackForEdit(1);
  gPastedRecords = records;
  gPastedCount = 0;
  const bool taken = RunUndoableKeepLocators(PasteOutputsStep) != 0;
  gPastedRecords = 0;
  gWindows.InvalidateMixerWindow();
  if (!taken) return kErrMemFull;
  return gPastedCount > 0 ? noErr : kErrParam;
}
void DeleteSelectedOutputs() { RunOutputsEdit(DeleteSelectedStep); }
void UngroupSelectedOutputs() { RunOutputsEdit(UngroupStep); }
void SetSelectedFaderPolarity(bool negative) {
  gNegative = negative;
  RunOutputsEdit(PolarityStep);
}

void ApplyDefinedOutput(int32_t index, const OutputChannel& edited) {
  if (GetOutputRecord(index) == nullptr) return;
  gDefinedIndex = index;
  gDefined = edited;
  StopPlaybackForEdit(1);
  RunUndoableKeepLocators(DefineStep);
  gWindows.InvalidateMixerWindow();
}

void ResetTrackControllers() {
  constexpr uint8_t kControlChange = 0xB0, kSustain = 64;
  const Track* track = gCurrentTrack;
  if (track == nullptr) return;
  const MidiSendRoutine send = GetOutputDriverCallback(track->deviceType);
  for (uint8_t channel = 0; channel < 16; ++channel)
    SendThreeByteMessage(send, track->outputPort, uint8_t(kControlChange | channel), kSustain, 0);
}
