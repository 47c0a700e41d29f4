// The views that follow the play position while the song plays: one
// handler, chosen among the shown views that have one, is run by the idle
// pass of the waiting play procedures. User-interface thread only.
#pragma once
#include <cstdint>

// A view's step of following: true when it moved something.
using FollowHandler = bool (*)();
// The handler ChooseFollowView (editors/editor_views.h) chose; null when no
// view follows.
extern FollowHandler gFollowHandler;
// The millisecond tick of the last pass in which the graphic editor's
// handler pushed its drawing to the screen.
extern uint32_t gLastIdleTick;

// The program's idle work, run once so that a waiting play procedure keeps
// the user interface alive; inLongOperation is 0 from the MIDI side.
void RunIdleTasks(int32_t inLongOperation);
// The idle step of the watch over incoming time code: the song stops when
// the time code it follows stops arriving, and a time code at another frame
// rate than the one set is told once per chase (alert 536), when the sync
// setup asks for it.
void CheckTimeCodeLock();
// The idle pass's step that moves the play position in the followed view.
void RunFollowViewIdle();
// Play is being prepared: every pane's play cursor is taken away (where its
// pixels are still kept) and its x forgotten, so that an x the panes
// brought along from a section's stored panes neither hides the first
// cursor drawn at that x nor passes for a cursor shown.
void ClearEditorTrackPlayValues();
