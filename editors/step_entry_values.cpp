#include "editors/step_entry_values.h"

// A quarter note, plain.
uint16_t gNoteValueButtons = 0x04;
uint16_t gQuantizeValueButtons = 0;
int32_t gQuantizeLength = 0;

uint16_t NoteValueSetInUse() { return gQuantizeLength != 0 ? gQuantizeValueButtons : gNoteValueButtons; }
