// Apply Effects: the time selection of the current track's audio played
// through the track's plug-in rack offline into a new file, which takes
// the selection's place; the plug-ins are told an offline render runs.
// User-interface thread only.
#pragma once
#include <cstdint>

#include "platform/types.h"

struct PluginInstance;

// The current track's selection through its rack as one undo step, the
// track's old files unwritten. `extraFrames` (the rack's latency) are
// rendered past the selection's end and as many frames are dropped from the
// output's start, so the result lines up with the audio it replaces.
// `kind` is the plug-in kind of the effects window's command; every kind
// the host loads is rendered the same way here. Playback is stopped first.
// A track of 8 bits or fewer is refused (message 53); a rack that gives
// samples that are not finite fails the edit (kErrPluginOutputInvalid).
// On any failure the track's regions stay as they were and the failure is
// shown. The status of the edit.
OSErr ApplyEffectsToAudio(uint8_t kind, int16_t progressMessage, int32_t extraFrames);
// The plug-in of the plug-in list's entry applied to the current track's
// selection, as ApplyEffectsToAudio does with the track's rack: the
// plug-in is loaded into a rack of its own for the run (the track's rack
// is left alone), its latency taken out, one "PlugIn Effect" step, and
// unloaded afterwards. A track of 8 bits or fewer is refused before the
// plug-in loads; a plug-in that cannot be loaded is shown. The status.
OSErr ApplyPluginEntryToSelection(int32_t listIndex);
// The current track's selection through the chain (none: the track's own
// rack) as ApplyEffectsToAudio does it, the chain left where it is.
OSErr ApplyChainToAudio(PluginInstance* chain, int16_t progressMessage, int32_t extraFrames);
// The frames the chain delays what it plays by: the latencies (asked of
// the plug-ins again) of the instances that are not bypassed, since a
// bypassed instance passes its input on undelayed.
int32_t ProcessingChainLatency(PluginInstance* chain);
// noErr when the offline render takes the channel's audio; message 53 for
// 8 bits or fewer, or the status of reading its format.
OSErr CheckOfflineEffectFormat(Handle audioData);
// The progress window's message while a plug-in is applied.
constexpr int16_t kApplyingEffectMessage = 16;
