// The events the Event Editor's "Insert" box puts into the current track,
// one undo step each: a kind with its data, or the kind with the values a
// new event of it starts with. User-interface thread only.
#pragma once
#include <cstdint>

#include "platform/status.h"

// The kinds InsertEventOfType takes.
enum InsertedEventKind : int16_t {
  kInsertNote = 1,
  kInsertPolyPressure = 2,
  kInsertController = 3,
  kInsertProgram = 4,
  kInsertChannelPressure = 5,
  kInsertPitchBend = 6,
  kInsertSysEx = 7,
  kInsertBankSelect = 8,
};
// A note starts with this velocity, a controller with the number last
// inserted (7, volume, at first).
constexpr uint8_t kInsertedNoteVelocity = 75;
constexpr uint8_t kFirstInsertedController = 7;
extern uint8_t gLastInsertedController;

// Inserts the kind at the tick in one undo step, the new event selected
// when asked: data1 the note, controller, program or value (0..127), data2
// the velocity or value (128 or more: a program or after touch without a
// second byte); a note gets the grid's length, a SysEx event an empty
// message. kErrParam (nothing inserted, no undo step) for data1 outside
// 0..127, an unknown kind or a note the grid leaves no length; the memory
// status when the list could not grow.
OSErr InsertEventOfType(int32_t tick, int16_t kind, int32_t data1, int32_t data2, bool selectIt);
// The kind with the data a new one starts with.
OSErr InsertDefaultEvent(int32_t tick, int16_t kind);
// The bank select of the program-name list at index `entry` (its
// controller events) followed by a change to `program`, on the track's
// channel at the tick, as one undo step, the program change selected.
// kErrParam (nothing inserted) for a program outside 0..127 or no such
// list.
OSErr InsertBankSelect(int32_t tick, int32_t entry, int32_t program);
// Bank-select controllers 0 (the bank's high seven bits) and 32 (its low
// seven) on the track's channel at the tick, as one undo step. kErrParam
// (nothing inserted) for a bank outside 0..16383.
OSErr InsertBankNumber(int32_t tick, int32_t bank);
