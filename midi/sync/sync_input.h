// The sync input: what an outside device that leads the song sends to the
// input chosen in the MIDI setup as its sync source. The MIDI clock handler
// turns song position pointers into a start position, clocks into the owed
// ticks that the synced timer mode consumes and Start, Continue and Stop
// into transport requests, and measures the device's tempo every eighth
// note. The handlers run on the input dispatcher thread: they never allocate
// or wait, and every value they hand the timer is a single atomic store kept
// within the range the timer can act on, whatever the device sends.
#pragma once
#include <atomic>
#include <cstdint>

#include "midi/clock/midi_packet.h"
#include "platform/types.h"

// The song tick the received clocks stand for.
extern std::atomic<int32_t> gExpectedTick;
// Makes the MIDI clock handler drop the real-time messages of one call.
extern std::atomic<uint8_t> gSyncInputSuppress;

// The MIDI preference bits; bit 3 keeps the followed tempo from being
// measured.
extern uint8_t gMidiPreferenceBits;
constexpr uint8_t kMidiPrefNoTempoMeasure = 0x08;
// "Sync enable" of the record and play setup: the sync input follows even
// while bit 5 of gSyncFlags is set.
extern uint8_t gSyncEnableOption;
// The sync device of the record and play setup; 2 leads with the ASIO
// driver's clock.
extern uint8_t gSyncDevice;
constexpr uint8_t kSyncDeviceAsio = 2;
// Bits of gSyncFlags the sync input reads: bit 5 the sync input is off, bit
// 7 it carries time code rather than MIDI clock.
constexpr uint8_t kSyncFlagInputOff = 0x20;
constexpr uint8_t kSyncFlagTimeCode = 0x80;

// The handler of the sync input: sees each message of the sync input before
// anything else; false when it consumed the message.
using SyncInputHandler = bool (*)(const MidiPacket* packet);
extern std::atomic<SyncInputHandler> gSyncInputHandler;

// The default: passes everything but real-time messages.
bool AcceptSyncInput(const MidiPacket* packet);
// The MIDI clock handler: the packet's bytes through SyncInputFilter.
bool MidiClockSyncInput(const MidiPacket* packet);
// One byte of the sync input: true when the message is to be handled
// further (channel and system common messages), false when it was consumed.
bool SyncInputFilter(uint8_t byte);

// Appends {tick, tempo} to the tempo list of the first input destination;
// kErrMemFull when the list is full, 0 without a list.
OSErr RecordTempoChange(int32_t tick, uint16_t tempo);
// Applies the conductor state's tempo to the clock.
void ApplyConductorTempo();

// The switches the MIDI setup applies with the resolution.
// Sets gSyncSend to the sync outputs and installs the sync input's handler
// for the sync settings in force.
void ChooseSyncInputHandler();
// Bit 2 of the first input destination's flags follows bit 5 of gSyncFlags.
void ApplySyncInputFlag();
// The ASIO driver's step follows its clock.
bool IsAsioSyncFollowing();
// Resolves the send routines of the metronome's click and of every main
// output again.
void RefreshOutputCallbacks();
