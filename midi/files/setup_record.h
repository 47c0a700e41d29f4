// The record and play setup record: the MIDI and play settings of the
// program kept across runs as 'BMID' 128 "Setup" of the preferences
// resource file, 438 bytes in memory order (the resource layer converts
// its big-endian fields). It is written at quit and whenever a setup
// dialog ends with OK, and read back once at start-up.
#pragma once
#include <cstdint>

#include "platform/types.h"

constexpr int32_t kSetupRecordSize = 438;
// The resource layer refuses a shorter record; the fields from this offset
// on are read only when the record reaches them.
constexpr int32_t kSetupRecordMinimum = 396;

// The clocks per quarter note the program offers, and the one chosen when
// a stored value is none of them.
constexpr int32_t kClocksPerQuarterChoiceCount = 12;
constexpr int32_t kClocksPerQuarterChoices[kClocksPerQuarterChoiceCount] = {24,  48,  96,  192, 240, 384,
                                                                            480, 720, 768, 864, 960, 1728};
constexpr int32_t kDefaultClocksPerQuarterChoice = 5;
// The index of the resolution among the choices, or the default index.
int32_t ClocksPerQuarterChoice(int32_t clocksPerQuarter);

// The settings the record carries for the audio engine, the plug-in host
// and the shell, which keep them nowhere else yet: an image of the record
// in which only the carried bytes are used.
extern uint8_t gCarriedSetup[kSetupRecordSize];
// The program-wide audio sample rate, which the record carries (written
// twice: 16.16 and float); the audio drivers open their devices at it.
extern float gAudioSampleRate;
// The name of the audio device in use (length-prefixed), which the record
// carries: start-up and the device re-check open it.
extern Str255 gAudioDeviceName;
// The rest of the audio side of the record and play setup, not in the
// stored record: the bit depth of recorded audio files.
extern int16_t gRecordBitDepth;

// Writes every field the program owns into a record of kSetupRecordSize
// bytes; the bytes it does not write keep what they held.
void FillSetupRecord(uint8_t* record);
// Takes a record of `size` bytes back into the settings it was written
// from. A record shorter than kSetupRecordMinimum is ignored.
void ApplySetupRecordBytes(const uint8_t* record, int32_t size);
// Start-up: applies 'BMID' 128 of the preferences; whether it was there,
// which gSetupLoaded keeps.
bool ApplySetupRecord();
// A copy of the stored record 'BMID' 128 of the preferences in memory
// order, the current resource file left as it was; 0 when there is none.
// The caller disposes it.
Handle GetSetupRecord();
// Where the record keeps the list font: its size word, then its name,
// length-prefixed, in a field of kSetupListFontNameRoom bytes.
constexpr int32_t kSetupListFontSize = 86, kSetupListFontName = 88, kSetupListFontNameRoom = 32;
// Set once start-up found the setup record: only then does the frame follow
// whether the program is in the background.
extern bool gSetupLoaded;
// Writes the record into 'BMID' 128 when this instance owns the
// preferences, only when its bytes change (a missing record is written
// afresh); a resource error is shown and returned.
OSErr SaveRecordPlaySetup();
