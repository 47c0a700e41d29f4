// The lists are the mixer's, for the strip of the rack's output or bus; a
// track's rack lists the track and the tracks playing its instrument.
#include "windows/effects_context_menu.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/pascal_strings.h"
#include "core/ui_hooks.h"
#include "model/current_state.h"
#include "model/device_types.h"
#include "model/document_header.h"
#include "model/outputs_table_records.h"
#include "model/section.h"
#include "platform/win/manager/input.h"
#include "platform/win/manager/menu.h"
#include "plugins/plugin_insert.h"
#include "plugins/plugin_instance.h"
#include "plugins/synth_ports.h"
#include "ui/toolkit/menu_helpers.h"
#include "ui/window_records.h"
#include "windows/effects_layout.h"
#include "windows/effects_window.h"
#include "windows/mixer_context_menu.h"
#include "windows/mixer_menu.h"
#include "windows/mixer_values.h"

namespace {

constexpr const char* kRotaryPanText = "Use Rotary Pan Knobs";
constexpr const char* kRetroLookText = "Retro EFX Editor";

constexpr const char* kSideChainNoneText = "None";
constexpr const char* kSideChainPostText = "Post";

// The lists while the menu is open.
std::vector<MixerMenuEntry> gEfxInputEntries, gEfxOutputEntries;

// Gives 0 without a section, so that the loops over tracks do nothing.
int32_t SectionTrackCount() { return gCurrentSection != nullptr ? gCurrentSection->trackCount : 0; }

// The output record whose strip stands for the rack shown: a main
// output's, a bus's or the master's; -1 for a track's rack.
int32_t TargetOutputIndex() {
  // The records hold the main outputs first and the busses after them, and a bus's number counts
  // from 1. With 8 main outputs, bus 1 is record 8.
  switch (GetEfxTargetKind()) {
    case kEfxTargetMainOutput: return gEfxTarget.number;
    case kEfxTargetAux: return gMainOutputCount + gEfxTarget.number - 1;
    default: return -1;
  }
}

// Must run before the menu is built: a command id is only a position in these lists, and
// ChosenEntry looks the choice up in them after the menu has closed.
void FillLists(PluginInstance* head) {
  const int32_t index = TargetOutputIndex();
  if (index >= 0) {
    gEfxInputEntries = MixerStripEntries(index, false);
    gEfxOutputEntries = MixerStripEntries(index, true);
    return;
  }
  // For a track's rack only the input list is filled. The output list stays empty, which greys its
  // menu item.
  gEfxInputEntries.clear();
  gEfxOutputEntries.clear();
  const Track* track = GetTrackByIndex(gEfxTarget.number);
  if (track == nullptr || head == nullptr) return;
  const auto append = [](const Track* t) {
    MixerMenuEntry entry{};
    // The track's number counts from 0 and is shown from 1, so number 2 gives a label starting
    // with "TO3:".
    const std::string label = "TO" + std::to_string(t->number + 1) + ":" + TrimmedTrackName(t);
    // The label is a Pascal string: its first byte holds the length, so a long name is cut to the
    // bytes that remain.
    entry.label[0] = uint8_t(std::min(label.size(), sizeof entry.label - 1));
    label.copy(reinterpret_cast<char*>(entry.label + 1), entry.label[0]);
    entry.kind = kMixerEntryTrack;
    entry.number = t->number;
    entry.section = gCurrentSectionIndex;
    gEfxInputEntries.push_back(entry);
  };
  append(track);
  // The other tracks that play the rack's instrument through its port.
  const SynthPort* port = FindSynthPortByInstance(head);
  // With no port the loop does not start, and the list holds just the rack's own track, which was
  // added first and is skipped here.
  for (int32_t i = 0; port != nullptr && i < SectionTrackCount(); ++i) {
    const Track* other = GetTrackByIndex(i);
    if (other != nullptr && other != track && other->deviceType == kDeviceTypeSoftSynth &&
        other->outputPort == port->number)
      append(other);
  }
}

// Entry i gets the id first + i, which ChosenEntry turns back into an index. There are 256 ids
// from the first input to the first output.
HMENU ListMenu(const std::vector<MixerMenuEntry>& entries, uint32_t first) {
  const HMENU menu = CreatePopupMenu();
  for (size_t i = 0; i < entries.size(); ++i) AppendMenuPString(menu, entries[i].label, first + UINT(i));
  return menu;
}

bool IsBusRack() { return GetEfxTargetKind() == kEfxTargetAux; }

// The submenu of input pair `pair`: its source and its Post mark checked.
HMENU SideChainPairMenu(PluginInstance* head, int32_t pair) {
  const HMENU menu = CreatePopupMenu();
  // Each pair has its own block of ids: pair 2 starts at 0x8200, so its "None" is 0x8201 and its
  // first track 0x8205.
  const uint32_t base = kEfxSideChainFirst + uint32_t(pair) * kEfxSideChainPairStep;
  uint8_t post = 0;
  // With false as the last argument the call reads the pair: it returns the source and fills in
  // the Post mark. A source of 0 is none, a positive one is a track's place from 1, and a negative
  // one is a bus, -1 being the first.
  const int8_t source = AccessPluginSlotTables(head, 0, pair, &post, false);
  const auto item = [&](uint32_t n, const std::string& text, bool checked) {
    AppendMenu(menu, checked ? MF_CHECKED : MF_STRING, base + n, text.c_str());
  };
  item(kEfxSideChainNone, kSideChainNoneText, false);
  AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
  item(kEfxSideChainPost, kSideChainPostText, post != 0);
  AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
  const int32_t tracks = SectionTrackCount();
  for (int32_t t = 0; t < tracks; ++t) {
    const Track* track = GetTrackByIndex(t);
    // A missing track is left out but its id stays reserved, because ids follow the track's place
    // and not the row in the menu.
    if (track == nullptr) continue;
    item(kEfxSideChainFirstTrack + uint32_t(t), std::to_string(t + 1) + " " + TrimmedTrackName(track), source == t + 1);
  }
  if (IsBusRack()) {
    AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
    for (int32_t bus = 0; bus < gAuxChannelCount; ++bus) {
      // One id is left unused between the tracks and the busses: with 10 tracks the last track is
      // item 14 and the first bus item 16. ApplySidechainChoice counts the same way, so the two
      // must change together.
      item(kEfxSideChainFirstTrack + uint32_t(tracks) + 1 + uint32_t(bus), BusNameWithRack(gMainOutputCount + bus),
           source == -(bus + 1));
    }
  }
  return menu;
}

// "Sidechain Inputs": a submenu per stereo input pair, "1+2", "3+4"...;
// null when the rack takes none.
HMENU BuildSidechainMenu(PluginInstance* head) {
  // Only whole pairs count, so 5 inputs give 2 pairs, and the count stops at the 13 that the
  // tables hold.
  const int32_t pairs = head != nullptr ? std::min(head->inputs / 2, kEfxSideChainPairs) : 0;
  if (pairs <= 0) return 0;
  const HMENU menu = CreatePopupMenu();
  for (int32_t pair = 0; pair < pairs; ++pair) {
    uint8_t post = 0;
    const bool set = AccessPluginSlotTables(head, 0, pair, &post, false) != 0;
    const std::string label = std::to_string(2 * pair + 1) + "+" + std::to_string(2 * pair + 2);
    // The submenu belongs to the parent once it is attached, so destroying the top menu destroys
    // it as well. Pair 1 is labelled "3+4".
    AppendMenu(menu, MF_POPUP | (set ? MF_CHECKED : 0), uintptr_t(SideChainPairMenu(head, pair)), label.c_str());
  }
  return menu;
}

// A side-chain item chosen: the source cleared or set (a track by its
// place, a bus by its place after the tracks), or Post toggled.
bool ApplySidechainChoice(PluginInstance* head, uint32_t chosen) {
  // An id of 0, from a menu closed without a choice, ends here, as does any id below the
  // side-chain range.
  if (head == nullptr || chosen < kEfxSideChainFirst) return false;
  // Undoes the numbering of SideChainPairMenu: 0x8207 is pair 2, item 7, which is the third track
  // and gives source 3.
  const auto pair = int32_t((chosen - kEfxSideChainFirst) / kEfxSideChainPairStep);
  const uint32_t item = (chosen - kEfxSideChainFirst) % kEfxSideChainPairStep;
  if (pair >= std::min(head->inputs / 2, kEfxSideChainPairs)) return false;
  uint8_t post = 0;
  // Source and Post are written back together, so both are read first; choosing "None" then keeps
  // the Post mark, and toggling Post keeps the source.
  int32_t source = AccessPluginSlotTables(head, 0, pair, &post, false);
  const int32_t tracks = SectionTrackCount();
  if (item == kEfxSideChainNone) {
    source = 0;
  } else if (item == kEfxSideChainPost) {
    post = post != 0 ? 0 : 1;
  } else if (item >= kEfxSideChainFirstTrack && int32_t(item - kEfxSideChainFirstTrack) < tracks) {
    source = int32_t(item - kEfxSideChainFirstTrack) + 1;
  } else if (IsBusRack() && item > kEfxSideChainFirstTrack + uint32_t(tracks) &&
             int32_t(item - kEfxSideChainFirstTrack) - tracks - 1 < gAuxChannelCount) {
    // With 10 tracks, item 16 gives 16 - 5 - 10 = 1 and so source -1, the first bus. The unused
    // item 15 fails the test above.
    source = -(int32_t(item - kEfxSideChainFirstTrack) - tracks);
  } else {
    return false;
  }
  AccessPluginSlotTables(head, int8_t(source), pair, &post, true);
  // Reached only by a valid choice, so a rejected id does not mark the document as changed.
  gDocumentDirty = 1;
  return true;
}

// Returns null for an id outside both lists. The pointer is good only until FillLists runs again.
const MixerMenuEntry* ChosenEntry(uint32_t chosen) {
  if (chosen >= kEfxMenuInputsFirst && chosen < kEfxMenuInputsFirst + gEfxInputEntries.size())
    return &gEfxInputEntries[chosen - kEfxMenuInputsFirst];
  if (chosen >= kEfxMenuOutputsFirst && chosen < kEfxMenuOutputsFirst + gEfxOutputEntries.size())
    return &gEfxOutputEntries[chosen - kEfxMenuOutputsFirst];
  return nullptr;
}

}  // namespace

HMENU BuildEfxContextMenu(PluginInstance* head) {
  FillLists(head);
  const HMENU menu = CreatePopupMenu();
  const auto list = [menu](const std::vector<MixerMenuEntry>& entries, uint32_t first, const char* title) {
    // An empty list still gets its submenu, but greyed, so the positions of the items do not
    // shift.
    AppendMenu(menu, MF_POPUP | (entries.empty() ? MF_GRAYED : MF_ENABLED), uintptr_t(ListMenu(entries, first)), title);
  };
  list(gEfxInputEntries, kEfxMenuInputsFirst, "Inputs");
  list(gEfxOutputEntries, kEfxMenuOutputsFirst, "Outputs");
  AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
  const HMENU sideChains = BuildSidechainMenu(head);
  if (sideChains != 0) AppendMenu(menu, MF_POPUP, uintptr_t(sideChains), "Sidechain Inputs");
  else AppendMenu(menu, MF_GRAYED, 0, "Sidechain Inputs");
  AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenu(menu, RetroEfxEditor ? MF_CHECKED : MF_STRING, kEfxMenuRetroLook, kRetroLookText);
  AppendMenu(menu, gUseRotaryPanKnobs ? MF_CHECKED : MF_STRING, kEfxMenuRotaryPan, kRotaryPanText);
  return menu;
}

void RunEfxContextMenu() {
  if (gEfxWindow == nullptr) return;
  PluginInstance* head = GetEfxRack();
  const HMENU menu = BuildEfxContextMenu(head);
  // TPM_RETURNCMD makes the call return the chosen id, or 0 for none, where the window would
  // otherwise be sent a command message.
  const auto chosen = uint32_t(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, gEventRecord.where.h,
                                              gEventRecord.where.v, 0, gEfxWindow->window, nullptr));
  DestroyMenu(menu);
  if (chosen == kEfxMenuRetroLook) {
    // The looks' rows differ in height: the window follows its rack.
    RetroEfxEditor = !RetroEfxEditor;
    // Called after the flag has changed, because the row heights it depends on are computed from
    // the flag.
    FitEfxWindowToRack();
    return;
  }
  if (chosen == kEfxMenuRotaryPan) {
    gUseRotaryPanKnobs = !gUseRotaryPanKnobs;
    return;
  }
  if (const MixerMenuEntry* entry = ChosenEntry(chosen)) {
    // The entry lives in a global list, so a copy is passed on; refilling the lists during the
    // jump cannot then change it.
    const MixerMenuEntry copy = *entry;
    GoToMixerMenuEntry(copy);
    return;
  }
  // Also receives 0 and ids that match no entry, and rejects them without changing anything.
  ApplySidechainChoice(head, chosen);
}
