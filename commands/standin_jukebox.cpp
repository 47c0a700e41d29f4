// STAND-IN(jukebox): the jukebox does not exist yet: its Clear and Select
// All change nothing.
#include "commands/edit_targets.h"

void RunJukeboxCommand(int16_t) {}
