// Moving track rows to another place in the Tracks window: a block of
// tracks takes new numbers and the tracks between the old and the new place
// shift the other way; everything that names a track by its number
// (markers, the graphic editor's lanes, the selection, the record track)
// follows. User-interface thread only.
#pragma once
#include <cstdint>

// A block first..first+count-1 moved so that it starts at destination.
struct TrackRenumberContext {
  int32_t first;
  int32_t count;
  int32_t destination;
};

// Track number n after the move: the block's numbers move to the
// destination, the numbers between shift by count the other way, the rest
// stay. Numbers outside 0..31 stay as they are.
int32_t ShiftTrackNumber(const TrackRenumberContext* context, int32_t n);
// A reference as markers keep it (number + 1, 0 none) after the move.
uint8_t RenumberTrackReference(const TrackRenumberContext* context, uint8_t reference);
// The block of count tracks dropped with its first track on the row of
// number `row`: the first number it may take, so that its last stays at 31.
int32_t ClampTrackDropNumber(int32_t row, int32_t count);
// Moves the block of the current section's tracks first..first+count-1 to
// start at the row dropped on (clamped as above) in one undoable step:
// tracks, the record track and the selection anchor, markers, the graphic
// editor's lanes (live and kept with the section) and the selection all
// follow; the first moved track becomes current. False when nothing moved.
bool MoveTrackRows(int32_t first, int32_t count, int32_t row);
// The press on a number cell: the rows to move are the current track, or
// the selected block when the current track is selected; a gray outline of
// them follows the mouse until it is released over their new place.
void DragTrackRows();
