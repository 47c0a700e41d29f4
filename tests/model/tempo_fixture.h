// A one-section song at 384 clocks per quarter, 30 frames per second, 4/4 at
// 120.0 BPM, with a fresh conductor list and one empty track: the smallest
// song the time-base tests need. The section block is made directly so that
// the tests do not depend on the document code.
#pragma once
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "core/memory_helpers.h"
#include "model/conductor_list.h"
#include "model/current_state.h"
#include "model/event_list.h"
#include "model/resolution.h"
#include "model/tempo_table.h"
#include "model/time_code.h"
#include "platform/memory.h"
#include "tests/support/song_support.h"

class TempoSong : public ::testing::Test {
 protected:
  void SetUp() override {
    section_ = MakeTempoSong();
    ASSERT_NE(section_, 0u);
  }
  void TearDown() override { FreeTempoSong(section_); }
  // Gives the track an event list of notes (tick, duration), sorted as given.
  void SetNotes(const std::vector<std::pair<int32_t, uint16_t>>& notes) {
    DisposeHandleAndClear(&gCurrentTrack->eventList);
    int32_t size = int32_t(notes.size()) * kLongEventSize + kEventEndRecordSize;
    Handle list = TbHandleNewZeroed(size);
    auto* note = static_cast<NoteEvent*>(TbHandleDeref(list));
    for (const auto& [tick, duration] : notes) {
      note->time = tick;
      note->status = kEventKindNote;
      note->pitch = 60;
      note->velocity = 100;
      note->marker = kEventLongMarker;
      note->duration = duration;
      ++note;
    }
    gCurrentTrack->eventList = list;
    gCurrentTrack->eventBytes = size;
  }
  // The times of the track's events.
  std::vector<int32_t> EventTimes() {
    std::vector<int32_t> times;
    EventBlock block = EventBlockOf(gCurrentTrack->eventList);
    auto* e = reinterpret_cast<TrackEvent*>(block.start);
    while (e != nullptr && EventHeadInBlock(e, block.end) && e->time != 0) {
      times.push_back(int32_t(e->time));
      int32_t length = CheckedEventLength(e, block.end);
      if (length == 0) break;
      e = EventAfter(e, length);
    }
    return times;
  }
  Handle section_ = 0;
};
