// Overviews built in the background: one builder thread at a time, below
// normal priority, takes queued jobs one after another. A job works on its
// own copies of the region table and of the section with its tempo map, so
// edits on the user-interface thread cannot change what it reads; the
// audio file table it reads through is kept still by the handshake: every
// change of songs, tracks or regions first waits for the builder
// (WaitForOverviewBuilder). The builder never writes the song: finished
// overviews wait until the user-interface thread collects them
// (CollectBuiltOverviews), which the windows that draw overviews do on
// their next redraw, which the builder requests. The audio thread never
// meets any of this.
#pragma once
#include <cstdint>

#include "audiofiles/audio_service.h"  // IsOverviewBuildRunning: true while the builder thread runs
#include "platform/types.h"

// Queues the build of the whole overview of the audio data (user-interface
// thread, through the current section's tempo map) and marks it building.
// A failed start (no thread or no memory) gives its status and queues
// nothing; the caller builds in place instead.
OSErr QueueOverviewJob(Handle audioData);

// Stores the overviews built since the last call in their audio data (a
// build that gave nothing leaves the state "none wanted", drawn from the
// samples); the number stored. User-interface thread.
int32_t CollectBuiltOverviews();

// Stops the builder: the running build is cancelled, queued jobs are
// dropped, built overviews not yet collected are thrown away, and the
// audio data of each goes back to "no overview" so that its next drawing
// asks again. Returns once no builder thread runs. User-interface thread.
void WaitForOverviewBuilder();

// True while a job for the audio data is queued, running or waiting to be
// collected.
bool IsOverviewJobPending(Handle audioData);
