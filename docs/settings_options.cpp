// The settings block is not read from the preferences yet: every option
// keeps its default, off.
#include "docs/settings_options.h"

bool EditNotesInSelectionOnly() { return false; }
