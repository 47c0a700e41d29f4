// The menu is built afresh for every press, its items enabled by what the
// strip and the selection allow, and answered at once.
#include "windows/mixer_context_menu.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "audio/engine_start.h"
#include "audio/streams/stream_positions.h"
#include "audiofiles/audio_service.h"
#include "commands/event_walk.h"
#include "core/engine_lock.h"
#include "core/memory_helpers.h"
#include "core/pascal_strings.h"
#include "core/user_feedback.h"
#include "jukebox/jukebox_engine.h"
#include "docs/automation_list.h"
#include "midi/playback/edit_while_playing.h"
#include "midi/ports/output_edits.h"
#include "midi/ports/output_names.h"
#include "midi/ports/outputs_table.h"
#include "model/audio_records.h"
#include "model/current_state.h"
#include "model/device_types.h"
#include "model/document_header.h"
#include "model/editors_hooks.h"
#include "model/output_channel.h"
#include "model/outputs_table_records.h"
#include "model/section.h"
#include "model/section_flags.h"
#include "model/section_lifecycle.h"
#include "model/section_stack.h"
#include "model/selection_range.h"
#include "model/track_event.h"
#include "model/track_outputs.h"
#include "model/undo_menu.h"
#include "model/undo_wrappers.h"
#include "model/windows_hooks.h"
#include "platform/memory.h"
#include "platform/win/manager/input.h"
#include "platform/win/manager/menu.h"
#include "platform/win/manager/window.h"
#include "plugins/plugin_insert.h"
#include "plugins/plugin_instance.h"
#include "ui/toolkit/menu_helpers.h"
#include "ui/window_records.h"
#include "windows/effects_window.h"
#include "windows/mixer_automation.h"
#include "windows/mixer_menu.h"
#include "windows/mixer_values.h"
#include "windows/mixer_window_layout.h"
#include "windows/output_dialogs.h"

namespace {

// The selection bit of an output's flags, by its number.
constexpr int32_t kSelectedBit = 7;

struct MixerMenuItem {
  uint32_t id;
  const char* text;
};
constexpr MixerMenuItem kMixerMenuItems[] = {
    {kMixerMenuFadeout, "Add Fadeout Automation"},
    {kMixerMenuStoreAtStart, "Store Automation at Start"},
    {kMixerMenuStore, "Store Automation"},
    {kMixerMenuReplaceAtStart, "Replace Automation at Start"},
    {kMixerMenuReplace, "Replace Automation"},
    {kMixerMenuGroup, "Group"},
    {kMixerMenuUngroup, "Ungroup"},
    {kMixerMenuClear, "Clear"},
    {kMixerMenuEdit, "Edit"},
};

// The Inputs and Outputs lists while the menu is open: their entries by
// command.
constexpr UINT kStripInputsFirst = kMixerMenuInputsFirst, kStripOutputsFirst = kMixerMenuOutputsFirst;
constexpr size_t kStripListMost = kMixerMenuOutputsFirst - kMixerMenuInputsFirst;
std::vector<MixerMenuEntry> gStripInputEntries, gStripOutputEntries;
// The mark before the number of another section's entry.
constexpr const char* kOtherSectionMark = "S";
// A list's kind codes follow the label list's item 20.
constexpr int32_t kMixerEntryCodesAfter = 20;
// The jukebox's entry is named as the Windows menu names its window.
constexpr const char* kJukeboxEntryName = "Jukebox";

// "TO2:Piano": the kind's code, the number from 1 and the name; a track
// of another section (a subsection's) first says which: "S3:TO2:Piano",
// by `sectionNumber` (0 for none).
std::string FormatMixerMenuEntryName(const MixerMenuEntry& entry, const std::string& name, int32_t sectionNumber) {
  // An instrument's rack is an effect of an output: both codes.
  const std::string code =
      entry.kind == kMixerEntryOutputRack
          ? StringFromPascal(GetMixerLabel(kMixerEntryCodesAfter + kMixerEntryMainOutput)) +
                StringFromPascal(GetMixerLabel(kMixerEntryCodesAfter + kMixerEntryTrackPlugin))
          : StringFromPascal(GetMixerLabel(kMixerEntryCodesAfter + entry.kind));
  const std::string section = sectionNumber > 0 ? kOtherSectionMark + std::to_string(sectionNumber) + ":" : "";
  return section + code + std::to_string(entry.number + 1) + (name.empty() ? "" : ":" + name);
}

// The entry with its label, listed and, with a menu, appended as its item.
void AppendMixerMenuEntry(HMENU menu, std::vector<MixerMenuEntry>* entries, UINT first, MixerMenuEntry entry,
                          const std::string& name, int32_t sectionNumber = 0) {
  if (entries->size() >= kStripListMost) return;
  std::string label = FormatMixerMenuEntryName(entry, name, sectionNumber);
  label.resize(std::min(label.size(), sizeof entry.label - 1));
  entry.label[0] = uint8_t(label.size());
  label.copy(reinterpret_cast<char*>(entry.label + 1), label.size());
  if (menu != 0) AppendMenuPString(menu, entry.label, first + UINT(entries->size()));
  entries->push_back(entry);
}

std::string OutputName(int32_t index) { return StringFromPascal(GetOutputRecord(index)->name); }

PluginInstance* OutputRack(int32_t index) {
  const OutputChannel* record = GetOutputRecord(index);
  return record != nullptr && record->audioData != 0 ? ChannelRackHead(record->audioData) : nullptr;
}


// The plug-ins of a rack with an output pin routed to output `index`, by
// their places in the rack.
std::vector<int32_t> PluginsRoutedTo(PluginInstance* head, int32_t index) {
  struct Search {
    int32_t index;
    bool found;
  };
  std::vector<int32_t> positions;
  int32_t position = 0;
  for (PluginInstance* p = head; p != nullptr; p = p->next, ++position) {
    Search search{index, false};
    ForEachPluginOutput(
        p,
        [](void* context, int32_t, uint8_t deviceType, uint8_t port, uint8_t channel) {
          auto* s = static_cast<Search*>(context);
          if (PluginPinDestination(deviceType, port, channel) == s->index) s->found = true;
        },
        &search);
    if (search.found) positions.push_back(position);
  }
  return positions;
}

// Whether the track plays through main output `index`: one of its table
// slots, or its own port and channel matching the output.
bool PlaysThrough(const Track* t, int32_t index) {
  if (TrackUsesOutputsTable(t)) {
    for (int32_t slot = 0; slot < t->outputCount && slot < kOutputSlots; ++slot)
      if ((t->outputs[slot] >> 8) == index) return true;
    return false;
  }
  int32_t port = 0, type = 0, channel = 0;
  GetTrackOutput(0, &port, &type, &channel, t);
  return FindMatchingOutput(uint8_t(type), uint8_t(port), uint8_t(channel), 0, true, false) == index;
}

// Whether the track plays into bus `index` (an output index): a table
// slot naming the bus, or its own port and channel being the bus's.
bool PlaysIntoBus(const Track* t, int32_t index) {
  if (TrackUsesOutputsTable(t)) return PlaysThrough(t, index);
  // A bus with no destination of its own takes no track's port.
  if (t->kind == kTrackKindNoOutput || (GetOutputRecord(index)->slotMask & 1) == 0) return false;
  int32_t port = 0, type = 0, channel = 0;
  GetTrackOutput(0, &port, &type, &channel, t);
  return FindBusRouting(uint8_t(type), uint8_t(port), uint8_t(channel)) == index;
}

// The section blocks the current section's tracks reach through their
// subsection references, each once, a subsection's own ones too; at most
// a bounded number, so that a damaged song cannot make the list endless.
constexpr size_t kMostListedSubsections = 256;
std::vector<Handle> SubsectionBlocks() {
  std::vector<Handle> blocks;
  if (gCurrentSectionHandle == 0) return blocks;
  blocks.push_back(gCurrentSectionHandle);
  for (size_t next = 0; next < blocks.size() && blocks.size() < kMostListedSubsections; ++next) {
    PushCurrentSection();
    SetCurrentSection(blocks[next]);
    for (int32_t i = 0; gCurrentSection != nullptr && i < gCurrentSection->trackCount; ++i) {
      Track* t = GetTrackByIndex(i);
      if (t == nullptr) break;
      for (int32_t r = 0; r < t->subsectionRefCount && kTrackRecordSize + (r + 1) * kSubsectionRefSize <= t->recordSize;
           ++r) {
        const Handle block = TrackSubsectionRef(t, r)->section;
        if (block == 0 || !TbHandleIsValid(block) || TbHandleSize(block) < int32_t(kSectionHeaderSize) ||
            std::find(blocks.begin(), blocks.end(), block) != blocks.end() || blocks.size() >= kMostListedSubsections)
          continue;
        blocks.push_back(block);
      }
    }
    PopCurrentSection();
  }
  blocks.erase(blocks.begin());
  return blocks;
}

// The subsections' tracks that `plays` says play into output `index`, as
// track entries of their sections: the slot of the section a linked
// subsection plays (-1 for a copy of its own, which no slot holds), the
// label marked with the section's number.
void AppendSubsectionTracks(int32_t index, bool (*plays)(const Track*, int32_t), HMENU menu,
                            std::vector<MixerMenuEntry>* entries) {
  for (const Handle block : SubsectionBlocks()) {
    PushCurrentSection();
    SetCurrentSection(block);
    const uint16_t number = gCurrentSection->sectionNumber;
    int32_t slot = -1;
    if ((gCurrentSection->sectionFlags & kSectionIsSubsection) == 0 || FindSectionByNumber(number, &slot, false) == 0)
      slot = -1;
    // Collected first: the names are taken while the block is current.
    std::vector<std::pair<MixerMenuEntry, std::string>> found;
    for (int32_t i = 0; gCurrentSection != nullptr && i < gCurrentSection->trackCount; ++i) {
      const Track* t = GetTrackByIndex(i);
      if (t == nullptr) break;
      if (!plays(t, index)) continue;
      MixerMenuEntry entry{};
      entry.kind = kMixerEntryTrack;
      entry.number = t->number;
      entry.section = slot;
      found.emplace_back(entry, TrimmedTrackName(t));
    }
    PopCurrentSection();
    for (const auto& [entry, name] : found) AppendMixerMenuEntry(menu, entries, kStripInputsFirst, entry, name, number);
  }
}

bool SendsTo(const OutputChannel& strip, int32_t bus) {
  const SendSlot& send = strip.sends[bus];
  return (send.flags & kOutputSendAudible) != 0 && send.value != 0;
}

// What plays into the strip: the tracks of a main output, the main outputs
// sending to a bus, the busses with a rack for the master; into the menu
// when there is one.
void ListStripInputs(int32_t index, HMENU menu, std::vector<MixerMenuEntry>* entries) {
  entries->clear();
  const auto append = [menu, entries](int32_t kind, int32_t number, int32_t section, const std::string& name) {
    MixerMenuEntry entry{};
    entry.kind = kind;
    entry.number = number;
    entry.section = section;
    AppendMixerMenuEntry(menu, entries, kStripInputsFirst, entry, name);
  };
  if (index < gMainOutputCount) {
    for (int32_t i = 0; gCurrentSection != nullptr && i < gCurrentSection->trackCount; ++i) {
      const Track* t = GetTrackByIndex(i);
      if (t != nullptr && PlaysThrough(t, index)) append(kMixerEntryTrack, t->number, gCurrentSectionIndex, TrimmedTrackName(t));
    }
    AppendSubsectionTracks(index, PlaysThrough, menu, entries);
    // Tracks whose plug-ins' outputs are routed here.
    for (int32_t i = 0; gCurrentSection != nullptr && i < gCurrentSection->trackCount; ++i) {
      const Track* t = GetTrackByIndex(i);
      if (t == nullptr || t->audioData == 0) continue;
      for (const int32_t position : PluginsRoutedTo(ChannelRackHead(t->audioData), index)) {
        MixerMenuEntry entry{};
        entry.kind = kMixerEntryTrackPlugin;
        entry.number = t->number;
        entry.extra = position;
        entry.section = gCurrentSectionIndex;
        AppendMixerMenuEntry(menu, entries, kStripInputsFirst, entry, TrimmedTrackName(t));
      }
    }
    // The jukebox's player, while it plays (or pauses in) an item through
    // this output.
    if (gJukeboxPlayState != kJukeboxStopped && gJukebox.outputIndex == index && gJukebox.players[0].entry >= 0)
      append(kMixerEntryJukeboxPlayer, 0, gCurrentSectionIndex, kJukeboxEntryName);
  } else if (index < MixerMasterIndex()) {
    for (int32_t main = 0; main < gMainOutputCount; ++main)
      if (SendsTo(*GetOutputRecord(main), index - gMainOutputCount)) append(kMixerEntryMainOutput, main, -1, OutputName(main));
    // The tracks playing into the bus, the subsections' too.
    for (int32_t i = 0; gCurrentSection != nullptr && i < gCurrentSection->trackCount; ++i) {
      const Track* t = GetTrackByIndex(i);
      if (t != nullptr && PlaysIntoBus(t, index)) append(kMixerEntryTrack, t->number, gCurrentSectionIndex, TrimmedTrackName(t));
    }
    AppendSubsectionTracks(index, PlaysIntoBus, menu, entries);
    // The other busses whose plug-ins' outputs are routed here: their racks
    // and their strips.
    for (int32_t bus = gMainOutputCount; bus < MixerMasterIndex(); ++bus) {
      if (bus == index) continue;
      const std::vector<int32_t> routed = PluginsRoutedTo(OutputRack(bus), index);
      if (routed.empty()) continue;
      MixerMenuEntry entry{};
      entry.kind = kMixerEntryAuxBus;
      entry.number = bus - gMainOutputCount;
      entry.extra = routed.front();
      entry.section = -1;
      AppendMixerMenuEntry(menu, entries, kStripInputsFirst, entry, OutputName(bus));
      append(kMixerEntryMainOutput, bus, -1, OutputName(bus));
    }
  } else {
    for (int32_t bus = 0; bus < gAuxChannelCount; ++bus) {
      const OutputChannel* record = GetOutputRecord(gMainOutputCount + bus);
      if (record->audioData != 0 && ChannelRackHead(record->audioData) != nullptr)
        append(kMixerEntryAuxBus, bus, -1, OutputName(gMainOutputCount + bus));
    }
  }
}

HMENU BuildMixerInputsMenu(int32_t index) {
  const HMENU menu = CreatePopupMenu();
  ListStripInputs(index, menu, &gStripInputEntries);
  return menu;
}

// Where the strip's sound goes: the busses a main output sends to (their
// racks, then their strips) and an instrument output's rack; the busses a
// bus's plug-ins' outputs are routed to.
void ListStripOutputs(int32_t index, HMENU menu, std::vector<MixerMenuEntry>* entries) {
  entries->clear();
  const auto append = [menu, entries](int32_t kind, int32_t number, int32_t extra, const std::string& name) {
    MixerMenuEntry entry{};
    entry.kind = kind;
    entry.number = number;
    entry.extra = extra;
    entry.section = kind == kMixerEntryOutputRack ? gCurrentSectionIndex : -1;
    AppendMixerMenuEntry(menu, entries, kStripOutputsFirst, entry, name);
  };
  if (index >= MixerMasterIndex()) return;
  if (index >= gMainOutputCount) {
    for (int32_t bus = gMainOutputCount; bus < MixerMasterIndex(); ++bus)
      if (bus != index && !PluginsRoutedTo(OutputRack(index), bus).empty())
        append(kMixerEntryAuxBus, bus - gMainOutputCount, 0, BusNameWithRack(bus));
    return;
  }
  const OutputChannel* strip = GetOutputRecord(index);
  for (int32_t bus = 0; bus < gAuxChannelCount; ++bus) {
    if (!SendsTo(*strip, bus)) continue;
    append(kMixerEntryAuxBus, bus, 0, BusNameWithRack(gMainOutputCount + bus));
    append(kMixerEntryMainOutput, gMainOutputCount + bus, 0, OutputName(gMainOutputCount + bus));
  }
  if (strip->slotType[0] == kDeviceTypeSoftSynth && OutputRack(index) != nullptr)
    append(kMixerEntryOutputRack, index, 0, OutputName(index));
}

HMENU BuildMixerOutputsMenu(int32_t index) {
  const HMENU menu = CreatePopupMenu();
  ListStripOutputs(index, menu, &gStripOutputEntries);
  return menu;
}

// The list's entry of a command, or null.
const MixerMenuEntry* ChosenEntry(uint32_t chosen) {
  if (chosen >= kStripInputsFirst && chosen < kStripInputsFirst + gStripInputEntries.size())
    return &gStripInputEntries[chosen - kStripInputsFirst];
  if (chosen >= kStripOutputsFirst && chosen < kStripOutputsFirst + gStripOutputEntries.size())
    return &gStripOutputEntries[chosen - kStripOutputsFirst];
  return nullptr;
}

// The View list's labels follow the mixer label list's item 30.
constexpr int32_t kViewShowAllLabel = 30, kViewShowAudioLabel = 31, kViewShowMidiLabel = 32,
                  kViewHideSelectionLabel = 33, kViewHideAudioLabel = 34, kViewHideMidiLabel = 35;

bool IsAudioStrip(const OutputChannel& strip) { return FindOutputDriver(strip.slotType[0]) != nullptr; }

// Whether every main output of that kind (audio or MIDI) is shown.
bool AllShown(bool audio) {
  for (int32_t index = 0; index < gMainOutputCount; ++index) {
    const OutputChannel* strip = GetOutputRecord(index);
    if (IsAudioStrip(*strip) == audio && strip->hidden != 0) return false;
  }
  return true;
}

HMENU BuildMixerViewMenu() {
  const HMENU menu = CreatePopupMenu();
  AppendMenuPString(menu, GetMixerLabel(kViewShowAllLabel), kMixerViewShowAll);
  AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuPString(menu, GetMixerLabel(AllShown(true) ? kViewHideAudioLabel : kViewShowAudioLabel), kMixerViewAudio);
  AppendMenuPString(menu, GetMixerLabel(AllShown(false) ? kViewHideMidiLabel : kViewShowMidiLabel), kMixerViewMidi);
  AppendMenuPString(menu, GetMixerLabel(kViewHideSelectionLabel), kMixerViewHideSelection);
  return menu;
}

// A View item: which main strips are hidden. The hidden flags are the
// song's; the columns, the scroll value and the width follow.
bool RunViewItem(uint32_t chosen) {
  if (chosen < kMixerViewShowAll || chosen > kMixerViewHideSelection) return false;
  const bool hideAudio = AllShown(true), hideMidi = AllShown(false);
  for (int32_t index = 0; index < gMainOutputCount; ++index) {
    OutputChannel* strip = GetOutputRecord(index);
    switch (chosen) {
      case kMixerViewShowAll: strip->hidden = 0; break;
      case kMixerViewAudio:
        if (IsAudioStrip(*strip)) strip->hidden = hideAudio ? 1 : 0;
        break;
      case kMixerViewMidi:
        if (!IsAudioStrip(*strip)) strip->hidden = hideMidi ? 1 : 0;
        break;
      case kMixerViewHideSelection:
        if ((strip->flags & kOutputSelected) != 0) strip->hidden = 1;
        break;
      default: break;
    }
    // A strip out of sight leaves the selection, so that nothing acts on
    // it unseen (Clear deletes the selected outputs).
    if (strip->hidden != 0) strip->flags &= uint8_t(~kOutputSelected);
  }
  gDocumentDirty = 1;
  gWindows.RefreshMixerLayout();
  return true;
}

int32_t SelectedMainStrips() {
  int32_t selected = 0;
  for (int32_t index = 0; index < gMainOutputCount; ++index)
    if ((GetOutputRecord(index)->flags & kOutputSelected) != 0) ++selected;
  return selected;
}

// A strip not selected is then the only one selected.
void SelectForMenu(int32_t index) {
  OutputChannel* pressed = GetOutputRecord(index);
  if ((pressed->flags & kOutputSelected) != 0) return;
  for (int32_t other = 0; other <= MixerMasterIndex(); ++other)
    GetOutputRecord(other)->flags &= uint8_t(~kOutputSelected);
  pressed->flags |= kOutputSelected;
}

// The first track of the section that plays through main output `index`
// and is not archived, or -1.
int32_t FirstInputTrack(int32_t index) {
  for (int32_t i = 0; gCurrentSection != nullptr && i < gCurrentSection->trackCount; ++i) {
    const Track* t = GetTrackByIndex(i);
    if (t != nullptr && (t->playFlags & kTrackNeverAudible) == 0 && PlaysThrough(t, index)) return i;
  }
  return -1;
}

// Storing a strip's values: on a bus or the master, on a MIDI output, or
// on an audio output a track plays through.
bool CanStoreAutomation(int32_t index) {
  if (index >= gMainOutputCount) return true;
  return FindOutputDriver(GetOutputRecord(index)->slotType[0]) == nullptr || FirstInputTrack(index) >= 0;
}

// What a store writes: the strip, at which tick, whether the strip's
// earlier values go first; whether it failed.
struct StoreRequest {
  int32_t index;
  int32_t tick;
  bool replace;
  bool failed;
};
StoreRequest gStoreRequest{};

// Every level and pan point of a channel's automation goes; the engine is
// handed the shorter list. False when it could not be.
bool ClearLevelAndPanPoints(Handle channelData) {
  const auto* record = channelData != 0 ? static_cast<const AudioChannelData*>(TbHandleDeref(channelData)) : nullptr;
  if (record == nullptr || record->automation == 0) return true;
  Handle list = 0;
  if (CloneHandleChecked(record->automation, &list) != noErr) return false;
  for (const uint8_t kind : {kAutomationVolume, kAutomationPan}) {
    AutomationEvent key{};
    key.kind = kind;
    CutAutomationRange(list, 0, kAutomationScanLimit, key);
  }
  return ReplaceChannelAutomation(channelData, list) == noErr;
}

// The controller events a MIDI strip's volume and pan write: its slot-0
// channel's volume and pan controllers.
struct StripControllers {
  uint8_t status, volume, pan;
};
StripControllers gReplacedControllers{};
bool IsReplacedController() {
  const auto* e = reinterpret_cast<const ShortEvent*>(gCurrentEvent);
  return e->status == gReplacedControllers.status &&
         (e->data1 == gReplacedControllers.volume || e->data1 == gReplacedControllers.pan);
}

// The current track's earlier values of the strip: its level and pan
// points for an output on an audio driver, else the volume and pan
// controller events.
bool ClearStripValuesOfCurrentTrack(const OutputChannel& strip) {
  if (FindOutputDriver(strip.slotType[0]) != nullptr) return ClearLevelAndPanPoints(gCurrentTrack->audioData);
  gReplacedControllers = {uint8_t(kEventKindController | strip.slotChannel[0]), strip.volumeController,
                          strip.panController};
  RemoveEventsWhere(0, INT32_MAX, IsReplacedController);
  return true;
}

// A main output's volume and pan into the first track playing through it.
void StoreIntoFirstInput() {
  SetCurrentUndoKind(kUndoKindInsert);
  const int32_t track = FirstInputTrack(gStoreRequest.index);
  if (track < 0) {
    gStoreRequest.failed = true;
    return;
  }
  SetCurrentTrackIndex(track);
  gCurrentOutputIndex = gStoreRequest.index;
  if (gStoreRequest.replace && !ClearStripValuesOfCurrentTrack(*GetOutputRecord(gStoreRequest.index))) {
    gStoreRequest.failed = true;
    return;
  }
  if (!WriteStripValuesToCurrentTrack(gStoreRequest.tick)) gStoreRequest.failed = true;
}

// A bus's level and pan as points of its own automation.
void StoreIntoBus() {
  SetCurrentUndoKind(kUndoKindInsert);
  gCurrentOutputIndex = gStoreRequest.index;
  if (gStoreRequest.replace && !ClearLevelAndPanPoints(GetOutputRecord(gStoreRequest.index)->audioData)) {
    gStoreRequest.failed = true;
    return;
  }
  if (!RecordMixerAutomation(gStoreRequest.tick, kRecordLevel | kRecordPan)) gStoreRequest.failed = true;
}

// "Store Automation" (at the selection's start) and "at Start" (the song's
// first tick): one undo step; the master's volume goes into the conductor.
// "Replace" takes the strip's earlier values out first.
void StoreAutomation(int32_t index, bool atStart, bool replace) {
  const int32_t savedPage = gMixerPage, savedTrack = GetCurrentTrackIndex();
  // The strip's own values, whatever page the window shows.
  gMixerPage = 0;
  gStoreRequest = {index, atStart ? kSongFirstTick : gSelectionStartTick, replace, false};
  bool taken = true;
  if (index == MixerMasterIndex()) {
    const int32_t volume = GetMasterOutputVolume();
    gStoreRequest.failed = !RecordMasterVolume(gStoreRequest.tick, volume, volume);
  } else if (index >= gMainOutputCount) {
    taken = RunUndoableKeepLocators(StoreIntoBus) != 0;
  } else {
    taken = RunUndoableAllTracks(StoreIntoFirstInput) == noErr;
    SetCurrentTrackIndex(savedTrack);
  }
  gMixerPage = savedPage;
  if (!taken || gStoreRequest.failed) SignalBeep(1);
  if (!taken) return;
  gDocumentDirty = 1;
  gEditors.RedrawTrackViews(false);
}

bool ItemEnabled(uint32_t id, int32_t index) {
  const bool main = index < gMainOutputCount;
  const bool bus = !main && index != MixerMasterIndex();
  switch (id) {
    case kMixerMenuStoreAtStart:
    case kMixerMenuStore:
    case kMixerMenuReplaceAtStart:
    case kMixerMenuReplace: return CanStoreAutomation(index);
    // The fade-out writes a bus's own level automation.
    case kMixerMenuFadeout: return bus && IsSelectionNonEmpty();
    case kMixerMenuGroup: return main && SelectedMainStrips() > 1;
    case kMixerMenuUngroup: return main;
    case kMixerMenuClear: return gMainOutputCount >= 2 && index != MixerMasterIndex();
    case kMixerMenuEdit: return main;
    default: return false;
  }
}

// The clock and the engine read the records: they are kept out while the
// table changes.
void DeleteSelectedOutputs() {
  SetCurrentUndoKind(kUndoKindClear);
  const EngineEditScope edit;
  DeleteFlaggedOutputs(kSelectedBit);
}

void ClearStrips(int32_t index) {
  if (index >= gMainOutputCount) {
    // A bus is taken away in the outputs dialog.
    RunModifyOutputsDialog(kOutputsDialogPage);
    return;
  }
  // At least one main output stays.
  if (SelectedMainStrips() >= gMainOutputCount) {
    SignalBeep(1);
    return;
  }
  StopPlaybackForEdit(1);
  if (RunUndoableKeepLocators(DeleteSelectedOutputs) == 0) {
    SignalBeep(1);
    return;
  }
  gCurrentOutputIndex = 0;
  gDocumentDirty = 1;
  gWindows.RefreshMixerLayout();
}

}  // namespace

std::vector<MixerMenuEntry> MixerStripEntries(int32_t index, bool outputs) {
  std::vector<MixerMenuEntry> entries;
  if (GetOutputRecord(index) == nullptr) return entries;
  if (outputs) ListStripOutputs(index, 0, &entries);
  else ListStripInputs(index, 0, &entries);
  return entries;
}

std::vector<std::string> MixerStripInputLabels(int32_t index) {
  const std::vector<MixerMenuEntry> entries = MixerStripEntries(index, false);
  std::vector<std::string> labels;
  for (const MixerMenuEntry& entry : entries) labels.push_back(StringFromPascal(entry.label));
  return labels;
}

void RunMixerContextMenu(int32_t index) {
  if (GetOutputRecord(index) == nullptr) return;
  SelectForMenu(index);
  const HMENU menu = CreatePopupMenu();
  const HMENU inputs = BuildMixerInputsMenu(index), outputs = BuildMixerOutputsMenu(index), view = BuildMixerViewMenu();
  AppendMenu(menu, MF_POPUP | (gStripInputEntries.empty() ? MF_GRAYED : MF_ENABLED), uintptr_t(inputs), "Inputs");
  AppendMenu(menu, MF_POPUP | (gStripOutputEntries.empty() ? MF_GRAYED : MF_ENABLED), uintptr_t(outputs), "Outputs");
  AppendMenu(menu, MF_POPUP, uintptr_t(view), "View");
  for (const MixerMenuItem& item : kMixerMenuItems)
    AppendMenu(menu, ItemEnabled(item.id, index) ? MF_STRING : MF_GRAYED, item.id, item.text);
  POINT at{};
  GetCursorPos(&at);
  const HWND owner = gMixerWindow != nullptr ? gMixerWindow->window : 0;
  const auto chosen =
      uint32_t(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, at.x, at.y, 0, owner, nullptr));
  DestroyMenu(menu);
  if (const MixerMenuEntry* entry = ChosenEntry(chosen)) {
    GoToMixerMenuEntry(*entry);
    return;
  }
  if (RunViewItem(chosen)) return;
  // An item shown greyed is not run, whatever answered the menu.
  if (chosen == 0 || !ItemEnabled(chosen, index)) return;
  const int32_t saved = gCurrentOutputIndex;
  gCurrentOutputIndex = index;
  switch (chosen) {
    case kMixerMenuFadeout: AddMixerFadeout(); break;
    case kMixerMenuStoreAtStart:
    case kMixerMenuStore:
    case kMixerMenuReplaceAtStart:
    case kMixerMenuReplace:
      StoreAutomation(index, chosen == kMixerMenuStoreAtStart || chosen == kMixerMenuReplaceAtStart,
                      chosen == kMixerMenuReplaceAtStart || chosen == kMixerMenuReplace);
      break;
    case kMixerMenuGroup: GroupSelectedChannels(); break;
    case kMixerMenuUngroup: UngroupSelectedOutputs(); break;
    case kMixerMenuClear: ClearStrips(index); return;
    case kMixerMenuEdit: RunDefineOutputDialog(index, false); break;
    default: break;
  }
  gCurrentOutputIndex = saved;
  gWindows.InvalidateMixerWindow();
}
