// The bar tool's drag of a bar line in the graphic editor: the line moves
// between its neighbours, and on release the song from the bar before it
// on is scaled in time so that the bar takes the material up to where the
// line was let go, with the tempos fitted so that everything keeps its
// place in real time. One undo step. User-interface thread only.
#pragma once
#include <cstdint>

// Where a bar-tool press at the pointer lies within a quarter of a
// sixteenth note after a bar line, or that close before the next one, the
// drag of that line (not the song's first); false when no line is that
// close (the press is then the arrow's).
bool ClickBarLine();
// Drags the line that starts bar `bar` (counted from 0) and, when it moved,
// scales the time: with every track selected over the previous bar line to
// the section's end, by the bar's length over the length plus the clocks
// the line moved, keeping the real-time duration. The track selection and
// the edit range are as before afterwards.
void DragBarLine(int32_t bar);
