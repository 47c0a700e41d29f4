// The graphic editor's drawing sequence.
#include "editors/graphic_editor_window.h"

#include <algorithm>
#include <sstream>
#include <string>

#include "core/pascal_strings.h"
#include "editors/editor_header_layout.h"
#include "editors/editor_panes.h"
#include "editors/editor_ruler.h"
#include "editors/editor_selection.h"
#include "editors/editor_status_text.h"
#include "editors/editor_time_axis.h"
#include "editors/editor_views.h"
#include "editors/header_controls.h"
#include "editors/marker_strip.h"
#include "editors/note_lanes.h"
#include "editors/scheme_drawing.h"
#include "editors/slot_cursors.h"
#include "editors/slot_header.h"
#include "model/current_state.h"
#include "model/editors_hooks.h"
#include "model/selection_range.h"
#include "model/time_ruler.h"
#include "model/undo_snapshot.h"
#include "platform/draw/port.h"
#include "platform/draw/shapes.h"
#include "platform/draw/text.h"
#include "platform/win/manager/paint.h"
#include "platform/win/manager/window.h"
#include "platform/win/manager/window_ports.h"
#include "ui/colour_schemes.h"
#include "ui/colour_resources.h"
#include "ui/colours.h"
#include "ui/drawing_ports.h"
#include "ui/editor_slot_state.h"
#include "ui/layout_sizes.h"
#include "ui/toolkit/scratch_drawing.h"
#include "ui/window_creation.h"
#include "ui/window_records.h"
#include "ui/dialog_items.h"

namespace {

// The status box lists this many warnings at most.
constexpr int32_t kStatusLines = 3;
constexpr int16_t kStatusInset = 3;


void DrawTextAt(const std::string& text, int16_t x, int16_t y) {
  Str255 pascal;
  PascalFromString(text, pascal);
  TbPenMoveTo(x, y);
  TbTextDraw(pascal);
}

// The status box: "All Systems Go" or up to three warnings, the first line
// led by "Warning:" in bold.
void DrawStatusBox(const Rect& box) {
  SetSchemeForeColor(kEditorLineColor);
  TbRectFrame(&box);
  const std::string text = FormatStatusText(CurrentWarningFlags());
  std::istringstream lines(text);
  std::string line;
  std::getline(lines, line);
  const int16_t row = std::max<int16_t>(1, int16_t((box.bottom - box.top - 2) / kStatusLines));
  SetSchemeForeColor(kEditorTextColor);
  TbFontInfo font{};
  TbFontInfoGet(&font);
  int16_t y = int16_t(box.top + 1 + font.ascent);
  if (line.rfind("Warnings:", 0) != 0) {
    DrawTextAt(line, int16_t(box.left + kStatusInset), y);
    return;
  }
  for (int32_t shown = 0; shown < kStatusLines && std::getline(lines, line); ++shown, y = int16_t(y + row)) {
    int16_t x = int16_t(box.left + kStatusInset);
    if (shown == 0) {
      TbTextStyleSet(kTbStyleBold);
      DrawTextAt("Warning:", x, y);
      TbTextStyleSet(0);  // plain
      x = int16_t(TbPortCurrentGet()->penLocation.h + kStatusInset);
    }
    DrawTextAt(line, x, y);
  }
}

void DrawHeaderBand(const Rect& port) {
  LayoutEditorHeader(0, 0, port.right);
  const Rect band{0, 0, gEditorHeaderHeight, port.right};
  SetSchemeBackColor(kEditorHeaderColor);
  TbRectErase(&band);
  SetSchemeForeColor(kEditorLineColor);
  for (const Rect& tool : gEditorHeader.tools) TbRectFrame(&tool);
  for (const Rect* box : {&gEditorHeader.pitchBendView, &gEditorHeader.rest, &gEditorHeader.noteDuration, &gEditorHeader.channel,
                          &gEditorHeader.legato, &gEditorHeader.outputBank, &gEditorHeader.program,
                          &gEditorHeader.swing, &gEditorHeader.outputVolume, &gEditorHeader.outputPan,
                          &gEditorHeader.velocity[0]}) {
    TbRectFrame(box);
  }
  for (const Rect& zoom : gEditorHeader.zoom) TbRectFrame(&zoom);
  DrawReadoutFrames();
  SetSchemeBackColor(kEditorHeaderColor);
  DrawStatusBox(gEditorHeader.status);
  DrawHeaderControls();
  // The header's bottom line, from the header's left to the window's right.
  SetSchemeForeColor(kEditorLineColor);
  TbPenMoveTo(0, int16_t(gEditorHeaderHeight - 1));
  TbPenLineTo(port.right, int16_t(gEditorHeaderHeight - 1));
}

// The line at the section's end (two pixels after its last tick), in the
// backdrop colour.
void DrawSectionEnd(const Rect& lane) {
  const Section* section = gCurrentSection;
  if (section == nullptr || section->sectionLength <= 0) return;
  const int32_t x = ClocksToEditorX(section->sectionLength, gViewStartTick) + 2;
  if (x < lane.left || x >= lane.right) return;
  SetForeColorIfColor(&gBackdropColor);
  TbPenMoveTo(int16_t(x), lane.top);
  TbPenLineTo(int16_t(x), int16_t(lane.bottom - 1));
}

bool IsSlotSelected(int16_t slot) { return (gTrackRowMask & (1u << slot)) != 0; }

}  // namespace

namespace {

// The box left of the ruler, a "+" in its middle: a click there adds a pane.
void DrawAddPaneBox() {
  const Rect box = AddPaneBoxRect();
  if (box.right <= box.left || box.bottom <= box.top) return;
  if ((gDrawFlags & kDrawFlagAltLayout) != 0) {
    SetSchemeForeColor(kAddPaneGroundColor);
    TbRectPaint(&box);
    SetSchemeForeColor(kAddPaneFrameColor);
    TbRectFrame(&box);
    SetSchemeForeColor(kAddPaneSignColor);
  } else {
    TbRectErase(&box);
    SetSchemeForeColor(kAddPanePlainColor);
    TbRectFrame(&box);
  }
  // The sign centred: its baseline half the font's ascent below the middle.
  TbFontInfo font{};
  GetFontLineHeight(&font);
  const int16_t width = TbTextCharWidth('+');
  TbPenMoveTo(int16_t((box.left + box.right - width) / 2), int16_t((box.top + box.bottom + font.ascent) / 2));
  TbTextDrawChar('+');
}

// A pane another's zoom collapsed shows nothing; a pane reduced to its
// header row shows only the header.
bool IsPaneShown(int16_t slot) {
  const EditorTrackSlot* entry = EditorSlotAt(slot);
  return entry != nullptr && (entry->flags & kSlotFlagCollapsed) == 0;
}
bool LaneHasRows(int16_t slot) {
  const Rect lane = EditorLaneRect(slot);
  return lane.bottom > lane.top;
}

// What lies over a painted lane: its cursor forgotten (the paint covered
// it), an empty selection's line and the section's end.
void DrawSlotMarks(int16_t slot) {
  const Rect lane = EditorLaneRect(slot);
  ForgetSlotCursor(slot);
  if (IsSlotSelected(slot) && gSelectionStartTick == gSelectionEndTick) {
    // An empty selection shows as a filled line at its start.
    const int32_t x = ClocksToEditorX(gSelectionStartTick, gViewStartTick);
    if (x >= lane.left && x < lane.right) {
      SetSchemeForeColor(kEmptySelectionColor);
      TbPenMoveTo(int16_t(x), lane.top);
      TbPenLineTo(int16_t(x), int16_t(lane.bottom - 1));
    }
  }
  DrawSectionEnd(lane);
}

}  // namespace

void PaintEditorSlot(int16_t slot) {
  if (!LaneHasRows(slot)) return;
  const Rect lane = EditorLaneRect(slot);
  // The painters read the pane they draw as the current one.
  const int16_t savedSlot = gCurrentEditorTrackSlot;
  gCurrentEditorTrackSlot = slot;
  PaintLaneContent(slot);
  gCurrentEditorTrackSlot = savedSlot;
  // The raised style sets the panes apart by their headers' relief; the
  // plain one needs a line under each lane, from the keys to the bar.
  if ((gDrawFlags & kDrawFlagAltLayout) != 0) return;
  SetSchemeForeColor(kEditorLineColor);
  TbPenMoveTo(0, int16_t(lane.bottom - 1));
  TbPenLineTo(int16_t(lane.right - 1), int16_t(lane.bottom - 1));
}

void PaintGraphicEditor() {
  for (int16_t slot = 0; slot < EditorPaneCount(); ++slot) {
    if (!IsPaneShown(slot)) continue;
    PaintEditorSlot(slot);
    DrawSlotHeader(slot);
  }
  DrawAddPaneBox();
}

void DrawEditorSlot(int16_t slot) {
  if (!IsPaneShown(slot) || !LaneHasRows(slot)) return;
  PaintEditorSlot(slot);
  DrawSlotMarks(slot);
}

void DrawEditorLanes() {
  PaintGraphicEditor();
  for (int16_t slot = 0; slot < EditorPaneCount(); ++slot)
    if (IsPaneShown(slot) && LaneHasRows(slot)) DrawSlotMarks(slot);
}

void DrawGraphicEditor() {
  TbPort* port = TbPortCurrentGet();
  if (port == nullptr) return;
  const int32_t savedTrack = gCurrentTrackNumber;
  const Rect bounds = port->portRect;
  TbClipRectSet(&bounds);
  // What lies below the last pane and right of the lanes belongs to no pane.
  DrawEmptyWindow();
  DrawHeaderBand(bounds);
  DrawEditorRulerBand(EditorRulerRect());
  // The strip keeps its own clip: the panes get the window's back.
  DrawMarkerStrip(-1);
  TbClipRectSet(&bounds);
  DrawEditorLanes();
  DrawSelectionForSlots();
  UpdateSectionNavigation();
  // The line right of the pane headers, from the ruler down.
  SetSchemeForeColor(kEditorLineColor);
  TbPenMoveTo(int16_t(gEditorTimeOrigin - 1), gEditorHeaderHeight);
  TbPenLineTo(int16_t(gEditorTimeOrigin - 1), int16_t(gEditorPanesEnd - 1));
  if (gCurrentTrackNumber != savedTrack) SelectTrackNumber(savedTrack);
}

void RedrawEditor() { UpdateWindowNow(gGraphicEditorWindow != nullptr ? gGraphicEditorWindow->port : nullptr); }

void UpdateWindowNow(TbPort* port) {
  if (port == nullptr) return;
  const HWND window = TbHwndFromPort(port);
  if (window == 0) return;
  RedrawWindowNow(window);
}

void UpdateSectionNavigation() {
  if (gTrackChoiceButton == 0) return;
  const bool inParent = gCurrentSubsectionRef >= 0 && gCurrentSubsectionRef < kNoSubsectionRef;
  if (inParent) {
    const Rect& box = gEditorHeader.sectionNavigation;
    MoveWindow(gTrackChoiceButton, box.left, box.top, box.right - box.left, box.bottom - box.top, true);
  }
  ShowWindow(gTrackChoiceButton, inParent ? SW_SHOW : SW_HIDE);
}
