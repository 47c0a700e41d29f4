// The header band's boxes are found by the rectangles of the band's layout,
// the panes' parts by the panes' hit test, so that a tag always names what
// a click there would reach.
#include "editors/editor_help_tags.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "core/note_names.h"
#include "core/pascal_strings.h"
#include "core/small_utilities.h"
#include "core/win32_helpers.h"
#include "editors/drum_lanes.h"
#include "editors/drum_poly_cells.h"
#include "editors/editor_header_layout.h"
#include "editors/editor_hit_tests.h"
#include "editors/editor_status_text.h"
#include "editors/editor_panes.h"
#include "editors/editor_time_axis.h"
#include "editors/lane_kinds.h"
#include "editors/lane_values.h"
#include "editors/marker_strip.h"
#include "editors/pitch_grid.h"
#include "model/conductor_bars.h"
#include "model/current_state.h"
#include "model/drum_sets.h"
#include "model/editors_hooks.h"
#include "model/markers.h"
#include "platform/draw/rect.h"
#include "platform/resources.h"
#include "ui/counter_text.h"
#include "ui/editor_slot_state.h"
#include "ui/toolkit/scratch_drawing.h"

namespace {

// Answers what lies under the pointer by trying the regions of the window in a fixed order: header
// boxes, section button, status box, marker strip, then the panes. GetEditorHelpTag drives this;
// HeaderBoxTag returns a pair number that FromList turns into text, while Literal takes a finished
// title and FormatPointerTag builds one from pitch and time. A successful answer fills the record
// and leaves the tag's area in the shared gScratchRect, so that rectangle has to be read before
// other drawing code uses it.
constexpr auto kDrumNameEdgeTag = PStringLiteral("Resize drum name area");
constexpr auto kParentSectionTag = PStringLiteral("Back to parent section");
constexpr auto kPitchSeparator = PStringLiteral(",");
constexpr auto kDrumNameSeparator = PStringLiteral(";");
// The first pane's header row only selects: it has no edge above it to drag.
constexpr int16_t kTagFirstPaneSelect = kTagFirstPanePart;

// The right and bottom edges are outside, so two boxes that touch never both claim the pixel
// between them.
bool Inside(const Rect& r, Point p) { return p.h >= r.left && p.h < r.right && p.v >= r.top && p.v < r.bottom; }

void FromList(HelpTagRecord* record, int16_t k, const Rect& area) {
  record->stringList = kEditorHelpTags;
  // Both strings of a pair follow from k: the zoom-in pair 8 takes entry 17 as title and entry 18
  // as text.
  TbStringListGet(record->title, kEditorHelpTags, int16_t(2 * k + 1));
  TbStringListGet(record->text, kEditorHelpTags, int16_t(2 * k + 2));
  gScratchRect = area;
}

void Literal(HelpTagRecord* record, ConstStringPtr title, const Rect& area) {
  record->stringList = 0;
  // The length byte travels with the characters, hence the extra one. Copying here also lets a
  // caller pass a title that lives only as long as the call.
  std::memcpy(record->title, title, size_t(title[0]) + 1);
  record->text[0] = 0;
  gScratchRect = area;
}

// A tag that changes with every move of the pointer covers its pixel only.
Rect PointArea(Point p) { return Rect{p.v, p.h, int16_t(p.v + 1), int16_t(p.h + 1)}; }

// The boxes of the header band; -1 when the point is on none.
int16_t HeaderBoxTag(Point p, Rect* area) {
  const EditorHeaderLayout& h = gEditorHeader;
  // In a data pane a button without a data tool gives -1 here although the point lies on it, which
  // the caller takes for no header box.
  for (int16_t i = 0; i < int16_t(std::size(h.tools)); ++i)
    if (Inside(h.tools[i], p)) return *area = h.tools[i], ToolButtonTag(i, CurrentPaneTakesDataTools());
  // The upper row holds indices 0 and 1, time in and rows in, so both share the zoom-in tag; 2 and
  // 3 share the zoom-out one.
  for (int16_t i = 0; i < kZoomButtons; ++i)
    if (Inside(h.zoom[i], p)) return *area = h.zoom[i], i < kZoomButtons / 2 ? kTagZoomIn : kTagZoomOut;
  const struct {
    const Rect& box;
    int16_t tag;
  } boxes[] = {{h.pitchBendView, kTagPitchBendView}, {h.noteDuration, kTagNoteDuration}, {h.channel, kTagChannel},
               {h.legato, kTagLegato}};
  for (const auto& b : boxes)
    if (Inside(b.box, p)) return *area = b.box, b.tag;
  if (IsNoteLaneShown(gLaneKind))
    for (const Rect& box : h.durationModifiers)
      if (Inside(box, p)) return *area = box, kTagDurationModifiers;
  for (const Rect& box : h.drumVelocity)
    if (Inside(box, p)) return *area = box, kTagDrumVelocity;
  return -1;
}

}  // namespace

int16_t ToolButtonTag(int16_t button, bool dataPane) {
  // With eight buttons the note tools use pairs 0 to 7 directly. The arrow and the pencil keep
  // their own index in a data pane too.
  if (!dataPane) return button;
  switch (DataToolOfPaletteButton(button)) {
    case kDataToolArrow:
    case kDataToolPencil: return button;
    case kDataToolCurveSteep:
    case kDataToolCurveFlat: return kTagCurveTool;
    case kDataToolLine: return kTagLineTool;
    default: return -1;
  }
}

void FormatPointerTag(int16_t slot, Point where, StringPtr text) {
  const EditorTrackSlot* pane = EditorSlotAt(slot);
  // Output, tempo and aux panes show data, never notes.
  const bool notes = pane != nullptr && pane->slotKind == kSlotTrack && pane->laneKind == kLaneNotes;
  int16_t drumPitch = 0;
  const bool drums = DrumPitchAtPaneY(slot, where.v, &drumPitch);
  if (drums) {
    // A drum pane's tag begins with the drum of the row.
    Str255 name;
    const Track* track = GetTrackByNumber(pane->trackNumber);
    if (DrumNameOfPitch(track->drumSet, uint8_t(drumPitch), name)) {
      AppendPString(text, name);
      AppendPString(text, kDrumNameSeparator);
    }
  }
  // The text must come in empty: a length other than zero is read here as a drum name just added.
  // A drum row without a name therefore shows the position alone, as its pane is no note lane
  // either.
  if (text[0] != 0 || notes) {
    const int32_t axisTop = PitchAxisTop(EditorLaneRect(slot).top, NotePaneFirstRow(slot));
    const int16_t pitch =
        drums ? drumPitch : std::min<int16_t>(PitchAtY(axisTop, where.v), kHighestMidiPitch);
    AppendPString(text, FormatNoteName(nullptr, pitch, 0));
    AppendPString(text, kPitchSeparator);
  }
  int32_t bar = 0, beat = 0, clock = 0;
  TicksToBarBeatClock(EditorXToClocks(where.h, true), &bar, &beat, &clock);
  Str255 position{};
  // Bar and beat are counted from zero inside and shown from one, while the clock is shown as it
  // is: 0, 0, 0 becomes bar 1, beat 1, clock 0.
  FormatBarBeatClock(position, bar + 1, beat + 1, clock);
  AppendPString(text, position);
}

bool GetEditorHelpTag(Point where, HelpTagRecord* record) {
  Rect area{};
  const int16_t box = HeaderBoxTag(where, &area);
  if (box >= 0) {
    FromList(record, box, area);
    return true;
  }
  if (Inside(gEditorHeader.sectionNavigation, where)) {
    Literal(record, kParentSectionTag, gEditorHeader.sectionNavigation);
    return true;
  }
  // The status box tells its warnings, the text its click would show.
  if (Inside(gEditorHeader.status, where)) {
    Literal(record, CStringToPascal(FormatStatusText(CurrentWarningFlags()).c_str()), gEditorHeader.status);
    return true;
  }
  const Rect strip = MarkerStripRect();
  if (Inside(strip, where)) {
    int32_t index = 0;
    // Inside the strip but on no marker the search ends; the panes are not tried.
    if (!MarkerUnderMouse(where.h, &index)) return false;
    // MarkerUnderMouse leaves the label's left and right in gScratchRect. They are copied out
    // before Literal writes its own area there.
    const Rect label{strip.top, gScratchRect.left, strip.bottom, gScratchRect.right};
    Literal(record, MarkerName(GetMarker(index)), label);
    return true;
  }
  const Point saved = gMousePoint;
  // HitTestEditorTracks reads the mouse from gMousePoint, so the asked point is put there for the
  // call and the old one restored at once.
  gMousePoint = where;
  int16_t slot = -1;
  const int16_t part = HitTestEditorTracks(&slot);
  gMousePoint = saved;
  if (part == kPaneNone || slot < 0) return false;
  switch (part) {
    case kPaneInside: {
      // FormatPointerTag appends to the title, so it has to be emptied first.
      record->stringList = 0;
      record->title[0] = 0;
      record->text[0] = 0;
      // A polyrhythm cell tells what it is for.
      const int32_t cell = DrumPolyCellAtPoint(slot, where);
      if (cell >= 0) {
        PascalFromString(PolyCellHelp(cell), record->title);
      } else {
        FormatPointerTag(slot, where, record->title);
      }
      // Set last, after the text is built, so that no call made for the text can leave another
      // rectangle behind.
      gScratchRect = PointArea(where);
      return true;
    }
    case kPaneDrumNameEdge:
      Literal(record, kDrumNameEdgeTag, PointArea(where));
      return true;
    case kPaneHeaderStrip:
      // Pane parts follow the first pane pair in PanePart order: the close box, 2, gives pair 19.
      // Part 0, the inside, is answered above without the list, which leaves pair 17 free for the
      // first pane's header row.
      FromList(record, slot == 0 ? kTagFirstPaneSelect : int16_t(kTagFirstPanePart + part), PointArea(where));
      return true;
    default:
      FromList(record, int16_t(kTagFirstPanePart + part), PointArea(where));
      return true;
  }
}
