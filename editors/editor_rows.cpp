// The graphic editor's rows as the model keeps them in step with the current
// track, the refresh of the views after a track change, and the Tracks
// window's zoom buttons. The rows' drawing and their lane switching are the
// editor's (gEditorLanes, gEditors); this keeps the bookkeeping.
#include "editors/editor_rows.h"

#include <algorithm>

#include "audio/devices/rewire_mixer.h"
#include "core/ui_hooks.h"
#include "editors/lane_kinds.h"
#include "editors/status_line.h"
#include "generators/generator_block.h"
#include "model/current_state.h"
#include "model/device_types.h"
#include "model/document_header.h"
#include "model/editors_hooks.h"
#include "model/event_list_selection.h"
#include "model/selection.h"
#include "model/time_ruler.h"
#include "model/track_end.h"
#include "model/track_outputs.h"
#include "model/windows_hooks.h"
#include "platform/win/manager/toolbox_windows.h"
#include "ui/drawing_ports.h"
#include "ui/editor_lane_hooks.h"
#include "ui/editor_slot_state.h"
#include "ui/layout_sizes.h"
#include "ui/scroll_bars.h"
#include "ui/window_layout.h"
#include "ui/window_panes.h"
#include "ui/window_size_limits.h"

namespace {

// The row-height buttons step by this many pixels, by one with the option
// key.
constexpr int16_t kRowHeightStep = 8;
// Rows with this flag bit keep their bit in RebuildEditorSlotMask, and making such a row current
// with select set asks for a new lane layout.
constexpr uint8_t kSlotHidden = 0x02;
// Rows of lane type 0 show a track; the others the tempo, the master or an
// output.
constexpr uint8_t kTrackRowType = 0;

// The rows in use, each given its entry; the walk stops when fn answers
// true. Nothing when the rows cannot be had.
template <typename Fn>
void WithRows(Fn fn) {
  if (gEditorTrackSlotCount <= 0) return;
  uint8_t state = 0;
  // The state filled in here goes back to RestoreEditorTrackSlots after the walk. A callback stops
  // early by returning true, not by leaving the walk another way, so the restore is always
  // reached.
  EditorTrackSlot* slots = LockEditorTrackSlots(&state);
  if (slots == nullptr) return;
  // The count is capped at the table's capacity, so a larger gEditorTrackSlotCount cannot send the
  // walk past its end.
  const int16_t count = std::min<int16_t>(gEditorTrackSlotCount, kEditorTrackSlotCount);
  for (int16_t row = 0; row < count; ++row)
    if (fn(row, slots[row])) break;
  RestoreEditorTrackSlots(state);
}

// A number that names no track counts as not selected.
bool IsTrackNumberSelected(int32_t number) {
  const Track* track = GetTrackByNumber(number);
  return track != nullptr && IsTrackSelected(track);
}

}  // namespace


// One track may stand in several rows and each of them counts: rows of kinds 1 and 17 for the
// current track give rows 2 and noteRows 2. The totals are gathered locally and stored after the
// walk, so every output asked for is written, with 0 when the rows cannot be had.
void CountRowsOfCurrentTrack(int16_t* rows, int16_t* noteRows, int16_t* noteLikeRows) {
  int16_t all = 0, notes = 0, noteLike = 0;
  WithRows([&](int16_t, const EditorTrackSlot& slot) {
    if (slot.slotKind != kTrackRowType || slot.trackNumber != gCurrentTrackNumber) return false;
    ++all;
    if (slot.laneKind == 1 || slot.laneKind == 16 || slot.laneKind == 17) ++notes;
    if (IsNoteLikeLaneKind(slot.laneKind)) ++noteLike;
    return false;
  });
  if (rows != nullptr) *rows = all;
  if (noteRows != nullptr) *noteRows = notes;
  if (noteLikeRows != nullptr) *noteLikeRows = noteLike;
}

// *index is written only on a match, so a caller that reads it regardless must set it beforehand.
uint8_t FindRowOfTrack(int32_t number, int32_t* index) {
  uint8_t found = 0;
  WithRows([&](int16_t row, const EditorTrackSlot& slot) {
    if (slot.slotKind != kTrackRowType || slot.trackNumber != number) return false;
    if (index != nullptr) *index = row;
    found = 1;
    return true;
  });
  return found;
}

void ChooseTrackLaneKind(int16_t keep) {
  if (gCurrentTrack == nullptr) return;
  int16_t rows = 0;
  CountRowsOfCurrentTrack(&rows, nullptr, nullptr);
  uint8_t kind = gLaneKind;
  // The track's stored kind is used only while at most one row shows the track. With two or more,
  // each row has a lane of its own, so keep is ignored and the current row decides.
  if (rows <= 1 && keep != 0) {
    RefreshEditorRowsForTrack(false);
    kind = gCurrentTrack->laneKind;
  } else {
    WithRows([&](int16_t row, const EditorTrackSlot& slot) {
      if (row != gCurrentEditorTrackSlot) return false;
      // A row holding kLaneKindApplied names no kind of its own; gLaneKind then stands, as it does
      // when the walk never reaches the current row.
      if (slot.laneKind != kLaneKindApplied) kind = slot.laneKind;
      return true;
    });
  }
  gEditorLanes.ApplyLaneKind(kind);
}

void SetTrackLaneKind(uint8_t kind, int16_t mode) {
  Track* track = gCurrentTrack;
  if (track == nullptr) return;
  // In this mode kind is ignored and nothing is stored.
  if (mode >= 0) {
    int16_t noteLike = 0;
    CountRowsOfCurrentTrack(nullptr, nullptr, &noteLike);
    if (noteLike == 0) gEditorLanes.ApplyLaneKind(track->laneKind);
    return;
  }
  // The tempo and master volume kinds are not remembered for a track. Leaving early on an
  // unchanged kind also keeps previousLaneKind from being overwritten with the current one.
  if (kind == kLaneTempo || kind == kLaneMasterVolume || kind == track->laneKind) return;
  track->previousLaneKind = track->laneKind;
  track->laneKind = kind;
}

void RefreshEditorRowsForTrack(bool select) {
  bool relayout = false;
  int32_t shown = -1;
  // When no row shows the track, the current row stays where it is and is given the track below.
  if (select && FindRowOfTrack(gCurrentTrackNumber, &shown) && shown != gCurrentEditorTrackSlot)
    gCurrentEditorTrackSlot = int16_t(shown);
  WithRows([&](int16_t row, EditorTrackSlot& slot) {
    if (row != gCurrentEditorTrackSlot) return false;
    // The layout is only noted here and runs after the walk, once the rows have been restored.
    relayout = select && (slot.flags & kSlotHidden) != 0;
    // Tempo, master and output rows keep their number, so changing tracks does not turn them into
    // track rows.
    if (slot.slotKind == kTrackRowType) slot.trackNumber = uint8_t(gCurrentTrackNumber);
    return true;
  });
  if (relayout) gEditorLanes.LayoutEditorLanes();
  if (select) RebuildEditorSlotMask();
}

int16_t FirstSelectedEditorRow(bool withReferences) {
  const auto qualifies = [withReferences](int16_t row, const EditorTrackSlot& slot) {
    if ((gTrackRowMask & (1u << (row & 31))) == 0) return false;
    if (!withReferences) return true;
    if (slot.slotKind != kTrackRowType) return false;
    const Track* track = GetTrackByNumber(slot.trackNumber);
    return track != nullptr && track->subsectionRefCount > 0;
  };
  // The current row wins on its mask bit alone; withReferences is applied only in the search that
  // follows. With mask 0x06 and current row 0, the search starts at row 0 and gives row 1 if it
  // qualifies.
  if ((gTrackRowMask & (1u << (gCurrentEditorTrackSlot & 31))) != 0) return gCurrentEditorTrackSlot;
  int16_t found = -1;
  WithRows([&](int16_t row, const EditorTrackSlot& slot) {
    if (qualifies(row, slot)) found = row;
    return found >= 0;
  });
  return found >= 0 ? found : gCurrentEditorTrackSlot;
}

void ResetEditorSlotSelection() {
  // RebuildEditorSlotMask changes only the bits of visible track rows, so clearing the mask first
  // is what drops the bits of hidden rows and of rows without a track.
  gTrackRowMask = 0;
  RefreshEditorRowsForTrack(true);
  gEditors.MarkEditorSlotsDirty();
}

// The event calls take no track number, so each track is made current in turn and the former one
// is selected again at the end.
void ReselectEventsOfSelectedTracks() {
  const int32_t kept = gCurrentTrackNumber;
  uint32_t done = 0;  // one bit per track number
  WithRows([&done](int16_t row, const EditorTrackSlot& slot) {
    if ((gTrackRowMask & (1u << row)) == 0 || slot.slotKind != kTrackRowType) return false;
    // The limit also keeps the shift below within the 32 bits of done.
    if (slot.trackNumber > kMaxTrackNumber) return false;
    const uint32_t trackBit = 1u << slot.trackNumber;
    // A track shown in several rows is handled once: for track 5 in rows 0 and 2, row 0 sets bit
    // 0x20 and row 2 is passed over.
    if ((done & trackBit) != 0) return false;
    done |= trackBit;
    SelectTrackNumber(slot.trackNumber);
    // If the selection did not take, another track may still be current, and its events must not
    // be touched.
    if (!HasCurrentTrack() || gCurrentTrack->number != slot.trackNumber) return false;
    DeselectTrackEvents();
    SelectFilteredEvents(false);
    return false;
  });
  SelectTrackNumber(kept);
}

void RebuildEditorSlotMask() {
  WithRows([](int16_t row, const EditorTrackSlot& slot) {
    if (slot.slotKind != kTrackRowType || (slot.flags & kSlotHidden) != 0) return false;
    const uint32_t bit = 1u << row;
    // Only this row's bit changes: for row 2 the bit is 4, so mask 1 becomes 5 when the track is
    // selected, and 5 becomes 1 when it is not.
    gTrackRowMask = IsTrackNumberSelected(slot.trackNumber) ? (gTrackRowMask | bit) : (gTrackRowMask & ~bit);
    return false;
  });
  gEditors.InvalidateGraphicEditor();
}

bool RedrawWindowWith(const WindowRecord* record, void (*draw)()) {
  Rect bounds{};
  if (draw == nullptr || !CanDrawWindowNow(record, &bounds, true)) return false;
  TbPort* saved = TbPortCurrentGet();
  SetPortToWindow(record);
  draw();
  // Validation comes before the caller's port is put back, while the window's own port is still
  // current.
  ValidatePortRect(&bounds);
  if (saved != nullptr) TbPortCurrentSet(saved);
  return true;
}

void RedrawTrackViews(bool withTracksWindow) {
  gEditors.MarkEditorSlotsDirty();
  gEditors.InvalidateGraphicEditor();
  InvalidateWindowContent(gEventEditorWindow);
  InvalidateWindowContent(gSectionEventEditorWindow);
  if (!withTracksWindow) return;
  gWindows.InvalidateTracksWindow();
  if (gWindows.GetSectionsWindowOption() != 0) gWindows.RedrawSectionsWindow();
}

bool IsGraphicEditorFront() { return gUserInterface.GetFrontWindowKind() == kKindGraphicEditor; }

// This only enables the horizontal bar; when a condition fails, the bar is left as it was.
void UpdateTrackScrollRange() {
  if (gTrackWindow == nullptr || gTrackWindow->port == nullptr || gCurrentSection == nullptr) return;
  if (GetFrontWindowPort(false) == gTrackWindow->port && SectionLastBar(gCurrentSection) > 0)
    EnableScrollBarControl(gTrackWindow, 0, kAxisHorizontal, kScrollBarEnable);
}

void StepViewByButton(int16_t button, int16_t) {
  // Odd buttons step up and even ones down: from a height of 24, button 0 asks for 16, or 23 with
  // the option key.
  const int16_t direction = (button & 1) != 0 ? 1 : -1;
  bool changed = false;
  if (button == 0 || button == 1) {
    const int16_t step = (gEventRecord.modifiers & kModifierOption) != 0 ? 1 : kRowHeightStep;
    const int16_t before = TracksRowHeight();
    SetTrackRowHeight(int16_t(before + direction * step));
    // The height is read back rather than assumed, so the summaries are rebuilt only when it
    // really changed.
    changed = TracksRowHeight() != before;
  } else if ((button == 2 || button == 3) && gTracksPane.StepTracksZoom(int16_t(-direction))) {
    // "-" widens the view: more ticks to the pixel.
    UpdateTimeRuler();
    InvalidateWindowContent(gTrackWindow);
    changed = true;
  }
  if (changed) gWindows.RebuildAllTrackSummaries();
  gDocumentDirty = 1;
}

void SelectTrackAndRefresh(int16_t keep, int32_t number, int16_t follow) {
  // The range check comes before the number is narrowed to a byte for lastSelectedTrack.
  if (gCurrentSection == nullptr || number < 0 || number > kMaxTrackNumber) return;
  gEditors.InvalidateGraphicEditor();
  gCurrentSection->lastSelectedTrack = uint8_t(number);
  SelectTrackNumber(number);
  // The generator works with the settings of the track chosen. A damaged
  // record was refused when the song was read, so a failure here leaves
  // the working settings as they were.
  SyncTrackGeneratorSettings(true);
  // The rows are refreshed first because ChooseTrackLaneKind reads the current row. That refresh
  // rebuilds the mask as well, so the keep branch is needed only without follow.
  if (follow != 0) {
    RefreshEditorRowsForTrack(true);
    ChooseTrackLaneKind(keep);
  } else if (keep != 0) {
    RebuildEditorSlotMask();
  }
  gWindows.InvalidateMixerWindow();
  RedrawTrackViews(true);
  UpdateSectionStatusLine();
  UpdateCurrentChannel();
  // Ports past the program channels wrap onto them.
  if (gCurrentTrack != nullptr && gCurrentTrack->deviceType == kDeviceTypeRewire) {
    // The remainder picks one column of the settings table; a port equal to kReWireProgramChannels
    // shows channel 0.
    const int32_t channel = gCurrentTrack->outputPort % kReWireProgramChannels;
    for (int32_t i = 0; i < kRewireDisplaySettings; ++i) {
      gRewireChannelDisplay.shown[i] = gRewireChannelDisplay.settings[i][channel];
    }
  }
}

// With keep at 0, following takes the lane kind from the current row or gLaneKind, not from the
// track's stored kind, and without follow the row mask is left alone.
void SelectTrackNumberAndRefresh(int32_t number, int16_t follow) { SelectTrackAndRefresh(0, number, follow); }
