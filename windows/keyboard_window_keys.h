// The keys the Keyboard window takes for itself while it has the focus:
// its note keys (played by the MIDI timer's scan, so the key messages only
// need to stop here), the digits that set the note velocity, and the other
// letters, so that they do not reach the program's key commands.
// User-interface thread only.
#pragma once
#include <cstdint>

struct EventRecord;

// The velocity a digit key 0-9 sets: 127 x d / 9 rounded, + 4, at most 127.
uint8_t DigitKeyVelocity(int32_t digit);
// Offered every key-down first: 0 when the Keyboard window took the key,
// kErrNotHandled when it passes on.
int32_t HandleKeyboardWindowKey(uint16_t character, const EventRecord* event);
