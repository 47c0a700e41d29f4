// The wrappers through which every undoable command runs. Each takes a
// snapshot of what the command may touch into a new undo record and then
// calls the command's operation (no arguments; it works on the current
// state). When the snapshot cannot be completed for lack of memory the
// whole history is cleared, "Sorry, not enough memory to Undo." is shown
// and the operation is not called.
#pragma once
#include <cstdint>

#include "model/selection.h"
#include "model/undo_snapshot.h"
#include "platform/types.h"

using UndoOperation = void (*)();

constexpr int16_t kUndoMemoryMessage = 11;  // "Err": not enough memory to Undo

// gTrackSelection and the two view bytes into the record.
void SaveUndoLocators(UndoRecord* record);

// The current section's header and lists and its selected tracks (with
// their soft-synth state when asked); 1 when the snapshot was taken and the
// operation ran. A null operation records nothing and answers 1.
uint8_t RunUndoableOperation(UndoCopyContext* context, UndoOperation operation, bool withPluginState);
uint8_t RunUndoable(UndoOperation operation);
// With the selection installed as gTrackSelection for the snapshot; the
// previous selection comes back afterwards, and a taken step keeps the
// given selection in the snapshot's and the current section's copies.
uint8_t RunUndoableWithSelection(UndoOperation operation, const TrackSelection* selection);
uint8_t RunUndoableCurrentTrack(UndoOperation operation);
// For edits of the section's own lists (markers, conductor): one step whose
// snapshot holds the section's header and lists but no track, however many
// tracks are selected. The selection is the user's again before the
// operation runs and stays so after the step and after its undo.
uint8_t CallWithTrackSetReset(UndoOperation operation);
// Every track (numbers 0 to 31); 0 when taken (every editor row is marked
// for redraw), else -108.
OSErr RunUndoableAllTracks(UndoOperation operation);
// The same with the outputs table (the aux busses' and the master's
// channel records with their automation) in the snapshot; the operation
// does not run when the table cannot be copied (-108).
OSErr RunUndoableAllTracksAndOutputs(UndoOperation operation);
// The selected tracks and the outputs table; 1 when the step was taken and
// the operation ran.
uint8_t RunUndoableWithOutputs(UndoOperation operation);
// Every track and the outputs table, with the edit range reset for the
// operation; the selection and the range come back afterwards and the
// snapshot keeps them.
uint8_t RunUndoableKeepLocators(UndoOperation operation);
// Every section of the song (and the outputs table with withOutputs).
uint8_t RunUndoableOnAllSections(UndoOperation operation, bool withOutputs);
