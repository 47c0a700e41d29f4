// The parameter choice of a data lane.
#include "editors/lane_parameters.h"

#include <string>

#include "core/pascal_strings.h"
#include "editors/automation_lanes.h"
#include "ui/controller_names.h"
#include "editors/editor_panes.h"
#include "editors/editor_window_hooks.h"
#include "editors/lane_kind_switching.h"
#include "editors/lane_kinds.h"
#include "editors/slot_header.h"
#include "midi/files/favourite_controllers.h"
#include "model/current_state.h"
#include "model/editors_hooks.h"
#include "model/outputs_table_records.h"
#include "plugins/plugin_chain.h"
#include "plugins/plugin_instance.h"
#include "plugins/plugin_parameters.h"
#include "ui/editor_slot_state.h"

// Builds the popup from which a data lane's parameter is chosen and stores the choice in the
// pane's slot. LaneParameterItems picks the list by the slot's lane kind, RunLaneParameterPopup
// turns the chosen row into a parameter, and SetLaneParameter writes it and has the editor
// redrawn. Rows that act rather than choose carry kLaneParameterNone as their result, so they are
// handled inside the popup call and never reach the slot. This flag is shared by the effect lanes
// of all panes.
bool gLaneShowsOnlyAutomatedParameters = false;

namespace {

// The rack's own levels and switch, in the order the popup lists them.
constexpr int32_t kRackParameters[] = {kParamInputScale, kParamDryGain, kParamWetGain, kParamBypass};

PopupChoice Choice(std::string text, int16_t result, bool checked) {
  PopupChoice item;
  item.text = std::move(text);
  item.result = result;
  item.checked = checked;
  return item;
}

// Lists the controllers the track has events of, marked with a star, together with the favourites.
// A lane whose controller is neither gets no checked row.
void AddControllerItems(const EditorTrackSlot& entry, std::vector<PopupChoice>* items) {
  const Track* track = entry.slotKind == kSlotTrack ? GetTrackByNumber(entry.trackNumber) : nullptr;
  const auto used = ControllersOfTrack(track);
  // The favourites of the destination the pane's track plays to.
  const int32_t savedTrack = gCurrentTrackNumber;
  // CurrentFavoriteControllers takes no track, so the pane's track is made current for the call.
  // Every path out of the loop must reach the restore below, or the user's current track would
  // change.
  if (track != nullptr) SelectTrackNumber(entry.trackNumber);
  const uint8_t* favourites = CurrentFavoriteControllers();
  for (int16_t n = 0; n < int16_t(kMidiControllerCount); ++n) {
    if (!used.test(size_t(n)) && !IsFavoriteController(favourites, n)) continue;
    Str255 name;
    std::string text = std::to_string(n) + " " + StringFromPascal(GetControllerName(n, name));
    if (used.test(size_t(n))) text += " *";
    items->push_back(Choice(std::move(text), n, n == entry.parameter));
  }
  if (track != nullptr) SelectTrackNumber(savedTrack);
  items->push_back(Choice("Favorite Controllers...", kLaneParameterNone, false));
}

void AddEffectItems(int16_t slot, const EditorTrackSlot& entry, std::vector<PopupChoice>* items) {
  items->push_back(Choice("Show only used parameters", kLaneParameterNone, gLaneShowsOnlyAutomatedParameters));
  PluginInstance* effect = GetLanePlugin(slot);
  Str255 name;
  // The rack's own parameters are listed even without an effect, and the used-only option does not
  // filter them.
  for (const int32_t parameter : kRackParameters) {
    items->push_back(Choice(StringFromPascal(GetRackParameterName(effect, parameter, name)), int16_t(parameter),
                            parameter == entry.parameter));
  }
  if (effect == nullptr) return;
  // A result is an int16_t, so the list stops at parameter 32767 rather than letting a higher
  // index wrap to another number.
  for (int32_t parameter = 0; parameter < effect->parameters && parameter <= INT16_MAX; ++parameter) {
    const bool automated = IsEffectParameterAutomated(slot, parameter);
    if ((gLaneShowsOnlyAutomatedParameters && !automated) || IsHiddenParameter(effect, parameter)) continue;
    std::string text = StringFromPascal(GetRackParameterName(effect, parameter, name));
    if (automated) text += " *";
    items->push_back(Choice(std::move(text), int16_t(parameter), parameter == entry.parameter));
  }
}

void AddSendItems(const EditorTrackSlot& entry, std::vector<PopupChoice>* items) {
  // Buses count from 1 and the result is the bus number itself. With no aux channels the list
  // stays empty and no popup is run.
  for (int16_t bus = 1; bus <= gAuxChannelCount; ++bus) {
    Str255 name;
    items->push_back(Choice(StringFromPascal(AuxBusName(bus, name)), bus, bus == entry.parameter));
  }
}

}  // namespace

std::vector<PopupChoice> LaneParameterItems(int16_t slot) {
  const EditorTrackSlot entry = EditorSlotEntry(slot);
  std::vector<PopupChoice> items;
  switch (entry.laneKind) {
    case kLaneController: AddControllerItems(entry, &items); break;
    case kLaneEffect: AddEffectItems(slot, entry, &items); break;
    case kLaneSendVolume:
    case kLaneSendPan: AddSendItems(entry, &items); break;
    default: break;
  }
  return items;
}

void SetLaneParameter(int16_t slot, int16_t parameter) {
  EditorTrackSlot* entry = EditorSlotAt(slot);
  if (entry == nullptr) return;
  entry->parameter = parameter;
  // The effect remembers its parameter so that ChooseCurrentPaneLaneKind can show it again when a
  // pane turns to the effect lane. Other lane kinds keep controller or bus numbers here, which
  // would mean nothing to the effect.
  if (entry->laneKind == kLaneEffect && parameter > kLaneParameterNone) {
    if (PluginInstance* effect = GetLanePlugin(slot)) effect->laneParameter = parameter;
  }
  DrawSlotHeader(slot);
  // The lane's values and its scale follow the parameter.
  gEditors.MarkEditorSlotsDirty();
  gEditors.InvalidateGraphicEditor();
}

int16_t RunLaneParameterPopup(int16_t slot) {
  const uint8_t kind = EditorSlotEntry(slot).laneKind;
  const std::vector<PopupChoice> items = LaneParameterItems(slot);
  if (items.empty()) return kLaneParameterNone;
  const int16_t chosen = RunPopupChoices(items, kLaneParameterRowsPerColumn);
  if (chosen < 0) return kLaneParameterNone;
  // The popup returns a row index, not a parameter: in a send lane row 2 gives bus 3.
  const int16_t result = items[size_t(chosen)].result;
  if (result != kLaneParameterNone) return result;
  if (kind == kLaneController) {
    gEditorWindows.RunFavoriteControllersDialog();
    gEditors.InvalidateGraphicEditor();
  } else if (kind == kLaneEffect) {
    // The option changes what the next popup lists, never the lane.
    gLaneShowsOnlyAutomatedParameters = !gLaneShowsOnlyAutomatedParameters;
  }
  return kLaneParameterNone;
}

void ChooseLaneParameter() {
  // The slot is read once, before the popup runs, so the choice goes to the pane whose list was
  // shown.
  const int16_t slot = gCurrentEditorTrackSlot;
  const int16_t chosen = RunLaneParameterPopup(slot);
  if (chosen != kLaneParameterNone) SetLaneParameter(slot, chosen);
}
