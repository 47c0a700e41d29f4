// Where a track stands in its own time while the song plays: a looping
// track repeats its loop, so its position runs apart from the song's.
//
// While the song plays the clock writes parts of every playing track's
// record on its own thread, under the engine lock: the play tick, the end
// (a loop that played through moves it), and run-time bits of the flag
// bytes, beside the bits the views show (mute, solo, armed...). A view reads
// those fields only through ReadTrackPlayFields, which copies them together
// under the same lock, so no view ever reads one while the clock writes it;
// a view's change of them is an edit, under EngineEditScope, so that
// neither the clock's bits nor the view's are lost.
#pragma once
#include <cstdint>

struct Track;

struct TrackPlayFields {
  int32_t playTick = 0;     // the track's own play tick (0 before it played)
  int32_t endTick = 0;      // its end now: a playing loop record's own end
  uint8_t playFlags = 0;    // solo, audible, loops, multi-output...
  uint8_t trackFlags = 0;   // end locked, new...
  uint8_t stateFlags = 0;   // armed, input choice, drum set...
  bool loopActive = false;  // its loop record plays: its cursor runs apart
};

// The fields of one track, read under the engine lock (waiting the clock's
// step out when it holds it; read directly when this thread holds it for an
// edit, which keeps the clock out already). Null gives empty fields.
TrackPlayFields ReadTrackPlayFields(const Track* track);
