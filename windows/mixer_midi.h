// A mixer strip's volume and pan as MIDI: the channel's controller, or the
// System Exclusive message of the knob's template (see the Assign Slider
// dialog) filled with the value, the channel and a checksum. User-interface
// thread only.
#pragma once
#include <cstdint>
#include <vector>

#include "model/output_channel.h"

enum class MixerKnob { kVolume, kPan };

// The whole message (0xF0 through 0xF7) of the template's SysEx event with
// its placeholders filled: the value (0..127) scaled into the template's
// range, rounded half away from zero; the channel's low four bits; and the
// checksum, (128 - sum mod 128) mod 128 over the message bytes from the
// sixth (0-based 5, after the maker, device, model and command bytes) up
// to the one before the checksum: the address and data a Roland-style
// checksum covers. A placeholder outside the bytes between 0xF0 and 0xF7
// is left out; every filled byte is a data byte (0..127). False when the
// event is no SysEx record.
bool FillSysExTemplate(const uint8_t* event, int32_t value, int32_t channel, std::vector<uint8_t>* message);

// Sends one value of the channel's knob to its slot-0 destination: the
// filled template through its MIDI port when the knob sends SysEx and has
// a template, else the knob's controller (a volume controller 7 scaled by
// the master). Nothing for an output on an audio driver or not in use.
void SendChannelControl(OutputChannel* channel, MixerKnob knob, int32_t value);
// The current strip's volume, as the strip shows it, to its channel; only
// for the channel's own values, not a send page's.
void SendChannelVolume();
// The current strip's pan likewise.
void SendChannelPan();

// The MIDI reset items: 1 the General MIDI "System On", 3 the GS reset, 5
// the XG "System On" (each to every open port), 7 all notes off, and one
// controller on every channel of every output for 8, 10, 11, 13 and 15-18
// (all sound off, local control off and on, reset all controllers, omni
// off and on, mono, poly). Other items do nothing; a port that never took
// its message beeps.
void SendMidiResetCommand(int16_t item);
