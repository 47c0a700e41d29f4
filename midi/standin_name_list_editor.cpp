// STAND-IN(program-name dialogs): the name list editor until the
// program-name dialogs exist. Without the editor nothing is typed: the
// entry keeps its names and the edit ends as if cancelled.
#include "midi/name_list_editor.h"

bool RunNameListEditor(ProgramNameEntry*, int16_t) { return false; }
