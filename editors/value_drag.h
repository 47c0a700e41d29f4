// The program-wide value drag: a number in a window changes while the mouse
// is dragged up (larger) or down (smaller) from where it was pressed, with
// the cursor hidden. The press starts in the control, whose rectangle is in
// gScratchRect of the current port; a move of more than a pixel inside it
// steps by one with auto-repeat, a move outside it steps by one or two per
// move and puts the cursor back at the control's centre. Modal: it holds
// the mouse capture until the button is released. User-interface thread
// only.
#pragma once
#include <cstdint>

// Draws the control (may be null); the change routine stores a new value
// and draws it.
using ValueDragDraw = void (*)();
using ValueDragChange = void (*)(float value);

// The drag loop: the change routine is called once with the value at the
// start and then with every new value within minimum..maximum. Returns the
// largest vertical distance the mouse moved from the centre (0: a plain
// click).
int32_t TrackHiddenCursorDrag(ValueDragDraw draw, float minimum, float maximum, float value,
                              ValueDragChange change);
// Commits any numeric entry in progress, makes the in-window entry show the
// value in the display format of displayBit (17 real, 30 the minimum as
// "--", 31 tenths, kValueDragPlain none) under the two identifiers, and
// runs the drag; a null change routine stores the value into the entry and
// redraws its field.
constexpr int32_t kValueDragPlain = -1;
int32_t DragValueWithMouse(ValueDragDraw draw, float minimum, float maximum, float value, int32_t entryId,
                           int32_t displayBit, int32_t fieldId, ValueDragChange change);

// A MIDI value 0..127 dragged from `value` (the control in gScratchRect),
// each new value given to the setter. Then the control takes typing: the
// in-window numeric entry opens over it with the value, and what is typed
// is applied when a key ends the entry (ApplyTypedDigits). Returns as
// TrackHiddenCursorDrag. With a spelling, a typed note name's spelling is
// stored there. The entry outlives the call: the setter then acts on what
// is current when the entry ends (a press elsewhere ends it first), and the
// spelling must stay valid until then.
int32_t DragMidiValue(ValueDragDraw draw, uint8_t value, ValueDragChange setter, int16_t* spelling = nullptr);
// The commit of DragMidiValue's entry: plain digits are the value (clamped
// into 0..127 with a beep); other text that ends in a digit is a note name,
// its spelling kept (SetTypedNoteValue); Escape, text untouched since the
// entry opened, or any other text change nothing.
void ApplyTypedDigits();
// Gives the setter the value and shows its note name in the spelling typed.
void SetTypedNoteValue(uint8_t value, int16_t spelling);

// The identifiers of the value the last DragValueWithMouse dragged.
extern int32_t gValueDragEntryId;
extern int32_t gValueDragFieldId;
