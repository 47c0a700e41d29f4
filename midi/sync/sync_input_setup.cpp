// Which handler reads the sync input, and the other switches the MIDI setup
// applies with the resolution.
#include "core/ui_hooks.h"
#include "midi/clock/midi_clock.h"
#include "midi/input/input_queues.h"
#include "midi/playback/metronome_click.h"
#include "midi/ports/midi_devices.h"
#include "midi/ports/port_table.h"
#include "midi/sync/sync_input.h"
#include "midi/sync/time_code_input.h"
#include "model/outputs_table_records.h"
#include "model/track_outputs.h"
#include "model/windows_hooks.h"

// Starts as the pass-through handler, so there is a callable one before ChooseSyncInputHandler
// first runs.
std::atomic<SyncInputHandler> gSyncInputHandler{AcceptSyncInput};
uint8_t gSyncEnableOption = 0;
uint8_t gSyncDevice = 0;

namespace {

constexpr uint8_t kInputFlagSyncOff = 0x04;

void ResolveOutputPorts(OutputChannel* record, void*) { SetOutputPortsOfEntry(record); }

}  // namespace

void ChooseSyncInputHandler() {
  // Set afresh on each call, so leaving MIDI clock sync gives the sync output its send routine
  // back.
  gSyncSend.store(SendShortToAllPorts);
  SyncInputHandler handler = AcceptSyncInput;
  const uint8_t flags = gSyncFlags.load();
  // The option overrides bit 5: flags 0x20 disable the input with the option 0, but not with 1.
  const bool enabled = gSyncEnableOption != 0 || (flags & kSyncFlagInputOff) == 0;
  if (enabled) {
    if ((flags & kSyncFlagTimeCode) != 0) {
      // Needs no gExternalSync: the filter sets it itself when the first quarter frame arrives.
      handler = MtcInputFilter;
    } else if (gExternalSync.load() != 0) {
      handler = MidiClockSyncInput;
      gSyncSend.store(SendNothing);  // the device leads: no clock goes out
    }
  }
  // Stored once, after the choice is complete, so the dispatcher thread never sees an intermediate
  // handler.
  gSyncInputHandler.store(handler);
}

// Looks at bit 5 alone; gSyncEnableOption does not count here, unlike in ChooseSyncInputHandler.
void ApplySyncInputFlag() {
  if (gMidiInputList == nullptr) return;
  if ((gSyncFlags.load() & kSyncFlagInputOff) != 0) {
    gMidiInputList->inputFlags |= kInputFlagSyncOff;
  } else {
    gMidiInputList->inputFlags &= uint8_t(~kInputFlagSyncOff);
  }
}

bool IsAsioSyncFollowing() { return gSyncDevice == kSyncDeviceAsio && gExternalSync.load() != 0; }

void RefreshOutputCallbacks() {
  gClickSend.store(SendRoutineOfDeviceType(gClickSettings.deviceType));
  gClickPort.store(gClickSettings.port);
  ForEachOutput(ResolveOutputPorts, nullptr, gMainOutputCount);
  gWindows.InvalidateMixerWindow();
}
