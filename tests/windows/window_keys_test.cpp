// The program's key commands on a song of one track: the locating keys move
// the song position (Home, End, the bar keys, Tab between markers, which
// highlights the marker it went to), and
// '[' and ']' step the selection from note to note, wrapping at the ends,
// a chord counting as one place. The arrows act on the selected notes by
// the front window: louder or softer in the editor by the nudge velocity,
// longer or shorter with the command key by the nudge amount;
// the keypad's '/' arms the track, the apostrophe brings the Keyboard
// window forward. Bar starts come from the meter: 4/4 at
// 384 clocks a quarter, a bar 1536 clocks from tick 1.
#include "windows/window_keys.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <vector>

#include "core/pascal_strings.h"
#include "commands/edit_commands.h"
#include "commands/shift_events.h"
#include "core/ui_hooks.h"
#include "editors/marker_strip.h"
#include "midi/clock/transport_state.h"
#include "midi/playback/song_position.h"
#include "model/current_state.h"
#include "model/markers.h"
#include "model/selection.h"
#include "model/selection_range.h"
#include "model/track_event.h"
#include "model/editors_hooks.h"
#include "model/time_ruler.h"
#include "model/track_records.h"
#include "platform/draw/port.h"
#include "platform/memory.h"
#include "platform/win/manager/win_keys.h"
#include "platform/win/manager/window.h"
#include "platform/win/manager/window_ports.h"
#include "tests/model/track_song_fixture.h"
#include "tests/support/track_lists.h"
#include "tests/ui/dialog_fixture.h"
#include "ui/window_records.h"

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

// The keys that act by the front window: a child of the frame of each kind
// comes to the front in turn.
class WindowKeysInFront : public WindowKeys {
 protected:
  void SetUp() override {
    WindowKeys::SetUp();
    if (HasFatalFailure()) return;
    frame_ = OpenDialogFrame();
  }
  void TearDown() override {
    for (WindowRecord& record : records_) UnlinkWindowRecord(&record);
    gKeyboardWindow = nullptr;
    gLaneKind = 0;
    CloseDialogFrame();
    WindowKeys::TearDown();
  }
  // A window of the kind, a child of the frame in front of the others, or
  // a hidden pop-up for a floating one.
  WindowRecord* Window(int16_t kind, bool floating = false) {
    WindowRecord& record = records_.emplace_back();
    const uint32_t style = floating ? WS_POPUP : WS_CHILD | WS_VISIBLE;
    record.window = CreateWindowEx(0, "Static", "W", style, 10, 10, 200, 150, frame_, 0, 0, nullptr);
    record.port = TbPortCreateForWindow(record.window, nullptr, 0);
    record.kind = kind;
    LinkWindowRecord(&record);
    if (!floating) BringWindowToTop(record.window);
    return &record;
  }
  // Exactly these notes of the list (all of its records are notes) selected.
  static void SelectNotes(const std::vector<size_t>& which) {
    const size_t count = size_t(TbHandleSize(gCurrentTrack->eventList) - kEventEndRecordSize) / sizeof(NoteEvent);
    for (size_t i = 0; i < count; ++i) {
      auto* note = const_cast<NoteEvent*>(Note(i));
      note->flags = uint8_t(note->flags & ~kEventSelected);
    }
    for (const size_t i : which) const_cast<NoteEvent*>(Note(i))->flags |= kEventSelected;
  }

  HWND frame_ = 0;
  std::deque<WindowRecord> records_;
};

TEST_F(WindowKeysInFront, TheArrowsChangeTheSelectedNotes) {
  Window(kKindGraphicEditor);
  const uint32_t savedNudge = gNudgeTime;
  // The nudge amount set to a number of clocks.
  gNudgeTime = 12;
  const int32_t nudge = 12;
  const std::vector<size_t> chosen{1, 3};
  SelectNotes(chosen);
  const int32_t step = GetNudgeVelocity();
  struct Case {
    const char* what;
    uint16_t key, modifiers;
    int32_t velocity, duration;  // of a selected note afterwards
  };
  const Case cases[] = {
      {"up: louder", kKeyUp, 0, 100 + step, 96},
      {"up again", kKeyUp, 0, 100 + 2 * step, 96},
      {"down: softer", kKeyDown, 0, 100 + step, 96},
      {"command-right: longer", kKeyRight, kModifierCommand, 100 + step, 96 + nudge},
      {"command-left: shorter", kKeyLeft, kModifierCommand, 100 + step, 96},
      {"command-left again", kKeyLeft, kModifierCommand, 100 + step, 96 - nudge},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(HandleWindowKey(c.key, c.modifiers), c.key);
    for (size_t i = 0; i < std::size(kNoteTimes); ++i) {
      const bool selected = i == chosen[0] || i == chosen[1];
      EXPECT_EQ(Note(i)->velocity, selected ? c.velocity : 100) << "note " << i;
      EXPECT_EQ(Note(i)->duration, selected ? c.duration : 96) << "note " << i;
    }
  }
  gNudgeTime = savedNudge;
}

// Velocities stay within 0..127 whatever the step.
TEST_F(WindowKeysInFront, VelocitiesStayWithinTheirRange) {
  Window(kKindGraphicEditor);
  SelectNotes({0});
  const int32_t step = GetNudgeVelocity();
  const int32_t upTo = (127 - 100 + step - 1) / step + 1;  // more than enough to reach the top
  for (int32_t i = 0; i < upTo; ++i) HandleWindowKey(kKeyUp, 0);
  EXPECT_EQ(Note(0)->velocity, 127);
  for (int32_t i = 0; i < 127 / step + 2; ++i) HandleWindowKey(kKeyDown, 0);
  EXPECT_EQ(Note(0)->velocity, 0);
  EXPECT_EQ(Note(1)->velocity, 100);
}

// Where the arrows have nothing to do they are not taken: left and right
// in a window that shows no events, the command key's transpose in a data
// lane.
TEST_F(WindowKeysInFront, TheArrowsAreTakenOnlyWhereTheyAct) {
  SelectNotes({0});
  struct Case {
    const char* what;
    int16_t front;
    uint8_t lane;
    uint16_t key, modifiers;
    bool taken;
  };
  const Case cases[] = {
      {"right in the mixer", kKindMixer, 0, kKeyRight, 0, false},
      {"right in the tracks window", kKindTracks, 0, kKeyRight, 0, true},
      {"left in the editor", kKindGraphicEditor, 0, kKeyLeft, 0, true},
      {"command-up in a controller lane", kKindGraphicEditor, 3, kKeyUp, kModifierCommand, false},
      {"command-up in a note lane", kKindGraphicEditor, 0, kKeyUp, kModifierCommand, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Window(c.front);
    gLaneKind = c.lane;
    EXPECT_EQ(HandleWindowKey(c.key, c.modifiers), c.taken ? c.key : 0);
    EXPECT_EQ(Note(0)->pitch, 60) << "the stand-in commands change nothing";
    EXPECT_EQ(int32_t(Note(0)->time), kNoteTimes[0]);
  }
}

// Command-shift with an arrow first duplicates the selected notes in place:
// each copy follows its note and is selected instead of it (the transpose
// that follows is the Options handler's), one undo step.
TEST_F(WindowKeysInFront, CommandShiftDuplicatesTheSelectedNotesInPlace) {
  Window(kKindGraphicEditor);
  gLaneKind = 0;
  SelectNotes({1, 3});
  EXPECT_EQ(HandleWindowKey(kKeyUp, kModifierCommand | kModifierShift), kKeyUp);
  ASSERT_EQ(TbHandleSize(gCurrentTrack->eventList), int32_t((std::size(kNoteTimes) + 2) * sizeof(NoteEvent) +
                                                            kEventEndRecordSize));
  // The list: 100, 500 (now plain), its selected copy, 500, 900 (plain), its copy.
  const struct {
    int32_t time;
    uint8_t pitch;
    bool selected;
  } expected[] = {{100, 60, false}, {500, 61, false}, {500, 61, true},
                  {500, 62, false}, {900, 63, false}, {900, 63, true}};
  for (size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(int32_t(Note(i)->time), expected[i].time);
    EXPECT_EQ(Note(i)->pitch, expected[i].pitch);
    EXPECT_EQ((Note(i)->flags & kEventSelected) != 0, expected[i].selected);
  }
  // Nothing selected: nothing to duplicate, and nothing to transpose.
  SelectNotes({});
  const int32_t before = TbHandleSize(gCurrentTrack->eventList);
  HandleWindowKey(kKeyUp, kModifierCommand | kModifierShift);
  EXPECT_EQ(TbHandleSize(gCurrentTrack->eventList), before);
}

// The keypad's '/' arms the current track (and disarms it again); the
// main keyboard's '/' does not. The key code comes with the key event.
TEST_F(WindowKeysInFront, TheKeypadSlashArmsTheTrack) {
  const auto Armed = [] { return (gCurrentTrack->stateFlags & kTrackStateArmed) != 0; };
  struct Case {
    const char* what;
    uint8_t keyCode;
    bool armed;
  };
  const Case cases[] = {
      {"the main keyboard's", uint8_t(VK_OEM_2), false},
      {"the keypad's", uint8_t(VK_DIVIDE), true},
      {"the keypad's again", uint8_t(VK_DIVIDE), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EventRecord event{};
    event.message = uint32_t('/') | uint32_t(c.keyCode) << kEventKeyCodeShift;
    EXPECT_EQ(EventKeyCode(&event), c.keyCode);
    DispatchKeyDown('/', &event);
    EXPECT_EQ(Armed(), c.armed);
  }
}

// The apostrophe brings the Keyboard window forward, unless it has the
// focus already.
TEST_F(WindowKeysInFront, TheApostropheShowsTheKeyboardWindow) {
  Window(kKindTracks);
  WindowRecord* keyboard = Window(kKindKeyboard, true);
  gKeyboardWindow = keyboard;
  ASSERT_FALSE(IsWindowVisible(keyboard->window));
  EXPECT_EQ(HandleWindowKey('\'', 0), '\'');
  EXPECT_TRUE(IsWindowVisible(keyboard->window));
  SetFocus(keyboard->window);
  EXPECT_EQ(HandleWindowKey('\'', 0), 0);
}

}  // namespace
