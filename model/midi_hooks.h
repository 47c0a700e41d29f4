// What the song model and the document layer need of the MIDI engine: the
// tempo the clock runs at, stopping playback before an edit, resetting the
// transport, making a section current for the views and the transport, the
// play end that follows the section's length, the outputs table's mixer and
// master, the port table's devices, and the input side while a document is
// replaced. The engine lives above them, so they reach it through this
// record, which the MIDI layer fills at start-up (WireMidi in
// midi/wiring.h). Until then the defaults answer as an engine
// that never plays (see model/standin_midi.cpp). The MIDI clock thread reads
// SendShortToPortIndex: no entry may allocate or wait.
#pragma once
#include <cstdint>

#include "model/send_routines.h"

struct PlayEngineHooks {
  // The tempo last requested of the clock (gTempoWord), tenths of BPM.
  uint16_t (*TempoWord)();
  // When the multimedia timer clocks the song and playback runs, reads the
  // key in force at the play position again into the player's key.
  void (*ReloadKeyAtPlayPosition)();
  // Before a structural edit: stops playback (and the audio engine, with
  // force or while it primes); the edit then goes to the section that a
  // linked copy current through its slot stands for, and a section edited
  // while it plays is marked.
  void (*StopPlaybackForEdit)(int32_t force);
  // When a document is opened, closed or saved, when playback ends, and when
  // an edit could not get the engine lock: external following that the play
  // options tie to this playback ends, a playback rate change is undone and
  // MIDI playback stops.
  void (*ResetTransportState)();
  // The views, the transport's locators, the play range, the tempo control
  // and the sync mode take their state from the current section; with
  // prepareRecording its record track is prepared.
  void (*ActivateCurrentSection)(bool prepareRecording);
  // Stores the current section's length (StoreSectionLength); while it
  // plays, the play end follows.
  void (*SetSectionLength)(int32_t endTick);
  // Takes the outputs table's pointer again (TakeOutputsPointer) and
  // re-lays out the mixer.
  void (*RefreshOutputsPointer)();
  // Refreshes the outputs pointer and applies the master's volume; an
  // uninitialised master (or any, with force) is pointed at the default
  // device type, port 0.
  void (*ResetMasterRecord)(bool force);
  // Tracks and outputs whose soft-synth port is gone get other destinations.
  void (*RemoveVanishedSynthOutputs)();
  // Makes the song's port table agree with the open devices; with notify,
  // the remote control re-resolves its ports.
  void (*ReconcilePortTable)(bool notify);
  // The send routine of device type 22: to the port at that index of the
  // port table when it is listed and open.
  MidiSendRoutine SendShortToPortIndex;
  // Releases the notes that the input destinations' thru paths hold.
  void (*ReleaseAllHeldNotes)();
  // Counts a suspension of the input streams under the engine lock.
  void (*SuspendSourceStreams)();
  // Every track with events of every section takes its bank, program-name
  // list and program from its leading bank select and first program change
  // (the MIDI files layer fills it: WireMidiFiles).
  void (*RefreshTrackProgramNames)();
};
extern PlayEngineHooks gPlayEngine;
