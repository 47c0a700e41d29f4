// What a data lane shows of its kind: the controller of a controller lane,
// the effect parameter of an EFX lane, the aux bus of a send lane; chosen
// by a click on the parameter right of the pane's lane heading.
// User-interface thread only.
#pragma once
#include <cstdint>
#include <vector>

#include "editors/editor_popups.h"
#include "plugins/plugin_instance.h"

// The result of the popup's items that choose no parameter.
constexpr int16_t kLaneParameterNone = kNoLaneParameter;
// The popup's rows per column.
constexpr int16_t kLaneParameterRowsPerColumn = 25;

// The pane's parameter popup, each item's result the parameter it chooses,
// the lane's own checked. A controller lane: the controllers that are
// favourites or that the pane's track uses ("n name", " *" after a used
// one), then "Favorite Controllers...". An EFX lane: "Show only used
// parameters", the rack's Send, Dry, Wet and Bypass, then the shown
// effect's parameters by name (" *" after an automated one; with the
// option on only those; never one its CLAP plug-in hides). A send lane: the aux busses by name. Empty for
// other lanes.
std::vector<PopupChoice> LaneParameterItems(int16_t slot);
// The pane shows the parameter: its values are collected anew and it is
// drawn again. An EFX lane's effect keeps it too.
void SetLaneParameter(int16_t slot, int16_t parameter);
// Whether EFX lanes list only the parameters that have automation.
extern bool gLaneShowsOnlyAutomatedParameters;

// Runs the pane's parameter popup at the mouse (controller, EFX and send
// lanes): the parameter chosen, or kLaneParameterNone when none was;
// "Favorite Controllers..." opens their dialog and "Show only used
// parameters" turns that option over (neither chooses a parameter).
int16_t RunLaneParameterPopup(int16_t slot);
// The current pane's popup; a parameter chosen is shown.
void ChooseLaneParameter();
