#include "editors/header_band_clicks.h"

#include <iterator>

#include "core/pascal_strings.h"
#include "core/win32_helpers.h"
#include "editors/editor_clicks.h"
#include "editors/editor_header_layout.h"
#include "editors/editor_panes.h"
#include "editors/editor_status_text.h"
#include "editors/editor_window_hooks.h"
#include "editors/editor_zoom.h"
#include "editors/follow_views.h"
#include "editors/graphic_editor_window.h"
#include "editors/header_boxes.h"
#include "editors/lane_kinds.h"
#include "editors/lane_values.h"
#include "editors/midi_input_drain.h"
#include "editors/pane_header_clicks.h"
#include "editors/slot_header.h"
#include "editors/step_entry_values.h"
#include "editors/value_drag.h"
#include "model/current_state.h"
#include "model/document_header.h"
#include "model/editors_hooks.h"
#include "model/output_channel.h"
#include "model/outputs_table_records.h"
#include "platform/draw/rect.h"
#include "platform/draw/shapes.h"
#include "platform/win/manager/toolbox_windows.h"
#include "ui/alerts.h"
#include "ui/toolkit/scratch_drawing.h"
#include "ui/toolkit/screen_helpers.h"

namespace {

constexpr float kLowestLegato = 1.0f, kHighestLegato = 200.0f;

bool PointerIn(const Rect& box) { return TbPointInRect(gMousePoint, &box); }

// "^0": the status box's text.
constexpr int16_t kStatusAlert = 520;

// The output channel the current track plays through, its volume or pan
// dragged in its box; the mixer's strip sets each value.
struct OutputLevelDrag {
  int32_t output = -1;
  bool pan = false;
  int32_t value = 0;
};
OutputLevelDrag gOutputLevelDrag;

void StoreOutputLevel(float value) {
  OutputLevelDrag& d = gOutputLevelDrag;
  if (int32_t(value) == d.value) return;
  d.value = int32_t(value);
  gEditorWindows.SetOutputLevel(d.output, d.pan, d.value);
  gDocumentDirty = 1;
  gEditors.InvalidateGraphicEditor();
}

// Nothing for a track that does not play through the outputs table (its
// header shows no such boxes).
void DragOutputLevel(bool pan) {
  constexpr float kLowestLevel = 0, kHighestLevel = 127;
  const OutputChannel* output = TrackTableOutput(gCurrentTrack);
  const int32_t index = GetTrackOutputIndex();
  if (output == nullptr || index < 0) return;
  const int32_t value = pan ? output->pan : OutputVolume(output);
  gOutputLevelDrag = OutputLevelDrag{index, pan, value};
  gScratchRect = pan ? gEditorHeader.outputPan : gEditorHeader.outputVolume;
  TrackHiddenCursorDrag(nullptr, kLowestLevel, kHighestLevel, float(value), StoreOutputLevel);
}

void ChooseTool(int16_t tool) {
  if (CurrentPaneTakesDataTools()) {
    // A data lane keeps its own tool; the note lanes' stays as it was.
    const int16_t dataTool = DataToolOfPaletteButton(tool);
    if (dataTool == kNoDataTool) return;
    gDataLaneTool = dataTool;
    gEditors.InvalidateGraphicEditor();
    return;
  }
  // The arrow and the pencil take no notes from the inputs: what waits
  // there would otherwise be entered as steps later.
  if (tool == kToolArrow || tool == kToolPencil) DrainAllMidiInputs();
  SelectTool(tool);
}

// A zoom button held down: without shift one step at the press; with
// shift fine steps while it is held, each wait half the one before.
void RunZoomButton(int16_t button, uint16_t modifiers) {
  const bool out = button == kZoomTimeOut || button == kZoomRowsOut;
  const bool vertical = button == kZoomRowsIn || button == kZoomRowsOut || (modifiers & kModifierOption) != 0;
  const Rect box = gEditorHeader.zoom[button];
  if ((modifiers & kModifierShift) == 0) {
    ZoomEditor(vertical, out, false);
    RedrawEditor();
    TbRectInvert(&box);
    while (IsMouseButtonStillDown()) HoldButtonForTicks(1);
  } else {
    uint32_t wait = kFirstZoomRepeatWait;
    do {
      ZoomEditor(vertical, out, true);
      RedrawEditor();
      TbRectInvert(&box);
      RunIdleTasks(1);
      if (!HoldButtonForTicks(wait)) break;
      wait /= 2;
    } while (IsMouseButtonStillDown());
  }
  gEditors.InvalidateGraphicEditor();
}

void StoreStepVelocity(float value) {
  gStepVelocity = uint8_t(value);
  gEditors.InvalidateGraphicEditor();
}

void StoreLegato(float value) {
  gStepLegatoPercent = int16_t(value);
  gEditors.InvalidateGraphicEditor();
}

}  // namespace

bool HandleHeaderBandClick(uint16_t modifiers) {
  // The band as it is drawn now.
  LayoutEditorHeader(0, 0, EditorPortRect().right);
  const EditorHeaderLayout& h = gEditorHeader;
  for (int16_t tool = 0; tool < int16_t(std::size(h.tools)); ++tool) {
    if (!PointerIn(h.tools[tool])) continue;
    ChooseTool(tool);
    return true;
  }
  for (int16_t button = 0; button < kZoomButtons; ++button) {
    if (!PointerIn(h.zoom[button])) continue;
    RunZoomButton(button, modifiers);
    return true;
  }
  if (PointerIn(h.pitchBendView)) {
    gScratchRect = h.pitchBendView;
    if (PressEditorBox()) ToggleBentNotes();
    return true;
  }
  if (PointerIn(h.noteDuration)) {
    gScratchRect = h.noteDuration;
    RunNoteDurationBox(modifiers);
    return true;
  }
  if (IsNoteLaneShown(gLaneKind)) {
    for (size_t i = 0; i < std::size(h.durationModifiers); ++i) {
      if (!PointerIn(h.durationModifiers[i])) continue;
      ToggleDurationModifier(kDurationModifierBits[i], (modifiers & kModifierCommand) != 0);
      gEditors.InvalidateGraphicEditor();
      return true;
    }
  }
  if (PointerIn(h.velocity[0])) {
    gScratchRect = h.velocity[0];
    DragMidiValue(nullptr, gStepVelocity, StoreStepVelocity);
    return true;
  }
  // The value boxes of the current track, and the rest and swing.
  const struct {
    const Rect& box;
    void (*run)(uint16_t modifiers);
  } boxes[] = {
      {h.channel, RunChannelBox},
      {h.program, [](uint16_t) { RunTrackProgramBox(); }},
      {h.rest, [](uint16_t) { RunRestBox(); }},
      {h.outputBank, [](uint16_t m) { RunTrackBankBox((m & kModifierOption) != 0); }},
      {h.swing, [](uint16_t) { DragSwingBox(); }},
  };
  for (const auto& b : boxes) {
    if (!PointerIn(b.box)) continue;
    gScratchRect = b.box;
    b.run(modifiers);
    return true;
  }
  if (PointerIn(h.outputVolume) || PointerIn(h.outputPan)) {
    DragOutputLevel(PointerIn(h.outputPan));
    return true;
  }
  if (PointerIn(h.status)) {
    // The status box's whole text, which the box may show only in part.
    Str255 text;
    PascalFromString(FormatStatusText(CurrentWarningFlags()), text);
    SetAlertParams(text, nullptr, nullptr, nullptr);
    ShowAlert(kStatusAlert, 0);
    return true;
  }
  if (PointerIn(h.legato)) {
    gScratchRect = h.legato;
    TrackHiddenCursorDrag(nullptr, kLowestLegato, kHighestLegato, float(gStepLegatoPercent), StoreLegato);
    return true;
  }
  return false;
}
