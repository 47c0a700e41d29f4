// Applying undo records: Undo and Redo exchange a record with the live
// song, so the state the record held becomes live and the live state goes
// into the record, ready for the opposite command.
#pragma once
#include <cstdint>

#include "model/undo_store.h"

// Applies the Undo record (slot current - 1) unless its kind is negative or
// above 64: kind 39 changes nothing, kind 49 exchanges the program-name
// list, every other kind exchanges the snapshot.
void ApplyUndoRecord();
// Edit menu item 1: applies the Undo record and moves back one step.
void UndoLastStep();
// Edit menu item 2: moves forward one step and applies its record.
void RedoNextStep();

// Exchanges the record with the live song; true when sections changed
// (a whole-song record, or the step was taken in another section). Lack of
// memory clears the history and shows "Sorry, not enough memory to Undo.";
// the live song then keeps what was exchanged so far.
bool ExchangeUndoSnapshot(UndoRecord* record);
// Exchanges the tracks the record's selection names between the current
// section and the snapshot, and the two view bytes; false when memory ran
// out. Plug-in racks stay with the live track numbers; *racksMoved tells
// whether one was carried over to another track record.
bool ExchangeSelectedTracks(UndoRecord* record, bool* racksMoved);
// Exchanges the outputs table (each channel's plug-in rack stays with the
// live channel); the number of channels that differ.
int32_t ExchangeOutputsSnapshot(UndoRecord* record);
// Exchanges the 402 header bytes after the track count (and with them the
// lists) between the current section and the snapshot.
void ExchangeSectionHeader(UndoRecord* record);
