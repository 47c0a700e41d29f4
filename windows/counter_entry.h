// Typing a position into the Transport window's counters: a press on a
// field of the bar:beat:clock or the time-code counter starts a typed number
// entry there; Enter locates the song to the position with the typed number
// in that field, Tab (Shift+Tab) goes on to the next (previous) field of its
// counter. User-interface thread only.
#pragma once
#include <cstdint>

#include "platform/types.h"
#include "ui/numeric_entry.h"

// The number typed into the field being edited.
extern int32_t gCounterEntryValue;
// Bit 16: the next field has been chosen for the current entry.
extern uint32_t gCounterEntryState;
constexpr uint32_t kCounterNextChosen = 0x10000;
// The entry routine of the field Tab moves to; null when none.
using CounterFieldRoutine = void (*)();
extern CounterFieldRoutine gNextCounterField;

// The fields of the two counters, in Tab order within each counter.
enum CounterField : int16_t {
  kCounterBar, kCounterBeat, kCounterClock,
  kCounterHours, kCounterMinutes, kCounterSeconds, kCounterFrames,
  kCounterFieldCount
};
// The field's rectangle within its counter's item rectangle.
Rect CounterFieldRect(int16_t field);

// Frames the field, sets the transport's port, font and colours and runs
// the typed entry in it; the on-enter routine takes the number.
void EditCounterField(int16_t field, NumericEntryRoutine onEnter, int32_t minimum, int32_t maximum, int32_t value,
                      int16_t digits);
void EditBarField();
void EditBeatField();
void EditClockField();
void EditHoursField();
void EditMinutesField();
void EditSecondsField();
void EditFramesField();
// Starts the entry of the time-code field under gMousePoint, if any.
void EditSmpteFieldUnderMouse();

// A press at the point on counter 0 (bar:beat:clock) or 1 (time code):
// the entry of the field under it, then of each field Tab moves to.
void BeginTransportCounterEntry(int16_t counter, Point where);
