// The keyboard window's input area: the channel the first input destination
// puts on what it receives, and the port its thru plays on. Both popups run
// at the mouse. User-interface thread only.
#pragma once

#include "platform/types.h"

// The channel popup; the chosen channel becomes the first destination's
// forced channel and its thru is on.
void ChooseInputChannel();
// The ports the thru can play on (port number 11 offered when the
// destination has no thru yet); the chosen port takes the thru, and a forced
// channel the port does not carry moves to the port's first channel.
void EditInputThru();
// A click in the input area: its left half chooses the channel, its right
// half the thru's port.
void ClickInputSelect(Point where, const Rect& area);
