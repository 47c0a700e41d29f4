// The selected events of a playing MIDI track shifted back and forth again
// and again while the clock plays through them on a thread of its own: the
// clock reads the times of the track's events as they fall due, and a shift
// rewrites event times and sorts the list under it. Only the track's
// controllers are shifted, and they end where they began, so the notes of
// the track are sent as they are unshifted. Built with -DKESTEL_TSAN=ON
// this is the shift's ThreadSanitizer run.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "commands/event_walk.h"
#include "commands/shift_events.h"
#include "core/ui_hooks.h"
#include "model/selection.h"
#include "model/selection_range.h"
#include "model/undo_store.h"
#include "tests/commands/commands_song.h"
#include "tests/midi/playback_transport_fixture.h"
#include "ui/window_records.h"

namespace {

// The notes track's controllers (ticks 1600 to 1900), the range the shifts
// move them in, and the ticks the clock plays while the shifts run.
constexpr int32_t kShiftedEventTick = 1600;
constexpr int32_t kRangeStart = 1550, kRangeEnd = 1950;
constexpr int32_t kShiftFrom = 1400, kShiftUntil = 1950;
constexpr int32_t kPlayTo = kBar5;
constexpr int32_t kShiftsInWindow = 4;

using ShiftWhilePlaying = CommandsSong<TransportSong>;

TEST_F(ShiftWhilePlaying, EveryNoteIsSentOnceWhileTheTracksControllersShiftUnderTheClock) {
  const std::vector<int32_t> times = NotesTrackTimes();
  ASSERT_NE(std::find(times.begin(), times.end(), kShiftedEventTick), times.end());
  // The shift moves the range's events (and only them) while the song rests.
  SetRangeTicks(kRangeStart, kRangeEnd);
  RunShift(1);
  std::vector<int32_t> moved = times;
  for (int32_t& time : moved)
    if (time >= kRangeStart && time < kRangeEnd) ++time;
  ASSERT_EQ(NotesTrackTimes(), moved);
  RunShift(-1);
  ASSERT_EQ(NotesTrackTimes(), times);
  ClearSent();
  PlayBesideAClockThreadAndStop(1, kPlayTo, [] {});
  const auto unshifted = NoteOnsSent(0);
  ASSERT_FALSE(unshifted.empty());
  const int32_t shifts = PlayEditingInTheWindow(kShiftFrom, kShiftUntil, kShiftsInWindow, kPlayTo, [] {
    SetRangeTicks(kRangeStart, kRangeEnd);
    RunShift(1);
    RunShift(-1);
  }, true);
  EXPECT_GE(shifts, kShiftsInWindow);
  EXPECT_EQ(NoteOnsSent(0), unshifted);
  EXPECT_EQ(NotesTrackTimes(), times);
}

}  // namespace
