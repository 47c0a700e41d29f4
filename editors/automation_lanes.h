// The graphic editor's automation lanes: which channel record a pane's
// data lanes automate, the key that says which events of its list a lane
// shows, and the hand-over of an edited list to the engine that plays it.
// The lists are edited on the user-interface thread only and never in
// place while a node may walk them: an edit builds a new list, stores it
// and hands it over (ReplaceChannelAutomation, in the audio layer).
// User-interface thread only.
#pragma once
#include <cstdint>

#include "audio/streams/stream_positions.h"
#include "docs/automation_list.h"
#include "model/audio_records.h"
#include "platform/types.h"

struct OutputChannel;
struct PluginInstance;

// The position in the target's rack of the effect the pane's EFX lane
// shows, and that effect (null when the rack holds none there).
int16_t GetSlotEffectNumber(int16_t slot);
PluginInstance* GetLanePlugin(int16_t slot);
// The name of the effect whose parameter the pane's EFX lane automates;
// empty when there is none. Returns out.
StringPtr GetSlotEffectName(int16_t slot, StringPtr out);
// The listed name of plug-in n of the rack the current pane's data lanes
// show: "--" when there is no such plug-in; empty for a channel whose rack
// is still a stored block. With wrap, an n past the rack's end turns the
// pane's EFX lane back to its first plug-in, which is named. Returns out.
StringPtr GetCurrentRackPluginName(StringPtr out, int16_t n, bool wrap);
// The name of the parameter the pane's EFX lane automates; empty when there
// is none. Returns out.
StringPtr GetEffectParameterName(int16_t slot, StringPtr out);
// A parameter's name as the lanes show it: the rack's Send, Dry, Wet and
// Bypass for the engine's pseudo-parameters, else the effect's own name of
// it, "Parm n" (n from 1) when it gives none; empty for no such parameter.
StringPtr GetRackParameterName(PluginInstance* effect, int32_t parameter, StringPtr out);
// The steps of the parameter the pane's EFX lane automates when the
// plug-in says it is stepped (an integer or a switch): the width of its
// display range when that is a whole number from 1 up to the lane's
// resolution; 0 for a parameter that takes any value (or names no range).
int32_t EffectParameterSteps(int16_t slot);
// A lane value (0..maximum) moved to the nearest of `steps` equal steps
// over the lane, and the parameter's value in 0..1 of such a step; steps 0
// leaves the value as it is.
uint16_t SnapToParameterStep(uint16_t value, double maximum, int32_t steps);
float ParameterValueOfStep(uint16_t value, double maximum, int32_t steps);
// Whether the pane's list holds automation of the parameter of the effect
// its EFX lane shows.
bool IsEffectParameterAutomated(int16_t slot, int32_t parameter);

// The match key of the pane's lane: volume 1, pan 2, effect parameter 3
// (the lane's parameter and effect), send volume 4 and send pan 5 (the
// lane's send); 0, or kErrUnimplemented (no key) for any other lane.
OSErr MakeLaneAutomationKey(int16_t slot, AutomationEvent* key);

// The output an output pane shows, by its slot kind: the master's kind
// names the master; from kSlotFirstOutput on, the kind less kSlotFirstOutput
// is the output's number counted from 1 over the aux busses, the master
// following the last of them. SlotOutputNumber gives that number (0 for a
// kind that shows no output), SlotOutputChannel its record (null as well
// for a number the table does not hold).
int32_t SlotOutputNumber(uint8_t slotKind);
OutputChannel* SlotOutputChannel(uint8_t slotKind);

// The channel record (a handle to an AudioChannelData) whose list and
// rack the pane's data lanes show: an aux bus's or the master's for a
// mixer pane; for a track, its own when it has a rack, else the one its
// soft-synth port or table output plays when that has a rack, else its own
// (0 when it has none).
Handle GetAutomationTargetEffects(int16_t slot);
// The number (as SlotOutputNumber gives it) of the mixer channel the
// current pane shows; 0 for a track's pane.
uint8_t CurrentLaneMixerChannel();
// Its contents, or null.
AudioChannelData* GetAutomationTargetRecord(int16_t slot);
// The plug-in at position `removed` left the channel's rack: every EFX
// lane of that rack past the position moves down one place (the lane of
// the removed plug-in itself stays, and shows the one that took its
// place); the editor is redrawn when a lane moved.
void ShiftEffectLanesAfterRemoval(Handle channelData, int32_t removed);
// Where the pane's automation list lives: the record whose list field
// holds it (the field sits unaligned in the packed record, so the record
// stands for it). The target, except that a track's automation always
// lives with the track's own record. 0 when there is none.
Handle GetAutomationListSlot(int16_t slot);
// The list, or 0.
Handle GetAutomationList(int16_t slot);
// The owner, made (at the device's sample rate, in the track's or the mixer
// channel's field) when missing; 0 when memory is short or the pane shows
// no track or channel.
Handle GetOrCreateAutomationTarget(int16_t slot);
// The same for the current pane.
Handle CurrentLaneAutomationOwner();
// The events of the lane's key in [start, end) (frames) taken out of `list`;
// with everyParameter an EFX lane takes every parameter of its effect.
void CutLaneAutomation(int16_t slot, Handle list, int64_t start, int64_t end, bool everyParameter);
// A copy of a channel record (made for the clipboard) whose list field
// still holds a list it does not own: the field becomes a fresh list of
// that list's events of the current pane's lane key (each put in as
// InsertAutomationEvent overwrites), or 0 when the lane has no key. The list
// it held is neither changed nor freed. The memory status (the field 0 on
// a failure).
OSErr KeepLaneAutomation(Handle record);

