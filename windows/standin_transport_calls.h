// What the Transport window calls of windows, dialogs and entries that are
// built elsewhere: the time-signature presets and the
// MIDI-thru popup (the Tempo and Time & Key Signatures dialogs are the
// commands', commands/time_dialogs.h). Until their owners build them,
// the stand-ins answer (windows/standin_*.cpp): each does nothing, so a
// click on its item leaves everything as it was.
#pragma once
#include <cstdint>

#include "platform/types.h"

// The preset popup of time signatures around the rectangle.
void RunTimeSignaturePresetPopup(const Rect* around);
// The thru port and channel popup of the MIDI-thru field.
void RunThruPopup();
