// The graphic editor's play cursors while the song plays. A pane showing a
// looping track shows where that track plays in its loop; every other pane
// shows the song's position. A cursor is moved only when its x changes,
// through the panes' backing bitmaps, so a pass costs two strip copies per
// moving cursor.
#include "editors/editor_follow.h"

#include <algorithm>
#include <climits>

#include "docs/section_records.h"
#include "editors/editor_panes.h"
#include "editors/editor_rows.h"
#include "editors/editor_time_axis.h"
#include "editors/editor_views.h"
#include "editors/lane_kinds.h"
#include "editors/play_position.h"
#include "editors/slot_cursors.h"
#include "midi/clock/midi_clock.h"
#include "midi/clock/transport_state.h"
#include "midi/playback/playback.h"
#include "model/current_state.h"
#include "model/menu_switches.h"
#include "model/section.h"
#include "model/section_flags.h"
#include "model/selection_range.h"
#include "model/time_ruler.h"
#include "platform/time.h"
#include "platform/win/manager/activation.h"
#include "ui/drawing_ports.h"
#include "ui/editor_slot_state.h"
#include "ui/window_records.h"

uint32_t gLastViewScrollTick = 0;

namespace {

// Four seconds of platform ticks.
constexpr uint32_t kUserScrollHold = 240;

struct SlotPosition {
  bool shown = false;      // the pane has a position to show
  int32_t tick = 0;
  int32_t end = INT32_MAX;  // the cursor shows only before it
};


bool IsOutputLike(const EditorTrackSlot& entry) {
  return entry.laneKind == kLaneTempo || entry.slotKind == kSlotMaster || entry.slotKind >= kSlotFirstOutput;
}

// Where the pane stands in the song now.
SlotPosition PositionOf(const EditorTrackSlot& entry) {
  SlotPosition position;
  const int32_t songTick = gTickCount.load();
  if (IsOutputLike(entry)) {
    return {true, songTick, INT32_MAX};
  }
  const Track* track = GetTrackByNumber(entry.trackNumber);
  if (track == nullptr) return position;
  const TrackPlayFields fields = ReadTrackPlayFields(track);
  const bool armedWhileRunning = (fields.stateFlags & kTrackStateArmed) != 0 && (gPlaying != 0 || gRecording != 0);
  if (fields.loopActive && !armedWhileRunning) return {true, std::min(fields.endTick, fields.playTick), fields.endTick};
  // A track that does not loop plays at the song's position.
  return {true, songTick, INT32_MAX};
}

bool MayTurnPage() {
  if (gFollowPlayback == 0 || TransportRequestHas(kTransportFromParent) || HoldViewScrolling()) return false;
  return TbTicks() - gLastViewScrollTick > kUserScrollHold;
}

int32_t ViewEndTick() { return EditorXToClocks(EditorLanesRight(), false); }

}  // namespace

void TurnEditorPageTo(int32_t tick) {
  const int32_t length = gCurrentSection != nullptr ? gCurrentSection->sectionLength : tick;
  // The cursors go first: should the window not be drawn now, none stays
  // behind over the old view.
  if (GraphicEditorShown()) {
    SetPortToWindow(gGraphicEditorWindow);
    EraseAllSlotCursors();
  }
  ScrollViewToTick(std::max(1, std::min(tick, length)));
  RedrawWindowWith(gGraphicEditorWindow, DrawGraphicEditor);
}

void EnsureSelectionStartVisible() {
  const int32_t x = ClocksToEditorX(gSelectionStartTick, gViewStartTick);
  if (x >= gEditorTimeOrigin && x < EditorLanesRight()) return;
  ScrollViewToTick(std::max(1, gSelectionStartTick));
}

bool HoldViewScrolling() { return GetCapture() != 0; }

void NoteUserScrolled() { gLastViewScrollTick = TbTicks(); }

bool UpdateSlotPlayCursor(int16_t slot) {
  if (slot < 0 || slot >= kEditorTrackSlotCount) return false;
  const EditorTrackSlot entry = EditorSlotEntry(slot);
  if (gPlaying == 0 || !IsSectionInPlayChain() || (entry.flags & kSlotFlagCollapsed) != 0 || !GraphicEditorShown()) return false;
  const SlotPosition position = PositionOf(entry);
  if (!position.shown) return false;
  const int16_t drawn = SlotCursorX(slot);
  if ((position.tick < position.end || drawn != 0) && MayTurnPage()) {
    const bool outside = position.tick < gViewStartTick || position.tick > ViewEndTick();
    if (outside && slot == gCurrentEditorTrackSlot) {
      TurnEditorPageTo(position.tick);
    } else if (outside && drawn != 0) {
      EraseSlotCursor(slot, drawn);
      return true;
    }
  }
  const int16_t shown = SlotCursorX(slot);
  int16_t x = int16_t(ClocksToEditorX(position.tick, gViewStartTick));
  if (x < gEditorTimeOrigin || position.tick >= position.end) x = 0;
  if (x == shown) return false;
  if (shown != 0) EraseSlotCursor(slot, shown);
  if (x != 0) DrawSlotCursor(slot, x);
  return true;
}

bool FollowEditorPlayPosition() {
  if (!GraphicEditorShown()) return false;
  SetPortToWindow(gGraphicEditorWindow);
  bool moved = false;
  const int16_t count = std::clamp<int16_t>(gEditorTrackSlotCount, 0, kEditorTrackSlotCount);
  for (int16_t slot = 0; slot < count; ++slot) moved = UpdateSlotPlayCursor(slot) || moved;
  return moved;
}

void ScrollEditorToPlayPosition() {
  if (!GraphicEditorShown()) return;
  const int32_t tick = gSongPosition.tick;
  SetPortToWindow(gGraphicEditorWindow);
  if (tick >= gViewStartTick && tick <= ViewEndTick()) {
    EraseAllSlotCursors();
    RedrawWindowWith(gGraphicEditorWindow, DrawGraphicEditor);
    return;
  }
  TurnEditorPageTo(tick);
}
