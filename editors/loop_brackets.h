// A looped track's loops in its editor pane: a start bracket at each
// loop's start and an end bracket before its end, the loop's count beside
// the end bracket and, while the song plays inside the loop, the pass
// playing beside the start bracket; a click on a bracket edits its loop.
// User-interface thread only.
#pragma once
#include <cstdint>

#include "model/section.h"
#include "platform/types.h"

constexpr int16_t kLoopBracketWidth = 18, kLoopBracketHeight = 14;

// The pass of the track's loop `loop` playing at the tick (from 1, at most
// the loop's count), or 0 when the song does not play inside it.
int32_t CurrentLoopPass(const Track* track, int32_t loop, int32_t playTick);
// Where the pane's brackets of a loop lie.
Rect LoopStartBracketRect(int16_t slot, int32_t startTick);
Rect LoopEndBracketRect(int16_t slot, int32_t endTick);
// The pane's loop brackets over its lane (in the current port).
void DrawTrackLoopBrackets(int16_t slot);
// The loop whose bracket holds the point, the later loop first; -1 none.
int32_t HitTrackLoopBracket(int16_t slot, Point where);
// A press on one of the pane's loop brackets opens the Looping Options
// dialog for that loop of the pane's track; false when no bracket holds
// the point.
bool ClickTrackLoopBracket(int16_t slot, Point where);
