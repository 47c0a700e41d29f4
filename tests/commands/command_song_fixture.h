// A song for the edit commands' tests: the track song's tracks with an undo
// store, events given and read back as plain records (notes, short events),
// the track filters installed, and the bytes of every track's list to
// compare after an undo.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <vector>

#include "commands/event_walk.h"
#include "model/event_list.h"
#include "model/selection.h"
#include "model/selection_range.h"
#include "model/track_event.h"
#include "model/undo_exchange.h"
#include "model/undo_store.h"
#include "platform/memory.h"
#include "tests/model/track_song_fixture.h"
#include "tests/support/track_lists.h"

// One record as the tests see it: a note (kind 0x90) with its pitch,
// velocities and duration, or a short event with its two data bytes.
struct Ev {
  int32_t time;
  uint8_t status;
  uint8_t data1;
  uint8_t data2;
  uint8_t release = 0;    // notes
  int32_t duration = 0;  // notes
  uint8_t flags = 0;
  // The low four bits of the status hold the channel, so 0x93 masks to 0x90 and counts as a note.
  bool IsNote() const { return (status & 0xF0) == kEventKindNote; }
  // Flags are left out of the comparison and of the printed form, so two records that differ only
  // there compare equal; a test about flags has to check the field itself.
  bool operator==(const Ev& o) const {
    return time == o.time && status == o.status && data1 == o.data1 && data2 == o.data2 &&
           release == o.release && duration == o.duration;
  }
};
inline std::ostream& operator<<(std::ostream& out, const Ev& e) {
  // The bytes are cast to int because a uint8_t would print as a character.
  out << "{" << e.time << " " << std::hex << int(e.status) << std::dec << " " << int(e.data1) << " " << int(e.data2);
  if (e.IsNote()) out << " rel " << int(e.release) << " dur " << e.duration;
  return out << "}";
}
inline Ev NoteEv(int32_t time, uint8_t pitch, uint8_t velocity, int32_t duration, uint8_t channel = 0) {
  // The release velocity is fixed at 64, which an expected record has to match after Read.
  return {time, uint8_t(kEventKindNote | channel), pitch, velocity, 64, duration};
}
inline Ev ShortEv(int32_t time, uint8_t status, uint8_t d1, uint8_t d2) { return {time, status, d1, d2}; }

class CommandSong : public TrackSong {
 protected:
  // Nothing in this class calls this, so a test does, before Give or any edit.
  void MakeCommandSong(int32_t tracks) {
    MakeSong(tracks);
    // A fatal assertion inside MakeSong returns only from MakeSong; without this check the section
    // would be used after a failed setup.
    if (HasFatalFailure()) return;
    gCurrentSection->sectionLength = 40000;
    ASSERT_EQ(AllocUndoStore(kDefaultUndoLevels), noErr);
    InstallTrackFilters();
    gEditOptions = 0;
  }
  void TearDown() override {
    DropUndoRecords(1, false);
    // Slot 0 counts too, so gUndoLevels + 1 slots are freed.
    for (int32_t slot = 0; slot <= gUndoLevels; ++slot) FreeUndoRecord(UndoSlot(slot));
    InstallTrackFilters();
    gEditOptions = 0;
    // The range as the program starts with it: empty.
    SelectRange(1, 1);
    TrackSong::TearDown();
  }

  // Packs the records back to back in the order given, neither sorted nor closed with an end
  // record.
  static std::vector<uint8_t> Bytes(const std::vector<Ev>& events) {
    std::vector<uint8_t> bytes;
    for (const Ev& e : events) {
      if (e.IsNote()) {
        // The duration is cut to 16 bits: 65535 is kept, while 65536 would become 0.
        const NoteEvent n{e.time, e.flags, e.status, e.data1, e.data2, e.release, 0, 0, kEventLongMarker,
                          uint16_t(e.duration)};
        const auto* b = reinterpret_cast<const uint8_t*>(&n);
        bytes.insert(bytes.end(), b, b + sizeof n);
      } else {
        const ShortEvent s{e.time, e.flags, e.status, e.data1, e.data2};
        const auto* b = reinterpret_cast<const uint8_t*>(&s);
        bytes.insert(bytes.end(), b, b + sizeof s);
      }
    }
    return bytes;
  }
  void Give(int32_t index, const std::vector<Ev>& events) {
    ASSERT_TRUE(AttachTrackEvents(TrackAt(index), Bytes(events)));
  }
  static std::vector<Ev> Read(const Track* track) {
    std::vector<Ev> out;
    if (track->eventList == 0) return out;
    const auto* p = static_cast<const uint8_t*>(TbHandleDeref(track->eventList));
    const uint8_t* end = p + TbHandleSize(track->eventList);
    int32_t endOffset = 0;
    // EXPECT, since ASSERT cannot be used in a function that returns a value. The offset starts at
    // 0, so if the check leaves it unset the loop below reads nothing.
    EXPECT_EQ(CheckEventList(p, end, &endOffset), noErr);
    EXPECT_EQ(endOffset + kEventEndRecordSize, TbHandleSize(track->eventList)) << "the list ends the block";
    for (const uint8_t* at = p; at < p + endOffset;) {
      const auto* e = reinterpret_cast<const TrackEvent*>(at);
      // Records with a status below 0x80 match neither branch and are stepped over, so the result
      // can be shorter than the list.
      if ((e->status & 0xF0) == kEventKindNote) {
        const auto* n = reinterpret_cast<const NoteEvent*>(e);
        out.push_back({n->time, n->status, n->pitch, n->velocity, n->releaseVelocity, n->duration, n->flags});
      } else if ((e->status & 0xF0) >= 0x80) {
        const auto* s = reinterpret_cast<const ShortEvent*>(e);
        out.push_back({s->time, s->status, s->data1, s->data2, 0, 0, s->flags});
      }
      at += GetEventLength(e);
    }
    return out;
  }
  std::vector<Ev> Read(int32_t index) { return Read(TrackAt(index)); }
  // A copy of the whole block, end record included, so it can be kept across an edit and its undo.
  std::vector<uint8_t> ListBytes(int32_t index) {
    const Handle h = TrackAt(index)->eventList;
    if (h == 0) return {};
    const auto* p = static_cast<const uint8_t*>(TbHandleDeref(h));
    return {p, p + TbHandleSize(h)};
  }
  // Stores the ticks unchecked; equal ones make the range empty.
  void SelectRange(int32_t start, int32_t end) {
    gSelectionStartTick = start;
    gSelectionEndTick = end;
  }
};
