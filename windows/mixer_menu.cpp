// STAND-IN(windows, the mixer's menus): the mixer does not open a strip,
// rack or track from an entry yet, and writes no fade-out.
#include "windows/mixer_menu.h"

void GoToMixerMenuEntry(const MixerMenuEntry&) {}
void AddMixerFadeout() {}
