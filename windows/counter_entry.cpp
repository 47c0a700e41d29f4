/*
 * Lets the user type a number straight into one field of the transport's position or time code
 * counter and moves the song there. A click is matched to a field, whose routine works out the
 * present value and limits and starts the number entry. The entry's callback puts the typed number
 * in place of that one part, locates the song and chooses the neighbouring field. When the entry
 * ended with Tab, the loop in BeginTransportCounterEntry goes on with that choice, which is passed
 * through globals and cleared before each field.
 */
#include "windows/counter_entry.h"

#include "editors/scheme_drawing.h"
#include "midi/clock/midi_clock.h"
#include "midi/clock/time_base_smpte.h"
#include "midi/playback/play_views_hooks.h"
#include "midi/playback/transport.h"
#include "midi/clock/transport_state.h"
#include "model/conductor_bars.h"
#include "model/conductor_event.h"
#include "model/tempo_map.h"
#include "model/time_code.h"
#include "platform/draw/rect.h"
#include "platform/draw/shapes.h"
#include "platform/win/manager/input.h"
#include "platform/win/manager/paint.h"
#include "ui/drawing_ports.h"
#include "ui/toolkit/modal_loops.h"
#include "ui/toolkit/scratch_drawing.h"
#include "ui/window_records.h"
#include "windows/transport_counters.h"
#include "windows/transport_layout.h"

// The last number accepted in any field; Escape leaves it unchanged.
int32_t gCounterEntryValue = 0;
uint32_t gCounterEntryState = 0;
CounterFieldRoutine gNextCounterField = nullptr;

namespace {

constexpr int32_t kVirtualKeyShift = 0x10;
constexpr uint16_t kPumpPaintAndActivation = 0x140;
constexpr int16_t kEntryTextColour = 2, kEntryBackColour = 22;

// Each field's share of its counter, in character cells of the shown text
// ("bbbb:bb:ccc", "hh:mm:ss:ff"), separators going with the field before.
struct FieldCells {
  int16_t counterItem;
  // Cells from first up to but not including last: the beat's 5 to 8 covers two digits and the
  // separator after them.
  int16_t first, last, total;
};
// Indexed by field number, as is kFieldRoutines, so both tables must keep the order of the
// kCounter constants.
constexpr FieldCells kFieldCells[kCounterFieldCount] = {
    {kTransportItemPositionCounter, 0, 5, 11}, {kTransportItemPositionCounter, 5, 8, 11},
    {kTransportItemPositionCounter, 8, 11, 11}, {kTransportItemTimeCounter, 0, 3, 11},
    {kTransportItemTimeCounter, 3, 6, 11},     {kTransportItemTimeCounter, 6, 9, 11},
    {kTransportItemTimeCounter, 9, 11, 11}};

constexpr CounterFieldRoutine kFieldRoutines[kCounterFieldCount] = {
    EditBarField, EditBeatField, EditClockField, EditHoursField, EditMinutesField, EditSecondsField, EditFramesField};

// The Tab order runs round within each counter.
int16_t NeighbourField(int16_t field, bool backwards) {
  const bool position = field <= kCounterClock;
  const int16_t first = position ? kCounterBar : kCounterHours;
  const int16_t count = position ? 3 : 4;
  // Going back adds count - 1 instead of subtracting 1, which keeps the remainder from turning
  // negative: from bar, (0 + 2) % 3 = 2 gives clock. Forwards from frames, (3 + 1) % 4 = 0 gives
  // hours.
  return int16_t(first + (field - first + (backwards ? count - 1 : 1)) % count);
}

// Set by EditCounterField before the entry runs, so that FinishCounterEntry knows which field to
// move on from.
int16_t gEditedField = kCounterBar;

// After every Enter: the next field of the Tab order, once per entry, and
// the counters redrawn.
void FinishCounterEntry() {
  // A further call in the same entry keeps the first choice, even if Shift has changed since, but
  // still redraws.
  if ((gCounterEntryState & kCounterNextChosen) == 0) {
    gNextCounterField = kFieldRoutines[NeighbourField(gEditedField, KeyStateDown(kVirtualKeyShift))];
    gCounterEntryState |= kCounterNextChosen;
  }
  if (gTransportWindow != nullptr && gTransportWindow->window != 0)
    InvalidateRect(gTransportWindow->window, nullptr, false);
}

// Bar and beat count from 0 here; the edit routines add 1 to show them and EnterPosition takes it
// off again.
void SplitSongPosition(int32_t* bar, int32_t* beat, int32_t* clock) {
  TicksToBarBeatClock(gSongPosition.tick, bar, beat, clock);
}

// The song position with the typed number in the field (bar and beat are
// typed from 1) located to. Escape ends every field's entry without moving
// the song; a song that follows an external clock stops following before a
// typed bar moves it.
template <int16_t kField>
void EnterPosition(int32_t value, NumericEntryEnd end) {
  if (end == NumericEntryEnd::kEscape) return;
  gCounterEntryValue = value;
  if (kField == kCounterBar && gExternalSync.load() != 0) ResetTransportState();
  int32_t parts[3];
  SplitSongPosition(&parts[kCounterBar], &parts[kCounterBeat], &parts[kCounterClock]);
  // With the song at 5:2:0 the parts are 4, 1, 0; typing 12 as the bar makes them 11, 1, 0, which
  // is shown as 12:2:0.
  parts[kField] = kField == kCounterClock ? value : value - 1;
  gPlayViews.LocateViewsToTime(1, BarBeatClockToTicks(parts[kCounterBar], parts[kCounterBeat], parts[kCounterClock]));
  FinishCounterEntry();
}

// Adds the start offset that LocateToTimeCodeWith subtracts, so shown and typed times agree.
SmpteFields SongPositionTimeCode() {
  SmpteFields time{};
  SubframesToSmpteByFormat(TicksToSubframes(gSongPosition.tick) + gTimecodeOffset, &time);
  return time;
}

// The time code with the typed number in the field, located to: its
// subframes less the song's start offset, in ticks, one more above tick 1.
void LocateToTimeCodeWith(int16_t field, int32_t value) {
  const SmpteFields shown = SongPositionTimeCode();
  // Starts from the time shown, so the three fields not typed keep their values.
  SmpteTime time{uint8_t(shown.hours), uint8_t(shown.minutes), uint8_t(shown.seconds), uint8_t(shown.frames)};
  switch (field) {
    case kCounterHours: time.hours = uint8_t(value); break;
    case kCounterMinutes: time.minutes = uint8_t(value); break;
    case kCounterSeconds: time.seconds = uint8_t(value); break;
    default: time.frames = uint8_t(value); break;
  }
  int32_t tick = SubframesToTicks(SmpteToSubframes(&time, 0) - gTimecodeOffset);
  // A result of 480 becomes 481, while 1, 0 and negative results stay as they are.
  if (tick > 1) ++tick;
  gPlayViews.LocateViewsToTime(1, tick);
}

// The field is a template parameter because the entry calls back with only the number and the way
// it ended.
template <int16_t kField>
void EnterTimeCode(int32_t value, NumericEntryEnd end) {
  if (end == NumericEntryEnd::kEscape) return;
  gCounterEntryValue = value;
  LocateToTimeCodeWith(kField, value);
  FinishCounterEntry();
}

}  // namespace

Rect CounterFieldRect(int16_t field) {
  const FieldCells& cells = kFieldCells[field];
  Rect r = GetTransportItemRect(cells.counterItem);
  const int32_t width = r.right - r.left;
  // Kept in a local because the right edge is also measured from the counter's old left. In a
  // counter 110 wide, the beat runs from 50 to 80 and the clock from 80 to 110, with no gap
  // between.
  const auto left = int16_t(r.left + width * cells.first / cells.total);
  r.right = int16_t(r.left + width * cells.last / cells.total);
  r.left = left;
  return r;
}

void EditCounterField(int16_t field, NumericEntryRoutine onEnter, int32_t minimum, int32_t maximum, int32_t value,
                      int16_t digits) {
  if (gTransportWindow == nullptr) return;
  // Waiting messages are handled before the port is set and the frame drawn, so that a pending
  // repaint does not wipe the frame.
  PumpMessagesKeepPort(kPumpPaintAndActivation);
  SetPortToWindow(gTransportWindow);
  SetCounterFont();
  const Rect frame = CounterFieldRect(field);
  TbRectFrame(&frame);
  SetSchemeForeColor(kEntryTextColour);
  SetSchemeBackColor(kEntryBackColour);
  // Must be set before the entry starts, as its callback reads it.
  gEditedField = field;
  RunCounterNumberEntry(onEnter, minimum, maximum, value, digits);
}

void EditBarField() {
  int32_t bar, beat, clock;
  SplitSongPosition(&bar, &beat, &clock);
  EditCounterField(kCounterBar, EnterPosition<kCounterBar>, 1, 9999, bar + 1, 4);
}

void EditBeatField() {
  int32_t bar, beat, clock;
  SplitSongPosition(&bar, &beat, &clock);
  // The upper limit follows the current metre: with four beats to the bar, 1 to 4 can be typed.
  EditCounterField(kCounterBeat, EnterPosition<kCounterBeat>, 1, gConductorState.beatsPerBar, beat + 1, 2);
}

void EditClockField() {
  int32_t bar, beat, clock;
  SplitSongPosition(&bar, &beat, &clock);
  // Clocks are shown and typed from 0, so the value goes in without the 1 added to bar and beat.
  EditCounterField(kCounterClock, EnterPosition<kCounterClock>, 0, gConductorState.clocksPerBar, clock, 3);
}

void EditHoursField() { EditCounterField(kCounterHours, EnterTimeCode<kCounterHours>, 0, 99, SongPositionTimeCode().hours, 2); }

void EditMinutesField() {
  EditCounterField(kCounterMinutes, EnterTimeCode<kCounterMinutes>, 0, 59, SongPositionTimeCode().minutes, 2);
}

void EditSecondsField() {
  EditCounterField(kCounterSeconds, EnterTimeCode<kCounterSeconds>, 0, 59, SongPositionTimeCode().seconds, 2);
}

void EditFramesField() {
  // The limit depends on the frame rate: at 25 frames per second the last frame is 24.
  EditCounterField(kCounterFrames, EnterTimeCode<kCounterFrames>, 0, FramesPerSecond() - 1,
                   SongPositionTimeCode().frames, 2);
}

// A point outside all four fields starts nothing, and with no next field chosen the caller's loop
// ends.
void EditSmpteFieldUnderMouse() {
  for (int16_t field = kCounterHours; field <= kCounterFrames; ++field) {
    const Rect r = CounterFieldRect(field);
    if (TbPointInRect(gMousePoint, &r)) {
      kFieldRoutines[field]();
      return;
    }
  }
}

// Counter 0 is the position; any other value is taken as the time code.
void BeginTransportCounterEntry(int16_t counter, Point where) {
  CounterFieldRoutine routine = nullptr;
  if (counter == 0) {
    for (int16_t field = kCounterBar; field <= kCounterClock && routine == nullptr; ++field) {
      const Rect r = CounterFieldRect(field);
      if (TbPointInRect(where, &r)) routine = kFieldRoutines[field];
    }
  } else {
    // Handed over in a global, since a field routine takes no arguments.
    gMousePoint = where;
    routine = EditSmpteFieldUnderMouse;
  }
  // Each entry that ends with Tab goes on in the field it chose.
  while (routine != nullptr) {
    // Cleared for each field; otherwise the flag left by the last entry would block a new choice,
    // and a routine that returned early would find an old one to repeat.
    gCounterEntryState = 0;
    gNextCounterField = nullptr;
    routine();
    // Tab in the bar leads to the beat, then the clock, then the bar again, until an entry ends
    // some other way.
    routine = gNumericEntry.lastEnd == NumericEntryEnd::kTab ? gNextCounterField : nullptr;
  }
}
