// The graphic editor's track selector and lane-kind popups.
#include "editors/editor_popups.h"

#include <algorithm>
#include <iterator>

#include "audio/engine_start.h"
#include "core/pascal_strings.h"
#include "core/win32_helpers.h"
#include "core/ui_hooks.h"
#include "editors/editor_pane_layout.h"
#include "editors/editor_panes.h"
#include "editors/editor_rows.h"
#include "editors/lane_kind_switching.h"
#include "editors/lane_kinds.h"
#include "editors/lane_parameters.h"
#include "editors/slot_header.h"
#include "editors/value_drag.h"
#include "generators/generator_block.h"
#include "generators/generator_settings.h"
#include "model/editors_hooks.h"
#include "model/current_state.h"
#include "model/document_header.h"
#include "model/outputs_table_records.h"
#include "model/section_flags.h"
#include "model/track_generator_block.h"
#include "model/track_names.h"
#include "model/track_outputs.h"
#include "model/track_records.h"
#include "ui/editor_slot_state.h"
#include "platform/draw/rect.h"
#include "ui/drawing_ports.h"
#include "ui/popup_menus.h"
#include "ui/toolkit/port_windows.h"

namespace {

// Builds the track selector and lane-kind lists, runs them as popup menus and applies the choice.
// A list is a vector of PopupChoice whose positions match the menu's, so the index that
// RunPopupChoicesAt returns picks the entry from the same vector; its result field then says what
// was chosen. Lane kinds follow the current pane and gCurrentTrack, which must belong together
// before LaneKindItems is called. Rectangles pass through the shared gScratchRect, so its contents
// have to be used or copied before another call overwrites them.
constexpr int16_t kNewTrackString = 38;  // "New Track" in the Misc list
// Stays inside this code: RunTrackSelectorPopup replaces it with a track number or a cancel before
// returning.
constexpr int16_t kNewTrackResult = -2;  // the item that makes a track
constexpr const char* kSeparator = "-";
constexpr const char* kTempoText = "Tempo";

// The order in these tables is the order of the items in the popup.
constexpr uint8_t kMidiKinds[] = {kLaneNotes,     kLaneDrumStrikes,     kLaneDrumBars,    kLaneDrumPolyrhythms,
                                  kLanePitchBend, kLaneController,      kLaneAverageVelocity, kLaneAfterTouch,
                                  kLaneProgramChange, kLanePolyAfterTouch};
constexpr uint8_t kAudioKinds[] = {kLaneAudio, kLaneAudioVolume, kLaneAudioPan, kLaneSendVolume, kLaneSendPan};
constexpr uint8_t kHostedSynthKinds[] = {kLaneAudioVolume, kLaneAudioPan, kLaneSendVolume, kLaneSendPan};
constexpr uint8_t kAuxKinds[] = {kLaneAudioVolume, kLaneAudioPan, kLaneEffect};

// GetTrackNamePString takes no track and works on gCurrentTrack, so the global is swapped for the
// length of the call and put back before returning.
std::string TrackName(const Track* track) {
  Track* saved = gCurrentTrack;
  gCurrentTrack = const_cast<Track*>(track);
  const std::string name = StringFromPascal(GetTrackNamePString());
  gCurrentTrack = saved;
  return name;
}

std::string OutputName(const OutputChannel* output) {
  if (output == nullptr) return {};
  // The name is a Pascal string with its length in the first byte. A length of 20 is cut to 15
  // characters, so a bad byte cannot make the read run on.
  return std::string(reinterpret_cast<const char*>(output->name + 1), std::min<size_t>(output->name[0], 15));
}

// A separator takes up a position like any other item, which keeps menu and vector indices equal.
void AddSeparator(std::vector<PopupChoice>* items) {
  PopupChoice separator;
  separator.text = kSeparator;
  separator.enabled = false;
  items->push_back(separator);
}

void AddKinds(std::vector<PopupChoice>* items, const uint8_t* kinds, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    // A kind already in the list is skipped, so tables that overlap can be added one after the
    // other.
    if (std::any_of(items->begin(), items->end(), [&](const PopupChoice& c) { return c.result == kinds[i]; })) continue;
    Str255 heading;
    GetLaneHeading(kinds[i], heading);
    PopupChoice item;
    item.text = StringFromPascal(heading);
    item.result = kinds[i];
    // Send lanes stay listed but greyed while there is no aux buss to send to.
    item.enabled = gAuxChannelCount > 0 || (kinds[i] != kLaneSendVolume && kinds[i] != kLaneSendPan);
    items->push_back(item);
  }
}

bool TrackHostsPlugins(const Track* track) {
  const OutputChannel* output = TrackTableOutput(track);
  return output != nullptr && OutputHasChain(output);
}

bool ShowsLaneParameter(uint8_t kind) {
  return kind == kLaneController || kind == kLanePolyAfterTouch || kind == kLaneEffect || kind == kLaneSendVolume ||
         kind == kLaneSendPan;
}

// The key of the current pane's poly aftertouch lane, dragged in its heading.
void SetDraggedLaneKey(float key) {
  EditorTrackSlot* slot = EditorSlotAt(gCurrentEditorTrackSlot);
  // The callback gets only a key, so the pane is found through gCurrentEditorTrackSlot. Fractions
  // are dropped, so a drag from 60.2 to 60.7 stays at 60 and redraws nothing.
  if (slot == nullptr || slot->parameter == int16_t(key)) return;
  slot->parameter = int16_t(key);
  DrawSlotHeader(gCurrentEditorTrackSlot);
  gEditors.InvalidateGraphicEditor();
}

void PressLaneParameter(int16_t slot, uint8_t kind) {
  if (kind != kLanePolyAfterTouch) {
    ChooseLaneParameter();
    return;
  }
  const EditorTrackSlot* entry = EditorSlotAt(slot);
  if (entry == nullptr) return;
  constexpr int16_t kHighestKey = 127;
  SetHeaderFieldRect(slot, kHeaderFieldHeading);
  // The field is narrowed to the part after the heading's text, where the key is.
  gScratchRect.left = LaneHeadingTextRect(slot).right;
  // Clamping comes before the cast to a byte: a stored -1 becomes 0, where the bare cast would
  // give 255.
  DragMidiValue(nullptr, uint8_t(std::clamp<int16_t>(entry->parameter, 0, kHighestKey)), SetDraggedLaneKey);
}

}  // namespace

namespace {

// The items run at the screen point (the popup's initial item there).
int16_t RunPopupChoicesAt(const std::vector<PopupChoice>& items, int16_t perColumn, Point at) {
  // The menu is shared, so the items of the last popup are cleared first.
  ResetPopupMenu();
  if (perColumn > 0) SetPopupItemsPerColumn(perColumn);
  int16_t initial = 0;
  for (size_t i = 0; i < items.size(); ++i) {
    Str255 text;
    PascalFromString(items[i].text, text);
    AddPopupItem(text);
    if (!items[i].enabled) DisablePopupItem(int16_t(i));
    if (items[i].checked) {
      CheckPopupItem(int16_t(i));
      // With several items checked, as generator marks allow, the last one becomes the initial
      // item; with none checked it is the first.
      initial = int16_t(i);
    }
  }
  if (RunPopupMenu(at.v, at.h, initial, false) == 0) return -1;
  // The selection is checked against the list so that callers can index items with any result that
  // is not negative.
  return gPopupSelection >= 0 && gPopupSelection < int16_t(items.size()) ? gPopupSelection : -1;
}

}  // namespace

int16_t RunPopupChoices(const std::vector<PopupChoice>& items, int16_t perColumn) {
  return RunPopupChoicesAt(items, perColumn, gEventRecord.where);
}

std::vector<PopupChoice> TrackSelectorItems(int16_t currentTrack, int16_t flags) {
  std::vector<PopupChoice> items;
  const int32_t count = gCurrentSection != nullptr ? gCurrentSection->trackCount : 0;
  std::vector<const Track*> tracks;
  for (int32_t i = 0; i < count; ++i)
    if (const Track* track = GetTrackByIndex(i); track != nullptr && track->number <= kMaxTrackNumber) {
      tracks.push_back(track);
    }
  // Tracks are listed by number, whatever their order in the section.
  std::sort(tracks.begin(), tracks.end(), [](const Track* a, const Track* b) { return a->number < b->number; });
  for (const Track* track : tracks) {
    PopupChoice item;
    // Numbers are stored from 0 and shown from 1, so track 0 reads "1" and its name.
    item.text = std::to_string(track->number + 1) + " " + TrackName(track);
    if (track->audioData != 0) {
      const std::string output = OutputName(TrackTableOutput(track));
      if (!output.empty()) item.text += " " + output;
    }
    // All track items share one result, so the track field is what tells them apart.
    item.track = track->number;
    item.result = kSelectorTrackAssigned;
    item.checked = track->number == currentTrack ||
                   ((flags & kSelectorGeneratorMarks) != 0 &&
                    TrackGeneratorByte(track->generatorSettings, kGeneratorLinkFlagAt) != 0);
    items.push_back(item);
  }
  // No new track is offered once the list holds kMaxTracksPerSection tracks.
  if ((flags & kSelectorNewTrack) != 0 && int32_t(tracks.size()) < kMaxTracksPerSection) {
    Str255 text;
    PopupChoice item;
    item.text = StringFromPascal(GetMiscString(kNewTrackString, text));
    item.result = kNewTrackResult;
    items.push_back(item);
  }
  if ((flags & kSelectorOutputs) != 0) {
    AddSeparator(&items);
    for (int32_t index = 0; index < gMainOutputCount; ++index) {
      const OutputChannel* output = GetOutputRecord(index);
      if (output == nullptr || FindOutputDriver(output->slotType[0]) == nullptr) continue;
      PopupChoice item;
      item.text = OutputName(output);
      // The result carries the output's own index, not its place in the list. If output 1 has no
      // driver, outputs 0 and 2 still return kSelectorFirstOutput + 0 and + 2.
      item.result = int16_t(kSelectorFirstOutput + index);
      items.push_back(item);
    }
  }
  if ((flags & kSelectorTempo) != 0) {
    AddSeparator(&items);
    PopupChoice item;
    item.text = kTempoText;
    item.result = kSelectorTempoChosen;
    items.push_back(item);
  }
  if ((flags & kSelectorAuxBusses) != 0) {
    AddSeparator(&items);
    for (int32_t n = 1; n <= gAuxChannelCount; ++n) {
      PopupChoice item;
      // Aux busses count from 1 and their records follow the main outputs: with 4 main outputs,
      // aux 1 is record 4.
      item.text = OutputName(GetOutputRecord(gMainOutputCount + n - 1));
      item.result = int16_t(kSelectorFirstAux + n);
      items.push_back(item);
    }
    if ((flags & kSelectorMaster) != 0) {
      PopupChoice item;
      item.text = OutputName(GetMasterOutput());
      // The master takes the number after the last aux: with 2 busses it is kSelectorFirstAux + 3.
      item.result = int16_t(kSelectorFirstAux + gAuxChannelCount + 1);
      items.push_back(item);
    }
  }
  return items;
}

// Only track choices are applied here, through the callback or, without one, AssignSlotTrack.
// Outputs, busses and the tempo come back as result codes for the caller to act on.
int16_t RunTrackSelectorPopup(int16_t currentTrack, TrackChoice callback, int16_t flags) {
  const std::vector<PopupChoice> items = TrackSelectorItems(currentTrack, flags);
  const int16_t chosen = RunPopupChoices(items);
  if (chosen < 0) return kSelectorCancelled;
  const PopupChoice& item = items[size_t(chosen)];
  int16_t track = item.track;
  if (item.result == kNewTrackResult) {
    // The lowest number no track of the section has.
    for (track = 0; track <= kMaxTrackNumber && GetTrackByNumber(track) != nullptr; ++track) {
    }
    if (track > kMaxTrackNumber) return kSelectorCancelled;
  } else if (item.result != kSelectorTrackAssigned) {
    return item.result;
  }
  if (callback != nullptr) {
    callback(track);
  } else {
    AssignSlotTrack(track);
  }
  return kSelectorTrackAssigned;
}

// Flips the generator link flag of the chosen track. On entry gScratchRect must hold the box, in
// window coordinates, at whose top left corner the menu opens.
bool RunGeneratorTrackPopup() {
  const std::vector<PopupChoice> items = TrackSelectorItems(-1, kSelectorGeneratorMarks);
  const Rect box = gScratchRect;
  ConvertScratchRectToScreen();
  const Point corner{gScratchRect.top, gScratchRect.left};
  // The conversion works in place, so the caller's rectangle is put back before the menu runs.
  gScratchRect = box;
  const int16_t chosen = RunPopupChoicesAt(items, 0, corner);
  if (chosen < 0) return false;
  Track* track = GetTrackByNumber(items[size_t(chosen)].track);
  if (track == nullptr) return false;
  if (track == gCurrentTrack) {
    // The working record speaks for the current track until it is written
    // back into it.
    gGeneratorSettings.linkFlag = gGeneratorSettings.linkFlag != 0 ? 0 : 1;
    GiveTrackGeneratorSettings(track);
  } else {
    // Another track needs a settings block of its own before the byte can be stored; if that
    // fails, the document is left unmarked.
    if (GiveTrackGeneratorSettings(track) != noErr) return false;
    const uint8_t was = TrackGeneratorByte(track->generatorSettings, kGeneratorLinkFlagAt);
    StoreTrackGeneratorByte(track->generatorSettings, kGeneratorLinkFlagAt, was != 0 ? 0 : 1);
  }
  gDocumentDirty = 1;
  return true;
}

std::vector<PopupChoice> LaneKindItems() {
  std::vector<PopupChoice> items;
  const EditorTrackSlot* slot = EditorSlotAt(gCurrentEditorTrackSlot);
  if (slot == nullptr || slot->slotKind == kSlotTempo || slot->laneKind == kLaneTempo) return items;
  if (slot->slotKind == kSlotMaster) {
    AddKinds(&items, &kLaneMasterVolume, 1);
  } else if (slot->slotKind >= kSlotFirstOutput) {
    AddKinds(&items, kAuxKinds, std::size(kAuxKinds));
  } else {
    const Track* track = gCurrentTrack;
    const bool audio = IsCurrentTrackAudioOrRouted();
    // A track that counts as both gets the MIDI kinds and then the audio kinds; a frozen track
    // does so only while it still has its event list.
    const bool both = IsTrackAudioCapable() || (IsTrackFrozen(track) && track->eventList != 0);
    if (!audio || both) AddKinds(&items, kMidiKinds, std::size(kMidiKinds));
    if (audio || both) AddKinds(&items, kAudioKinds, std::size(kAudioKinds));
    // A plain MIDI track whose output has a plugin chain also gets the volume, pan and send lanes.
    if (!audio && !both && TrackHostsPlugins(track)) AddKinds(&items, kHostedSynthKinds, std::size(kHostedSynthKinds));
  }
  for (PopupChoice& item : items) item.checked = item.result == slot->laneKind;
  return items;
}

HeadingPress ClassifyHeadingPress(int16_t slot, Point where) {
  const EditorTrackSlot* entry = EditorSlotAt(slot);
  if (entry == nullptr || slot >= EditorPaneCount() || entry->slotKind == kSlotTempo || entry->laneKind == kLaneTempo) {
    return HeadingPress::kNothing;
  }
  SetHeaderFieldRect(slot, kHeaderFieldHeading);
  // Copied at once, because gScratchRect is shared and LaneHeadingTextRect is called before the
  // decision is complete.
  const Rect field = gScratchRect;
  if (!TbPointInRect(where, &field)) return HeadingPress::kNothing;
  // If the heading's text ends at 120, a press at 130 means the parameter in a controller lane but
  // the kind list in a notes lane.
  if (ShowsLaneParameter(entry->laneKind) && where.h >= LaneHeadingTextRect(slot).right) {
    return HeadingPress::kParameter;
  }
  return HeadingPress::kKindList;
}

void RunLaneKindPopup() {
  Point where = gEventRecord.where;
  // Only the local copy is mapped to the window; gEventRecord.where stays in screen coordinates,
  // which RunPopupChoices uses to place the menu.
  MapPointToPortWindow(&where, false);
  const int16_t current = gCurrentEditorTrackSlot;
  switch (ClassifyHeadingPress(current, where)) {
    case HeadingPress::kNothing: return;
    case HeadingPress::kParameter: PressLaneParameter(current, EditorSlotAt(current)->laneKind); return;
    case HeadingPress::kKindList: break;
  }
  const std::vector<PopupChoice> items = LaneKindItems();
  if (items.empty()) return;
  const int16_t chosen = RunPopupChoices(items);
  if (chosen < 0) return;
  const uint8_t kind = uint8_t(items[size_t(chosen)].result);
  // Fetched again after the menu, since the slot block may have moved while it ran.
  EditorTrackSlot* slot = EditorSlotAt(gCurrentEditorTrackSlot);
  if (slot == nullptr) return;
  // A send lane shows an aux buss that exists.
  if ((kind == kLaneSendVolume || kind == kLaneSendPan) && (slot->parameter < 1 || slot->parameter > gAuxChannelCount)) {
    slot->parameter = 1;
  }
  ChooseCurrentPaneLaneKind(kind);
}
