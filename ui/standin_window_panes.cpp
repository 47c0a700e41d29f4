// STAND-IN(ui): the Mixer has no columns laid out yet, so there is no
// height to fit it to and it keeps its size.
#include "ui/window_panes.h"

void FitMixerWindowHeight() {}
