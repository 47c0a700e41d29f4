// Moving the selected events in time: Options > "Shift..." by a distance in
// bars, beats and clocks, and the arrow keys' nudges by a preset amount.
// Consecutive shifts of the same tracks of one section are one undo step.
// User-interface thread only.
#pragma once
#include <cstdint>

#include "platform/types.h"

// The distance of the "Shift Events" dialog, in clocks (positive: later).
extern int32_t gShiftDistance;
// The nudge: clocks in bits 0-30, or one pixel of the editor with bit 31.
extern uint32_t gNudgeTime;
constexpr uint32_t kNudgeByPixel = 0x80000000u;
constexpr uint32_t kNudgeClocksMask = 0x7FFFFFFFu;
// The step of the editors' velocity nudge, 1..kMostNudgeVelocity.
extern uint8_t gNudgeVelocity;
constexpr uint8_t kMostNudgeVelocity = 127;
// The new time of the first moved event of the last shift (the range start
// when none moved); the editors follow the moved data with it.
extern int32_t gFirstShiftedTime;

// The dialog's distance from its fields: the position bar/beat/clock
// counted from the song's start, less the first tick; negative "ahead".
int32_t ShiftDistanceFromFields(int32_t bars, int32_t beats, int32_t clocks, bool ahead);
// Within the caller's undo step: the current track's events of the range
// that the walk's filter accepts move by the distance, never before tick 1,
// and its audio and automation of the range with them.
void ShiftTrackEvents(int32_t distance);
// Within the caller's undo step: the channel's (an AudioChannelData
// handle's) automation of the range moves by sampleDistance frames, or,
// when that is 0, by the frames the tick distance spans from the range's
// start through the tempo map; its audio regions of the range move with
// it. Every kind moves, except with a data lane of the editor in front
// whose value index lies in laneLow..laneHigh: then only the lane's points
// (with Alt on an EFX lane, every parameter of its effect).
void ShiftRangeAutomation(int32_t distance, Handle channel, int64_t sampleDistance, int16_t laneLow, int16_t laneHigh);
// The undoable shift of the selected tracks' events, audio and automation;
// the range moves with them.
void RunShift(int32_t distance);
// The range moves by the distance, never before tick 1.
void MoveSelectionBy(int32_t distance);
// The nudge distance in clocks for a direction (0 or less: left): the nudge
// time, or the clocks one pixel of the editor covers.
int32_t GetNudgeAmount(int32_t direction);
// An arrow key's nudge: the data of a non-empty range moves, otherwise only
// the range (the cursor).
void NudgeSelection(int32_t direction);
