// The graphic editor's automation lanes.
#include "editors/automation_lanes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "audio/streams/stream_positions.h"
#include "core/pascal_strings.h"
#include "editors/editor_panes.h"
#include "editors/lane_kinds.h"
#include "editors/lane_values.h"
#include "model/audio_hooks.h"
#include "model/current_state.h"
#include "model/editors_hooks.h"
#include "model/output_channel.h"
#include "model/outputs_table_records.h"
#include "model/section.h"
#include "platform/memory.h"
#include "platform/status.h"
#include "plugins/plugin_chain.h"
#include "plugins/plugin_insert.h"
#include "plugins/plugin_instance.h"
#include "plugins/plugin_list.h"
#include "plugins/plugin_parameters.h"
#include "plugins/synth_ports.h"
#include "ui/editor_slot_state.h"

namespace {

// A handle too small for a whole record counts as no record, so callers need one null test. The
// pointer is good until memory moves; look it up again after an allocation.
AudioChannelData* RecordOf(Handle data) {
  return data != 0 && TbHandleSize(data) >= int32_t(sizeof(AudioChannelData))
             ? static_cast<AudioChannelData*>(TbHandleDeref(data))
             : nullptr;
}
bool HasRack(Handle data) {
  const AudioChannelData* record = RecordOf(data);
  return record != nullptr && record->rack != 0;
}

// Null for output panes as well as for a missing track, which callers use as their last case.
Track* SlotTrackOf(const EditorTrackSlot& entry) {
  return entry.slotKind == kSlotTrack ? GetTrackByNumber(entry.trackNumber) : nullptr;
}

// The record the track plays through when it has none with a rack: its
// soft-synth port's, else its table output's.
Handle TrackPlayedRecord(Track* track) {
  // The port lookup works on the current track, so this track is selected for the moment and the
  // caller's selection put back before the single return.
  const int32_t saved = gCurrentTrackNumber;
  SelectTrackNumber(track->number);
  SynthPort* port = nullptr;
  Handle played = GetCurrentAudioChannelData(&port, true);
  // No port means the track does not play a soft synth; whatever the first lookup returned is then
  // replaced by the table output's record, or 0.
  if (port == nullptr) {
    const OutputChannel* output = TrackTableOutput(track);
    played = output != nullptr ? output->audioData : 0;
  }
  SelectTrackNumber(saved);
  return played;
}

}  // namespace

// With 8 aux busses the master is number 9, and the kind kSlotFirstOutput + 3 is number 3.
int32_t SlotOutputNumber(uint8_t slotKind) {
  if (slotKind == kSlotMaster) return gAuxChannelCount + 1;
  return slotKind >= kSlotFirstOutput ? slotKind - kSlotFirstOutput : 0;
}

// A track's kind asks for record 0 and gets null. The functions below try this first and rely on
// that null to go on to the track.
OutputChannel* SlotOutputChannel(uint8_t slotKind) {
  if (slotKind == kSlotMaster) return GetMasterOutput();
  return GetMixerChannelRecord(SlotOutputNumber(slotKind));
}

int16_t GetSlotEffectNumber(int16_t slot) { return EditorSlotEntry(slot).effectNumber; }

// Looks in the rack the pane shows, which for a track may belong to its port or output, not to the
// record that holds the automation list.
PluginInstance* GetLanePlugin(int16_t slot) {
  return GetNthPluginInChain(ChannelRackHead(GetAutomationTargetEffects(slot)), GetSlotEffectNumber(slot));
}

StringPtr GetSlotEffectName(int16_t slot, StringPtr out) {
  out[0] = 0;
  if (EditorSlotEntry(slot).laneKind != kLaneEffect) return out;
  if (const PluginInstance* effect = GetLanePlugin(slot)) GetPluginDisplayName(out, effect, kPluginNameListed);
  return out;
}

StringPtr GetCurrentRackPluginName(StringPtr out, int16_t n, bool wrap) {
  out[0] = 0;
  const Handle data = GetAutomationTargetEffects(gCurrentEditorTrackSlot);
  const AudioChannelData* record = RecordOf(data);
  // While the rack is a stored block there is no chain of plug-ins to walk, so the name stays
  // empty instead of becoming "--".
  if (record != nullptr && (record->flags & kAudioDataRackBits) != 0) return out;
  PluginInstance* head = ChannelRackHead(data);
  const PluginInstance* effect = GetNthPluginInChain(head, n);
  // In a rack of three, n = 3 with wrap names the first plug-in. The pane's live entry is changed
  // too, so that the lane shows the plug-in just named.
  if (effect == nullptr && wrap && head != nullptr && n >= CountPluginChain(head)) {
    if (EditorTrackSlot* slot = EditorSlotAt(gCurrentEditorTrackSlot)) slot->effectNumber = 0;
    effect = head;
  }
  if (effect != nullptr) GetPluginDisplayName(out, effect, kPluginNameListed);
  // Covers an empty display name as well as a missing plug-in.
  if (out[0] == 0) PascalFromString("--", out);
  return out;
}

StringPtr GetRackParameterName(PluginInstance* effect, int32_t parameter, StringPtr out) {
  out[0] = 0;
  // Answered before the effect is looked at, so these names work with a null effect.
  if (parameter < 0) {
    // The rack's own levels and switch, in the engine's numbering.
    switch (parameter) {
      case kParamInputScale: return PascalFromString("Send", out);
      case kParamDryGain: return PascalFromString("Dry", out);
      case kParamWetGain: return PascalFromString("Wet", out);
      case kParamBypass: return PascalFromString("Bypass", out);
      default: return out;
    }
  }
  if (effect == nullptr || parameter >= effect->parameters) return out;
  // The buffer starts zeroed and its last byte is cleared again after the call, so a plug-in that
  // writes nothing, or fills it without a terminator, still leaves a proper string.
  char name[kParameterTextSize] = {};
  GetParameterName(effect, parameter, name);
  name[kParameterTextSize - 1] = 0;
  // Parameters count from 0 but are shown from 1: parameter 0 becomes "Parm 1".
  if (name[0] == 0) return PascalFromString("Parm " + std::to_string(parameter + 1), out);
  return PascalFromString(name, out);
}

StringPtr GetEffectParameterName(int16_t slot, StringPtr out) {
  out[0] = 0;
  const EditorTrackSlot entry = EditorSlotEntry(slot);
  if (entry.laneKind != kLaneEffect) return out;
  return GetRackParameterName(GetLanePlugin(slot), entry.parameter, out);
}

int32_t EffectParameterSteps(int16_t slot) {
  const EditorTrackSlot entry = EditorSlotEntry(slot);
  PluginInstance* effect = entry.laneKind == kLaneEffect ? GetLanePlugin(slot) : nullptr;
  if (effect == nullptr || entry.parameter < 0 || entry.parameter >= effect->parameters) return 0;
  ParameterInfo info{};
  GetParameterInfo(effect, entry.parameter, &info);
  // Other kinds take any value, so there are no steps to snap to.
  if (info.kind != kParameterInteger && info.kind != kParameterBoolean) return 0;
  const double width = double(info.maximum) - double(info.minimum);
  // A range of 0 to 4 gives 4 steps, hence five positions; a switch from 0 to 1 gives 1. A range
  // wider than the lane's resolution has more steps than the lane can tell apart, so it is treated
  // as continuous.
  if (!std::isfinite(width) || width < 1.0 || width > LaneMaximum(kLaneEffect) || width != std::floor(width)) return 0;
  return int32_t(width);
}

namespace {

// The step nearest to a lane value.
int32_t NearestStep(uint16_t value, double maximum, int32_t steps) {
  // Needs a maximum above 0; both callers check that first. The clamp keeps a value above the
  // maximum on the last step.
  return int32_t(std::lround(std::clamp(double(value) / maximum, 0.0, 1.0) * steps));
}

}  // namespace

// With a maximum of 100 and 4 steps, 30 lies at 1.2 steps, goes to step 1 and returns 25, while 40
// lies at 1.6 and returns 50. kLaneNoValue passes through, as it marks the absence of a value and
// must not become a position.
uint16_t SnapToParameterStep(uint16_t value, double maximum, int32_t steps) {
  if (steps <= 0 || !(maximum > 0.0) || value == kLaneNoValue) return value;
  return uint16_t(std::lround(NearestStep(value, maximum, steps) * maximum / steps));
}

float ParameterValueOfStep(uint16_t value, double maximum, int32_t steps) {
  // Without steps the value is a plain share of the lane, 30 of 100 giving 0.3, and is capped at
  // 1.
  if (steps <= 0 || !(maximum > 0.0)) return float(std::min(double(value) / maximum, 1.0));
  // The step's own value: the plug-in, rounding to its steps, reads it back
  // as that step.
  return float(double(NearestStep(value, maximum, steps)) / steps);
}

bool IsEffectParameterAutomated(int16_t slot, int32_t parameter) {
  const Handle list = GetAutomationList(slot);
  if (list == 0) return false;
  // The key needs kind, parameter and rack position together: the same parameter number in another
  // effect of the rack is different automation.
  AutomationEvent key{};
  key.kind = kAutomationEffect;
  key.index = uint16_t(parameter);
  SetAutomationEffectPosition(&key, uint32_t(int32_t(GetSlotEffectNumber(slot))));
  int32_t size = 0;
  const auto* events = static_cast<const AutomationEvent*>(TbHandleDerefSized(list, &size));
  // Ends at the block's size or at the terminator, whichever comes first.
  for (int32_t i = 0; i < size / kAutomationEventSize && events[i].time < kAutomationScanLimit; ++i) {
    if (AutomationEventsMatch(events[i], key)) return true;
  }
  return false;
}

OSErr MakeLaneAutomationKey(int16_t slot, AutomationEvent* key) {
  const EditorTrackSlot entry = EditorSlotEntry(slot);
  *key = AutomationEvent{};
  // The slot's parameter field serves two purposes: on a send lane it is the send's number, on an
  // effect lane the effect's parameter.
  key->index = uint16_t(entry.parameter);
  switch (entry.laneKind) {
    case kLaneAudioVolume: key->kind = kAutomationVolume; break;
    case kLaneAudioPan: key->kind = kAutomationPan; break;
    case kLaneSendVolume: key->kind = kAutomationSendVolume; break;
    case kLaneSendPan: key->kind = kAutomationSendPan; break;
    case kLaneEffect:
      key->kind = kAutomationEffect;
      SetAutomationEffectPosition(key, uint32_t(int32_t(GetSlotEffectNumber(slot))));
      break;
    // The kind is still 0 from the reset above, so clearing the index leaves an empty key; callers
    // must test the status before matching with it.
    default: key->index = 0; return kErrUnimplemented;
  }
  return noErr;
}

// Differs from GetAutomationListSlot for tracks: this finds the rack that is heard, that one the
// record that keeps the events. Use the other one for reading or storing a list.
Handle GetAutomationTargetEffects(int16_t slot) {
  const EditorTrackSlot entry = EditorSlotEntry(slot);
  if (const OutputChannel* channel = SlotOutputChannel(entry.slotKind)) return channel->audioData;
  Track* track = SlotTrackOf(entry);
  if (track == nullptr) return 0;
  const Handle own = track->audioData;
  if (HasRack(own)) return own;
  const Handle played = TrackPlayedRecord(track);
  // The track's own record is returned even without a rack, so that its volume and pan lanes still
  // have a record to show.
  return HasRack(played) ? played : own;
}

uint8_t CurrentLaneMixerChannel() {
  return uint8_t(SlotOutputNumber(EditorSlotEntry(gCurrentEditorTrackSlot).slotKind));
}

AudioChannelData* GetAutomationTargetRecord(int16_t slot) { return RecordOf(GetAutomationTargetEffects(slot)); }

// After the plug-in at 1 is removed, lanes on 2 and 3 move to 1 and 2, and a lane on 1 stays.
// Without this they would show and edit the wrong effect.
void ShiftEffectLanesAfterRemoval(Handle channelData, int32_t removed) {
  if (channelData == 0) return;
  bool moved = false;
  for (int16_t slot = 0; slot < EditorPaneCount(); ++slot) {
    EditorTrackSlot* entry = EditorSlotAt(slot);
    if (entry == nullptr || entry->laneKind != kLaneEffect || entry->effectNumber <= removed) continue;
    // Compared by target, not by list owner, so a track's pane showing its output's rack moves as
    // well. The cheaper tests come first because finding the target may select tracks.
    if (GetAutomationTargetEffects(slot) != channelData) continue;
    --entry->effectNumber;
    moved = true;
  }
  if (moved) gEditors.InvalidateGraphicEditor();
}

// For a track there is no fallback to the port's or output's record: tracks sharing one output
// would otherwise share one list.
Handle GetAutomationListSlot(int16_t slot) {
  const EditorTrackSlot entry = EditorSlotEntry(slot);
  if (const OutputChannel* channel = SlotOutputChannel(entry.slotKind)) return channel->audioData;
  const Track* track = SlotTrackOf(entry);
  return track != nullptr ? track->audioData : 0;
}

Handle GetAutomationList(int16_t slot) {
  // The record is packed: its fields are read by value, never by address.
  const AudioChannelData* record = RecordOf(GetAutomationListSlot(slot));
  return record != nullptr ? record->automation : 0;
}

// An existing record is returned as it is; a new one starts at the device's rate, which the lane's
// event times are then counted in.
Handle GetOrCreateAutomationTarget(int16_t slot) {
  const Handle owner = GetAutomationListSlot(slot);
  if (owner != 0) return owner;
  const EditorTrackSlot entry = EditorSlotEntry(slot);
  Handle made = 0;
  if (NewAudioChannelData(&made, gAudioEngine.AudioDeviceSampleRate()) != noErr || made == 0) return 0;
  // Stored in the same field that GetAutomationListSlot reads, so the next lookup finds this
  // record and does not make another.
  if (OutputChannel* channel = SlotOutputChannel(entry.slotKind)) {
    channel->audioData = made;
  } else if (Track* track = SlotTrackOf(entry)) {
    track->audioData = made;
  } else {
    // Nothing took the new record, so it is still owned here and has to be freed.
    TbHandleDispose(made);
    return 0;
  }
  return made;
}

Handle CurrentLaneAutomationOwner() { return GetOrCreateAutomationTarget(gCurrentEditorTrackSlot); }

OSErr KeepLaneAutomation(Handle record) {
  AudioChannelData* copy = AudioChannelDataOf(record);
  if (copy == nullptr) return noErr;
  const Handle shared = copy->automation;
  // Cleared before anything can fail, so that no return leaves the copy pointing at a list that
  // belongs to another record.
  copy->automation = 0;
  AutomationEvent key{};
  if (shared == 0 || MakeLaneAutomationKey(gCurrentEditorTrackSlot, &key) != noErr) return noErr;
  // The shared list is read through a copy of its events: inserting into
  // the fresh list may move memory.
  int32_t size = 0;
  const auto* first = static_cast<const AutomationEvent*>(TbHandleDerefSized(shared, &size));
  const std::vector<AutomationEvent> events(first, first + size / kAutomationEventSize);
  Handle kept = 0;
  for (const AutomationEvent& e : events) {
    if (e.time >= kAutomationScanLimit) break;
    if (!AutomationEventsMatch(e, key)) continue;
    // The fresh list belongs to this function until it is stored in the record, so a failure part
    // way frees what was built; the field is already 0.
    if (const OSErr status = InsertAutomationEvent(&kept, e, kAutomationOverwrite); status != noErr) {
      if (kept != 0) TbHandleDispose(kept);
      return status;
    }
  }
  // The record is looked up again: the insertions may have moved memory.
  AudioChannelDataOf(record)->automation = kept;
  return noErr;
}

// A lane without a key cuts nothing. The list is changed in place, so it should be an edited copy,
// not the one being played.
void CutLaneAutomation(int16_t slot, Handle list, int64_t start, int64_t end, bool everyParameter) {
  AutomationEvent key{};
  if (MakeLaneAutomationKey(slot, &key) != noErr) return;
  // On volume, pan and send lanes everyParameter has no effect, because their key already names
  // all there is to cut. The filter still gets the key, which tells it which effect's events to
  // take.
  if (everyParameter && key.kind == kAutomationEffect) {
    CutAutomationRange(list, start, end, kAutomationFilterEffectAllParameters, &key);
  } else {
    CutAutomationRange(list, start, end, key);
  }
}
