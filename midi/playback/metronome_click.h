// The MIDI click of the metronome: the click settings, and the hook that the
// count-in and play handlers call on every tick to start a click on the
// first clock of a beat and end it after its duration.
#pragma once
#include <atomic>
#include <cstdint>

#include "model/send_routines.h"

struct ClickNote {
  uint8_t status;    // 0x90 | channel
  uint8_t note;      // 0..127
  uint8_t duration;  // clocks
  uint8_t velocity;  // 0..127
};
struct ClickAccent {
  uint8_t beat;      // beat number - 1 (0..63), bit 7: the accent is off
  uint8_t velocity;
};
struct ClickSettings {
  uint8_t deviceType;  // 22 MIDI port, 20 soft-synth port
  uint8_t port;
  ClickNote bar;
  ClickNote beat;
  ClickAccent accents[3];
  uint8_t flags;       // bit 5 legacy kind 5, bit 6 record only, bit 7 click on
};
constexpr uint8_t kClickAccentOff = 0x80;
constexpr uint8_t kClickWhileRecording = 0x40;  // the click sounds only while recording
constexpr uint8_t kClickOn = 0x80;
// The soft-synth port the host gives the `Metronome` plug-in.
constexpr uint8_t kMetronomePluginPort = 254;

extern ClickSettings gClickSettings;
// The click's send routine and port while playing (installed at play start).
extern std::atomic<MidiSendRoutine> gClickSend;
extern std::atomic<uint8_t> gClickPort;
// The click that sounds: bit 0 of the state, its note, status and end clock.
extern std::atomic<uint8_t> gClickState;
extern uint8_t gClickNote;
extern uint8_t gClickStatus;
extern int16_t gClickEndClock;

// The factory settings: the click on the `Metronome` plug-in, bar click
// note 75 at velocity 127, beat click note 85 at velocity 40, both on
// channel 1 for 40 clocks, no accents.
ClickSettings FactoryClickSettings();
// Puts the factory settings into gClickSettings.
void SetFactoryClickSettings();
// The click hook.
void PlayMidiClick();
// Sends {status, note, velocity} through gClickSend to the click port.
void SendClickMessage(uint8_t status, uint8_t note, uint8_t velocity);
