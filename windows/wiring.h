// The windows' wiring: every slot they fill in the records of the layers
// below them.
#pragma once

// The engine's requests to redraw the Transport's status, locator buttons,
// sync field and tempo slider, the window placement's keyboard focus, the
// audio engine's dialogs and a render's progress come to the windows' own
// routines. Start-up calls it once.
void WireWindows();
