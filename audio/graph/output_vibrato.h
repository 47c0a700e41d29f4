// The outputs' pitch-bend vibratos: a state per output and MIDI channel,
// made and set from the output's vibrato settings. A soft synth's state sits
// in the per-channel table of the node that plays the synth, whose blocks
// carry its bends; a MIDI port's state sits in gOutputVibratoStates (with the clock's
// list) and is
// linked into the list the MIDI clock steps. Everything here runs on the
// user-interface thread.
#pragma once
#include <cstdint>

#include "midi/clock/midi_clock_lfo.h"
#include "platform/types.h"

struct AudioChannelNode;
struct OutputChannel;
struct PitchBendLfo;
struct SynthChannelState;

// The vibrato of an output (null: the current track's slot-0 output) for
// the current track: the state of its soft synth's node, or for a MIDI
// track with the vibrato on, its MIDI port's state, made when missing and
// linked for the clock. noErr or a memory error.
OSErr SetupOutputVibrato(OutputChannel* output);
// Makes (vibrato on) or sets again the node's state of the output's MIDI
// channel.
void AttachNodeVibratoState(OutputChannel* output, AudioChannelNode* node);
// A state's fields from its output; the phase, depth, shape and last bend
// sent are kept. A vibrato controller of 0 becomes 1 in the output too.
void InitVibratoState(SynthChannelState* state, OutputChannel* output);
void InitVibratoState(PitchBendLfo* state, OutputChannel* output);
// Every MIDI output's state leaves the clock's list and is freed, with the
// table; every main output forgets its entry.
void FreeOutputVibratoStates();
// The node's table of states goes (its states are never in the clock's
// list).
void FreeNodeVibratoTable(AudioChannelNode* node);
// The bend range of the output's vibrato at its controller's full value,
// in 14-bit bend steps: cents x 8192 / (bend range x 100); 0 without a
// bend range.
uint16_t OutputVibratoRange(const OutputChannel& output);
