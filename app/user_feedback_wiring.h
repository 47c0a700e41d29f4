// The shell's side of the engine's user-feedback record.
#pragma once

// Fills gUserFeedback, slot by slot, with the alerts, beep and busy cursor
// the user sees.
void WireUserFeedback();
