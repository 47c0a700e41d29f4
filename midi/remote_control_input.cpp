// No remote-control entries exist yet, so every message passes.
#include "midi/remote_control_input.h"

int32_t MatchRemoteControlInput(MidiInputQueue*, InputEvent*) { return 1; }
