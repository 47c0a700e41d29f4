// Song position, the play section and the activation routines shared by the
// transport, the document-open path and the frame window.
#pragma once
#include <cstdint>

#include "model/position_record.h"
#include "platform/types.h"

// A second copy of the song position (for the audio engine) and the tick
// last located to.
extern PositionRecord gSongPositionCopy;
extern int32_t gLocatedTick;
// The transport's position flags; bit 4 is cleared by a locate.
extern uint8_t gTransportPositionFlags;

// With a tick: the song position at that tick with no sample position; with
// 0: the edit selection's start. Unless playing, the running time and the
// position counters follow.
void LocateSongPosition(int32_t tick);
// The position counters (the engine's bar, beat and clock, which the
// transport shows) at the tick; a tick below 1 reads as 1. Only while the
// clock does not play.
void SetPositionCounters(int32_t tick);
// After a song was opened: its start section becomes current, active and
// the play section, and the transport starts from tick 1.
void ActivateStartSection(bool full);
// The program comes to the front (the clock restarts, the audio files are
// checked for changes made meanwhile) or goes to the background.
void OnAppActivationChanged(bool active);
void ReselectBaseResourceFile();
// Name the current undo step (its kind and the Undo menu text): the
// transport's setup change (15) and the two outputs changes (38, 51).
void SetUndoKindChange();
void SetUndoKindOutputsChange();
void SetUndoKindOutputsEdit();
