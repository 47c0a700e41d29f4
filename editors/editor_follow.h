// The graphic editor following the play position: every pane's play cursor
// moved to where its track plays, and the view turned a page when the
// position leaves it. The positions are the clock thread's: the song tick
// is read as one atomic word, a looping track's own tick under the engine
// lock (editors/play_position.h). User-interface thread only.
#pragma once
#include <cstdint>

// One pass over every pane; true when any pane's cursor moved.
bool FollowEditorPlayPosition();
// One pane's step of it; true when its cursor moved.
bool UpdateSlotPlayCursor(int16_t slot);

// Redraws the editor when the located song position is inside its view,
// else scrolls the view to it.
void ScrollEditorToPlayPosition();
// The view made to start at the selection start when the start is outside
// it; the caller draws the window again.
void EnsureSelectionStartVisible();
// The editor's view made to start at the tick (within the section) and
// drawn again at once; no pane shows a cursor afterwards.
void TurnEditorPageTo(int32_t tick);

// Whether the views are held where they are: while a drag holds the mouse
// the view the user works in neither turns pages by itself nor is located.
bool HoldViewScrolling();

// The platform tick of the user's last scroll or locate: the views do not
// turn pages by themselves for four seconds after it.
extern uint32_t gLastViewScrollTick;
void NoteUserScrolled();
