// The program's key commands on a song of one track: the locating keys move
// the song position (Home, End, the bar keys, Tab between markers, which
// highlights the marker it went to), and
// '[' and ']' step the selection from note to note, wrapping at the ends,
// a chord counting as one place. Bar starts come from the meter: 4/4 at
// 384 clocks a quarter, a bar 1536 clocks from tick 1.
#include "windows/window_keys.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/pascal_strings.h"
#include "core/ui_hooks.h"
#include "editors/marker_strip.h"
#include "midi/clock/transport_state.h"
#include "midi/playback/song_position.h"
#include "model/current_state.h"
#include "model/markers.h"
#include "model/selection.h"
#include "model/selection_range.h"
#include "model/track_event.h"
#include "platform/memory.h"
#include "tests/model/track_song_fixture.h"
#include "tests/support/track_lists.h"

namespace {

constexpr int32_t kQuarter = 384, kBar = 4 * kQuarter;
constexpr int32_t BarStart(int32_t bar) { return 1 + bar * kBar; }  // bars from 0

// Notes of track 0: a chord at 500.
constexpr int32_t kNoteTimes[] = {100, 500, 500, 900};

class WindowKeys : public TrackSong {
 protected:
  void SetUp() override {
    MakeSong(1);
    if (HasFatalFailure()) return;
    gCurrentSection->sectionLength = BarStart(3);
    std::vector<uint8_t> bytes;
    uint8_t pitch = 60;
    for (const int32_t time : kNoteTimes) {
      const NoteEvent note{time, 0, kEventKindNote, pitch++, 100, 64, 0, 0, kEventLongMarker, 96};
      const auto* b = reinterpret_cast<const uint8_t*>(&note);
      bytes.insert(bytes.end(), b, b + sizeof note);
    }
    ASSERT_TRUE(AttachTrackEvents(gCurrentTrack, bytes));
    // The track is selected: stepping deselects its other events.
    SelectTrackRange(0, 0);
    LocateSongPosition(1);
  }
  void TearDown() override {
    DisposeList(gCurrentTrack->eventList);
    TrackSong::TearDown();
  }

  static const NoteEvent* Note(size_t i) {
    return reinterpret_cast<const NoteEvent*>(static_cast<uint8_t*>(TbHandleDeref(gCurrentTrack->eventList)) +
                                              i * sizeof(NoteEvent));
  }
  static std::vector<size_t> Selected() {
    std::vector<size_t> selected;
    for (size_t i = 0; i < std::size(kNoteTimes); ++i)
      if (Note(i)->flags & kEventSelected) selected.push_back(i);
    return selected;
  }
};

TEST_F(WindowKeys, LocatingKeysMoveTheSongPosition) {
  // A plain marker, a lyric and a short marker: Tab steps over the lyric.
  ASSERT_EQ(AddMarker(PStringLiteral("A"), 800, kMarkerKindMarker, false, 0), noErr);
  ASSERT_EQ(AddMarker(PStringLiteral("la"), 1200, kMarkerKindLyric, false, 0), noErr);
  ASSERT_EQ(AddMarker(PStringLiteral("B"), 2000, kMarkerKindShort, false, 0), noErr);
  struct Case {
    const char* what;
    int32_t from;
    uint16_t key, modifiers;
    int32_t to;
    int32_t highlighted;  // the marker Tab found, shown in bold (-1 none)
  };
  const int32_t length = gCurrentSection->sectionLength;
  const int32_t shortSize = MarkerSize(GetMarker(2));
  const Case cases[] = {
      {"Home", 2000, kKeyHome, 0, 1, -1},
      {"End", 1, kKeyEnd, 0, length - 1, -1},
      {"+ from the song's start", 1, '+', 0, BarStart(1), -1},
      {"+ inside a bar", BarStart(1) + 100, '+', 0, BarStart(2), -1},
      {"- inside a bar", BarStart(1) + 100, '-', 0, BarStart(1), -1},
      {"- on a bar's start", BarStart(2), '-', 0, BarStart(1), -1},
      {"Tab to the first marker", 1, kKeyTab, 0, 800, 0},
      {"Tab over the lyric", 800, kKeyTab, 0, 2000, 2},
      {"Tab past the last marker", 2000, kKeyTab, 0, length, -1},
      {"shift-Tab back", 2000, kKeyTab, kModifierShift, 800, 0},
      {"shift-Tab before every marker", 500, kKeyTab, kModifierShift, 1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LocateSongPosition(c.from);
    HighlightMarker(-1);
    ASSERT_EQ(gSongPosition.tick, c.from);
    EXPECT_EQ(HandleWindowKey(c.key, c.modifiers), c.key);
    EXPECT_EQ(gSongPosition.tick, c.to);
    ASSERT_EQ(GetMarkerCount(), 3);
    for (int32_t i = 0; i < GetMarkerCount(); ++i) {
      // The short form has no flags byte (its byte 5 is its name's
      // length): it is found, never marked.
      if (GetMarker(i)->kind == kMarkerKindShort) continue;
      EXPECT_EQ((GetMarker(i)->flags & kMarkerHilited) != 0, i == c.highlighted) << "marker " << i;
    }
    EXPECT_EQ(MarkerSize(GetMarker(2)), shortSize);
  }
}

TEST_F(WindowKeys, BracketsStepTheSelectionFromNoteToNote) {
  struct Case {
    const char* what;
    int32_t selectionStart;
    uint16_t key, modifiers;
    int32_t start;
    std::vector<size_t> selected;
  };
  const Case cases[] = {
      {"] from the chord", 500, ']', 0, 900, {3}},
      {"] from the last note wraps", 900, ']', 0, 100, {0}},
      {"[ from the first note wraps", 100, '[', 0, 900, {3}},
      {"[ from the last note: the chord's last", 900, '[', 0, 500, {2}},
      {"] before the chord: the chord's first", 300, ']', 0, 500, {1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetRangeTicks(c.selectionStart, c.selectionStart);
    EXPECT_EQ(HandleWindowKey(c.key, c.modifiers), c.key);
    EXPECT_EQ(gSelectionStartTick, c.start);
    EXPECT_EQ(gSongPosition.tick, c.start);
    EXPECT_EQ(Selected(), c.selected);
  }
  // With shift the next note joins the selection.
  SetRangeTicks(900, 900);
  HandleWindowKey(']', 0);
  HandleWindowKey('}', kModifierShift);
  EXPECT_EQ(Selected(), (std::vector<size_t>{0, 1}));
}

TEST_F(WindowKeys, KeysWithoutACommandAreNotTaken) {
  for (const uint16_t key : {uint16_t('Z'), uint16_t('N'), uint16_t(kKeyBackspace), uint16_t(kSpecialCounterBar)}) {
    SCOPED_TRACE(key);
    EXPECT_EQ(HandleWindowKey(key, 0), 0);
  }
}

// '?' and the Help key open the help page of the front window.
TEST_F(WindowKeys, TheHelpKeysOpenTheFrontWindowsHelp) {
  static int opened = 0;
  opened = 0;
  const auto saved = gUserInterface.OpenHelpForFrontWindow;
  gUserInterface.OpenHelpForFrontWindow = [] { ++opened; };
  for (const uint16_t key : {uint16_t('?'), uint16_t(kKeyHelp)}) {
    SCOPED_TRACE(key);
    const int before = opened;
    EXPECT_EQ(HandleWindowKey(key, 0), key);
    EXPECT_EQ(opened, before + 1);
  }
  gUserInterface.OpenHelpForFrontWindow = saved;
}

}  // namespace
