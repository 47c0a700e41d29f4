// The Edit menu's paste, which the moves of dragged selections share.
#pragma once
#include <cstdint>

#include "platform/types.h"

struct Track;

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

// The events of a list (with its end record), moved from clipStart to the
// paste point; a note reaching past pasteEnd is cut there (pasteEnd at the
// paste point cuts none). 0 for no list, or without memory.
Handle PlacedClip(Handle events, int32_t clipStart, int32_t pasteStart, int32_t pasteEnd);

// MergeEventsIntoTrack's flags: the track's end stays where it is.
constexpr uint32_t kMergeKeepTrackEnd = 1u << 30;
// What a caller does to the placed events before they go in.
using PlacedEventsFn = void (*)(Handle placed);
// The merge walker, on the current track inside the caller's undo step:
// with replace, the track's events of the span the source's a..b takes
// from the range's start go first (in an editor's lane, those its filters
// select); then gMergeSource's events, moved by (range start - a) with
// notes cut at cutNotesAt (the range start cuts none), handed to placedFn
// and merged in, each note's pitch given a row of the track's drum set
// when it has one; unless kMergeKeepTrackEnd the track's end follows the
// events. gMergeSource is in commands/event_walk.h. The memory status (the track as the clear left it on failure).
OSErr MergeEventsIntoTrack(int32_t a, int32_t b, bool replace, uint32_t flags, int32_t cutNotesAt,
                           PlacedEventsFn placedFn);
