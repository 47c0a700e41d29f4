// The notes held on the MIDI inputs, as the Keyboard window shows them:
// one bit per note number, set by a note-on and cleared by its note-off
// (or a note-on of velocity 0) on whichever input and channel it came.
// The input threads write, the user-interface thread reads; nothing here
// allocates or waits.
#pragma once
#include <cstdint>

// Takes a routed message: only note-ons and note-offs change anything.
void NoteHeldInputKey(uint8_t status, uint8_t data1, uint8_t data2);
bool IsInputKeyHeld(int32_t note);
// Every held note at once, four words of 32 notes, for a reader that
// wants to know whether anything changed since it last looked.
struct HeldInputKeys {
  uint32_t words[4];
  bool operator==(const HeldInputKeys& other) const;
};
HeldInputKeys ReadHeldInputKeys();
void ForgetHeldInputKeys();
