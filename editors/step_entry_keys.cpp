// The step-entry keys of the graphic editor (declared with the values they
// set, editors/step_entry_values.h): the header band's note values,
// modifiers, tools and rest from the computer keyboard.
#include <cctype>

#include "editors/editor_clicks.h"
#include "editors/step_entry.h"
#include "editors/step_entry_values.h"
#include "model/editors_hooks.h"
#include "platform/win/manager/toolbox_windows.h"

namespace {

// The note-value bit a key chooses: whole, half, quarter, eighth,
// sixteenth; -1 for another key.
int NoteValueBitOfKey(uint8_t key) {
  switch (key) {
    case '1': return 0;
    case '2': return 1;
    case '4': return 2;
    case '8': return 3;
    case '6': return 4;
    default: return -1;
  }
}

uint16_t ModifierOfKey(uint8_t key) {
  switch (key) {
    case '3': return kNoteValueTriplet;
    case '.': return kNoteValueDot;
    case '5': return kNoteValueQuintuplet;
    case '7': return kNoteValueSeptuplet;
    default: return 0;
  }
}

int16_t ToolOfKey(uint8_t key) {
  switch (std::toupper(key)) {
    case 'Q': return kToolArrow;
    case 'W': return kToolPencil;
    case 'S': return kToolStepEntry;
    case 'E': return kToolVelocity;
    default: return -1;
  }
}

}  // namespace

void SetNoteValueButton(int valueBit, bool addToSet, bool quantizeSet) {
  uint16_t& set = quantizeSet ? gQuantizeValueButtons : gNoteValueButtons;
  if (!addToSet) set = uint16_t(set & kAllDurationModifiers);
  set = uint16_t(set | (1u << valueBit));
  RecomputeStepLengths(quantizeSet);
}

bool HandleStepEntryKey(uint8_t character, uint16_t modifiers) {
  // Command and control keys are the menus' and the editor's own.
  if ((modifiers & (kModifierCommand | kModifierControl)) != 0) return false;
  if (const int bit = NoteValueBitOfKey(character); bit >= 0) {
    SetNoteValueButton(bit, (modifiers & kModifierShift) != 0);
  } else if (const uint16_t modifier = ModifierOfKey(character); modifier != 0) {
    ToggleDurationModifier(modifier, false);
  } else if (const int16_t tool = ToolOfKey(character); tool >= 0) {
    SelectTool(tool);
  } else if (std::toupper(character) == 'R' && gNoteFilterMode == kToolStepEntry) {
    InsertStepRest();
  } else {
    return false;
  }
  gEditors.InvalidateGraphicEditor();
  return true;
}
