// The window overview: every visible window of the frame shown at once in
// miniature, started by a key or mouse button the preferences name.
#pragma once
#include "platform/win/win_types.h"

// True when the message starts the overview (it is then kept aside and the
// overview's command posted to the frame); the message is not to be
// dispatched. False while an overview runs.
bool IsOverviewTrigger(const MSG* message);
