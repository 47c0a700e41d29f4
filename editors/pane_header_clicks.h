// What a press on a graphic editor pane does before any tool sees it: a
// press in the lane selects the pane; a press on the pane's header row
// runs the box, popup or toggle under it. User-interface thread only.
#pragma once
#include <cstdint>

// The pane becomes current. A track pane: with shift it joins the selected
// panes (and its track the track selection); without, it alone is shown
// selected, its track alone is selected, and every other pane showing that
// track is shown selected with it. Any other pane: with shift it joins the
// selected panes, without it alone is selected (and no track).
void SelectPaneRow(int16_t slot, uint16_t modifiers);

// A toggle of a track pane's header: the pane and its track become current,
// the routine runs with the argument (nothing on the tempo pane), and the
// pane current before becomes current again.
using PaneToggleRoutine = void (*)(bool argument);
void RunPaneButton(PaneToggleRoutine trackRoutine, int16_t previousSlot, bool argument);

// The press at gMousePoint (the editor's port) on a pane or its header row,
// with the press's modifiers. True when the press is left to the lane's
// tool, false when the header took it (or no pane lies under it).
bool HandlePaneHeaderClick(uint16_t modifiers);


// The cursor shown while a drum pane's name column is sized.
constexpr int16_t kDrumEdgeCursor = 507;
// The edge of the drum panes' name column dragged from the press: the
// column reaches to the pointer (kept while the pointer is left of the
// narrowest time origin, at most half the window wide) and the time origin
// follows; the document is marked changed when the width changed.
void DragDrumNameEdge();

// A press on a box of the editor: the box in gScratchRect is shown pressed
// while the mouse is over it; true when the button was let go inside.
bool PressEditorBox();
