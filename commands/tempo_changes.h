// Tempo changes over a range of ticks as the Tempo dialog and the
// transport's tempo field make them: one tempo, a gradual change one
// sixteenth at a time, and a tempo put only where it differs from the one
// in force. Tempos are in tenths of a beat per minute. User-interface
// thread only.
#pragma once
#include <cstdint>

#include "platform/types.h"

// The tempo (tenths) of the current section at the tick.
int32_t TempoInForceAt(int32_t tick);
// At tick 1 the section's default tempo, elsewhere a tempo event; nothing
// when the tempo equals the one in force at the tick.
OSErr SetTempoIfChanged(int32_t tempo, int32_t tick);

// After the conductor data changed from `tick` on: the section's highest
// used tick, the markers' times and the views follow, and the document is
// marked changed.
void RefreshAfterConductorChange(int32_t tick);

// The range's tempos rewritten so that [start, end) lasts `newDuration`
// where it lasted `oldDuration` (both in one unit): each tempo segment
// (the tempo in force at the start, then every tempo event inside) takes
// its share of the time still to place, as the fastest tempo of the
// table whose tick is not shorter than the share asks; what that leaves
// over is made up by switching to the next faster tempo part-way through
// the segment. The range's tempo events are then replaced by the fitted
// ones. False, the tempos untouched, for an empty range or durations that
// are not both positive.
bool ScaleTemposToDuration(int32_t start, int32_t end, double oldDuration, double newDuration);
// The range's duration in time-code subframes through the tempo map.
double RangeSubframes(int32_t start, int32_t end);

// The choices that rewrite the tempos of [start, end): "To" one tempo, a
// change from one tempo to another, or tempos that make the range last a
// time ("So selection").
struct TempoChange {
  int32_t start;
  int32_t end;
  bool gradual;
  int32_t from;  // the one tempo of "To", or the first of the change
  int32_t to;    // the last of the change
  bool fit = false;              // "So selection": the range lasts targetSubframes
  double targetSubframes = 0.0;  // the wanted duration, time-code subframes
};
// Inside the caller's undo step: the range's tempo events are replaced by
// the change, the tempo that followed the range is put back at its end
// (unless the range reaches the section's end), the tempo scale returns to
// 1.0 and the section length and marker times follow.
void ApplyTempoChange(const TempoChange& change);
// One undo step named "Tempo" over the edit range (the whole section
// without one).
void RunTempoChange(TempoChange change);

// The transport's tempo field: while a drag runs, the song plays at
// `tempo` (tenths) through the tempo scale, the tempo in force at the song
// position staying as it is; on release the tempo is set at the start of
// the edit range (tick 1 without a range) as one undo step named "Tempo",
// and the scale goes back to 1.0. False when the undo step could not begin.
void PreviewTransportTempo(int32_t tempo);
bool SetTempoOverRange(int32_t tempo);
