// A performance on the generator's parts: the octave shifts of every part
// and the recording of part switches, rendered into the track when the
// recording stops. User-interface thread only.
#pragma once
#include <cstdint>
#include <vector>

#include "generators/generator_engine.h"
#include "platform/status.h"

// Every part and the source moved by delta semitones inside the state's
// selection, folded into the MIDI range; the state's transposition counter
// adds the shift.
void TransposeParts(GeneratorState* state, int32_t delta);

// One switch of a recording: the part (0-7; 8 the track's own events; -1
// none), the tick, the cycle pass it fell in and an octave shift in
// semitones (0 for a switch).
struct PartSwitch {
  int32_t part;
  int32_t time;
  int32_t pass;
  int32_t transposition;
};
constexpr int32_t kSwitchToSource = 8, kSwitchToNothing = -1;

bool IsRecordingPartSwitches();
// Starts a recording on the current track's state: the shifts are counted
// from here, a copy of the track's own events is kept, the track shows
// them, the state's range becomes the selection and the first pass the
// transport's current one less one. kErrMemFull changes nothing.
OSErr StartPartRecording(GeneratorState* state);
// Logs a switch while recording (nothing otherwise): a part of 8 or more is
// none, a negative one the source; a time of 0 while playing is the play
// position; the pass is the transport's.
void LogPartSwitch(int32_t part, int32_t transposition, int32_t time);
const std::vector<PartSwitch>& LoggedPartSwitches();
// Ends the recording: the switches are rendered over the kept copy of the
// track's events, which becomes the track's events and the state's source;
// the octave shifts made meanwhile are undone. Nothing happens without a
// source or a logged switch. 0 or a status (the log is let go either way).
OSErr StopRecordingRender(GeneratorState* state);
