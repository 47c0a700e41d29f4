// The user-interface layer's wiring: every slot it fills in the records of
// the layers below it.
#pragma once

// Fills the engine's records with the dialogs, alerts, file choosers and
// progress window (gUserInterface) and the section view (gSectionView).
// Start-up calls it once the display is chosen; tests of dialogs call it in
// their set-up.
void WireUi();
