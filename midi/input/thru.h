// The thru paths of the input destinations: a live event echoed from a
// destination to its sound source, and the notes those paths hold
// (sustained by a pedal or echoed), which a panic, the start of play or a
// change of route releases.
#pragma once
#include <cstdint>

#include "midi/input/input_queues.h"

struct OutputChannel;

// "Send MIDI time code in MIDI thru": quarter frames pass thru.
extern uint8_t gThruTimeCode;
// MIDI control of outputs (play option bit 0): thru controllers set an
// output's volume, pan and bank.
extern uint8_t gMidiControlsOutputs;

// The destination's thru path for one live event; the event is queued in
// every case.
void ProcessLiveInput(uint8_t status, MidiInputQueue* destination, const InputEvent* event);
// One message on the destination's thru route (forced channel applied).
void SendToThru(MidiInputQueue* queue, uint8_t status, uint8_t data1, uint8_t data2);
// To every destination of an output channel, with its channel.
void SendThroughOutput(OutputChannel* output, uint8_t status, uint8_t data1, uint8_t data2);
void ApplyControllerToOutput(OutputChannel* output, uint8_t controller, uint8_t value);
// Sends a note-off for every held pitch (and lets a held pedal up); with
// queueNoteOffs the note-offs are also queued for recording.
void ReleaseHeldNotes(MidiInputQueue* queue, bool queueNoteOffs);
// Releases the held notes of every input destination.
void ReleaseAllHeldNotes();
// The destination passes thru to an output that plays a soft synth or a
// ReWire device: notes it echoed sound inside the audio engine.
bool ThruReachesAudioSynth(const MidiInputQueue* queue);
