// Options of the settings block that the song model reads.
#pragma once

// Options ▸ "Edit Notes in Selection Only": selection walks start at the
// edit range's start instead of the list's.
bool EditNotesInSelectionOnly();
