// Presses on the keys left of a pane's time origin: in a note pane the
// piano keys under the pointer sound while the button is held, one at a
// time, through the current track's output; in a drum pane the row under
// the pointer becomes the current row and its drum sounds; in an EFX pane
// the lane's parameter is chosen.
// User-interface thread only.
#pragma once
#include <cstdint>

#include "model/track_event.h"

// A key's note before its pitch and velocity are known: release velocity
// 64, the note marker, a length not yet known (-1 as 16 bits) and the
// current track's channel.
NoteEvent KeyboardNoteTemplate();
// Sends the note's start (status kind kEventKindNote, at its velocity) or
// end (kind kNoteOffStatus, at its release velocity) at once to where the
// current track plays, on the track's channel; a start wakes an
// instrument that renders only while something plays. Pitches above 127
// (the keys over the MIDI range) send nothing.
void AuditionKeyboardNote(const NoteEvent& note);
// The velocity a key pressed at x in the strip plays: the Keyboard
// window's velocity in proportion to how far right x lies in the strip
// (all of it at the strip's right edge), rounded, at least 1 so that the
// start is never read as an end.
uint8_t KeyVelocityAt(int16_t stripLeft, int16_t stripRight, int16_t x, int32_t keyboardVelocity);
// A press in the current pane's key column (gMousePoint), the modifiers
// of the press given. Note panes: until the button comes up, the key under
// the pointer sounds, a new key's start following the last key's end; with
// shift the keys step through the current scale from the first key
// pressed. Drum panes: the row under the pointer is picked as the current
// row and, unless shift is held, its drum sounds for a quarter note. EFX
// panes: the chooser of the lane's parameter opens.
void ClickPitchKeyboard(uint16_t modifiers);
