// The Edit menu's paste, which the moves of dragged selections share.
#pragma once
#include <cstdint>

#include "platform/types.h"

// Paste (replace) or Merge Data of the clipboard at the range start into the
// selected tracks, each copied track going to the track as far below the
// first selected one as it lay below the first copied one; with Alt (and an
// undo step of its own) the clip's length is first opened as time. With
// withUndo false it runs inside the caller's undo step. True when it pasted.
bool PasteClipboard(bool merge, int32_t undoKind, bool withUndo);

// The clipboard's track of the current track's number pasted into the
// current track alone at the range start, inside the caller's undo step
// (replace clears the clip's span first); the track's end follows the
// pasted events unless keepTrackEnd. The edit options' per-note changes
// and repeat apply (see commands/paste_options.h): a repeat up to the
// selection's end runs to selectionEndAsItWas, the caller's end before it
// moved the range to the paste point. True when it pasted.
bool PasteClipIntoCurrentTrack(bool merge, bool keepTrackEnd, int32_t selectionEndAsItWas);

// The clipboard track's events in the clip, moved to the paste point; a
// note reaching past the pasted span is cut at its end (pasteEnd at the
// paste point cuts none). 0 without memory.
struct Track;
Handle PlacedClip(const Track* source, int32_t clipStart, int32_t pasteStart, int32_t pasteEnd);
