// The names of MIDI controllers as the controller lanes show them: the
// current instrument's list when it names the controller, else the
// program-wide list, else "Undefined". User-interface thread only.
#pragma once
#include <cstdint>

#include "platform/types.h"

// The name of controller n (0..127) into name; "Undefined" for an unnamed
// one or a number outside the range. Returns name.
StringPtr GetControllerName(int32_t controller, StringPtr name);
// Controller n's name (as GetControllerName gives it) appended to the
// text (cut at 255 characters). Returns text.
StringPtr AppendControllerName(StringPtr text, int32_t controller);
// The name a list gives controller n into name; false (name empty) when
// neither list names it.
bool FindControllerName(int32_t controller, StringPtr name);
