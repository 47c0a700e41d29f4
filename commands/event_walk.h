// The event walk's pieces that the commands share: where a walk over the
// edit range starts, the filter that decides which events a command may
// touch, and the re-timing of an event in place. User-interface thread only.
#pragma once
#include <cstdint>

#include "model/track_event.h"

// The walk's second filter: asked for gCurrentEvent with its kind split
// into gEventKind and gEventChannel; true to act on it. Every event passes
// until a window installs a filter of its own.
using EventWalkFilter = bool (*)();
extern EventWalkFilter gEventWalkFilter2;
bool AcceptEveryEvent();

// gCurrentEvent becomes the current track's first event at or after the
// edit range's start (null when the track has no list or it is damaged).
void SeekSelectionStart();
// The event takes the time (at least 1) and a status rebuilt from
// gEventKind, with gEventChannel for the channel kinds.
void InitEventTemplate(TrackEvent* e, int32_t time);
