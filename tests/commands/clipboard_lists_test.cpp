// Copy and Paste of what is not a track's events: conductor data from the
// Section Event Editor and the tempo and master-volume lanes, markers from
// the Markers window, strips from the Mixer, and the markers and conductor
// data that follow whole tracks. Each paste lands at the paste point by the
// distance from the copied range's start, as one undo step.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "commands/clipboard_copy.h"
#include "commands/edit_commands.h"
#include "commands/edit_focus_hooks.h"
#include "commands/event_walk.h"
#include "core/ui_hooks.h"
#include "model/clipboard.h"
#include "model/conductor_edits.h"
#include "model/conductor_event.h"
#include "model/conductor_list.h"
#include "model/editors_hooks.h"
#include "model/lane_kinds.h"
#include "model/markers.h"
#include "model/outputs_table_records.h"
#include "model/section_flags.h"
#include "model/section_lifecycle.h"
#include "model/section_stack.h"
#include "model/undo_exchange.h"
#include "platform/win/manager/input.h"
#include "tests/commands/command_song_fixture.h"
#include "ui/toolkit/key_map.h"
#include "ui/window_records.h"

namespace {

constexpr int16_t kCopy = 5, kPaste = 7, kMerge = 17;
constexpr int32_t S = 1001, E = 1801;  // the copied range
constexpr int32_t kAt = 3001;          // the paste point

int16_t gFront = kKindTracks;
int16_t gLane = 0;

// (type, time, value) of every conductor event of the current section.
using Cond = std::tuple<int32_t, int32_t, int32_t>;
std::vector<Cond> Conductor() {
  std::vector<Cond> out;
  for (const ConductorEvent* e = GetConductorList(gCurrentSection); e->type != kConductorEnd; ++e)
    out.emplace_back(int32_t(e->type), int32_t(e->time), int32_t(e->value));
  return out;
}

// (time, name) of every marker.
std::vector<std::pair<int32_t, std::string>> Markers() {
  std::vector<std::pair<int32_t, std::string>> out;
  for (int32_t i = 0; i < GetMarkerCount(); ++i) {
    const Marker* m = GetMarker(i);
    const uint8_t* name = MarkerName(m);
    out.emplace_back(int32_t(m->time), std::string(reinterpret_cast<const char*>(name + 1), name[0]));
  }
  return out;
}

class ClipboardLists : public CommandSong {
 protected:
  void SetUp() override {
    savedFront_ = gUserInterface.GetFrontWindowKind;
    savedLane_ = gEditFocusHooks.LaneValueIndex;
    savedLaneKind_ = gLaneKind;
    gUserInterface.GetFrontWindowKind = [] { return gFront; };
    gEditFocusHooks.LaneValueIndex = [] { return gLane; };
    gFront = kKindTracks;
    gKeyModifiers = 0;
    MakeCommandSong(4);
    if (HasFatalFailure()) return;
    Give(0, {NoteEv(1100, 60, 90, 100)});
    Give(1, {NoteEv(1300, 62, 90, 100)});
  }
  void TearDown() override {
    gKeyModifiers = 0;
    ClearClipboardSection(0);
    gClipboardValid = 0;
    gUserInterface.GetFrontWindowKind = savedFront_;
    gEditFocusHooks.LaneValueIndex = savedLane_;
    gLaneKind = savedLaneKind_;
    CommandSong::TearDown();
  }
  void Select(int32_t first, int32_t last, int32_t start, int32_t end) {
    gTrackSelection = TrackSelection{};
    SelectTrackRange(first, last);
    SelectRange(start, end);
  }
  static void Put(uint8_t type, int32_t time, uint16_t value, bool selected) {
    ConductorEvent e{};
    e.type = type;
    e.value = value;
    if (type == kConductorTimeSignature) {
      e.flags = 3;
      e.clocksPerBar = 3 * 384;
      e.value = 384;
    }
    ASSERT_EQ(PutConductorEvent(time, &e), noErr);
    for (ConductorEvent* c = GetConductorList(gCurrentSection); c->type != kConductorEnd; ++c)
      if (c->type == type && c->time == time && selected) c->flags |= kConductorMarkBit;
  }
  // Conductor events inside the range (some selected) and outside it.
  void GiveConductor() {
    Put(kConductorTempo, 900, 1000, false);
    Put(kConductorTempo, 1101, 1300, true);
    Put(kConductorKeySignature, 1201, 2, false);
    Put(kConductorMasterVolume, 1401, 90, true);
    Put(kConductorTempo, 2200, 1100, false);
  }
  static void AddMarkerAt(const char* name, int32_t time, bool selected) {
    Str255 text;
    text[0] = uint8_t(std::strlen(name));
    std::memcpy(text + 1, name, text[0]);
    ASSERT_EQ(AddMarker(text, time, kMarkerKindMarker, false, 0), noErr);
    for (int32_t i = 0; i < GetMarkerCount(); ++i)
      if (GetMarker(i)->time == time && selected) GetMarker(i)->flags |= kMarkerSelected;
  }

  // The markers and conductor events gone, for the next case.
  static void ClearSongData() {
    while (GetMarkerCount() > 0) ASSERT_EQ(DeleteMarker(GetMarker(0)), noErr);
    gConductorEditStart = 1;
    gConductorEditEnd = kConductorEndTime;
    for (uint8_t type = kConductorTimeSignature; type <= kConductorMasterVolume; ++type) DeleteConductorEventsInRange(type);
  }

  decltype(gUserInterface.GetFrontWindowKind) savedFront_ = nullptr;
  decltype(gEditFocusHooks.LaneValueIndex) savedLane_ = nullptr;
  uint8_t savedLaneKind_ = 0;
};

// From the Section Event Editor: the selected events (or, with the
// all-conductor-events option, every one of the range) land at the paste
// point + their distance from the range's start; Paste first takes away
// the pasted types' events of the span, Merge Data keeps them. Undo gives
// the list back.
TEST_F(ClipboardLists, ConductorEventsCopiedInTheSectionEventEditorPasteByTheirDistance) {
  struct Case {
    const char* name;
    int16_t item;
    bool all;
  };
  for (const Case c : {Case{"selected, paste", kPaste, false}, Case{"selected, merge", kMerge, false},
                       Case{"all of the range, paste", kPaste, true}}) {
    SCOPED_TRACE(c.name);
    GiveConductor();
    // In the target span: a tempo and a master volume the paste replaces,
    // a time signature no pasted type touches.
    Put(kConductorTempo, kAt + 50, 700, false);
    Put(kConductorMasterVolume, kAt + 500, 10, false);
    Put(kConductorTimeSignature, kAt + 300, 0, false);
    const std::vector<Cond> given = Conductor();
    gFront = kKindSectionEventEditor;
    gEditOptions = c.all ? kEditOptionAllConductor : 0;
    Select(0, 0, S, E);
    DoEditMenuCommand(kCopy);
    ASSERT_NE(GetClipboardInfo(), nullptr);
    EXPECT_EQ(GetClipboardInfo()->kind, kClipboardConductor);
    Select(0, 0, kAt, kAt);
    DoEditMenuCommand(c.item);
    std::vector<Cond> pasted = {{kConductorTempo, kAt + 100, 1300}, {kConductorMasterVolume, kAt + 400, 90}};
    if (c.all) pasted.emplace_back(kConductorKeySignature, kAt + 200, 2);
    std::vector<Cond> expected;
    for (const Cond& e : given) {
      const int32_t type = std::get<0>(e), time = std::get<1>(e);
      const bool typePasted = std::any_of(pasted.begin(), pasted.end(), [&](const Cond& p) { return std::get<0>(p) == type; });
      const bool inSpan = time >= kAt && time < kAt + (E - S);
      if (c.item == kMerge || !typePasted || !inSpan) expected.push_back(e);
    }
    expected.insert(expected.end(), pasted.begin(), pasted.end());
    std::stable_sort(expected.begin(), expected.end(), [](const Cond& a, const Cond& b) { return std::get<1>(a) < std::get<1>(b); });
    EXPECT_EQ(Conductor(), expected);
    EXPECT_EQ(gSelectionEndTick, kAt + (E - S));
    UndoLastStep();
    EXPECT_EQ(Conductor(), given);
    gEditOptions = 0;
    ClearSongData();
  }
}

// Copied in the tempo lane the clip is tempo data alone: pasted into the
// tempo lane it gives the same tempos at their distance from the paste
// point (within a tenth, the lane's scale); pasted into a controller lane
// each tempo becomes the controller value the lane's scale gives it.
TEST_F(ClipboardLists, TempoCopiedInItsLanePastesAsTheDestinationLanesData) {
  GiveConductor();
  gFront = kKindGraphicEditor;
  gLaneKind = kLaneController;
  gLane = 6;  // the tempo lane
  gLaneController = 10;
  Select(2, 2, S, E);
  DoEditMenuCommand(kCopy);
  ASSERT_NE(GetClipboardInfo(), nullptr);
  EXPECT_EQ(GetClipboardInfo()->kind, kClipboardConductor);
  EXPECT_EQ(GetClipboardInfo()->conductorType, kConductorTempo);

  Select(2, 2, kAt, kAt);
  const std::vector<Cond> given = Conductor();
  DoEditMenuCommand(kPaste);
  std::vector<int32_t> tempoAtTarget;
  for (const Cond& e : Conductor())
    if (std::get<0>(e) == kConductorTempo && std::get<1>(e) == kAt + 100) tempoAtTarget.push_back(std::get<2>(e));
  ASSERT_EQ(tempoAtTarget.size(), 1u);
  EXPECT_NEAR(tempoAtTarget[0], 1300, 1);
  // Master volume was not the lane's: it did not come along.
  for (const Cond& e : Conductor()) EXPECT_FALSE(std::get<0>(e) == kConductorMasterVolume && std::get<1>(e) >= kAt);
  UndoLastStep();
  EXPECT_EQ(Conductor(), given);

  gLane = 1;  // a controller lane
  Select(2, 2, kAt, kAt);
  DoEditMenuCommand(kPaste);
  const int32_t value = std::min(int32_t(std::lround(1300 * 16384.0 / 2400.0)), 16383) >> 7;
  EXPECT_EQ(Read(2), (std::vector<Ev>{ShortEv(kAt + 100, 0xB0, 10, uint8_t(value))}));
  UndoLastStep();
  EXPECT_TRUE(Read(2).empty());
}

// From the Markers window the selected markers go to the paste point,
// the first at it; Paste takes away the markers of the pasted span first,
// Merge Data keeps them. Undo gives the list back.
TEST_F(ClipboardLists, SelectedMarkersPasteFromThePastePoint) {
  for (const int16_t item : {kPaste, kMerge}) {
    SCOPED_TRACE(item == kPaste ? "paste" : "merge");
    AddMarkerAt("Verse", 1201, true);
    AddMarkerAt("Bridge", 1501, false);
    AddMarkerAt("Chorus", 1601, true);
    AddMarkerAt("Old", kAt + 100, false);
    AddMarkerAt("Later", kAt + 2000, false);
    const auto given = Markers();
    gFront = kKindMarkers;
    Select(0, 0, 1, 1);
    DoEditMenuCommand(kCopy);
    ASSERT_NE(GetClipboardInfo(), nullptr);
    EXPECT_EQ(GetClipboardInfo()->kind, kClipboardMarkers);
    EXPECT_EQ(int32_t(GetClipboardInfo()->rangeStart.tick), 1201);
    Select(0, 0, kAt, kAt);
    DoEditMenuCommand(item);
    std::vector<std::pair<int32_t, std::string>> expected = {
        {1201, "Verse"}, {1501, "Bridge"}, {1601, "Chorus"}, {kAt, "Verse"}, {kAt + 400, "Chorus"}, {kAt + 2000, "Later"}};
    if (item == kMerge) expected.emplace_back(kAt + 100, "Old");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Markers(), expected);
    UndoLastStep();
    EXPECT_EQ(Markers(), given);
    ClearSongData();
  }
}

// Every track with events copied: the markers and conductor events of the
// range follow the tracks to the paste point, in place of the song's own
// there; with Alt the markers and conductor events from the paste point on
// first move back by the clip's length. Some tracks only: nothing but the
// events moves.
TEST_F(ClipboardLists, WholeTracksBringTheirRangesMarkersAndConductorData) {
  struct Case {
    const char* name;
    int32_t lastTrack;
    bool alt;
  };
  for (const Case c : {Case{"whole", 1, false}, Case{"whole, Alt", 1, true}, Case{"one track", 0, false}}) {
    SCOPED_TRACE(c.name);
    Put(kConductorTempo, 1101, 1300, false);
    Put(kConductorTempo, 2500, 1000, false);
    Put(kConductorTempo, kAt + 300, 900, false);
    AddMarkerAt("Verse", 1201, false);
    AddMarkerAt("Later", kAt + 2000, false);
    const auto givenMarkers = Markers();
    const auto givenConductor = Conductor();
    gFront = kKindTracks;
    Select(0, c.lastTrack, S, E);
    DoEditMenuCommand(kCopy);
    ASSERT_NE(GetClipboardInfo(), nullptr);
    EXPECT_EQ(GetClipboardInfo()->wholeTracks, c.lastTrack == 1 ? 1 : 0);
    Select(0, c.lastTrack, kAt, kAt);
    gKeyModifiers = c.alt ? kModifierOption : 0;
    DoEditMenuCommand(kPaste);
    gKeyModifiers = 0;
    const int32_t later = kAt + 2000 + (c.alt ? E - S : 0);
    std::vector<std::pair<int32_t, std::string>> markers = {{1201, "Verse"}, {later, "Later"}};
    // The song's tempo in the pasted span: replaced by the paste, moved
    // out of the way with Alt, left alone by a paste of some tracks.
    std::vector<Cond> conductor = {{kConductorTempo, 1101, 1300}, {kConductorTempo, 2500, 1000}};
    if (c.lastTrack == 1) {
      markers.emplace_back(kAt + 200, "Verse");
      conductor.emplace_back(kConductorTempo, kAt + 100, 1300);
    }
    if (c.lastTrack == 0 || c.alt) conductor.emplace_back(kConductorTempo, kAt + 300 + (c.alt ? E - S : 0), 900);
    std::sort(markers.begin(), markers.end());
    std::stable_sort(conductor.begin(), conductor.end(), [](const Cond& a, const Cond& b) { return std::get<1>(a) < std::get<1>(b); });
    EXPECT_EQ(Markers(), markers);
    EXPECT_EQ(Conductor(), conductor);
    EXPECT_EQ(Read(0), (std::vector<Ev>{NoteEv(1100, 60, 90, 100), NoteEv(kAt + 99, 60, 90, 100)}));
    UndoLastStep();
    EXPECT_EQ(Markers(), givenMarkers);
    EXPECT_EQ(Conductor(), givenConductor);
    ClearSongData();
  }
}

// Cut (Copy, then Clear) of every track with events in the Tracks window
// takes the range's conductor events and markers along, so a paste moves
// them; of some tracks only, or in the graphic editor (which edits its
// selected events), they stay. Undo gives them back.
TEST_F(ClipboardLists, CutOfWholeTracksTakesTheRangesMarkersAndConductorData) {
  constexpr int16_t kCut = 4;
  struct Case {
    const char* name;
    int32_t lastTrack;
    int16_t front;
  };
  for (const Case c : {Case{"whole", 1, kKindTracks}, Case{"one track", 0, kKindTracks},
                       Case{"whole, in the graphic editor", 1, kKindGraphicEditor}}) {
    SCOPED_TRACE(c.name);
    const int32_t lastTrack = c.lastTrack;
    const bool takesSongData = lastTrack == 1 && c.front == kKindTracks;
    Put(kConductorTempo, 900, 1000, false);
    Put(kConductorTempo, 1101, 1300, false);
    Put(kConductorKeySignature, 1201, 2, false);
    AddMarkerAt("Verse", 1201, false);
    AddMarkerAt("Later", 2500, false);
    const auto givenMarkers = Markers();
    const auto givenConductor = Conductor();
    gFront = c.front;
    gLaneKind = kLaneNotes;
    Select(0, lastTrack, S, E);
    DoEditMenuCommand(kCut);
    if (takesSongData) {
      EXPECT_EQ(Conductor(), (std::vector<Cond>{{kConductorTempo, 900, 1000}}));
      EXPECT_EQ(Markers(), (std::vector<std::pair<int32_t, std::string>>{{2500, "Later"}}));
    } else {
      EXPECT_EQ(Conductor(), givenConductor);
      EXPECT_EQ(Markers(), givenMarkers);
    }
    if (c.front == kKindTracks) EXPECT_TRUE(Read(0).empty());
    UndoLastStep();
    EXPECT_EQ(Markers(), givenMarkers);
    EXPECT_EQ(Conductor(), givenConductor);
    ClearSongData();
  }
}

// The Mixer's selected strips paste after the last selected one (after
// the last strip with none selected): the copies become the selection, a
// track on a strip after the insertion keeps playing through it. Undo
// gives the table back. With nothing selected Copy keeps no clipboard, and
// Paste without one changes nothing.
TEST_F(ClipboardLists, MixerStripsPasteAfterTheSelection) {
  MakeOutputs(4, 1);
  auto channels = [] {
    std::vector<int32_t> out;
    for (int32_t i = 0; i < gMainOutputCount; ++i) out.push_back(GetOutputRecord(i)->slotChannel[0]);
    return out;
  };
  auto selected = [] {
    std::vector<int32_t> out;
    for (int32_t i = 0; i < gMainOutputCount; ++i)
      if ((GetOutputRecord(i)->flags & kOutputSelected) != 0) out.push_back(i);
    return out;
  };
  Track* track = TrackAt(0);
  track->playFlags |= kTrackMultiOutput;
  track->outputs[0] = uint16_t(3 << 8);
  track->outputCount = 1;
  gFront = kKindMixer;

  DoEditMenuCommand(kCopy);
  EXPECT_EQ(GetClipboardInfo(), nullptr);
  DoEditMenuCommand(kPaste);
  EXPECT_EQ(channels(), (std::vector<int32_t>{0, 1, 2, 3}));

  GetOutputRecord(1)->flags |= kOutputSelected;
  GetOutputRecord(2)->flags |= kOutputSelected;
  DoEditMenuCommand(kCopy);
  ASSERT_NE(GetClipboardInfo(), nullptr);
  EXPECT_EQ(GetClipboardInfo()->kind, kClipboardMixer);
  EXPECT_EQ(GetClipboardInfo()->channelSet[0], 0x06);
  DoEditMenuCommand(kPaste);
  EXPECT_EQ(channels(), (std::vector<int32_t>{0, 1, 2, 1, 2, 3}));
  EXPECT_EQ(selected(), (std::vector<int32_t>{3, 4}));
  EXPECT_EQ(TrackTableOutput(TrackAt(0))->slotChannel[0], 3);
  EXPECT_EQ(int32_t(TrackAt(0)->outputs[0] >> 8), 5);
  UndoLastStep();
  EXPECT_EQ(channels(), (std::vector<int32_t>{0, 1, 2, 3}));
  EXPECT_EQ(int32_t(TrackAt(0)->outputs[0] >> 8), 3);

  // Nothing selected: after the last strip.
  for (int32_t i = 0; i < gMainOutputCount; ++i) GetOutputRecord(i)->flags &= uint8_t(~kOutputSelected);
  DoEditMenuCommand(kPaste);
  EXPECT_EQ(channels(), (std::vector<int32_t>{0, 1, 2, 3, 1, 2}));
}

// With the Sections window in front Paste makes the clip a section of its
// own in the row after the current one (a section there moves down a
// row): the clip's tracks with their events from tick 1, the meter, tempo
// and key in force at the clip's start as its own, the conductor events and
// markers of the range from tick 1. The current section stays current; Undo
// takes the new section away and puts the other back in its row. Merge Data
// there pastes into the selected tracks.
TEST_F(ClipboardLists, PasteInTheSectionsWindowMakesTheClipANewSectionAfterTheCurrentOne) {
  Put(kConductorTempo, 900, 1000, false);
  Put(kConductorTempo, 1101, 1300, false);
  Put(kConductorKeySignature, 500, 2, false);
  AddMarkerAt("Verse", 1201, false);
  AddMarkerAt("Later", 2500, false);
  // A second section in row 1.
  PushCurrentSection();
  SelectSectionByIndex(1);
  FindFreeSectionNumber();
  ASSERT_EQ(CreateSection(kSectionHeaderSize), noErr);
  ResetSectionTracks(1);
  PopCurrentSection();
  const Handle first = gSectionHandles[0], second = gSectionHandles[1];

  gFront = kKindTracks;
  Select(0, 1, S, E);
  DoEditMenuCommand(kCopy);
  gFront = kKindSections;
  DoEditMenuCommand(kPaste);
  EXPECT_EQ(gCurrentSectionHandle, first);
  EXPECT_EQ(gSectionHandles[0], first);
  EXPECT_EQ(gSectionHandles[2], second);
  const Handle made = gSectionHandles[1];
  ASSERT_NE(made, 0u);
  ASSERT_NE(made, second);
  PushCurrentSection();
  SelectSectionByIndex(1);
  ASSERT_EQ(int32_t(gCurrentSection->trackCount), 2);
  EXPECT_EQ(Read(0), (std::vector<Ev>{NoteEv(1 + 1100 - S, 60, 90, 100)}));
  EXPECT_EQ(Read(1), (std::vector<Ev>{NoteEv(1 + 1300 - S, 62, 90, 100)}));
  EXPECT_EQ(int32_t(gCurrentSection->defaultTempo), 1000);
  EXPECT_EQ(int32_t(gCurrentSection->defaultKey), 2);
  EXPECT_EQ(Conductor(), (std::vector<Cond>{{kConductorTempo, 1 + 1101 - S, 1300}}));
  EXPECT_EQ(Markers(), (std::vector<std::pair<int32_t, std::string>>{{1 + 1201 - S, "Verse"}}));
  EXPECT_GE(int32_t(gCurrentSection->sectionLength), 1 + E - S);
  PopCurrentSection();

  UndoLastStep();
  EXPECT_EQ(gSectionHandles[2], Handle(0));
  ASSERT_NE(gSectionHandles[1], 0u);
  EXPECT_EQ(int32_t(static_cast<const Section*>(TbHandleDeref(gSectionHandles[1]))->trackCount), 1);

  // Merge Data in the Sections window: into the selected tracks.
  SelectSectionByIndex(0);
  Select(2, 3, kAt, kAt);
  DoEditMenuCommand(kMerge);
  EXPECT_EQ(Read(2), (std::vector<Ev>{NoteEv(kAt + 99, 60, 90, 100)}));
  EXPECT_EQ(gSectionHandles[2], Handle(0));
}

}  // namespace
