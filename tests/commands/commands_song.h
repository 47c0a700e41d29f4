// A song of the playback tests made ready for the Edit and Options menus'
// commands: an undo store, the Tracks window in front, the event filters in
// place and the notes track alone selected. The tests that edit while the
// song plays share the run of short notes they edit under the clock.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "commands/event_walk.h"
#include "core/ui_hooks.h"
#include "model/event_list.h"
#include "model/selection.h"
#include "model/selection_range.h"
#include "model/undo_store.h"
#include "tests/midi/playback_fixture.h"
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

 private:
  decltype(gUserInterface.GetFrontWindowKind) savedFront_ = nullptr;
};
