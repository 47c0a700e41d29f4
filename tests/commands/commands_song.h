// A song of the playback tests made ready for the Edit and Options menus'
// commands: an undo store, the Tracks window in front, the event filters in
// place and the notes track alone selected. The tests that edit while the
// song plays share the run of short notes they edit under the clock.
#pragma once
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "commands/event_walk.h"
#include "core/ui_hooks.h"
#include "midi/clock/transport_state.h"
#include "model/event_list.h"
#include "model/selection.h"
#include "model/selection_range.h"
#include "model/undo_store.h"
#include "platform/mm_timer.h"
#include "tests/midi/playback_transport_fixture.h"
#include "ui/window_records.h"

template <class Song>
class CommandsSong : public Song {
 protected:
  void SetUp() override {
    Song::SetUp();
    if (this->HasFatalFailure()) return;
    ASSERT_EQ(AllocUndoStore(kDefaultUndoLevels), noErr);
    savedFront_ = gUserInterface.GetFrontWindowKind;
    gUserInterface.GetFrontWindowKind = [] { return kKindTracks; };
    InstallTrackFilters();
    gTrackSelection = TrackSelection{};
    SelectTrackRange(kNotesTrack, kNotesTrack);
  }
  void TearDown() override {
    gUserInterface.GetFrontWindowKind = savedFront_;
    Song::TearDown();
    DropUndoRecords(1, false);
    for (int32_t slot = 0; slot <= gUndoLevels; ++slot) FreeUndoRecord(UndoSlot(slot));
    gSelectionStartTick = gSelectionEndTick = 1;
  }

  // Notes two ticks long every `step` ticks in [from, until) on the current
  // track, their pitches climbing through 40..79.
  static void InsertNoteRun(int32_t from, int32_t until, int32_t step) {
    for (int32_t tick = from; tick < until; tick += step) {
      const auto record = Song::NoteRecord(tick, 0x90, uint8_t(40 + tick / step % 40), 64, 2);
      ASSERT_EQ(GrowTrackEvents(int32_t(record.size())), noErr);
      ASSERT_EQ(InsertEventBytes(tick, record.data(), int32_t(record.size())), noErr);
    }
  }
  // The track's event list as it stands (it is made current).
  static std::vector<uint8_t> TrackBytes(int32_t track) {
    SetCurrentTrackIndex(track);
    const EventBlock block = CurrentTrackEventBlock();
    return std::vector<uint8_t>(block.start, block.end);
  }

  // The times of the notes track's events in list order.
  static std::vector<int32_t> NotesTrackTimes() {
    SetCurrentTrackIndex(kNotesTrack);
    std::vector<int32_t> times;
    const EventBlock block = CurrentTrackEventBlock();
    for (auto* e = reinterpret_cast<TrackEvent*>(block.start); e->time != 0; e = EventAfter(e, GetEventLength(e)))
      times.push_back(int32_t{e->time});  // a copy: the record's field is packed
    return times;
  }
  // Plays from the start to `playTo` while the clock runs on a thread of
  // its own, with `edit` run on this thread again and again once the clock
  // reaches `from`. The clock does not pass `until` before `edits` edits
  // were made, nor while an edit is still under way, however the threads
  // are scheduled on a loaded machine: what an edit held back is sent
  // before the clock leaves the window. The edits made.
  // With `paced` the clock plays one period of the window per edit made,
  // so that every edit meets the clock however slow the edits run; the
  // edits keep at most two ahead of the clock's periods there, so that a
  // period runs while the next edit does, and fast edits cost about one
  // per period of the window however the threads are scheduled.
  template <typename Edit>
  static int32_t PlayEditingInTheWindow(int32_t from, int32_t until, int32_t edits, int32_t playTo, Edit edit,
                                        bool paced = false) {
    LocateSongPosition(1);
    Song::ClearSent();
    Song::Request(kTransportPlay);
    EXPECT_NE(gPlaying, 0);
    std::atomic<int32_t> made{0}, stepped{0};
    std::atomic<bool> pacing{paced};
    std::atomic<bool> leave{false}, editsOver{false}, done{false};
    std::thread clock([&] {
      if (paced) {
        Song::RunClockToTick(from);
        while (gTickCount.load() < until - 1 && IsMidiClockPlaying()) {
          // Read relaxed: the clock takes no ordering from the edits, as the
          // real clock takes none from the user interface (only the engine
          // lock orders the two), so a race checker still sees every
          // access the lock leaves unordered.
          const int32_t periods = stepped.load(std::memory_order_relaxed);
          while (made.load(std::memory_order_relaxed) <= periods && IsMidiClockPlaying()) std::this_thread::yield();
          CutClockSleep();
          MmTimerStep(1);
          stepped.store(periods + 1, std::memory_order_relaxed);
        }
        pacing.store(false, std::memory_order_relaxed);
      }
      Song::RunClockToTick(until - 1);
      while (made.load() < edits && IsMidiClockPlaying()) std::this_thread::yield();
      leave = true;
      while (!editsOver) std::this_thread::yield();
      Song::RunClockToTick(playTo);
      done = true;
    });
    while (!leave) {
      // No upper bound: the clock holds itself at the window's end, which
      // one step of its may overshoot.
      if (gTickCount.load() >= from) {
        // Relaxed for the same reason as the clock's reads.
        if (pacing.load(std::memory_order_relaxed) &&
            made.load(std::memory_order_relaxed) - stepped.load(std::memory_order_relaxed) > 1) {
          std::this_thread::yield();
          continue;
        }
        edit();
        made.fetch_add(1);
      } else {
        std::this_thread::yield();
      }
    }
    editsOver = true;
    while (!done) std::this_thread::yield();
    clock.join();
    Song::Request(kTransportStop);
    Song::SettleTransport();
    EXPECT_TRUE(Song::TransportAtRest());
    return made.load();
  }

 private:
  decltype(gUserInterface.GetFrontWindowKind) savedFront_ = nullptr;
};
