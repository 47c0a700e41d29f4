// Repeated-note removal on the current track: a table of note starts by
// pitch and the notes that stay, computed from the rule (a start within
// the window of the last kept start of its pitch goes; 0 is no start); the
// range, the second filter and other events bound what goes.
#include "commands/repeated_notes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "commands/event_walk.h"
#include "model/selection_range.h"
#include "model/track_event.h"
#include "platform/memory.h"
#include "tests/model/section_fixture.h"
#include "tests/support/track_lists.h"

namespace {

// Checks repeated-note removal by running the command on a list of note records and comparing what
// is left with a small model of the rule. Each run writes the starts to the current track, sets
// the window and selection globals the command works from, calls it and reads the list back. Those
// globals and the walk filter outlive a test, so the fixture puts them back before the section is
// torn down.
struct Start {
  int32_t time;
  uint8_t pitch;
};

class RepeatedNotes : public SectionFixture {
 protected:
  void SetUp() override { MakeSection(1); }
  void TearDown() override {
    gEventWalkFilter2 = AcceptAnyEvent;
    gRepeatNoteWindow = 0;
    gSelectionStartTick = gSelectionEndTick = 1;
    SectionFixture::TearDown();
  }

  // The notes (and a controller at every note's time) on track 0.
  static void GiveNotes(const std::vector<Start>& starts) {
    std::vector<uint8_t> bytes;
    for (const Start& s : starts) {
      const NoteEvent note{s.time, 0, kEventKindNote, s.pitch, 100, 64, 0, 0, kEventLongMarker, 5};
      const auto* b = reinterpret_cast<const uint8_t*>(&note);
      bytes.insert(bytes.end(), b, b + sizeof note);
    }
    ASSERT_TRUE(AttachTrackEvents(gCurrentTrack, bytes));
  }
  // Steps by whole note records, so the list must hold nothing but notes; a time of 0 ends it
  // early, otherwise the handle's size does.
  static std::vector<Start> Notes() {
    std::vector<Start> notes;
    const auto* at = static_cast<const uint8_t*>(TbHandleDeref(gCurrentTrack->eventList));
    const uint8_t* end = at + TbHandleSize(gCurrentTrack->eventList);
    while (at < end) {
      const auto* e = reinterpret_cast<const NoteEvent*>(at);
      if (e->time == 0) break;
      notes.push_back({e->time, e->pitch});
      at += sizeof(NoteEvent);
    }
    return notes;
  }
  // What the rule keeps, in the list's order.
  static std::vector<Start> Kept(const std::vector<Start>& starts, int32_t window, int32_t from, int32_t to) {
    // Indexed by pitch, so starts must use pitches below 128.
    std::vector<int32_t> last(128, 0);
    std::vector<Start> kept;
    for (const Start& s : starts) {
      const bool inRange = s.time >= from && s.time < to;
      const int32_t l = last[s.pitch];
      // Without the l != 0 test, a first start at 5 with window 10 would count as a repeat of tick
      // 0.
      if (inRange && l != 0 && s.time >= l - window && s.time <= l + window) continue;
      // Reached only by starts that stay, so a dropped one never extends the window: with window
      // 4, 10 drops 13, 16 is past 14 and stays, then drops 18.
      if (inRange) last[s.pitch] = s.time;
      kept.push_back(s);
    }
    return kept;
  }
};

bool operator==(const Start& a, const Start& b) { return a.time == b.time && a.pitch == b.pitch; }
// The cast makes the pitch print as a number; a uint8_t would print as a character.
std::ostream& operator<<(std::ostream& out, const Start& s) { return out << s.time << "/" << int(s.pitch); }

TEST_F(RepeatedNotes, StartsWithinTheWindowOfTheLastKeptStartGo) {
  struct Case {
    const char* name;
    uint8_t window;
    std::vector<Start> starts;
    int32_t from, to;
  } const cases[] = {
      {"the window's example", 10, {{100, 60}, {105, 60}, {120, 60}}, 1, 1000},
      {"pitches apart", 10, {{100, 60}, {103, 61}, {105, 60}, {108, 61}, {111, 60}}, 1, 1000},
      {"a start near tick 0 has none before it", 10, {{5, 60}, {9, 60}, {30, 60}}, 1, 1000},
      {"the window's edge is inside it", 10, {{100, 62}, {110, 62}, {121, 62}}, 1, 1000},
      {"a chain measures from the kept start", 4, {{10, 64}, {13, 64}, {16, 64}, {18, 64}}, 1, 1000},
      {"outside the range nothing goes", 10, {{100, 60}, {105, 60}, {200, 60}, {204, 60}}, 1, 150},
      {"window 0 keeps all but equal starts", 0, {{50, 60}, {50, 60}, {51, 60}}, 1, 1000},
  };
  for (const Case& c : cases) {
    GiveNotes(c.starts);
    gRepeatNoteWindow = c.window;
    gSelectionStartTick = c.from;
    gSelectionEndTick = c.to;
    ASSERT_EQ(RemoveRepeatedNotes(), noErr) << c.name;
    EXPECT_EQ(Notes(), Kept(c.starts, c.window, c.from, c.to)) << c.name;
    // Every case attaches a list of its own, and clearing the field keeps the track from pointing
    // at the disposed one.
    TbHandleDispose(gCurrentTrack->eventList);
    gCurrentTrack->eventList = 0;
  }
}

TEST_F(RepeatedNotes, NotesTheFilterRefusesStay) {
  GiveNotes({{100, 60}, {105, 60}, {106, 72}, {108, 72}});
  gRepeatNoteWindow = 10;
  gSelectionStartTick = 1;
  gSelectionEndTick = 1000;
  // 106 and 108 are 2 ticks apart, well inside the window, so only the filter keeps 108; 105 still
  // goes.
  gEventWalkFilter2 = [] { return reinterpret_cast<const NoteEvent*>(gCurrentEvent)->pitch != 72; };
  ASSERT_EQ(RemoveRepeatedNotes(), noErr);
  EXPECT_EQ(Notes(), (std::vector<Start>{{100, 60}, {106, 72}, {108, 72}}));
}

}  // namespace
