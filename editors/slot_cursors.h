// The play cursor of each graphic editor pane. A cursor is a solid strip
// laid over the lane; the pixels it covers are copied into a bitmap of the
// pane before it is drawn and copied back to take it away, so that moving a
// cursor costs two strip copies and never a redraw of the lane. One bitmap
// per pane, all selected in turn into one shared memory context; a bitmap
// is made again when the pane's strip grows or changes height.
// User-interface thread only.
#pragma once
#include <cstdint>

#include "platform/types.h"
#include "platform/win/gdi/gdi.h"

// The strip the cursor of a pane covers at x: from one below the pane's top
// to the pane's bottom (no lower than the window's content), play-cursor
// width wide and not past the content's right edge; empty for a collapsed
// pane.
void GetSlotCursorRect(int16_t x, int16_t slot, Rect* out);

// The pixels of rect in dc kept as the slot's backing, and given back.
void SaveCursorBacking(HDC dc, const Rect* rect, int16_t slot);
void RestoreCursorBacking(HDC dc, const Rect* rect, int16_t slot);

// The cursor drawn at x in the current port (the editor's), in the play
// cursor colour: nothing left of the time origin or on an empty strip. The
// x is remembered either way as the slot's cursor.
void DrawSlotCursor(int16_t slot, int16_t x);
// The cursor at x taken away by giving its backing back; the slot then
// shows no cursor.
void EraseSlotCursor(int16_t slot, int16_t x);
// Every pane's cursor taken away.
void EraseAllSlotCursors();
// The union of every drawn cursor's strip into gScratchRect (empty when
// none shows), so that a redraw can leave them out.
void UnionSlotCursorRects();

// The x of the cursor the slot shows (kept in its entry), 0 for none;
// forgotten when the pane is drawn again, its backing being stale then. A
// cursor is only ever taken away from the strip its backing was saved
// from, so a stale x (one a stored entry brought along) restores nothing.
int16_t SlotCursorX(int16_t slot);
void ForgetSlotCursor(int16_t slot);
void ForgetAllSlotCursors();
// The backing bitmaps and their context freed (the editor closes).
void ReleaseCursorBacking();
