#include "editors/selection_drop.h"

#include <algorithm>

#include "audiofiles/audio_positions.h"
#include "audiofiles/range_export.h"
#include "commands/event_moves.h"
#include "model/audio_records.h"
#include "editors/dropped_files.h"
#include "editors/editor_hit_tests.h"
#include "editors/editor_panes.h"
#include "editors/editor_selection.h"
#include "editors/editor_scrolling.h"
#include "editors/editor_time_axis.h"
#include "editors/editor_window_hooks.h"
#include "editors/graphic_editor_window.h"
#include "editors/position_readout.h"
#include "editors/grid_snapping.h"
#include "editors/lane_kind_switching.h"
#include "midi/files/smf_export.h"
#include "model/conductor_bars.h"
#include "model/current_state.h"
#include "model/position_record.h"
#include "model/section_flags.h"
#include "model/selection.h"
#include "model/selection_range.h"
#include "model/time_ruler.h"
#include "model/section.h"
#include "platform/draw/rect.h"
#include "platform/win/manager/toolbox_windows.h"
#include "ui/editor_slot_state.h"
#include "docs/section_records.h"
#include "editors/lane_kinds.h"
#include "ui/drawing_ports.h"
#include "ui/toolkit/scratch_drawing.h"
#include "ui/window_records.h"

namespace {

// The drag of the selection while it runs: the time it was pressed at.
struct SelectionDrag {
  bool running = false;
  int32_t pressedTime = 0;
};
SelectionDrag gSelectionDrag;

bool IsAudio(const Track* track) { return track != nullptr && track->kind == kTrackKindAudio; }

}  // namespace

bool EditCopyModifierState(uint16_t modifiers) { return (modifiers & kModifierOption) != 0; }

bool IsTimeInSelection(int32_t t) { return t >= gSelectionStartTick && t < gSelectionEndTick; }

bool SelectionDragRunning() { return gSelectionDrag.running; }

void DragSelectionOut(int32_t pressedTime) {
  if (gCurrentTrack == nullptr || IsTrackFrozen(gCurrentTrack)) return;
  const Rect area = SelectedPanesSelectionBounds();
  if (TbRectIsEmpty(&area)) return;
  gSelectionDrag = SelectionDrag{true, pressedTime};
  gEditorWindows.RunSelectionDrag(&area);
  gSelectionDrag = SelectionDrag{};
}

namespace {

// The snapped time at x, or with wholeBars while the grid is off the start
// of the bar there.
int32_t DropTimeAt(bool wholeBars, int16_t x) {
  const int32_t t = EditorXToClocks(x, true);
  if (!wholeBars || gSnapToGridOn) return SnapEditorTime(t, true);
  int32_t bar = 0, beat = 0, clock = 0;
  TicksToBarBeatClock(t, &bar, &beat, &clock);
  return BarBeatClockToTicks(bar, 0, 0);
}

}  // namespace

int32_t DragOverEditor(bool wholeBars, Point where) {
  const int32_t direction = where.h < gEditorTimeOrigin                        ? -1
                            : where.h >= EditorLanesRight() - kDropScrollZone ? 1
                                                                               : 0;
  if (direction != 0) {
    ScrollEditorByStep(direction);
    RedrawEditor();
  }
  const int32_t time = DropTimeAt(wholeBars, where.h);
  // The readout follows the pointer, not every pass over the same point.
  static Point shownAt{-1, -1};
  if (where.h != shownAt.h || where.v != shownAt.v || direction != 0) {
    shownAt = where;
    DrawReadoutField(time, kReadoutNoPitch, 0, kReadoutNoValue, true);
  }
  return time;
}

namespace {

// The track's name as a file's name: blanks at the end dropped, characters
// a folder cannot hold replaced; "Track n" when it has none.
std::string ExportName(const Track* track, int16_t number, const char* extension) {
  std::string name(reinterpret_cast<const char*>(track->name), sizeof track->name);
  name = name.substr(0, name.find('\0'));
  while (!name.empty() && name.back() == ' ') name.pop_back();
  for (char& c : name)
    if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < ' ') c = '_';
  if (name.empty() || name == "." || name == "..") name = "Track " + std::to_string(number + 1);
  return name + extension;
}

// The name, or when a file of the same drop already has it, the name with
// " 2", " 3"... before its extension: two tracks of one name would
// otherwise land on one file, the second over the first.
std::string UnusedName(const std::vector<SelectionFile>& files, const std::string& name) {
  const size_t dot = name.rfind('.');
  std::string candidate = name;
  for (int n = 2;; ++n) {
    const bool taken = std::any_of(files.begin(), files.end(),
                                   [&](const SelectionFile& file) { return file.name == candidate; });
    if (!taken) return candidate;
    candidate = name.substr(0, dot) + " " + std::to_string(n) + name.substr(dot);
  }
}

}  // namespace

std::vector<SelectionFile> SelectionExportFiles() {
  std::vector<SelectionFile> files;
  if (gSelectionEndTick <= gSelectionStartTick) return files;
  bool midiDone = false;
  const int16_t count = int16_t(std::clamp<int32_t>(EditorPaneCount(), 0, kEditorTrackSlotCount));
  for (int16_t slot = 0; slot < count; ++slot) {
    if ((gTrackRowMask & (1u << slot)) == 0) continue;
    const EditorTrackSlot entry = EditorSlotEntry(slot);
    if (entry.slotKind != kSlotTrack) continue;
    const Track* track = GetTrackByNumber(entry.trackNumber);
    if (track == nullptr) continue;
    if (IsAudio(track)) {
      if (track->audioData == 0) continue;
      int64_t start = 0, end = 0;
      GetSelectionSamplePositions(&start, &end, AudioChannelDataOf(track->audioData)->sampleRate);
      std::vector<uint8_t> bytes;
      // Audio the edits cannot read carries no file; the rest still go.
      if (ChannelRangeAsAiff(track->audioData, start, end, &bytes) == noErr)
        files.push_back({UnusedName(files, ExportName(track, entry.trackNumber, ".aif")), std::move(bytes)});
      continue;
    }
    if (midiDone) continue;
    midiDone = true;
    std::vector<uint8_t> bytes =
        TrackRangeAsMidiFile(gCurrentSection, track, gSelectionStartTick, gSelectionEndTick);
    if (!bytes.empty())
      files.push_back({UnusedName(files, ExportName(track, entry.trackNumber, ".mid")), std::move(bytes)});
  }
  return files;
}

OSErr MoveSelectionToPane(int16_t slot, int32_t dropTime) {
  if (slot < 0 || slot >= EditorPaneCount()) return kErrNoInsertTarget;
  const EditorTrackSlot entry = EditorSlotEntry(slot);
  if (entry.slotKind != kSlotTrack) return kErrNoInsertTarget;
  RecomputeSelectionBounds(&gTrackSelection, false);
  const int16_t first = gTrackSelection.first, last = gTrackSelection.last;
  const int16_t target = entry.trackNumber;
  if (first > last || IsAudio(GetTrackByNumber(first)) != IsAudio(GetTrackByNumber(target))) {
    return kErrNoInsertTarget;
  }
  const int64_t moved = int64_t(gSelectionStartTick) + (int64_t(dropTime) - gSelectionDrag.pressedTime);
  const int32_t start = int32_t(std::clamp<int64_t>(moved, 1, INT32_MAX - 1));
  if (target == first && start == gSelectionStartTick) return kErrNoInsertTarget;
  const int32_t length = gSelectionEndTick - gSelectionStartTick;
  const int16_t lastTarget = int16_t(std::min<int32_t>(target + (last - first), kMaxTrackNumber));
  const PositionRecord startAt{start, 0, 0.0f};
  const PositionRecord endAt{int32_t(std::min<int64_t>(int64_t(start) + length, INT32_MAX)), 0, 0.0f};
  return MoveSelectedEvents(target, lastTarget, &startAt, &endAt, false);
}

EditorDropPlace EditorDropPlaceUnderPointer(bool wholeBars) {
  EditorDropPlace place{-1, 0};
  if (!GraphicEditorShown()) return place;
  SetPortToWindow(gGraphicEditorWindow);
  UpdateMousePosition();
  // Left of the time axis (the pane's header and keys) there is no time
  // to land at.
  int16_t slot = -1;
  if (gMousePoint.h < gEditorTimeOrigin || HitTestEditorTracks(&slot) == kPaneNone || slot < 0 ||
      slot >= EditorPaneCount()) {
    return place;
  }
  const EditorTrackSlot entry = EditorSlotEntry(slot);
  if (entry.slotKind != kSlotTrack) return place;
  place.trackNumber = entry.trackNumber;
  place.time = DropTimeAt(wholeBars, gMousePoint.h);
  return place;
}

void DropEditorSelection() {
  // A selection dragged from another instance of the program is not this
  // document's to move.
  if (!gSelectionDrag.running || !GraphicEditorShown()) return;
  SetPortToWindow(gGraphicEditorWindow);
  UpdateMousePosition();
  int16_t slot = -1;
  if (HitTestEditorTracks(&slot) == kPaneNone) return;
  // The time under the pointer itself: no grab offset.
  gEditorScrollX = 0;
  if (MoveSelectionToPane(slot, EditorMouseXToClocks()) == noErr) RedrawEditor();
}
