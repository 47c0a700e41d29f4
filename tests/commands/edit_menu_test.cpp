// The Edit menu in front of the Tracks window on a four-track song: Cut,
// Copy, Paste, Merge Data, Clear, Duplicate, Merge Tracks to New, Delete
// Time and Insert Time (with Alt the aux busses' and master's automation
// too) move the events the clipping rule (written out here) says, between tracks
// and into another song, each change one undo step that gives every list
// back byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "audiofiles/region_editing.h"
#include "audiofiles/wiring.h"
#include "commands/clipboard_copy.h"
#include "commands/clipboard_services.h"
#include "commands/edit_focus_hooks.h"
#include "commands/edit_commands.h"
#include "commands/event_moves.h"
#include "commands/shift_events.h"
#include "core/memory_helpers.h"
#include "core/standin_user_feedback.h"
#include "core/ui_hooks.h"
#include "docs/automation_list.h"
#include "model/audio_records.h"
#include "model/audiofiles_hooks.h"
#include "model/clipboard.h"
#include "model/conductor_event.h"
#include "model/conductor_list.h"
#include "model/drum_sets.h"
#include "model/editors_hooks.h"
#include "model/lane_kinds.h"
#include "model/outputs_table_records.h"
#include "platform/bytes.h"
#include "platform/time.h"
#include "platform/win/manager/input.h"
#include "plugins/plugin_insert.h"
#include "platform/win/manager/toolbox_windows.h"
#include "model/region_table.h"
#include "model/section_flags.h"
#include "model/section_slots.h"
#include "model/section_stack.h"
#include "model/track_names.h"
#include "model/track_records.h"
#include "tests/audiofiles/test_audio_tracks.h"
#include "tests/commands/command_song_fixture.h"
#include "ui/toolkit/key_map.h"
#include "ui/window_records.h"

namespace {

// Edit menu items.
constexpr int16_t kCut = 4, kCopy = 5, kDuplicate = 6, kPaste = 7, kClear = 8, kDeleteTrack = 9, kMerge = 17, kDeleteTime = 19,
                  kInsertTime = 20, kSelectAll = 22;
constexpr int16_t kMergeTracksToNew = 18;

constexpr int32_t S = 1001, E = 1801;  // the copied range

int16_t gFrontKind = kKindTracks;

class EditMenu : public CommandSong {
 protected:
  void SetUp() override {
    savedFront_ = gUserInterface.GetFrontWindowKind;
    gUserInterface.GetFrontWindowKind = [] { return gFrontKind; };
    gFrontKind = kKindTracks;
    gKeyModifiers = 0;
    MakeCommandSong(4);
    if (HasFatalFailure()) return;
    Give(0, Song(60));
    Give(1, Song(70));
  }
  void TearDown() override {
    gKeyModifiers = 0;
    ClearClipboardSection(0);
    gClipboardValid = 0;
    gUserInterface.GetFrontWindowKind = savedFront_;
    CommandSong::TearDown();
  }
  // Notes before, across and inside the range and after it, a controller
  // inside it.
  static std::vector<Ev> Song(uint8_t pitch) {
    return {NoteEv(500, pitch, 90, 100),       NoteEv(900, uint8_t(pitch + 1), 91, 400),
            NoteEv(1001, uint8_t(pitch + 2), 92, 96), ShortEv(1200, 0xB0, 7, 100),
            NoteEv(1700, uint8_t(pitch + 3), 93, 300), NoteEv(2000, uint8_t(pitch + 4), 94, 50)};
  }
  void Select(int32_t first, int32_t last, int32_t start, int32_t end) {
    gTrackSelection = TrackSelection{};
    SelectTrackRange(first, last);
    SelectRange(start, end);
  }
  std::vector<std::vector<uint8_t>> AllBytes() {
    std::vector<std::vector<uint8_t>> all;
    for (int32_t i = 0; i < 4; ++i) all.push_back(ListBytes(i));
    return all;
  }

  decltype(gUserInterface.GetFrontWindowKind) savedFront_ = nullptr;
};

// What a copy of start..end holds of a track: notes cut to the range, a
// note from before it starting at its start.
std::vector<Ev> ClipOf(const std::vector<Ev>& song, int32_t start, int32_t end) {
  std::vector<Ev> clip;
  for (Ev e : song) {
    const int32_t noteEnd = e.time + e.duration;
    if (e.time >= start && e.time < end) {
      if (e.IsNote()) e.duration = std::min(noteEnd, end) - e.time;
      clip.push_back(e);
    } else if (e.IsNote() && e.time < start && noteEnd > start) {
      e.time = start;
      e.duration = std::min(noteEnd, end) - start;
      clip.push_back(e);
    }
  }
  std::stable_sort(clip.begin(), clip.end(), [](const Ev& a, const Ev& b) { return a.time < b.time; });
  return clip;
}
// A track after Clear of start..end (shift 0) or Delete Time (shift < 0).
std::vector<Ev> ClearedOf(const std::vector<Ev>& song, int32_t start, int32_t end, int32_t shift) {
  std::vector<Ev> out, tails;
  for (Ev e : song) {
    const int32_t noteEnd = e.time + e.duration;
    if (e.time >= start && e.time < end) {
      if (e.IsNote() && noteEnd > end) out.push_back({end + shift, e.status, e.data1, e.data2, e.release, noteEnd - end});
    } else if (e.time >= end) {
      e.time += shift;
      out.push_back(e);
    } else {
      if (e.IsNote() && noteEnd > start) {
        if (noteEnd <= end) {
          e.duration = start - e.time;
        } else if (shift != 0) {
          e.duration += shift;
        } else {
          tails.push_back({end, e.status, e.data1, e.data2, e.release, noteEnd - end});
          e.duration = start - e.time;
        }
      }
      out.push_back(e);
    }
  }
  out.insert(out.end(), tails.begin(), tails.end());
  std::stable_sort(out.begin(), out.end(), [](const Ev& a, const Ev& b) { return a.time < b.time; });
  return out;
}
// The clip moved from its start to `at`, cut to its length there.
std::vector<Ev> Placed(std::vector<Ev> clip, int32_t clipStart, int32_t at) {
  for (Ev& e : clip) e.time += at - clipStart;
  return clip;
}
// `track` with the placed clip merged in (the track's events first at equal
// times).
std::vector<Ev> Merged(std::vector<Ev> track, const std::vector<Ev>& placed) {
  track.insert(track.end(), placed.begin(), placed.end());
  std::stable_sort(track.begin(), track.end(), [](const Ev& a, const Ev& b) { return a.time < b.time; });
  return track;
}
std::vector<Ev> Inserted(const std::vector<Ev>& song, int32_t at, int32_t length) {
  std::vector<Ev> out, tails;
  for (Ev e : song) {
    if (e.time >= at) {
      e.time += length;
    } else if (e.IsNote() && e.time + e.duration > at) {
      tails.push_back({at + length, e.status, e.data1, e.data2, e.release, e.time + e.duration - at});
      e.duration = at - e.time;
    }
    out.push_back(e);
  }
  out.insert(out.end(), tails.begin(), tails.end());
  std::stable_sort(out.begin(), out.end(), [](const Ev& a, const Ev& b) { return a.time < b.time; });
  return out;
}

TEST_F(EditMenu, CutAndPasteMoveTheRangeBetweenTracksInOneUndoStepEach) {
  struct Case {
    const char* name;
    int16_t pasteItem;
    uint16_t modifiers;
    int32_t firstTarget;  // tracks firstTarget, firstTarget + 1 take tracks 0 and 1
    int32_t at;
  };
  const Case cases[] = {
      {"paste two tracks lower", kPaste, 0, 2, 3001},
      {"paste over the same tracks later", kPaste, 0, 0, 1501},
      {"merge data two tracks lower", kMerge, 0, 2, 1901},
      {"paste opening a gap", kPaste, kModifierOption, 2, 1901},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Give(0, Song(60));
    Give(1, Song(70));
    Give(2, Song(40));
    Give(3, Song(50));
    const auto original = AllBytes();
    std::vector<std::vector<Ev>> songs = {Song(60), Song(70), Song(40), Song(50)};

    Select(0, 1, S, E);
    DoEditMenuCommand(kCut);
    for (int32_t i : {0, 1}) {
      EXPECT_EQ(Read(i), ClearedOf(songs[size_t(i)], S, E, 0)) << "cut track " << i;
      songs[size_t(i)] = ClearedOf(songs[size_t(i)], S, E, 0);
    }
    const auto afterCut = AllBytes();

    Select(c.firstTarget, c.firstTarget + 1, c.at, c.at + 10);
    gKeyModifiers = c.modifiers;
    DoEditMenuCommand(c.pasteItem);
    gKeyModifiers = 0;
    const int32_t length = E - S;
    for (int32_t k : {0, 1}) {
      const int32_t target = c.firstTarget + k;
      const std::vector<Ev> clip = Placed(ClipOf(k == 0 ? Song(60) : Song(70), S, E), S, c.at);
      std::vector<Ev> expected = songs[size_t(target)];
      if (c.modifiers & kModifierOption) expected = Inserted(expected, c.at, length);
      if (c.pasteItem == kPaste) expected = ClearedOf(expected, c.at, c.at + length, 0);
      EXPECT_EQ(Read(target), Merged(expected, clip)) << "target " << target;
    }
    EXPECT_EQ(gSelectionStartTick, c.at);
    EXPECT_EQ(gSelectionEndTick, c.at + length) << "the range is the pasted span";

    UndoLastStep();
    EXPECT_EQ(AllBytes(), afterCut) << "one undo takes the paste back";
    UndoLastStep();
    EXPECT_EQ(AllBytes(), original) << "a second undo takes the cut back";
  }
}

// Paste in the Graphic Editor replaces what the lane shows of the target
// span, selected or not, as in the Tracks window; Merge Data keeps it.
TEST_F(EditMenu, PasteInTheGraphicEditorReplacesTheUnselectedEventsOfTheSpan) {
  for (const int16_t item : {kPaste, kMerge}) {
    SCOPED_TRACE(item == kPaste ? "paste" : "merge data");
    gFrontKind = kKindTracks;
    Give(0, Song(60));
    Give(2, Song(40));
    Select(0, 0, S, E);
    DoEditMenuCommand(kCopy);
    gFrontKind = kKindGraphicEditor;
    constexpr int32_t kAt = 1501;
    Select(2, 2, kAt, kAt + 10);
    DoEditMenuCommand(item);
    std::vector<Ev> expected = Song(40);
    if (item == kPaste) expected = ClearedOf(expected, kAt, kAt + E - S, 0);
    EXPECT_EQ(Read(2), Merged(expected, Placed(ClipOf(Song(60), S, E), S, kAt)));
  }
}

// Paste in a data lane turns the clip into the lane's data: each tick's
// first event of the clip gives one 14-bit value (a note's velocity, a
// controller's value x 128), written as the lane's kind at its place in the
// pasted span, after the lane's own data of the span went (Merge Data keeps
// it). Lanes of other kinds stay as they were; one undo step.
TEST_F(EditMenu, PasteInADataLaneWritesTheClipsValuesAsTheLanesData) {
  static int16_t sLane = 0;
  const auto savedLaneIndex = gEditFocusHooks.LaneValueIndex;
  const uint8_t savedLaneKind = gLaneKind;
  gEditFocusHooks.LaneValueIndex = [] { return sLane; };
  gLaneKind = kLaneController;
  gLaneController = 10;
  gLanePolyNote = 62;
  constexpr int32_t kAt = 3001;
  constexpr int32_t kLength = E - S;
  // The clip of track 0: two notes at S (the one from before the range
  // first), a controller, a note; as (offset into the clip, 14-bit value).
  struct Value {
    int32_t offset, value;
  };
  const std::vector<Value> values = {{0, 91 * 128}, {1200 - S, 100 * 128}, {1700 - S, 93 * 128}};
  // The target: the lane's data before, inside and after the span, and
  // what is not the lane's.
  const std::vector<Ev> target = {NoteEv(2900, 40, 80, 50), ShortEv(2950, 0xB0, 10, 1), ShortEv(3100, 0xB0, 10, 2),
                                  ShortEv(3100, 0xB0, 11, 3), ShortEv(3100, 0xE0, 0, 4),  ShortEv(3200, 0xD0, 5, 0),
                                  ShortEv(3300, 0xC0, 6, 0),  ShortEv(3400, 0xA0, 62, 7), ShortEv(3400, 0xA0, 61, 8),
                                  NoteEv(3500, 41, 81, 60),   ShortEv(kAt + kLength, 0xB0, 10, 9)};
  struct Case {
    const char* name;
    int16_t lane;
    int16_t item;
    // The event the lane writes for a value, and whether a target event is
    // the lane's.
    Ev (*written)(int32_t time, int32_t v);
    bool (*isLanes)(const Ev& e);
  };
  const Case cases[] = {
      {"pitch bend", 0, kPaste, [](int32_t t, int32_t v) { return ShortEv(t, 0xE0, uint8_t(v & 127), uint8_t(v >> 7)); },
       [](const Ev& e) { return e.status == 0xE0; }},
      {"controller", 1, kPaste, [](int32_t t, int32_t v) { return ShortEv(t, 0xB0, 10, uint8_t(v >> 7)); },
       [](const Ev& e) { return e.status == 0xB0 && e.data1 == 10; }},
      {"controller merged", 1, kMerge, [](int32_t t, int32_t v) { return ShortEv(t, 0xB0, 10, uint8_t(v >> 7)); },
       [](const Ev&) { return false; }},
      {"channel pressure", 3, kPaste, [](int32_t t, int32_t v) { return ShortEv(t, 0xD0, uint8_t(v >> 7), 128); },
       [](const Ev& e) { return e.status == 0xD0; }},
      {"program", 4, kPaste, [](int32_t t, int32_t v) { return ShortEv(t, 0xC0, uint8_t(v >> 7), 128); },
       [](const Ev& e) { return e.status == 0xC0; }},
      {"poly after-touch", 5, kPaste, [](int32_t t, int32_t v) { return ShortEv(t, 0xA0, 62, uint8_t(v >> 7)); },
       [](const Ev& e) { return e.status == 0xA0 && e.data1 == 62; }},
  };
  Select(0, 0, S, E);
  DoEditMenuCommand(kCopy);
  gFrontKind = kKindGraphicEditor;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sLane = c.lane;
    Give(2, target);
    const auto before = AllBytes();
    Select(2, 2, kAt, kAt);
    DoEditMenuCommand(c.item);
    std::vector<Ev> expected;
    for (const Ev& e : target) {
      if (!(c.isLanes(e) && e.time >= kAt && e.time < kAt + kLength)) expected.push_back(e);
    }
    for (const Value& v : values) expected.push_back(c.written(kAt + v.offset, v.value));
    std::stable_sort(expected.begin(), expected.end(), [](const Ev& a, const Ev& b) { return a.time < b.time; });
    EXPECT_EQ(Read(2), expected);
    EXPECT_EQ(Read(0), Song(60)) << "the source stays";
    UndoLastStep();
    EXPECT_EQ(AllBytes(), before);
  }
  // The velocity lane takes no values: nothing changes.
  sLane = 2;
  Give(2, target);
  Select(2, 2, kAt, kAt);
  DoEditMenuCommand(kPaste);
  EXPECT_EQ(Read(2), target);

  // The tempo lane: v x 2400 / 16384 tenths of BPM (rounded), the tempo
  // events of the span replaced; the master-volume lane v >> 7.
  auto conductor = [](uint8_t type) {
    std::vector<std::pair<int32_t, int32_t>> out;
    for (const ConductorEvent* e = GetConductorList(gCurrentSection); e->type != kConductorEnd; ++e)
      if (e->type == type) out.emplace_back(int32_t(e->time), int32_t(e->value));
    return out;
  };
  for (const bool tempo : {true, false}) {
    SCOPED_TRACE(tempo ? "tempo" : "master volume");
    sLane = tempo ? 6 : 13;
    const uint8_t type = tempo ? kConductorTempo : kConductorMasterVolume;
    for (const int32_t tick : {kAt - 1, kAt + 50, kAt + kLength}) {
      ConductorEvent e{};
      e.type = type;
      e.value = uint16_t(tempo ? 1000 : 20);
      ASSERT_EQ(PutConductorEvent(tick, &e), noErr);
    }
    const auto given = conductor(type);
    Select(0, 3, kAt, kAt);  // every track: the section's lane is written once
    DoEditMenuCommand(kPaste);
    std::vector<std::pair<int32_t, int32_t>> expected = {given.front(), given.back()};
    for (const Value& v : values) {
      const int32_t value = tempo ? std::clamp(int32_t(std::lround(v.value * 2400.0 / 16384.0)), 120, 4500) : v.value >> 7;
      expected.emplace_back(kAt + v.offset, value);
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(conductor(type), expected);
    UndoLastStep();
    EXPECT_EQ(conductor(type), given);
  }
  gEditFocusHooks.LaneValueIndex = savedLaneIndex;
  gLaneKind = savedLaneKind;
}

// The services other commands copy through: a range of the current track
// pasted elsewhere in it, and a range of another list (or the track's own)
// copied into the track's list, merged or replacing, with every pitch
// whatever the note filter; the user's clipboard, the edit range and the
// note range stay as they were.
TEST_F(EditMenu, CopyServicesPasteARangeThroughAClipboardOfTheirOwn) {
  Select(1, 1, 400, 1000);
  DoEditMenuCommand(kCopy);  // the user's clipboard
  const std::vector<Ev> userClip = Read(ClipboardTrackOfNumber(1));
  constexpr int32_t kAt = 3001;
  const std::vector<Ev> other = {NoteEv(950, 30, 70, 200), ShortEv(1100, 0xB0, 1, 5), NoteEv(1750, 31, 71, 400)};
  struct Case {
    const char* name;
    bool service;  // CopyEventsWithin, else CopyRangeOfCurrentTrack
    bool fromOther, merge;
  };
  const Case cases[] = {
      {"range of the track", false, false, false},
      {"events within the track, replacing", true, false, false},
      {"events of another list, merged", true, true, true},
      {"events of another list, replacing", true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Give(0, Song(60));
    SelectTrackNumber(0);
    // The editor's filter takes one pitch only; the services take all.
    gNoteRangeLow = gNoteRangeHigh = 62;
    gEventWalkFilter2 = IsNoteInRange;
    SelectRange(7, 9);
    const std::vector<Ev> source = c.fromOther ? other : Song(60);
    Handle otherList = 0;
    if (c.fromOther) {
      std::vector<uint8_t> bytes = Bytes(other);
      bytes.resize(bytes.size() + kEventEndRecordSize, 0);
      ASSERT_EQ(TbHandleFromBytes(bytes.data(), &otherList, int32_t(bytes.size())), noErr);
    }
    if (c.service) {
      ASSERT_EQ(CopyEventsWithin(TrackAt(0)->eventList, otherList, S, E, kAt - S, c.merge), noErr);
    } else {
      ASSERT_TRUE(CopyRangeOfCurrentTrack(S, E, kAt));
    }
    const std::vector<Ev> clip = Placed(ClipOf(source, S, E), S, kAt);
    EXPECT_EQ(Read(0), Merged(c.merge ? Song(60) : ClearedOf(Song(60), kAt, kAt + (E - S), 0), clip));
    EXPECT_EQ(gSelectionStartTick, 7);
    EXPECT_EQ(gSelectionEndTick, 9);
    EXPECT_EQ(gNoteRangeLow, 62);
    EXPECT_EQ(gNoteRangeHigh, 62);
    EXPECT_EQ(gEventWalkFilter2, IsNoteInRange);
    ASSERT_NE(ClipboardTrackOfNumber(1), nullptr);
    EXPECT_EQ(Read(ClipboardTrackOfNumber(1)), userClip) << "the user's clipboard is as it was";
    if (otherList != 0) TbHandleDispose(otherList);
  }
  gNoteRangeLow = kNoPitchRangeLow;
  gNoteRangeHigh = kNoPitchRangeHigh;
  InstallTrackFilters();
}

// A track that held nothing takes the name of the track its events came
// from, unless that is the default name, and a copy of its drum set; a
// track that held something keeps its own. Undo gives them back.
TEST_F(EditMenu, AnEmptyTrackPastedIntoTakesTheCopiedTracksNameAndDrums) {
  auto nameOf = [this](int32_t index) {
    const Track* t = TrackAt(index);
    std::string name(reinterpret_cast<const char*>(t->name), sizeof t->name);
    return name.substr(0, name.find_last_not_of(' ') + 1);
  };
  const uint8_t bass[] = "\x04" "Bass";
  const uint8_t keys[] = "\x04" "Keys";
  SetTrackName(TrackAt(2), keys);
  struct Case {
    const char* name;
    bool named;          // the copied track has a name of its own
    int32_t target;
    std::string expected;
  };
  // A track given its first events is named by default otherwise.
  const std::string byDefault(reinterpret_cast<const char*>(GetDefaultName() + 1), GetDefaultName()[0]);
  const std::vector<uint8_t> drums = {1, 2, 3, 4, 5, 6, 7, 8};
  ASSERT_EQ(TbHandleFromBytes(drums.data(), &TrackAt(0)->drumSet, int32_t(drums.size())), noErr);
  TrackAt(0)->stateFlags |= kTrackStateHasDrumSet;
  for (const Case& c : {Case{"empty target", true, 3, "Bass"}, Case{"target with events", true, 2, "Keys"},
                        Case{"source of the default name", false, 3, byDefault}}) {
    SCOPED_TRACE(c.name);
    SetTrackName(TrackAt(0), c.named ? bass : GetDefaultName());
    if (c.target == 2) Give(2, Song(40));
    const std::string before = nameOf(c.target);
    Select(0, 0, S, E);
    DoEditMenuCommand(kCopy);
    Select(c.target, c.target, 3001, 3001);
    DoEditMenuCommand(kPaste);
    EXPECT_EQ(nameOf(c.target), c.expected);
    const Handle set = TrackAt(c.target)->drumSet;
    if (c.target == 3) {
      ASSERT_NE(set, Handle(0));
      EXPECT_NE(set, TrackAt(0)->drumSet) << "a copy of its own";
      const auto* bytes = static_cast<const uint8_t*>(TbHandleDeref(set));
      EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + TbHandleSize(set)), drums);
      EXPECT_NE(TrackAt(c.target)->stateFlags & kTrackStateHasDrumSet, 0);
    } else {
      EXPECT_EQ(set, Handle(0));
    }
    UndoLastStep();
    EXPECT_EQ(nameOf(c.target), before);
    EXPECT_EQ(TrackAt(c.target)->drumSet, Handle(0));
  }
}

TEST_F(EditMenu, CopyTakesOnlyThePartOfANoteInsideTheRange) {
  for (const bool byStart : {false, true}) {
    SCOPED_TRACE(byStart ? "notes by their start" : "notes cut at the range");
    gEditOptions = byStart ? kEditOptionByStart : 0;
    Select(0, 0, S, E);
    DoEditMenuCommand(kCopy);
    std::vector<Ev> expected;
    if (byStart) {
      for (const Ev& e : Song(60)) {
        if (e.time >= S && e.time < E) expected.push_back(e);
      }
    } else {
      expected = ClipOf(Song(60), S, E);
    }
    ASSERT_NE(ClipboardTrackOfNumber(0), nullptr);
    EXPECT_EQ(Read(ClipboardTrackOfNumber(0)), expected);
    EXPECT_EQ(Read(0), Song(60)) << "a copy changes nothing";
  }
}

TEST_F(EditMenu, ClearDeleteTimeAndInsertTimeEachTakeOneUndoStep) {
  struct Case {
    const char* name;
    int16_t item;
    uint16_t modifiers;
    std::vector<Ev> (*expected)(const std::vector<Ev>& song);
  };
  const Case cases[] = {
      {"clear", kClear, 0, [](const std::vector<Ev>& s) { return ClearedOf(s, S, E, 0); }},
      {"delete time", kDeleteTime, 0, [](const std::vector<Ev>& s) { return ClearedOf(s, S, E, S - E); }},
      {"cut with option closes the gap", kCut, kModifierOption,
       [](const std::vector<Ev>& s) { return ClearedOf(s, S, E, S - E); }},
      {"insert time", kInsertTime, 0, [](const std::vector<Ev>& s) { return Inserted(s, S, E - S); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Give(0, Song(60));
    Give(1, Song(70));
    const auto before = AllBytes();
    Select(0, 0, S, E);
    gKeyModifiers = c.modifiers;
    DoEditMenuCommand(c.item);
    gKeyModifiers = 0;
    EXPECT_EQ(Read(0), c.expected(Song(60)));
    EXPECT_EQ(Read(1), Song(70)) << "an unselected track stays";
    UndoLastStep();
    EXPECT_EQ(AllBytes(), before);
  }
}

TEST_F(EditMenu, DuplicatePutsACopyAfterTheRangeAndKeepsTheClipboard) {
  Select(1, 1, 400, 1000);
  DoEditMenuCommand(kCopy);  // the user's clipboard: track 1 at 400..1000
  const std::vector<Ev> userClip = Read(ClipboardTrackOfNumber(1));
  ASSERT_EQ(userClip, ClipOf(Song(70), 400, 1000));
  Select(0, 0, S, E);
  const auto before = AllBytes();
  DoEditMenuCommand(kDuplicate);
  const std::vector<Ev> clip = Placed(ClipOf(Song(60), S, E), S, E);
  EXPECT_EQ(Read(0), Merged(ClearedOf(Song(60), E, E + (E - S), 0), clip));
  EXPECT_EQ(gSelectionStartTick, E);
  EXPECT_EQ(gSelectionEndTick, 2 * E - S) << "the copy is selected";
  ASSERT_NE(ClipboardTrackOfNumber(1), nullptr);
  EXPECT_EQ(Read(ClipboardTrackOfNumber(1)), userClip) << "the user's clipboard is as it was";
  UndoLastStep();
  EXPECT_EQ(AllBytes(), before);
}

TEST_F(EditMenu, AClipPastesIntoAnotherSong) {
  Select(0, 0, S, E);
  DoEditMenuCommand(kCopy);
  const std::vector<Ev> clip = ClipOf(Song(60), S, E);
  // Another song: every section of the first goes, the clipboard stays.
  CommandSong::TearDown();
  MakeCommandSong(2);
  Select(1, 1, 5001, 5001);
  DoEditMenuCommand(kPaste);
  ASSERT_NE(ClipboardTrackOfNumber(0), nullptr);
  EXPECT_EQ(Read(1), Placed(clip, S, 5001));
  EXPECT_EQ(Read(0), std::vector<Ev>{});
}

TEST_F(EditMenu, DeleteTrackRemovesTheSelectedTracksInOneUndoStep) {
  Give(2, Song(40));
  Give(3, Song(50));
  const auto before = AllBytes();
  Select(1, 2, S, E);
  DoEditMenuCommand(kDeleteTrack);
  ASSERT_EQ(gCurrentSection->trackCount, 2);
  EXPECT_EQ(TrackAt(0)->number, 0);
  EXPECT_EQ(TrackAt(1)->number, 3);
  EXPECT_EQ(Read(0), Song(60));
  EXPECT_EQ(Read(1), Song(50));
  UndoLastStep();
  ASSERT_EQ(gCurrentSection->trackCount, 4);
  EXPECT_EQ(AllBytes(), before);
  // Every track selected: the section keeps its first, emptied.
  Select(0, 3, S, E);
  DoEditMenuCommand(kDeleteTrack);
  ASSERT_EQ(gCurrentSection->trackCount, 1);
  EXPECT_EQ(Read(0), std::vector<Ev>{});
}

TEST_F(EditMenu, ADraggedSelectionMovesOrWithAltCopiesInOneUndoStep) {
  for (const uint16_t modifiers : {uint16_t(0), kModifierOption, uint16_t(kModifierOption | kModifierControl)}) {
    SCOPED_TRACE(modifiers);
    Give(0, Song(60));
    Give(1, Song(70));
    Give(2, Song(40));
    Give(3, Song(50));
    const auto before = AllBytes();
    Select(0, 1, S, E);
    gKeyModifiers = modifiers;
    const PositionRecord start{3001, 0, 0.0f}, end{3001 + (E - S), 0, 0.0f};
    EXPECT_EQ(MoveSelectedEvents(2, 3, &start, &end, false), noErr);
    gKeyModifiers = 0;
    const bool copies = modifiers == kModifierOption;
    for (int32_t k : {0, 1}) {
      const std::vector<Ev> song = k == 0 ? Song(60) : Song(70);
      EXPECT_EQ(Read(k), copies ? song : ClearedOf(song, S, E, 0)) << "source " << k;
      const std::vector<Ev> target = k == 0 ? Song(40) : Song(50);
      EXPECT_EQ(Read(2 + k), Merged(ClearedOf(target, 3001, 3001 + (E - S), 0), Placed(ClipOf(song, S, E), S, 3001)))
          << "target " << 2 + k;
    }
    EXPECT_EQ(gSelectionStartTick, 3001);
    EXPECT_EQ(gSelectionEndTick, 3001 + (E - S));
    EXPECT_EQ(gTrackSelection.first, 2);
    UndoLastStep();
    EXPECT_EQ(AllBytes(), before) << "one undo takes back both the tracks left and the tracks landed on";
  }
}

// The numbers of the section's tracks, in order.
std::vector<int32_t> TrackNumbers() {
  std::vector<int32_t> out;
  for (int32_t i = 0; i < gCurrentSection->trackCount; ++i) out.push_back(GetTrackByIndex(i)->number);
  return out;
}

// The song's four tracks made as the program makes new tracks (so that an
// emptied one is a fresh track but for its number), 0 and 1 with events.
class EditMenuFreshTracks : public EditMenu {
 protected:
  void SetUp() override {
    EditMenu::SetUp();
    if (HasFatalFailure()) return;
    for (int32_t i = 0; i < 4; ++i) {
      SetCurrentTrackIndex(i);
      ClearTrackContents(nullptr);
      InitCurrentTrack(kTrackRecordSize, i);
    }
    SetCurrentTrackIndex(0);
    Give(0, Song(60));
    Give(1, Song(70));
  }
};

// A Clear or Cut of every track that has events, in the Tracks window,
// takes away the tracks left holding nothing (a named one stays through a
// Clear, whose tracks keep their names, and the section keeps one track);
// of some tracks only it takes none. One undo gives every track back with
// its events.
TEST_F(EditMenuFreshTracks, AClearOfWholeTracksTakesTheTracksLeftEmpty) {
  struct Case {
    const char* name;
    int16_t item;
    int32_t lastTrack, start, end;
    std::vector<int32_t> left;
  };
  const Case cases[] = {
      {"whole range, Clear", kClear, 1, 1, 40000, {0}},
      {"whole range, Cut", kCut, 1, 1, 40000, {0}},
      // Tracks 0 and 1 keep their other events; the empty 2 and 3 go.
      {"part of the range", kClear, 1, S, E, {0, 1}},
      {"one track of two with events", kClear, 0, 1, 40000, {0, 1, 2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetCurrentTrackIndex(0);
    const uint8_t piano[] = "\x05Piano";
    SetCurrentTrackName(piano);
    const auto before = AllBytes();
    Select(0, c.lastTrack, c.start, c.end);
    DoEditMenuCommand(c.item);
    EXPECT_EQ(TrackNumbers(), c.left);
    if (c.start == 1) EXPECT_EQ(Read(0), std::vector<Ev>{});
    if (c.start == S) EXPECT_EQ(Read(1), ClearedOf(Song(70), S, E, 0));
    UndoLastStep();
    ASSERT_EQ(TrackNumbers(), (std::vector<int32_t>{0, 1, 2, 3}));
    EXPECT_EQ(AllBytes(), before);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(TrackAt(0)->name), 5), "Piano");
  }
}

// A drag of whole tracks moves their events as a cut and a paste would,
// and the tracks it leaves empty go once the paste has landed; the tracks
// it lands on stay, and so do the empty tracks it did not move from. One
// undo gives every track back.
TEST_F(EditMenuFreshTracks, ADragOfWholeTracksKeepsTheTracksItLandsOn) {
  const auto before = AllBytes();
  Select(0, 1, 1, 40000);
  const PositionRecord start{1, 0, 0.0f}, end{40000, 0, 0.0f};
  ASSERT_EQ(MoveSelectedEvents(2, 3, &start, &end, false), noErr);
  EXPECT_EQ(TrackNumbers(), (std::vector<int32_t>{2, 3}));
  EXPECT_EQ(Read(0), Song(60));
  EXPECT_EQ(Read(1), Song(70));
  UndoLastStep();
  ASSERT_EQ(TrackNumbers(), (std::vector<int32_t>{0, 1, 2, 3}));
  EXPECT_EQ(AllBytes(), before);
  // Onto itself one track lower: track 1 is left and landed on, and stays.
  Give(1, {});
  const auto second = AllBytes();
  Select(0, 0, 1, 40000);
  ASSERT_EQ(MoveSelectedEvents(1, 1, &start, &end, false), noErr);
  EXPECT_EQ(TrackNumbers(), (std::vector<int32_t>{1, 2, 3}));
  EXPECT_EQ(Read(0), Song(60));
  UndoLastStep();
  EXPECT_EQ(AllBytes(), second);
}

// Insert Time of some tracks changes those that hold something: events,
// or automation alone (its points after the start move by the inserted
// time); a selected track with an empty list keeps its end.
TEST_F(EditMenu, InsertTimeLeavesASelectedTrackThatHoldsNothing) {
  constexpr float kRate = 48000.0f;
  auto frame = [](int32_t tick) { return int64_t(std::floor(double(tick - 1) / 768.0 * kRate + 0.5)); };
  Give(2, {});
  TrackAt(2)->endTick = 3000;
  Handle data = 0;
  ASSERT_EQ(NewAudioChannelData(&data, kRate), noErr);
  Handle list = 0;
  ASSERT_EQ(AddAutomationPoint(&list, 100, frame(1500), 64, kAutomationVolume, 0), noErr);
  AudioChannelDataOf(data)->automation = list;
  TrackAt(3)->audioData = data;
  Select(1, 3, S, E);
  DoEditMenuCommand(kInsertTime);
  EXPECT_EQ(Read(1), Inserted(Song(70), S, E - S));
  EXPECT_EQ(TrackAt(2)->endTick, 3000) << "an empty track is not lengthened";
  const auto* point = static_cast<const AutomationEvent*>(TbHandleDeref(AudioChannelDataOf(TrackAt(3)->audioData)->automation));
  EXPECT_NEAR(double(point->time), double(frame(1500 + (E - S))), 2.0) << "a track of automation alone is moved";
  UndoLastStep();
  EXPECT_EQ(TrackAt(2)->endTick, 3000);
  ReleaseAudioData(&TrackAt(3)->audioData);
}

// A paste into a drum track gives each pasted pitch a row of its set (a
// drum track shows a note only on its pitch's row); the rows it had stay
// first. Undo gives the set back as it was.
TEST_F(EditMenu, APasteIntoADrumTrackGivesItsSetARowForEachPitch) {
  DrumSet set{};
  AddPitchToDrumSet(&set, 36);
  Handle drums = 0;
  ASSERT_EQ(TbHandleFromBytes(&set, &drums, int32_t(sizeof set)), noErr);
  TrackAt(2)->drumSet = drums;
  TrackAt(2)->stateFlags |= kTrackStateHasDrumSet;
  auto rows = [&] {
    const auto* s = static_cast<const DrumSet*>(TbHandleDeref(TrackAt(2)->drumSet));
    std::vector<int32_t> out;
    for (int32_t p = 0; p < 128; ++p)
      if (s->pitchToRow[p] != 0) out.push_back(p);
    return out;
  };
  const int32_t rowOf36 = static_cast<const DrumSet*>(TbHandleDeref(drums))->pitchToRow[36];
  Select(0, 0, S, E);
  DoEditMenuCommand(kCopy);
  // The clip's pitches: the note from before the range, and those inside.
  std::vector<int32_t> expected = {36};
  for (const Ev& e : ClipOf(Song(60), S, E))
    if (e.IsNote()) expected.push_back(e.data1);
  std::sort(expected.begin(), expected.end());
  Select(2, 2, 3001, 3001);
  DoEditMenuCommand(kPaste);
  EXPECT_EQ(rows(), expected);
  EXPECT_EQ(static_cast<const DrumSet*>(TbHandleDeref(TrackAt(2)->drumSet))->pitchToRow[36], rowOf36);
  UndoLastStep();
  EXPECT_EQ(rows(), std::vector<int32_t>{36});
}

TEST_F(EditMenu, NothingSelectedChangesNothing) {
  const auto before = AllBytes();
  for (const int16_t item : {kCut, kCopy, kClear, kDeleteTime, kInsertTime, kDuplicate}) {
    SCOPED_TRACE(item);
    Select(0, 1, S, S);
    DoEditMenuCommand(item);
    EXPECT_EQ(AllBytes(), before);
  }
  EXPECT_EQ(GetClipboardInfo(), nullptr);
  Select(0, 1, S, S);
  DoEditMenuCommand(kSelectAll);
  EXPECT_EQ(gSelectionStartTick, 1);
  const int32_t length = gCurrentSection->sectionLength;
  EXPECT_EQ(gSelectionEndTick, length);
}

// Merge Tracks to New: the selected tracks' range merged into a new track,
// the only one selected afterwards; with Option the range leaves its
// tracks. The user's clipboard stays; one undo step takes the track away.
TEST_F(EditMenu, MergeTracksToNewMakesOneTrackOfTheSelectedOnes) {
  Select(3, 3, 400, 1000);
  DoEditMenuCommand(kCopy);  // the user's clipboard: track 3, empty
  ASSERT_NE(ClipboardTrackOfNumber(3), nullptr);
  for (const bool option : {false, true}) {
    SCOPED_TRACE(option ? "with Option" : "plain");
    Select(0, 1, S, E);
    const auto before = AllBytes();
    gKeyModifiers = option ? kModifierOption : 0;
    DoEditMenuCommand(kMergeTracksToNew);
    gKeyModifiers = 0;
    ASSERT_EQ(gCurrentSection->trackCount, 5);
    EXPECT_EQ(Read(4), Merged(ClipOf(Song(60), S, E), ClipOf(Song(70), S, E)));
    EXPECT_EQ(Read(0), option ? ClearedOf(Song(60), S, E, 0) : Song(60));
    EXPECT_EQ(Read(1), option ? ClearedOf(Song(70), S, E, 0) : Song(70));
    for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(IsTrackSelected(TrackAt(i)), i == 4) << i;
    EXPECT_NE(ClipboardTrackOfNumber(3), nullptr) << "the user's clipboard is as it was";
    EXPECT_EQ(ClipboardTrackOfNumber(0), nullptr);
    UndoLastStep();
    ASSERT_EQ(gCurrentSection->trackCount, 4);
    EXPECT_EQ(AllBytes(), before);
  }
}

// Delete Time and Insert Time with Alt take every track, selected or not,
// and the conductor's events with them: a tempo inside a deleted range
// goes, a later one moves back by the range; inserted time moves both
// ahead. One undo step gives tracks and conductor back.
TEST_F(EditMenu, DeleteAndInsertTimeWithAltTakeTheWholeSong) {
  struct Tempo {
    int32_t tick, tenths;
    bool operator==(const Tempo& o) const { return tick == o.tick && tenths == o.tenths; }
  };
  for (const Tempo& t : {Tempo{1500, 900}, Tempo{2500, 1500}}) {
    ConductorEvent e{};
    e.type = kConductorTempo;
    e.value = uint16_t(t.tenths);
    ASSERT_EQ(PutConductorEvent(t.tick, &e), noErr);
  }
  auto tempos = [] {
    std::vector<Tempo> out;
    for (const ConductorEvent* e = GetConductorList(gCurrentSection); e != nullptr && e->type != kConductorEnd; ++e)
      if (e->type == kConductorTempo) out.push_back({e->time, e->value});
    return out;
  };
  const std::vector<Tempo> given = tempos();
  ASSERT_EQ(given.size(), 2u);
  const int32_t length = E - S;
  struct Case {
    const char* what;
    int16_t item;
    std::vector<Ev> (*track)(const std::vector<Ev>&);
    Tempo later;
    bool insideKept;
  };
  const Case cases[] = {
      {"delete", kDeleteTime, [](const std::vector<Ev>& song) { return ClearedOf(song, S, E, S - E); },
       {2500 - length, 1500}, false},
      {"insert", kInsertTime, [](const std::vector<Ev>& song) { return Inserted(song, S, E - S); },
       {2500 + length, 1500}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Select(3, 3, S, E);  // an empty track: Alt takes the others all the same
    const auto before = AllBytes();
    gKeyModifiers = kModifierOption;
    DoEditMenuCommand(c.item);
    gKeyModifiers = 0;
    EXPECT_EQ(Read(0), c.track(Song(60)));
    EXPECT_EQ(Read(1), c.track(Song(70)));
    const std::vector<Tempo> now = tempos();
    EXPECT_NE(std::find(now.begin(), now.end(), c.later), now.end());
    const Tempo inside = c.insideKept ? Tempo{1500 + length, 900} : Tempo{1500, 900};
    EXPECT_EQ(std::find(now.begin(), now.end(), inside) != now.end(), c.insideKept);
    EXPECT_TRUE(IsTrackSelected(TrackAt(3)));
    EXPECT_FALSE(IsTrackSelected(TrackAt(0))) << "the selection stays as it was";
    UndoLastStep();
    EXPECT_EQ(AllBytes(), before);
    EXPECT_EQ(tempos(), given);
  }
}

// With Alt the time taken out or put in reaches the automation of every aux
// bus and of the master, as well as the tracks': points inside a deleted
// range go, later ones move back by the range's frames under the tempo map
// before the change (a tempo inside the range counts); inserted time moves
// points from the range start by its frames at the tempo in force before
// it. A list kept in ticks moves by ticks. One undo step gives every list
// back.
TEST_F(EditMenu, DeleteAndInsertTimeWithAltMoveTheAuxAndMasterAutomation) {
  constexpr float kRate = 48000.0f;
  constexpr int32_t kClocksPerQuarter = 384, kDefaultTenths = 1200, kInsideTenths = 900, kInsideTempoTick = 1500;
  ConductorEvent tempo{};
  tempo.type = kConductorTempo;
  tempo.value = uint16_t(kInsideTenths);
  ASSERT_EQ(PutConductorEvent(kInsideTempoTick, &tempo), noErr);
  // The frame of a tick from the tempo formula: 10 x 60 / (tenths x clocks
  // per quarter) seconds a tick, 120.0 until the tempo at 1500, 90.0 after.
  auto frameOf = [&](int32_t tick) {
    auto seconds = [&](int32_t ticks, int32_t tenths) { return ticks * 600.0 / (tenths * kClocksPerQuarter); };
    const double s = tick <= kInsideTempoTick
                         ? seconds(tick - 1, kDefaultTenths)
                         : seconds(kInsideTempoTick - 1, kDefaultTenths) + seconds(tick - kInsideTempoTick, kInsideTenths);
    return int64_t(s * kRate + 0.5);
  };
  const int32_t kMain = 1, kAux = 2;
  MakeOutputs(kMain, kAux);
  // Points before the range, inside it and after it, on the first aux, the
  // master (in frames), the second aux (in ticks) and track 0 (frames).
  const std::vector<int32_t> ticks = {500, 1200, 2000, 3000};
  auto channelWith = [&](bool inTicks) {
    Handle data = TbHandleNewZeroed(kAudioDataSize);
    EXPECT_NE(data, 0u);
    StoreField<float>(TbHandleDeref(data), kAudioDataSampleRate, kRate);
    if (inTicks) StoreField<uint8_t>(TbHandleDeref(data), kAudioDataFlags, kAudioDataAutomationInTicks);
    Handle list = 0;
    for (int32_t t : ticks) {
      EXPECT_EQ(AddAutomationPoint(&list, 100, inTicks ? t : frameOf(t), 64, kAutomationVolume, 0), noErr);
      EXPECT_EQ(AddAutomationPoint(&list, 0, inTicks ? t : frameOf(t), 64, kAutomationSendVolume, 1), noErr);
    }
    StoreField<Handle>(TbHandleDeref(data), kAudioDataAutomation, list);
    return data;
  };
  GetOutputRecord(kMain)->audioData = channelWith(false);
  GetOutputRecord(kMain + 1)->audioData = channelWith(true);
  GetMasterOutput()->audioData = channelWith(false);
  TrackAt(0)->audioData = channelWith(false);
  auto timesOf = [](Handle data) {
    std::vector<int64_t> out;
    const Handle list = LoadField<Handle>(TbHandleDeref(data), kAudioDataAutomation);
    int32_t size = 0;
    const auto* e = static_cast<const AutomationEvent*>(TbHandleDerefSized(list, &size));
    for (int32_t i = 0; i < size / kAutomationEventSize && e[i].time < kAutomationScanLimit; ++i)
      out.push_back(e[i].time);
    return out;
  };
  auto listBytes = [](Handle data) {
    const Handle list = LoadField<Handle>(TbHandleDeref(data), kAudioDataAutomation);
    const auto* p = static_cast<const uint8_t*>(TbHandleDeref(list));
    return std::vector<uint8_t>(p, p + TbHandleSize(list));
  };
  auto owners = [&] {
    return std::vector<Handle>{GetOutputRecord(kMain)->audioData, GetOutputRecord(kMain + 1)->audioData,
                               GetMasterOutput()->audioData, TrackAt(0)->audioData};
  };
  auto allLists = [&] {
    std::vector<std::vector<uint8_t>> out;
    for (Handle h : owners()) out.push_back(listBytes(h));
    return out;
  };
  // Each point twice (volume and send), in time order.
  auto twice = [](const std::vector<int64_t>& times) {
    std::vector<int64_t> out;
    for (int64_t t : times) out.insert(out.end(), {t, t});
    return out;
  };
  const int64_t deletedFrames = frameOf(E) - frameOf(S);
  // Inserted before the tempo event, which moves behind the gap: 120.0.
  const int64_t insertedFrames = int64_t((E - S) * 600.0 / (kDefaultTenths * kClocksPerQuarter) * kRate + 0.5);
  struct Case {
    const char* what;
    int16_t item;
    std::vector<int64_t> frames, inTicks;
  };
  const Case cases[] = {
      {"delete", kDeleteTime,
       twice({frameOf(500), frameOf(2000) - deletedFrames, frameOf(3000) - deletedFrames}),
       twice({500, 2000 - (E - S), 3000 - (E - S)})},
      {"insert", kInsertTime,
       twice({frameOf(500), frameOf(1200) + insertedFrames, frameOf(2000) + insertedFrames,
              frameOf(3000) + insertedFrames}),
       twice({500, 1200 + (E - S), 2000 + (E - S), 3000 + (E - S)})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Select(1, 1, S, E);
    const auto before = allLists();
    gKeyModifiers = kModifierOption;
    DoEditMenuCommand(c.item);
    gKeyModifiers = 0;
    const std::vector<Handle> now = owners();
    for (Handle owner : {now[0], now[2], now[3]}) {
      const std::vector<int64_t> got = timesOf(owner);
      ASSERT_EQ(got.size(), c.frames.size());
      // The program's tempo table keeps milliseconds per tick in 16.16
      // fixed point: a frame either way over these spans.
      for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.frames[i], 1) << i;
    }
    EXPECT_EQ(timesOf(now[1]), c.inTicks);
    UndoLastStep();
    EXPECT_EQ(allLists(), before);
  }
  // Without Alt only the selected track's automation follows its events.
  Select(0, 0, S, E);
  const auto before = allLists();
  DoEditMenuCommand(kDeleteTime);
  const auto after = allLists();
  EXPECT_EQ(after[0], before[0]);
  EXPECT_EQ(after[1], before[1]);
  EXPECT_EQ(after[2], before[2]);
  EXPECT_EQ(timesOf(TrackAt(0)->audioData).size(), 6u);
  for (int32_t i = 0; i <= kMain + kAux; ++i) {
    OutputChannel* output = GetOutputRecord(i);
    if (output->audioData == 0) continue;
    Handle list = LoadField<Handle>(TbHandleDeref(output->audioData), kAudioDataAutomation);
    if (list != 0) TbHandleDispose(list);
    DisposeHandleAndClear(&output->audioData);
  }
}

// A track's audio follows the time taken out or put in: Delete Time takes
// the range's frames out of its region table, Insert Time opens silence of
// the range's frames at its start; the frames come from the tempo formula
// (120.0 BPM, 384 clocks a quarter: 0.5 / 384 s a clock, tick 1 at frame
// 0). With Alt an aux bus's regions follow as well. One undo step gives the
// tables back.
TEST_F(EditMenu, DeleteAndInsertTimeMoveTheTracksAudio) {
  constexpr float kRate = 8000.0f;
  constexpr int64_t kGap = 40000, kSound = 100;
  auto frameOf = [&](int32_t tick) { return int64_t((tick - 1) * 0.5 / 384 * kRate + 0.5); };
  const uint16_t file = EnterTestAudioFile("edit_menu_audio", std::string(size_t(kSound) * 2, '\x10'));
  const Handle table = NewTestRegionTable({{0, 0, uint64_t(kGap), true}, {file, 0, uint64_t(kSound), false}}, 1, 16, kRate);
  TrackAt(0)->audioData = NewTestAudioData(table, FourCC("twos"), 1, 16, kRate);
  auto records = [](Handle channel) {
    std::vector<std::pair<int64_t, bool>> out;  // frames, gap
    const Handle regions = AudioChannelDataOf(channel)->regions;
    for (int32_t i = 0; i < RegionCount(regions); ++i) {
      const AudioRegion& r = static_cast<const AudioRegion*>(TbHandleDeref(regions))[i];
      out.emplace_back(int64_t(r.length), (r.flags & kRegionGap) != 0);
    }
    return out;
  };
  const auto before = records(TrackAt(0)->audioData);
  const int64_t span = frameOf(E) - frameOf(S);
  struct Case {
    const char* what;
    int16_t item;
    int64_t gap;
  };
  const Case cases[] = {{"delete", kDeleteTime, kGap - span}, {"insert", kInsertTime, kGap + span}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Select(0, 0, S, E);
    DoEditMenuCommand(c.item);
    EXPECT_EQ(records(TrackAt(0)->audioData), (std::vector<std::pair<int64_t, bool>>{{c.gap, true}, {kSound, false}}));
    UndoLastStep();
    EXPECT_EQ(records(TrackAt(0)->audioData), before);
  }
  // With Alt, an aux bus's table too.
  MakeOutputs(1, 1);
  GetOutputRecord(1)->audioData = NewTestAudioData(
      NewTestRegionTable({{0, 0, uint64_t(kGap), true}, {file, 0, uint64_t(kSound), false}}, 1, 16, kRate),
      FourCC("twos"), 1, 16, kRate);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.what) + " with Alt");
    Select(0, 0, S, E);
    gKeyModifiers = kModifierOption;
    DoEditMenuCommand(c.item);
    gKeyModifiers = 0;
    EXPECT_EQ(records(GetOutputRecord(1)->audioData),
              (std::vector<std::pair<int64_t, bool>>{{c.gap, true}, {kSound, false}}));
    EXPECT_EQ(records(TrackAt(0)->audioData), (std::vector<std::pair<int64_t, bool>>{{c.gap, true}, {kSound, false}}));
    UndoLastStep();
    EXPECT_EQ(records(GetOutputRecord(1)->audioData), before);
  }
  Handle aux = GetOutputRecord(1)->audioData;
  TbHandleDispose(AudioChannelDataOf(aux)->regions);
  DisposeHandleAndClear(&GetOutputRecord(1)->audioData);
  ReleaseTestAudioFiles();
}


// Copy takes a track's audio of the range with the events; Paste puts it
// in place of as many frames at the paste point of another audio track
// (across the end of a region and a gap there), Merge Data adds it to the
// audio there held inside full scale, and with A held as the paste starts
// modulates it by the audio there. Every paste is one undo step that gives
// the table back; the frames come from the tempo formula (120.0 BPM, 384
// clocks a quarter, tick 1 at frame 0). Audio of another format is refused
// with its message and changes nothing.
class EditMenuAudio : public EditMenu {
 protected:
  static constexpr float kRate = 800.0f;
  static constexpr int kFrames = 2000;
  static constexpr int32_t kPasteTick = 601;
  void SetUp() override {
    EditMenu::SetUp();
    if (HasFatalFailure()) return;
    savedHooks_ = gAudioFilesHooks;
    WireAudioFiles();
    song_ = std::make_unique<EditOutputSong>("edit_menu_clip_audio");
    for (int f = 0; f < kFrames; ++f) {
      a_.push_back(int(std::trunc(25000 * std::sin(2 * M_PI * f / 97.0))));
      b_.push_back(int(std::trunc(20000 * std::sin(2 * M_PI * f / 61.0))) + f % 3);
    }
    const uint16_t fileA = EnterTestAudioFile("edit_menu_clip_a", BigEndian16(a_));
    const uint16_t fileB = EnterTestAudioFile("edit_menu_clip_b", BigEndian16(b_));
    TrackAt(0)->audioData =
        NewTestAudioData(NewTestRegionTable({{fileA, 0, kFrames, false}}, 1, 16, kRate), FourCC("twos"), 1, 16, kRate);
    // A region that ends inside the paste, a gap, a region after it.
    TrackAt(1)->audioData = NewTestAudioData(
        NewTestRegionTable({{fileB, 0, 1300, false}, {0, 0, 300, true}, {fileB, 1600 * 2, 400, false}}, 1, 16, kRate),
        FourCC("twos"), 1, 16, kRate);
    TrackAt(0)->kind = kTrackKindAudio;
    TrackAt(1)->kind = kTrackKindAudio;
    there_ = b_;
    std::fill(there_.begin() + 1300, there_.begin() + 1600, 0);
  }
  void TearDown() override {
    WinInputReset();
    TimeUseVirtualClock(false);
    EditMenu::TearDown();
    ReleaseTestAudioFiles();
    gAudioFilesHooks = savedHooks_;
    song_.reset();
  }
  // The range set as the windows set it, its frame positions with it.
  void SelectOn(int32_t track, int32_t start, int32_t end) {
    Select(track, track, start, end);
    SetRangeTicks(start, end);
  }
  static int64_t FrameOf(int32_t tick) { return int64_t((tick - 1) * 0.5 / 384 * kRate + 0.5); }
  std::vector<int> Samples(int32_t track) {
    const Handle audio = TrackAt(track)->audioData;
    const auto frames = int(RegionTableFrames(AudioChannelDataOf(audio)->regions));
    return ReadTestTrackSamples16(audio, frames, 1);
  }
  // Track 1 as a paste of the copied frames leaves it: each frame of the
  // clip combined with the frame there, then trailing silence dropped.
  template <class Combine>
  std::vector<int> Pasted(Combine combine) const {
    std::vector<int> out = there_;
    const int64_t at = FrameOf(kPasteTick), from = FrameOf(S), frames = FrameOf(E) - FrameOf(S);
    for (int64_t i = 0; i < frames; ++i) out[size_t(at + i)] = combine(there_[size_t(at + i)], a_[size_t(from + i)]);
    while (!out.empty() && out.back() == 0) out.pop_back();
    return out;
  }

  AudioFilesHooks savedHooks_ = gAudioFilesHooks;
  std::unique_ptr<EditOutputSong> song_;
  std::vector<int> a_, b_, there_;
};

// Where two sample runs part: their lengths and the first frame that
// differs, so a failure says where the paste went wrong.
::testing::AssertionResult SameSamples(const std::vector<int>& actual, const std::vector<int>& expected) {
  for (size_t f = 0; f < std::min(actual.size(), expected.size()); ++f) {
    if (actual[f] != expected[f]) {
      return ::testing::AssertionFailure() << "frame " << f << ": " << actual[f] << " instead of " << expected[f];
    }
  }
  if (actual.size() != expected.size()) {
    return ::testing::AssertionFailure() << actual.size() << " frames instead of " << expected.size();
  }
  return ::testing::AssertionSuccess();
}

TEST_F(EditMenuAudio, PasteReplacesMergeDataMixesAndAModulatesEachOneUndoStep) {
  SelectOn(0, S, E);
  DoEditMenuCommand(kCopy);
  const Track* clip = ClipboardTrackOfNumber(0);
  ASSERT_NE(clip, nullptr);
  ASSERT_NE(clip->audioData, Handle(0));
  EXPECT_EQ(RegionTableFrames(AudioChannelDataOf(clip->audioData)->regions), FrameOf(E) - FrameOf(S));
  const std::vector<int> before = Samples(1);
  ASSERT_EQ(before, there_);
  const auto clampToFullScale = [](double v) { return int(std::trunc(std::clamp(v, -32768.0, 32767.0))); };
  int previousSign = 0;
  const auto modulated = [&](int d, int s) {
    if (d == 0) return s;
    const int sign = d < 0 ? -1 : 1;
    const bool turned = previousSign != 0 && previousSign != sign;
    previousSign = sign;
    return turned ? 0 : clampToFullScale(s * sign * std::log10(std::abs(d)) * 0.25);
  };
  struct Case {
    const char* what;
    int16_t item;
    bool holdA;
    std::vector<int> expected;
  };
  const Case cases[] = {
      {"paste", kPaste, false, Pasted([](int, int s) { return s; })},
      {"merge", kMerge, false, Pasted([&](int d, int s) { return clampToFullScale(double(d) + s); })},
      {"merge holding A", kMerge, true, Pasted(modulated)},
      // A plain paste never looks at the key.
      {"paste holding A", kPaste, true, Pasted([](int, int s) { return s; })},
  };
  TimeUseVirtualClock(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WinScriptKey(TimeMilliseconds(), 'A', c.holdA, 0);
    GetAsyncKeyState('A');  // lets the scripted key take effect
    SelectOn(1, kPasteTick, kPasteTick + 96);
    DoEditMenuCommand(c.item);
    EXPECT_TRUE(SameSamples(Samples(1), c.expected));
    EXPECT_TRUE(SameSamples(Samples(0), a_));  // the copied track as it was
    UndoLastStep();
    EXPECT_TRUE(SameSamples(Samples(1), before));
  }
  // The clipboard keeps its clip for the next paste.
  EXPECT_EQ(RegionTableFrames(AudioChannelDataOf(ClipboardTrackOfNumber(0)->audioData)->regions),
            FrameOf(E) - FrameOf(S));
}

TEST_F(EditMenuAudio, AudioOfAnotherFormatIsRefusedAndAnEmptyAudioTrackTakesTheClip) {
  SelectOn(0, S, E);
  DoEditMenuCommand(kCopy);
  // Track 1 in 24 bits: nothing changes.
  AudioChannelDataOf(TrackAt(1)->audioData)->format.bits = 24;
  const std::vector<uint8_t> table(static_cast<uint8_t*>(TbHandleDeref(AudioChannelDataOf(TrackAt(1)->audioData)->regions)),
                                   static_cast<uint8_t*>(TbHandleDeref(AudioChannelDataOf(TrackAt(1)->audioData)->regions)) +
                                       TbHandleSize(AudioChannelDataOf(TrackAt(1)->audioData)->regions));
  ClearKeptFeedback();
  SelectOn(1, kPasteTick, kPasteTick + 96);
  DoEditMenuCommand(kPaste);
  EXPECT_EQ(LastKeptReport().count, 1u);
  EXPECT_EQ(LastKeptReport().status, kMsgAudioFormatMismatch);
  const Handle after = AudioChannelDataOf(TrackAt(1)->audioData)->regions;
  EXPECT_EQ(std::vector<uint8_t>(static_cast<uint8_t*>(TbHandleDeref(after)),
                                 static_cast<uint8_t*>(TbHandleDeref(after)) + TbHandleSize(after)),
            table);
  // Track 2, an audio track with no audio data yet: it gets the clip at
  // the paste point, after silence.
  TrackAt(2)->kind = kTrackKindAudio;
  SelectOn(2, kPasteTick, kPasteTick + 96);
  DoEditMenuCommand(kMerge);
  ASSERT_NE(TrackAt(2)->audioData, Handle(0));
  std::vector<int> expected(size_t(FrameOf(kPasteTick)), 0);
  expected.insert(expected.end(), a_.begin() + FrameOf(S), a_.begin() + FrameOf(E));
  EXPECT_TRUE(SameSamples(Samples(2), expected));
  EXPECT_EQ(AudioChannelDataOf(TrackAt(2)->audioData)->sampleRate, kRate);
  UndoLastStep();
  EXPECT_EQ(TrackAt(2)->audioData, Handle(0));
}


// Clear, Cut and a dragged selection (without Alt) leave silence in the
// source track's audio of the range, so Cut + Paste and a drag move the
// audio Copy took; each is one undo step that gives the samples back. A
// drag with Alt copies and leaves the source as it was.
TEST_F(EditMenuAudio, ClearCutAndADragLeaveSilenceWhereTheAudioWas) {
  std::vector<int> cleared = a_;
  std::fill(cleared.begin() + FrameOf(S), cleared.begin() + FrameOf(E), 0);
  const std::vector<int> pasted = Pasted([](int, int s) { return s; });
  struct Case {
    const char* what;
    int16_t item;  // 0: a drag onto track 1 at the paste tick
    uint16_t modifiers;
    bool sourceCleared;
  };
  const Case cases[] = {
      {"clear", kClear, 0, true},
      {"cut", kCut, 0, true},
      {"drag", 0, 0, true},
      {"drag with Alt", 0, kModifierOption, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SelectOn(0, S, E);
    gKeyModifiers = c.modifiers;
    if (c.item != 0) {
      DoEditMenuCommand(c.item);
    } else {
      const PositionRecord start{kPasteTick, 0, 0.0f}, end{kPasteTick + (E - S), 0, 0.0f};
      EXPECT_EQ(MoveSelectedEvents(1, 1, &start, &end, false), noErr);
    }
    gKeyModifiers = 0;
    EXPECT_TRUE(SameSamples(Samples(0), c.sourceCleared ? cleared : a_));
    if (c.item == 0) EXPECT_TRUE(SameSamples(Samples(1), pasted)) << "the dragged audio lands";
    if (c.item == kCut) {
      // The cut audio pastes elsewhere: moved, not copied.
      SelectOn(1, kPasteTick, kPasteTick + 96);
      DoEditMenuCommand(kPaste);
      EXPECT_TRUE(SameSamples(Samples(1), pasted));
      EXPECT_TRUE(SameSamples(Samples(0), cleared));
      UndoLastStep();
      EXPECT_TRUE(SameSamples(Samples(1), there_));
    }
    UndoLastStep();
    EXPECT_TRUE(SameSamples(Samples(0), a_));
    EXPECT_TRUE(SameSamples(Samples(1), there_));
  }
}

// The clipboard's audio names entries of the song's audio file table: when
// that table is emptied for another document, the copied audio goes (the
// copied events stay), so that no paste plays another song's files.
// Paste in the Sections window: the new section's audio tracks hold the
// clip's audio from their start (its frames at the clip's rate, nothing
// before them), the copied track's audio stays as it was, and Undo takes
// the section away with its audio.
TEST_F(EditMenuAudio, PasteInTheSectionsWindowGivesTheNewSectionTheClipsAudio) {
  SelectOn(0, S, E);
  DoEditMenuCommand(kCopy);
  const Handle current = gSectionHandles[0];
  gFrontKind = kKindSections;
  DoEditMenuCommand(kPaste);
  gFrontKind = kKindTracks;
  ASSERT_EQ(gCurrentSectionHandle, current);
  ASSERT_GE(SectionSlotCount(), 2);
  ASSERT_NE(gSectionHandles[1], Handle(0));
  PushCurrentSection();
  SelectSectionByIndex(1);
  ASSERT_EQ(int32_t(gCurrentSection->trackCount), 1);
  const Track* made = TrackAt(0);
  EXPECT_EQ(made->kind, kTrackKindAudio);
  ASSERT_NE(made->audioData, Handle(0));
  EXPECT_NE(made->audioData, ClipboardTrackOfNumber(0)->audioData);
  const std::vector<int> expected(a_.begin() + FrameOf(S), a_.begin() + FrameOf(E));
  EXPECT_TRUE(SameSamples(Samples(0), expected));
  PopCurrentSection();
  EXPECT_TRUE(SameSamples(Samples(0), a_));

  UndoLastStep();
  EXPECT_TRUE(SectionSlotCount() < 2 || gSectionHandles[1] == Handle(0));
  EXPECT_TRUE(SameSamples(Samples(0), a_));
}

TEST_F(EditMenuAudio, TheClipsAudioGoesWithTheAudioFileTable) {
  SelectOn(0, S, E);
  DoEditMenuCommand(kCopy);
  ASSERT_NE(ClipboardTrackOfNumber(0)->audioData, Handle(0));
  const Handle events = ClipboardTrackOfNumber(0)->eventList;
  ClearAudioFileTable();
  EXPECT_EQ(ClipboardTrackOfNumber(0)->audioData, Handle(0));
  EXPECT_EQ(ClipboardTrackOfNumber(0)->eventList, events);
}

// Shift Events moves a track's audio and automation of the range with its
// events, here on a track that holds only audio: the range's frames land
// the distance's frames away (measured through the tempo formula from the
// range's start, or from the song's start for a move past it), the audio
// they land on goes, silence fills where they left, and every other frame
// stays, however far the range moves; a range moved wholly before the
// start leaves silence. The range's
// automation points move by the same frames (never before frame 0) and the
// list stays in time order. Each shift is one undo step.
TEST_F(EditMenuAudio, AShiftMovesTheRangesAudioAndAutomationWithIt) {
  DisposeHandleAndClear(&TrackAt(0)->eventList);
  const std::vector<uint32_t> points = {520, 1000, 1249, 1770, 1874, 3124};
  Handle list = 0;
  for (uint32_t t : points) ASSERT_EQ(AddAutomationPoint(&list, 100, t, 64, kAutomationVolume, 0), noErr);
  AudioChannelDataOf(TrackAt(0)->audioData)->automation = list;
  auto pointTimes = [&] {
    std::vector<uint32_t> out;
    const Handle now = AudioChannelDataOf(TrackAt(0)->audioData)->automation;
    int32_t size = 0;
    const auto* e = static_cast<const AutomationEvent*>(TbHandleDerefSized(now, &size));
    for (int32_t i = 0; i < size / kAutomationEventSize; ++i) out.push_back(e[i].time);
    return out;
  };
  struct Case {
    int32_t start, end, distance;
  };
  // Within the range's length, further than it either way (the audio
  // between stays), past the song's start, and wholly before it.
  const Case cases[] = {{S, E, 96}, {S, E, -300}, {S, E, 1200}, {S, E, -1500}, {101, 305, -1000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.distance);
    const int64_t p = FrameOf(c.start), q = FrameOf(c.end);
    const int64_t f = c.start + c.distance <= 0 ? -FrameOf(1 - c.distance) : FrameOf(c.start + c.distance) - p;
    const auto sample = [&](int64_t i) { return i >= 0 && i < int64_t(a_.size()) ? a_[size_t(i)] : 0; };
    std::vector<int> expected(size_t(std::max<int64_t>(int64_t(a_.size()), q + f)));
    for (int64_t i = 0; i < int64_t(expected.size()); ++i) {
      const bool landed = i >= p + f && i < q + f;
      const bool left = i >= p && i < q;
      expected[size_t(i)] = landed ? sample(i - f) : left ? 0 : sample(i);
    }
    std::vector<uint32_t> times;
    for (uint32_t t : points) times.push_back(t >= p && t < q ? uint32_t(std::max<int64_t>(0, t + f)) : t);
    std::sort(times.begin(), times.end());
    times.push_back(kAutomationEnd);
    SelectOn(0, c.start, c.end);
    RunShift(c.distance);
    EXPECT_TRUE(SameSamples(Samples(0), expected));
    EXPECT_EQ(pointTimes(), times);
    UndoLastStep();
    EXPECT_TRUE(SameSamples(Samples(0), a_));
    std::vector<uint32_t> unmoved = points;
    unmoved.push_back(kAutomationEnd);
    EXPECT_EQ(pointTimes(), unmoved);
  }
}

// A Shift with an automation lane of the editor in front moves only that
// lane's points of the range (on an EFX lane the lane's parameter of its
// effect, with Alt every parameter of that effect); from the Tracks window
// every kind moves. One undo step each.
TEST_F(EditMenuAudio, AShiftInAnAutomationLaneMovesOnlyTheLanesPoints) {
  DisposeHandleAndClear(&TrackAt(0)->eventList);
  static AutomationEvent sKey{};
  static int16_t sLane = 0;
  const EditFocusHooks savedHooks = gEditFocusHooks;
  const uint8_t savedLaneKind = gLaneKind;
  gEditFocusHooks.LaneValueIndex = [] { return sLane; };
  gEditFocusHooks.LaneAutomationKey = [](AutomationEvent* key) {
    *key = sKey;
    return noErr;
  };
  const int64_t p = FrameOf(S);
  auto point = [&](int64_t at, uint8_t kind, uint16_t index, uint32_t effect) {
    AutomationEvent e{};
    e.time = uint32_t(p + at);
    e.kind = kind;
    e.index = index;
    if (kind == kAutomationEffect) SetAutomationEffectPosition(&e, effect);
    return e;
  };
  // Two points of each: volume, pan, parameters 2 and 3 of effect 1,
  // parameter 2 of effect 2; and one volume point after the range.
  std::vector<AutomationEvent> points;
  for (int64_t at : {5, 40}) {
    points.push_back(point(at, kAutomationVolume, 0, 0));
    points.push_back(point(at + 1, kAutomationPan, 0, 0));
    points.push_back(point(at + 2, kAutomationEffect, 2, 1));
    points.push_back(point(at + 3, kAutomationEffect, 3, 1));
    points.push_back(point(at + 4, kAutomationEffect, 2, 2));
  }
  points.push_back(point(FrameOf(E) - p + 10, kAutomationVolume, 0, 0));
  Handle list = 0;
  for (const AutomationEvent& e : points) ASSERT_EQ(InsertAutomationEvent(&list, e, 0), noErr);
  AudioChannelDataOf(TrackAt(0)->audioData)->automation = list;
  using Key = std::tuple<uint32_t, uint8_t, uint16_t, uint32_t>;
  auto keyOf = [](const AutomationEvent& e) {
    return Key{e.time, e.kind, e.index, e.kind == kAutomationEffect ? AutomationEffectPosition(e) : 0};
  };
  auto listed = [&] {
    std::vector<Key> out;
    const Handle now = AudioChannelDataOf(TrackAt(0)->audioData)->automation;
    int32_t size = 0;
    const auto* e = static_cast<const AutomationEvent*>(TbHandleDerefSized(now, &size));
    for (int32_t k = 0; k < size / kAutomationEventSize && e[k].time < kAutomationScanLimit; ++k) out.push_back(keyOf(e[k]));
    std::sort(out.begin(), out.end());
    return out;
  };
  constexpr int32_t kDistance = 96;
  const int64_t f = FrameOf(S + kDistance) - p;
  struct Case {
    const char* name;
    int16_t front, lane;
    uint8_t laneKind;
    AutomationEvent key;
    uint16_t modifiers;
    bool (*moves)(const AutomationEvent& e);
  };
  const Case cases[] = {
      {"Tracks window", kKindTracks, -1, kLaneNotes, {}, 0, [](const AutomationEvent&) { return true; }},
      {"volume lane", kKindGraphicEditor, 8, kLaneAudioVolume, point(0, kAutomationVolume, 0, 0), 0,
       [](const AutomationEvent& e) { return e.kind == kAutomationVolume; }},
      {"pan lane", kKindGraphicEditor, 9, kLaneAudioPan, point(0, kAutomationPan, 0, 0), 0,
       [](const AutomationEvent& e) { return e.kind == kAutomationPan; }},
      {"EFX lane", kKindGraphicEditor, 10, kLaneEffect, point(0, kAutomationEffect, 2, 1), 0,
       [](const AutomationEvent& e) {
         return e.kind == kAutomationEffect && e.index == 2 && AutomationEffectPosition(e) == 1;
       }},
      {"EFX lane with Alt", kKindGraphicEditor, 10, kLaneEffect, point(0, kAutomationEffect, 2, 1), kModifierOption,
       [](const AutomationEvent& e) { return e.kind == kAutomationEffect && AutomationEffectPosition(e) == 1; }},
  };
  const auto given = listed();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gFrontKind = c.front;
    gLaneKind = c.laneKind;
    sLane = c.lane;
    sKey = c.key;
    SelectOn(0, S, E);
    GetEditFocusKind(1);
    gKeyModifiers = c.modifiers;
    RunShift(kDistance);
    gKeyModifiers = 0;
    std::vector<Key> expected;
    for (AutomationEvent e : points) {
      const bool inRange = int64_t(e.time) >= p && int64_t(e.time) < FrameOf(E);
      if (inRange && c.moves(e)) e.time = uint32_t(int64_t(e.time) + f);
      expected.push_back(keyOf(e));
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(listed(), expected);
    UndoLastStep();
    EXPECT_EQ(listed(), given);
  }
  gFrontKind = kKindTracks;
  gEditFocusHooks = savedHooks;
  gLaneKind = savedLaneKind;
}

}  // namespace
