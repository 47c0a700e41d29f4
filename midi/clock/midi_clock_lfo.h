// The pitch-bend LFOs that the MIDI clock steps once per engine step. The
// records belong to the mixer's output channels, which link and unlink them;
// the list is walked by the timer thread under the engine lock and changed by
// the user-interface thread only under the same lock, which then wakes the
// idle clock (WakeMidiClock) so that a parked clock steps the new LFO.
#pragma once
#include <atomic>
#include <cstdint>

#include "model/send_routines.h"
#include "platform/types.h"

// A vibrato controller number that stands for channel pressure.
constexpr uint8_t kVibratoChannelPressure = 128;

struct PitchBendLfo {
  PitchBendLfo* next;
  MidiSendRoutine send;
  float phase;          // steps into the period
  float period;         // steps
  float halfRampWidth;  // steps
  int16_t periodChange;  // added to the period at the end of each period
  uint16_t depth;       // 0 disables the LFO
  uint16_t centre;
  uint16_t lastSent;
  uint8_t enabled;
  uint8_t port;
  uint8_t channel;
  uint8_t controller;   // the controller that changes the LFO
  uint8_t sineShape;    // else a triangle
  uint16_t range;       // the depth at the controller's full value
  float basePeriod;     // steps; where the period restarts when the vibrato ends (0: kept)
};

extern std::atomic<PitchBendLfo*> gLfoList;
// The keyboard window's own record (null when it has none): its messages are
// also posted to the first input queue so that they can be recorded.
extern PitchBendLfo* gKeyboardLfo;

// The MIDI outputs' vibrato states: a relocatable block of PitchBendLfo
// pointers, one entry per output that has used a vibrato on a MIDI port (an
// output's vibratoState is its 1-based entry); 0 while none has. The block
// and its entries change only under the engine lock, so the clock reads them
// while it holds it.
extern Handle gOutputVibratoStates;
// The state of an output's 1-based entry, null for none or an entry past the
// table. The clock thread, under the engine lock; no allocation.
PitchBendLfo* OutputVibratoLfo(uint32_t stateIndex);
// The vibrato controller's rule on a MIDI port, for the controller's value
// (or the channel pressure's): above 0 the depth becomes value x range / 127
// and the message is consumed (false). At 0 the vibrato ends: depth 0, the
// oscillator back at its start, and when the last bend sent is off the
// centre the message becomes the pitch bend back to the centre, on the
// message's channel (true: send it); otherwise it is consumed.
bool LfoControllerChange(PitchBendLfo* lfo, uint8_t* message, int32_t value);

// The one oscillator of every vibrato, here and in the soft synths' channel
// states: its 14-bit bend at a phase (a sine, or a triangle rising from the
// centre through the quarter period), clamped to 0..0x3FFF.
uint16_t VibratoBendAt(double phase, double period, double quarterPeriod, uint16_t depth, uint16_t centre,
                       bool sine);
// Moves the phase on by step; past the period it wraps, and the period grows
// by the drift (never to 0 or below) with its quarter.
void AdvanceVibratoPhase(float* phase, float* period, float* quarterPeriod, int16_t drift, float step);

// A record joins the list the clock steps (at its head; nothing when it is
// in the list already) or leaves it, the records around it staying linked
// in their order. The user-interface thread: the link is one store of the
// head after the record's own link is set, the unlink is done under the
// engine lock, so the clock sees either list whole.
void LinkVibratoState(PitchBendLfo* state);
void UnlinkVibratoState(PitchBendLfo* state);

// The LFO's 14-bit value at its phase (sine or triangle about the centre,
// clamped to 0..0x3FFF).
uint16_t LfoValue(const PitchBendLfo* lfo);
// One step of every enabled LFO with a depth: sends the pitch bend when the
// value changed, then advances the phase. Nothing while the audio engine
// renders to a file.
void StepLfos();
