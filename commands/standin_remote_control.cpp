// STAND-IN(remote-control): the Remote Control window does not exist yet: Clear in front of it changes nothing.
#include "commands/edit_targets.h"

void ClearRemoteControlEntries() {}
