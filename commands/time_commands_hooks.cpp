/*
 * Supplies the default answers that hold until other functions are installed.
 */
#include "commands/time_commands_hooks.h"

namespace {

bool NoDrumRows(DrumRows*) { return false; }
int32_t OneClockPerPixel() { return 1; }

}  // namespace

TimeCommandsHooks gTimeCommandsHooks = {NoDrumRows, OneClockPerPixel};
