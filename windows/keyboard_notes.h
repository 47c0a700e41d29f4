// The computer's keys as a small MIDI keyboard while the Keyboard window has
// the focus: two rows of note keys a little over two octaves wide, the
// bracket keys for the octave, and the arrow keys that rotate the current
// arpeggiator page. The MIDI timer thread scans the key map once a period
// and sends only its changes, as notes of an input of their own, so that
// they are recorded, echoed and arpeggiated like notes from a MIDI
// keyboard. Nothing here allocates or waits.
#pragma once
#include <atomic>
#include <cstdint>

#include "ui/toolkit/key_map.h"

// Key codes below this one may be note keys.
constexpr int32_t kNoteKeyCodes = 48;
// Values of the key table besides the notes (1-30: semitones + 1 above the
// C of the keyboard octave).
constexpr uint8_t kKeyOctaveUp = 254;
constexpr uint8_t kKeyOctaveDown = 255;
extern const uint8_t gKeyNoteTable[kNoteKeyCodes];

constexpr int32_t kKeyboardTopOctave = 7;
constexpr int32_t kKeyboardDefaultOctave = 4;
// The Keyboard window's channel (0-15) and key velocity (1-127).
extern std::atomic<uint8_t> gKeyboardChannel;
extern std::atomic<uint8_t> gKeyboardVelocity;
// The Keyboard window's velocity randomness (0 none) and its "Range
// Velocity" box, stored off by one: 0 while the box is checked, when the
// randomness applies.
extern std::atomic<uint8_t> gKeyboardRandomness;
extern std::atomic<uint8_t> gKeyboardVelocityHeld;
// The velocity a key plays: the keyboard velocity, spread by up to the
// randomness either way with values of the pooled random source, within
// 1..127. Any thread; it never draws a number itself.
uint8_t GetKeyVelocity();
// The source id the computer keyboard's notes carry.
constexpr uint32_t kComputerKeyboardSource = 0xFFFFFFFFu;

// One short message as if it came from a MIDI input, at the engine tick:
// the Keyboard window's keys and the computer's keys send their notes so.
// The status kind the keyboards play notes with (a velocity of 0 ends one).
constexpr uint8_t kKeyboardNoteOn = 0x90;
void InjectKeyboardEvent(uint8_t status, uint8_t data1, uint8_t data2, int32_t tick);

int32_t GetKeyboardOctave();
// Clamped to 0..7: a request below the lowest octave stays at octave 0.
void SetKeyboardOctave(int32_t octave);
// Set when the octave changed, for the window's idle pass to show it.
extern std::atomic<uint8_t> gKeyboardOctaveChanged;

// One scan against a fresh map at the tick: 0 when a key was handled,
// kErrNotHandled otherwise. The map becomes the frozen one.
int32_t ScanKeyMap(const KeyMap& fresh, int32_t tick);
// The MIDI timer's scan: the keys now at the engine's tick; nothing while
// a number is typed into the Keyboard window (its digits are note keys).
int32_t ScanComputerKeyboard();
// Set by the user-interface thread while a number is typed into the
// Keyboard window.
extern std::atomic<uint8_t> gKeyboardTyping;
// Forgets the notes and the map of the keys scanned (the focus moved).
void ResetKeyboardScan();
