// Sorting an event list by time, keeping the order of records of equal time.
#pragma once
#include "platform/types.h"

OSErr SortTrackEvents(Handle list);
