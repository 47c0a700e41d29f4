// The smallest song the section, track and event-list tests need: slot 0
// holds a section block made directly (no document code), with `tracks`
// fresh track records numbered 0..n-1, locked and current. Event lists are
// built record by record and attached to the current track.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "model/current_state.h"
#include "model/document_header.h"
#include "model/event_list.h"
#include "model/section_lifecycle.h"
#include "model/section_slots.h"
#include "model/section_stack.h"
#include "model/track_event.h"
#include "platform/memory.h"
#include "tests/support/song_support.h"

class SectionFixture : public ::testing::Test {
 protected:
  void MakeSection(int32_t tracks) {
    ASSERT_EQ(ResizeSectionArray(32), noErr);
    const Handle h = TbHandleNewZeroed(kSectionHeaderSize + tracks * kTrackRecordSize);
    ASSERT_NE(h, 0u);
    gSectionHandles[0] = h;
    SelectSectionByIndex(0);
    RelockCurrentSection();
    gCurrentSection->trackCount = uint16_t(tracks);
    for (int32_t n = 0; n <= kMaxTrackNumber; ++n) gTrackNumberMap[n] = kTrackNumberUnused;
    Track* t = SectionFirstTrack(gCurrentSection);
    for (int32_t i = 0; i < tracks; ++i) {
      t->recordSize = kTrackRecordSize;
      t->number = uint8_t(i);
      std::memset(t->name, ' ', kTrackNameLength);
      gTrackNumberMap[i] = uint8_t(i);
      t = NextTrackRecord(t);
    }
    SetCurrentTrackIndex(0);
    gWalkAbort = 0;
  }

  // Every section goes the way the program frees it, with its tracks' data
  // and its lists.
  void TearDown() override {
    while (SectionStackDepthInUse() > 0) DropCurrentSection();
    DisposeEverySection();
  }

  // Disposes a list made by AttachList and detaches it from the track.
  void DisposeList(Handle h) {
    TbHandleDispose(h);
    if (gCurrentTrack->eventList == h) gCurrentTrack->eventList = 0;
  }

  // A short (8-byte) record: controller with the label as its number.
  static std::vector<uint8_t> Short(int32_t time, uint8_t label, uint8_t status = 0xB0) {
    ShortEvent e = {time, 0, status, label, 0};
    const auto* b = reinterpret_cast<const uint8_t*>(&e);
    return {b, b + sizeof e};
  }
  static std::vector<uint8_t> Note(int32_t time, uint8_t pitch, uint16_t duration) {
    NoteEvent e = {time, 0, 0x90, pitch, 100, 64, 0, 0, kEventLongMarker, duration};
    const auto* b = reinterpret_cast<const uint8_t*>(&e);
    return {b, b + sizeof e};
  }
  // A SysEx record of `total` bytes whose message bytes are all `fill`.
  static std::vector<uint8_t> Sysex(int32_t time, int32_t total, uint8_t fill = 0x7E) {
    std::vector<uint8_t> r(size_t(total), fill);
    SysexEventHead head = {time, 0, 0x40, total};
    std::memcpy(r.data(), &head, sizeof head);
    std::memcpy(r.data() + total - kSysexTailSize, &total, 4);
    r[size_t(total - 3)] = kEventSysexMarker;
    return r;
  }
  static std::vector<uint8_t> End() { return std::vector<uint8_t>(kEventEndRecordSize, 0); }

  // Attaches a list made of the records (and an end record unless `noEnd`).
  Handle AttachList(const std::vector<std::vector<uint8_t>>& records, bool noEnd = false) {
    std::vector<uint8_t> bytes;
    for (const auto& r : records) bytes.insert(bytes.end(), r.begin(), r.end());
    if (!noEnd) {
      const auto end = End();
      bytes.insert(bytes.end(), end.begin(), end.end());
    }
    Handle h = 0;
    EXPECT_EQ(TbHandleFromBytes(bytes.data(), &h, int32_t(bytes.size())), noErr);
    gCurrentTrack->eventList = h;
    gCurrentTrack->eventBytes = int32_t(bytes.size());
    return h;
  }

  static std::vector<uint8_t> BlockBytes(Handle h) {
    const auto* p = static_cast<const uint8_t*>(TbHandleDeref(h));
    return {p, p + TbHandleSize(h)};
  }

  // (time, label) of every record up to the end record; label is data byte
  // 1 of short records, the pitch of notes, 0xFF for SysEx.
  static std::vector<std::pair<int32_t, int32_t>> ListOf(Handle h) {
    std::vector<std::pair<int32_t, int32_t>> out;
    const EventBlock block = EventBlockOf(h);
    auto* e = reinterpret_cast<TrackEvent*>(block.start);
    while (EventHeadInBlock(e, block.end) && e->time != 0) {
      const uint8_t kind = e->status & 0xF0;
      const int32_t label = kind == kEventKindSysex ? 0xFF : reinterpret_cast<uint8_t*>(e)[6];
      const int32_t time = e->time;
      out.emplace_back(time, label);
      const int32_t length = CheckedEventLength(e, block.end);
      if (length == 0) break;
      e = EventAfter(e, length);
    }
    return out;
  }
};
