// A dragged selection moved (or, with Alt alone, copied) to other tracks
// and another time through the clipboard's machinery, the user's clipboard
// kept aside: one undo step over the tracks it leaves and the tracks it
// lands on.
#include "commands/event_moves.h"

#include <algorithm>

#include "commands/clipboard_copy.h"
#include "commands/clipboard_lists.h"
#include "commands/edit_commands.h"
#include "commands/edit_menu.h"
#include "commands/track_time.h"
#include "model/iterators.h"
#include "model/section.h"
#include "model/selection.h"
#include "model/selection_range.h"
#include "model/track_records.h"
#include "model/undo_menu.h"
#include "model/undo_wrappers.h"
#include "platform/win/manager/toolbox_windows.h"
#include "ui/toolkit/key_map.h"

namespace {

struct EventMove {
  TrackSelection source, target;
  PositionRecord start, end;
  bool copies;
  bool wholeTracks;  // every track with events moves, as a cut of them would take
  bool done;
};
EventMove gMove;

// A move of whole tracks empties them as their cut would, and the tracks
// left holding nothing go as after that cut; but only once the paste has
// landed, and never a track it landed on, even one the clip left empty:
// a track the move was dropped onto stays where it was dropped. The step
// holds every track this may delete.
void RemoveTracksLeftEmpty() {
  TrackSelection left = gMove.source;
  for (int32_t n = 0; n <= kMaxTrackNumber; ++n) {
    if (IsSelectionBitSet(&gMove.target, n)) left.bits[n / 8] = uint8_t(left.bits[n / 8] & ~(1u << (n % 8)));
  }
  RemoveUnusedTracksAmong(left);
}

void MoveOperation() {
  SetCurrentUndoKind(kUndoKindDrag);
  gMove.done = false;
  gTrackSelection = gMove.source;
  if (!CopySelection()) return;
  if (!gMove.copies) {
    ForEachSelectedTrackInPlace(
        [](void*) {
          // Reported where it failed; the events move all the same.
          ClearTrackAudioRange();
          ClearTrackRange(0);
        },
        nullptr);
  }
  gTrackSelection = gMove.target;
  SetSelectionLocators(&gMove.start, &gMove.end);
  gMove.done = PasteClipboard(false, kUndoKindDrag, false);
  if (gMove.done && gMove.wholeTracks) RemoveTracksLeftEmpty();
}

}  // namespace

OSErr MoveSelectedEvents(int16_t firstTrack, int16_t lastTrack, const PositionRecord* targetStart,
                         const PositionRecord* targetEnd, bool) {
  GetEditFocusKind(1);
  if (!RequireTimeSelection()) return kErrParam;
  const int16_t first = std::clamp<int16_t>(firstTrack, 0, int16_t(kMaxTrackNumber));
  const int16_t last = std::clamp<int16_t>(lastTrack, first, int16_t(kMaxTrackNumber));
  const uint16_t modifiers = gKeyModifiers & (kModifierOption | kModifierControl);
  gMove.copies = modifiers == kModifierOption;
  gMove.wholeTracks = !gMove.copies && IsWholeTracksFocus() && EveryTrackWithEventsSelected();
  gMove.source = gTrackSelection;
  gMove.start = *targetStart;
  gMove.end = *targetEnd;
  SelectTrackRange(first, last);
  gMove.target = gTrackSelection;
  // The undo step keeps both the tracks left and the tracks landed on.
  gTrackSelection = gMove.source;
  for (int16_t n = first; n <= last; ++n) SetTrackSelectedBit(n);
  TrackSelection both = gTrackSelection;
  both.first = uint8_t(std::min<int32_t>(both.first, first));
  both.last = uint8_t(std::max<int32_t>(both.last, last));
  gTrackSelection = gMove.source;
  const SavedClipboard saved = SaveClipboard();
  const uint8_t taken = RunUndoableWithSelection(MoveOperation, &both);
  RestoreClipboard(saved);
  gTrackSelection = gMove.target;
  // The paste left the range on the span the events landed on.
  return taken && gMove.done ? noErr : kErrParam;
}
