// Keeping a track's overview in step with its audio, on the user-interface
// thread: storing what a build gave, dropping overviews that no longer
// match, and patching them after edits that insert, delete or change the
// audio of a tick range. An overview is only a cache of the samples: every
// failure here drops it, to be built again on demand, and none ever touches
// the audio.
#pragma once
#include <cstdint>

#include "platform/types.h"

// With an overview block: it becomes the audio data's overview, state
// ready. Without one: the state becomes "none wanted" (drawn from the
// samples) unless it is negative already. Without audio data the block is
// freed.
void StoreBuiltOverview(Handle audioData, Handle overview);

// Frees the audio data's overview; the state goes back to ready with
// nothing built, so that the next drawing asks for one.
void DropTrackOverview(Handle audioData);

// When a build of the audio data's overview is queued or running: stops the
// builder, drops the overview, true. False when none is.
bool CancelTrackOverviewBuild(Handle audioData);

// Time inserted into (silence) or deleted from the audio at the tick. A
// build under way is cancelled instead: it rebuilds when next drawn.
void OverviewInsertTicks(Handle audioData, int32_t tick, int32_t count);
void OverviewDeleteTicks(Handle audioData, int32_t tick, int32_t count);

// The samples of ticks first .. end - 1 changed: that range is built again
// and spliced into the overview. Without an overview (or when the range
// cannot be built) the overview is dropped.
void RefreshOverviewRange(Handle audioData, int32_t first, int32_t end);
// The splice itself, for audio data no build is working on: ticks first ..
// end - 1 built from the samples and put in place of the overview's, or
// the overview dropped when the range cannot be built or no longer fits.
void RebuildOverviewRange(Handle audioData, int32_t first, int32_t end);
