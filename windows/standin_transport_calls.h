// What the Transport window calls of windows, dialogs and entries that are
// built elsewhere: the tempo and time-signature dialogs and the MIDI-thru
// popup. Until their owners build them,
// the stand-ins answer (windows/standin_*.cpp): each does nothing, so a
// click on its item leaves everything as it was.
#pragma once
#include <cstdint>

#include "platform/types.h"

// The tempo dialog (524) and the tempo drag of the display (effective: the
// scaled tempo, else the stored one).
void RunTempoDialog();
void DragTransportTempo(Point where, bool effective);
// The time and key signatures dialog (502) and the preset popup of time
// signatures around the rectangle.
void RunTimeKeySignatureDialog();
void RunTimeSignaturePresetPopup(const Rect* around);
// The thru port and channel popup of the MIDI-thru field.
void RunThruPopup();
