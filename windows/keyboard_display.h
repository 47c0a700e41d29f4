// The Keyboard window as the service pass reaches it: its octave display
// and its keys, which MIDI input and the computer keyboard change from
// other threads.
#pragma once

// When the octave changed since it was last shown: writes it into the
// window's octave field and marks the window for redraw.
void ShowKeyboardOctave();
// Redraws the keys of the Keyboard window and of the arpeggiator panel.
void RedrawKeyboardKeys();
// Writes the Keyboard window's velocity into its velocity field.
void ShowKeyboardVelocity();
