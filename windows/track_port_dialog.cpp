/*
 * Lets the user move the current track to another destination through a popup. The popup starts
 * from the track's present destination in gSelectedDestination, and the applying step reads the
 * choice back from there, so nothing may change that global in between. The step runs inside the
 * undo wrapper, and the mixer and track windows are invalidated only after it.
 */
#include "windows/track_port_dialog.h"

#include "midi/ports/midi_settings.h"
#include "model/current_state.h"
#include "model/device_types.h"
#include "model/port_table_records.h"
#include "model/section_flags.h"
#include "model/track_outputs.h"
#include "model/track_outputs_audio.h"
#include "model/track_records.h"
#include "model/undo_menu.h"
#include "model/undo_wrappers.h"
#include "model/windows_hooks.h"
#include "windows/destination_popup.h"

namespace {

// The masks differ in one bit, 16 (143 + 16 = 159), which adds the "none" choice.
constexpr uint8_t kTrackPortMask = 143;
constexpr uint8_t kTrackPortMaskWithNone = 159;

void MoveTrackToChosenPort() {
  SetCurrentUndoKind(kUndoKindChangePorts);
  Track* track = gCurrentTrack;
  const DestinationPair chosen = gSelectedDestination;
  track->deviceType = chosen.type;
  track->outputPort = chosen.port;
  gNewTrackDeviceType = chosen.type;
  gNewTrackPort = chosen.port;
  // Only a MIDI port has an entry in the port table; for other device types, or a port without an
  // entry, the remembered id is 0.
  const MidiPort* port = chosen.type == kDeviceTypeMidiPort ? PortTableEntry(chosen.port) : nullptr;
  gNewTrackPortId = port != nullptr ? port->id : 0;
  // Channels above 16 only mean something to an audio device: the MIDI
  // channel in the low bits is kept.
  if (FindOutputDriver(chosen.type) == nullptr) track->channel &= 0x0F;
  UpdateTrackKind();
}

}  // namespace

uint8_t TrackPortPopupMask() {
  const Track* track = gCurrentTrack;
  const bool offerNone = TrackAudioHandle(track) == 0 || track->kind == kTrackKindNoOutput;
  return offerNone ? kTrackPortMaskWithNone : kTrackPortMask;
}

bool RunTrackPortDialog(HWND dialog, int32_t item) {
  if (gCurrentTrack == nullptr) return false;
  gDestinationPopupMask = TrackPortPopupMask();
  gSelectedDestination = DestinationPair{gCurrentTrack->deviceType, gCurrentTrack->outputPort};
  if (!RunDestinationPopup(dialog, item)) return false;
  RunUndoableCurrentTrack(MoveTrackToChosenPort);
  gWindows.InvalidateMixerWindow();
  gWindows.InvalidateTracksWindow();
  return true;
}
