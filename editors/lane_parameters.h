// What a data lane shows of its kind: the controller of a controller lane,
// the effect parameter of an EFX lane, the aux bus of a send lane; chosen
// by a click on the parameter right of the pane's lane heading.
// User-interface thread only.
#pragma once

// Runs the current pane's parameter choice (controller, EFX and send lanes)
// and, when one was chosen, stores it in the pane and shows the lane again.
void ChooseLaneParameter();
