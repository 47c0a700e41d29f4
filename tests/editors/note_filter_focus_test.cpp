// Which notes an edit command takes while the graphic editor is in front:
// its pitch filter narrows them when the lane shows notes and a drum set
// selects by rows, the forceps or velocity tool is chosen, or the arrow has
// a pitch range narrower than every pitch. The filter the commands select
// with is read on a note inside the range (60) and one outside it (70).
#include <gtest/gtest.h>

#include <vector>

#include "commands/event_walk.h"
#include "core/ui_hooks.h"
#include "editors/editor_clicks.h"
#include "editors/event_list_rows.h"
#include "editors/wiring.h"
#include "model/drum_sets.h"
#include "model/editors_hooks.h"
#include "model/event_list.h"
#include "model/event_list_selection.h"
#include "model/lane_kinds.h"
#include "model/menu_switches.h"
#include "model/selection_range.h"
#include "model/track_event.h"
#include "platform/memory.h"
#include "tests/model/section_fixture.h"
#include "ui/window_records.h"
#include "tests/editors/editor_wiring_kept.h"

namespace {

int16_t gFrontKindHere = 0;

class NoteFilterFocus : public SectionFixture {
 protected:
  void SetUp() override {
    WireEditors();
    MakeSection(1);
    gCurrentSection->sectionLength = 10000;
    AttachList({Note(10, 60, 5), Note(20, 70, 5)});
    savedFront_ = gUserInterface.GetFrontWindowKind;
    gUserInterface.GetFrontWindowKind = [] { return gFrontKindHere; };
    DrumSet set{};
    AddPitchToDrumSet(&set, 60);
    AddPitchToDrumSet(&set, 70);
    set.pitchFlags[60] |= kDrumPitchRowSelected;
    ASSERT_EQ(TbHandleFromBytes(&set, &gCurrentTrack->drumSet, int32_t(sizeof set)), noErr);
  }
  void TearDown() override {
    gUserInterface.GetFrontWindowKind = savedFront_;
    TbHandleDispose(gCurrentTrack->drumSet);
    gCurrentTrack->drumSet = 0;
    InstallTrackFilters();
    gNoteRangeLow = kNoPitchRangeLow;
    gNoteRangeHigh = kNoPitchRangeHigh;
    gNoteFilterMode = kToolArrow;
    gLaneKind = kLaneNotes;
    SectionFixture::TearDown();
    kept_.Restore();
  }

  // The hook tables as the test found them: the tests after these in one
  // process expect the stand-ins.
  EditorWiringKept kept_;

  // What the select filter says of each note of the track.
  static std::vector<bool> Accepted() {
    std::vector<bool> got;
    for (gCurrentEvent = static_cast<TrackEvent*>(TbHandleDeref(gCurrentTrack->eventList));
         SplitEventStatus(gCurrentEvent) != 0; gCurrentEvent = EventAfter(gCurrentEvent, GetEventLength(gCurrentEvent)))
      got.push_back(gEventSelectFilter());
    return got;
  }

  // Selects the range's events afresh; which of the track's events are
  // selected.
  static std::vector<bool> SelectRange() {
    auto* first = static_cast<TrackEvent*>(TbHandleDeref(gCurrentTrack->eventList));
    for (auto* e = first; SplitEventStatus(e) != 0; e = EventAfter(e, GetEventLength(e))) e->flags &= uint8_t(~kEventSelected);
    SelectFilteredEvents(false);
    std::vector<bool> got;
    for (auto* e = first; SplitEventStatus(e) != 0; e = EventAfter(e, GetEventLength(e)))
      got.push_back((e->flags & kEventSelected) != 0);
    return got;
  }

  decltype(gUserInterface.GetFrontWindowKind) savedFront_ = nullptr;
};

TEST_F(NoteFilterFocus, TheEditorsPitchFilterNarrowsTheNotesOnlyWhenItIsOn) {
  const std::vector<bool> narrowed{true, false}, whole{true, true};
  const struct Case {
    const char* name;
    int16_t front;
    uint8_t lane;
    int16_t tool;
    int16_t low, high;
    bool rowMode;
    std::vector<bool> accepts;
  } cases[] = {
      {"forceps", kKindGraphicEditor, kLaneNotes, kToolForceps, 60, 65, false, narrowed},
      {"velocity tool", kKindGraphicEditor, kLaneNotes, kToolVelocity, 60, 65, false, narrowed},
      {"arrow with a range", kKindGraphicEditor, kLaneNotes, kToolArrow, 60, 65, false, narrowed},
      {"arrow with a range from the bottom", kKindGraphicEditor, kLaneNotes, kToolArrow, 0, 65, false, narrowed},
      {"arrow without a range", kKindGraphicEditor, kLaneNotes, kToolArrow, 0, 127, false, whole},
      {"pencil with a range", kKindGraphicEditor, kLaneNotes, kToolPencil, 60, 65, false, whole},
      {"tracks window in front", kKindTracks, kLaneNotes, kToolForceps, 60, 65, false, whole},
      {"drum rows selecting", kKindGraphicEditor, kLaneDrumStrikes, kToolPencil, 0, 127, true, narrowed},
      {"drum rows not selecting", kKindGraphicEditor, kLaneDrumBars, kToolPencil, 0, 127, false, whole},
      {"row mode on a note lane", kKindGraphicEditor, kLaneNotes, kToolPencil, 0, 127, true, whole},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gFrontKindHere = c.front;
    gLaneKind = c.lane;
    gNoteFilterMode = c.tool;
    gNoteRangeLow = c.low;
    gNoteRangeHigh = c.high;
    auto* set = static_cast<DrumSet*>(TbHandleDeref(gCurrentTrack->drumSet));
    set->flags = c.rowMode ? kDrumSetRowSelectionMode : 0;
    InstallEventFilterForFocus();
    EXPECT_EQ(Accepted(), c.accepts);
  }
}

// Selecting the events of a range takes what the Event Editor shows when it
// is in front, else what the front window's filter accepts.
TEST_F(NoteFilterFocus, SelectingARangeTakesWhatTheFrontWindowShows) {
  DisposeList(gCurrentTrack->eventList);
  AttachList({Note(10, 60, 5), Short(15, 7), Note(20, 70, 5)});
  gSelectionStartTick = 1;
  gSelectionEndTick = 100;
  const uint16_t savedView = gEventViewFilter;
  const struct Case {
    const char* name;
    int16_t front;
    uint16_t view;
    std::vector<bool> selected;
  } cases[] = {
      {"event editor showing controllers", kKindEventEditor, uint16_t(1u << kFilterController), {false, true, false}},
      {"event editor showing notes", kKindEventEditor, uint16_t(1u << kFilterNote), {true, false, true}},
      {"graphic editor with the forceps", kKindGraphicEditor, kEventViewAll, {true, false, false}},
  };
  gLaneKind = kLaneNotes;
  gNoteFilterMode = kToolForceps;
  gNoteRangeLow = 60;
  gNoteRangeHigh = 65;
  SetAllControllersShown(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gFrontKindHere = c.front;
    gEventViewFilter = c.view;
    InstallEventFilterForFocus();
    EXPECT_EQ(SelectRange(), c.selected);
  }
  gEventViewFilter = savedView;
}

// A note begun before the range and still sounding in it is selected with
// the range's notes, unless "Edit Notes in Selection Only" is on.
TEST_F(NoteFilterFocus, EditNotesInSelectionOnlyLeavesNotesBegunBeforeTheRange) {
  DisposeList(gCurrentTrack->eventList);
  AttachList({Note(10, 60, 20), Note(25, 61, 5), Note(40, 62, 5)});
  gSelectionStartTick = 20;
  gSelectionEndTick = 35;
  gFrontKindHere = kKindTracks;
  const uint8_t saved = gSettingsBlock[kSettingSelectionEditing];
  const struct Case {
    bool inSelectionOnly;
    std::vector<bool> selected;
  } cases[] = {{false, {true, true, false}}, {true, {false, true, false}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.inSelectionOnly);
    gSettingsBlock[kSettingSelectionEditing] = c.inSelectionOnly ? kEditNotesInSelectionOnly : 0;
    InstallEventFilterForFocus();
    EXPECT_EQ(SelectRange(), c.selected);
  }
  gSettingsBlock[kSettingSelectionEditing] = saved;
}

}  // namespace
