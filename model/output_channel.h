// One record of the song's outputs table: a named destination (up to eight
// port slots, each a device type, a port and a channel) with the settings
// the mixer shows for it. 256 bytes, stored byte for byte in song documents
// (the converted 16- and 32-bit fields big-endian there); the run-time
// fields are written but never trusted on reading.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/types.h"

constexpr int32_t kOutputChannelSize = 256;
constexpr int32_t kOutputSlots = 8;
constexpr int32_t kMaxMainOutputs = 254;

// Flags (byte 0).
constexpr uint8_t kOutputMadeByInit = 0x01;
constexpr uint8_t kOutputFaderNegative = 0x02;
constexpr uint8_t kOutputAuxBuss = 0x04;
// The aux bus that plays the current ReWire device (the ReWire strip).
constexpr uint8_t kOutputReWireStrip = 0x08;
constexpr uint8_t kOutputMarkedForDeletion = 0x10;
// An aux bus whose instruments rest (bypassed) while no track plays them.
constexpr uint8_t kOutputAutoBypass = 0x20;
constexpr uint8_t kOutputMasterInitialised = 0x40;
constexpr uint8_t kOutputSelected = 0x80;
// Option flags (byte 6).
constexpr uint8_t kOutputLockNotes = 0x01;
constexpr uint8_t kOutputProgramsFromOne = 0x02;
constexpr uint8_t kOutputVolumeFromController = 0x04;
constexpr uint8_t kOutputInGroup = 0x10;
constexpr uint8_t kOutputPlayedByAudibleTrack = 0x20;
constexpr uint8_t kOutputMuted = 0x40;
constexpr uint8_t kOutputSoloed = 0x80;
// Bank flags (byte 88). Bit n also says that knob n sends the SysEx
// message of its template instead of its controller: the pan knob (2) the
// template at 34, the volume (3) the one at 42.
constexpr uint8_t kOutputPanByTemplate = 0x04;
constexpr uint8_t kOutputVolumeByTemplate = 0x08;
constexpr uint8_t kOutputBankLsbReceived = 0x20;
constexpr uint8_t kOutputBankMsbReceived = 0x40;
constexpr int16_t kOutputPanSlider = 2;
// A send's flags (SendSlot::flags): audible (what its mute and solo
// leave), soloed, taken after the fader, muted.
constexpr uint8_t kOutputSendAudible = 0x10;
constexpr uint8_t kOutputSendSoloed = 0x20;
constexpr uint8_t kOutputSendPostFader = 0x40;
constexpr uint8_t kOutputSendMuted = 0x80;
constexpr uint8_t kNoProgram = 255;
// The play-start resets byte (121): bit 4 switches the output's pitch-bend
// vibrato on.
constexpr uint8_t kOutputVibratoOn = 0x10;
// Marks a volume, pan or program playback set that the mixer has not shown
// yet.
constexpr uint8_t kOutputPlayedPending = 0x80;

#pragma pack(push, 1)
struct SendSlot {
  uint16_t value;  // converted: send level 0..127
  uint8_t pan;     // 0..127, 64 in a new record
  uint8_t flags;   // bit 4 audible, 5 solo, 6 post-fader, 7 mute; low nibble the buss of older files
};

// The most aux busses: each channel has one send to each.
constexpr int32_t kMaxAuxBusses = 8;

struct OutputChannel {
  uint8_t flags;                      // 0
  uint8_t slotMask;                   // 1: bit n, slot n in use
  uint8_t bendRange;                  // 2: semitones
  uint8_t volumeController;           // 3
  uint8_t playedVolume;               // 4: with kOutputPlayedPending, a volume playback set
  uint8_t startProgram;               // 5: sent at play start, 255 none
  uint8_t options;                    // 6
  uint8_t name[16];                   // 7: length-prefixed, at most 15
  uint8_t playStartByte;              // 23
  uint8_t slotChannel[kOutputSlots];  // 24
  uint8_t groupPrevious;              // 32: 1-based, 0 none
  uint8_t groupNext;                  // 33
  Handle storedSysex;                 // 34: first stored SysEx record: the pan knob's template
  uint8_t mixer38[4];                 // 38
  Handle storedSysex2;                // 42: second stored SysEx record: the volume's template
  uint8_t mixer46[4];                 // 46
  uint32_t synthInstance;             // 50: plug-in feeding a soft-synth output (run time)
  uint8_t mixer54[6];                 // 54
  uint16_t vibratoDepth;              // 60: cents at the controller's full value
  uint16_t vibratoDuration;           // 62: clocks, the vibrato's period
  uint8_t vibratoController;          // 64
  uint8_t unused65;                   // 65
  uint8_t slotPort[kOutputSlots];     // 66
  uint8_t slotType[kOutputSlots];     // 74: device types
  int16_t volume;                     // 82: converted, 0..127
  uint8_t groupNumber;                // 84: 1..31, also the colour of its strip's swatch; 0 none
  uint8_t panController;              // 85
  uint8_t pan;                        // 86
  uint8_t panReceived;                // 87: with kOutputPlayedPending, a pan playback set
  uint8_t bankFlags;                  // 88
  uint8_t shownProgram;               // 89: with kOutputPlayedPending, a program playback sent
  uint16_t slotPortId[kOutputSlots];  // 90: converted
  uint16_t programListId;             // 106: converted
  uint8_t mixerValues108[8];          // 108
  uint32_t meterHoldDeadline;         // 116: converted, ticks
  uint8_t clipFlag;                   // 120
  uint8_t playReset;                  // 121
  int16_t leftPeak;                   // 122: converted, negative: reset
  int16_t leftLevel;                  // 124: converted
  int16_t rightPeak;                  // 126: converted
  SendSlot sends[kMaxAuxBusses];    // 128
  int16_t vibratoDelta;               // 160: clocks added to the vibrato's period at each wrap
  uint8_t unused162[2];               // 162
  uint16_t bankWord;                  // 164
  uint8_t unused166[2];               // 166
  uint32_t gain;                      // 168: converted
  uint8_t unused172[4];               // 172
  int16_t rightLevel;                 // 176: converted
  uint8_t unused178[2];               // 178
  uint32_t slotRoutine[kOutputSlots]; // 180: send routine ids (run time)
  uint32_t vibratoState;              // 212: 1-based entry of the MIDI outputs' vibrato states, 0 none (run time)
  uint8_t runTime216[28];             // 216: mixer and audio engine
  Handle audioData;                   // 244: the output's AudioChannelData
  uint16_t displayColumn;             // 248: the strip's column among those shown (run time)
  uint8_t hidden;                     // 250: left out of the mixer by its View list
  uint8_t runTime251[3];              // 251
  uint8_t layoutMismatch;             // 254: channel layout does not fit the device
  uint8_t runTime255;                 // 255
};
#pragma pack(pop)

static_assert(sizeof(SendSlot) == 4);
static_assert(sizeof(OutputChannel) == kOutputChannelSize);
static_assert(offsetof(OutputChannel, name) == 7);
static_assert(offsetof(OutputChannel, playStartByte) == 23);
static_assert(offsetof(OutputChannel, slotChannel) == 24);
static_assert(offsetof(OutputChannel, storedSysex) == 34);
static_assert(offsetof(OutputChannel, storedSysex2) == 42);
static_assert(offsetof(OutputChannel, synthInstance) == 50);
static_assert(offsetof(OutputChannel, vibratoDepth) == 60);
static_assert(offsetof(OutputChannel, slotPort) == 66);
static_assert(offsetof(OutputChannel, slotType) == 74);
static_assert(offsetof(OutputChannel, volume) == 82);
static_assert(offsetof(OutputChannel, bankFlags) == 88);
static_assert(offsetof(OutputChannel, shownProgram) == 89);
static_assert(offsetof(OutputChannel, slotPortId) == 90);
static_assert(offsetof(OutputChannel, programListId) == 106);
static_assert(offsetof(OutputChannel, meterHoldDeadline) == 116);
static_assert(offsetof(OutputChannel, leftPeak) == 122);
static_assert(offsetof(OutputChannel, playReset) == 121);
static_assert(offsetof(OutputChannel, sends) == 128);
static_assert(offsetof(OutputChannel, vibratoDelta) == 160);
static_assert(offsetof(OutputChannel, bankWord) == 164);
static_assert(offsetof(OutputChannel, gain) == 168);
static_assert(offsetof(OutputChannel, rightLevel) == 176);
static_assert(offsetof(OutputChannel, slotRoutine) == 180);
static_assert(offsetof(OutputChannel, vibratoState) == 212);
static_assert(offsetof(OutputChannel, audioData) == 244);
static_assert(offsetof(OutputChannel, displayColumn) == 248);
static_assert(offsetof(OutputChannel, hidden) == 250);
static_assert(offsetof(OutputChannel, layoutMismatch) == 254);

// An output's volume is set by the mixer and, by a controller mapped to it,
// on the clock and input threads, and read on both sides while the song
// plays: every access that may meet another thread goes through these. The
// field sits at an even offset of a record that is never less than 2-byte
// aligned, so the word is read and written whole.
inline int16_t* OutputVolumeWord(OutputChannel* output) {
  return reinterpret_cast<int16_t*>(reinterpret_cast<uint8_t*>(output) + offsetof(OutputChannel, volume));
}
inline int16_t OutputVolume(const OutputChannel* output) {
  return __atomic_load_n(OutputVolumeWord(const_cast<OutputChannel*>(output)), __ATOMIC_RELAXED);
}
inline void SetOutputVolume(OutputChannel* output, int16_t volume) {
  __atomic_store_n(OutputVolumeWord(output), volume, __ATOMIC_RELAXED);
}
