// The settings the MIDI side reads, as the preferences, the settings block
// and the record and play setup give them (the preferences resource file is
// core/stored_records.h's). Until those are read at start-up each holds its
// default.
#pragma once
#include <atomic>
#include <cstdint>

// The SysEx input buffer size setting, in bytes (settings int [44]).
extern int32_t gSysexInputBufferSize;
// The record criteria (settings int [48]); bit 8 records received SysEx.
// The input thread reads it while the user-interface thread sets its
// run-time bits.
extern std::atomic<int32_t> gRecordCriteria;
constexpr int32_t kRecordSysex = 0x100;

// The display-options byte; bit 1 sends "All Notes Off" the slow way, a
// note-off for every note of every channel.
extern uint8_t gDisplayOptions;
constexpr uint8_t kDisplaySlowAllNotesOff = 0x02;  // "Use slow method for "All Notes Off""

// The settings byte that gives the device type of new audio tracks and of
// the master output: the audio device of the platform (PortAudio, 24) until
// the settings say otherwise.
extern uint8_t gDefaultDeviceType;
// The port that goes with the default device type.
extern uint8_t gDefaultPort;

// The destination popup's mask (byte 167 of the settings block): which kinds
// of destination the popup offers. Each caller sets it before the popup is
// built; the port table reads it to list MIDI ports. Nothing is offered
// until one does.
extern uint8_t gDestinationPopupMask;
constexpr uint8_t kPopupOff = 0x01;
constexpr uint8_t kPopupAudioDevices = 0x04;
constexpr uint8_t kPopupMidiPorts = 0x08;
constexpr uint8_t kPopupNone = 0x10;
constexpr uint8_t kPopupClosedPorts = 0x20;
constexpr uint8_t kPopupSynthsAndRewire = 0x80;

// The record and play setup's MIDI option byte; bit 0: more than one MIDI
// output device was counted.
extern uint8_t gMidiOptionByte;
constexpr uint8_t kMidiOptionSeveralOutputs = 0x01;

// The ids of the MIDI port that new tracks get (kept with the record and
// play setup) and of the port the metronome clicks on (kept with the
// metronome settings, 0 when the click goes to a soft synth), so that their
// port indexes follow their ports when the port table is reconciled.
extern int16_t gNewTrackPortId;
extern int16_t gMetronomePortId;
