// What the editors do about the transport: stopping the following of an
// external clock.
#pragma once
#include "platform/types.h"

OSErr StopExternalFollowing();
