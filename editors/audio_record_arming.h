// The audio side of record arming: the input list follows the armed tracks
// of the current section, and the inputs of their drivers are switched on
// or off with them. Runs on the user-interface thread.
#pragma once
#include <cstdint>

#include "platform/types.h"

struct AudioDriverOps;

// Builds the inputs of the section's armed tracks, switches the inputs on
// when an audio track is armed (off when none is), and stores the record
// track (-1 none). With stopIfIdle and no armed track, an engine that only
// the Windows-audio driver keeps running for its inputs is stopped. The
// first error.
OSErr PrepareAudioRecording(int32_t recordTrack, int32_t stopIfIdle);
// The same, its error shown to the user.
void PrepareAudioRecordingOrAlert(int32_t recordTrack, int32_t stopIfIdle);
// Marks every input on or off and applies it to the drivers' input
// monitoring (only to the head input when a driver is given), opening an
// input's record file before its driver is switched on. Nothing while the
// song plays or records. The last status.
OSErr SetAudioInputsActive(int32_t on, AudioDriverOps* driver);
// The armed tracks of the current section that record audio through a
// driver input: audio or routed audio, and not a multichannel input.
int32_t CountArmedAudioTracks();
