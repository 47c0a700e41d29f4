// The track context menu.
#include "windows/track_context_menu.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <vector>

#include "core/pascal_strings.h"
#include "core/ui_hooks.h"
#include "model/current_state.h"
#include "model/document_header.h"
#include "model/editors_hooks.h"
#include "model/outputs_table_records.h"
#include "model/selection_range.h"
#include "model/track_outputs.h"
#include "platform/win/manager/input.h"
#include "platform/win/manager/window.h"
#include "ui/toolkit/menu_helpers.h"
#include "windows/mixer_menu.h"
#include "windows/track_list_popups.h"

namespace {

// The menu's own items.
constexpr UINT kRenameCommand = 0x7100;
constexpr UINT kArpNoneCommand = 0x7110;  // then "Arp 1".."Arp 8"
constexpr UINT kOutputsFirstCommand = 0x7200;
constexpr int32_t kArpeggiators = 8;
constexpr uint8_t kNoArpeggiator = 255;
// The items that are the menu bar's commands, by the menu bar's ids: the
// program's command dispatch runs them.
constexpr UINT kCutCommand = 1103, kCopyCommand = 1104, kPasteCommand = 1106, kClearCommand = 1107,
               kDeleteTrackCommand = 1108, kMixCommand = 1012, kExportTrackCommand = 1013,
               kProgramNamesToTracksCommand = 1315;
constexpr UINT kOperationCommands[] = {1130, 1131, 1133, 1134, 1136, 1137};
constexpr const char* kOperationTexts[] = {"Archive", "Unarchive", "Freeze...", "Thaw", "Group", "Ungroup"};
constexpr UINT kTrackTypeCommands[] = {1140, 1141};
constexpr const char* kTrackTypeTexts[] = {"Normal", "Setup"};
// The outputs submenu's popup id.
constexpr int32_t kOutputsSubmenuId = 31923;
// Lanes of the graphic editor on which "Rename" adds a fade-out instead.
constexpr uint8_t kLaneKindAudioVolume = 10, kLaneKindSendVolume = 13;

HWND FrameWindow() { return gProgram.GetFrameWindow(); }

// The entries of the Outputs submenu while the menu is open, by command.
std::vector<MixerMenuEntry> gOutputEntries;

// An item's state as the menu bar has it (enabled when there is no bar).
bool MenuBarEnables(UINT command) {
  const HMENU bar = FrameWindow() != 0 ? GetMenu(FrameWindow()) : 0;
  if (bar == 0) return true;
  const UINT state = GetMenuState(bar, command, MF_BYCOMMAND);
  return state == UINT(-1) || (state & (MF_GRAYED | MF_DISABLED)) == 0;
}

void AppendSubmenu(HMENU menu, HMENU submenu, const char* text, bool enabled) {
  AppendMenu(menu, MF_POPUP | (enabled ? MF_ENABLED : MF_GRAYED), uintptr_t(submenu), text);
}

HMENU CommandSubmenu(const UINT* commands, const char* const* texts, size_t count) {
  const HMENU submenu = CreatePopupMenu();
  for (size_t i = 0; i < count; ++i) AppendMenu(submenu, MF_STRING, commands[i], texts[i]);
  return submenu;
}

HMENU ArpeggiatorSubmenu() {
  const HMENU submenu = CreatePopupMenu();
  AppendMenu(submenu, MF_STRING, kArpNoneCommand, "None");
  for (int32_t k = 1; k <= kArpeggiators; ++k) {
    char text[16];
    std::snprintf(text, sizeof text, "Arp %d", int(k));
    AppendMenu(submenu, MF_STRING, kArpNoneCommand + UINT(k), text);
  }
  const uint8_t current = gCurrentTrack->arpeggiator;
  const UINT checked = current < kArpeggiators ? kArpNoneCommand + 1 + current : kArpNoneCommand;
  CheckMenuItem(submenu, checked, MF_BYCOMMAND | MF_CHECKED);
  return submenu;
}

bool FadeoutInsteadOfRename(int16_t context) {
  return context == kTrackMenuFromAuxBus || gLaneKind == kLaneKindAudioVolume || gLaneKind == kLaneKindSendVolume;
}

bool IsMenuBarCommand(UINT command) {
  for (const UINT c : {kCutCommand, kCopyCommand, kPasteCommand, kClearCommand, kDeleteTrackCommand, kMixCommand,
                       kExportTrackCommand, kProgramNamesToTracksCommand})
    if (command == c) return true;
  for (const UINT c : kOperationCommands)
    if (command == c) return true;
  for (const UINT c : kTrackTypeCommands)
    if (command == c) return true;
  return false;
}

// STAND-IN(windows): the arpeggiators are not told of the new binding until
// the arpeggiator records follow their tracks.
void SelectArpeggiator(uint8_t number) {
  gCurrentTrack->arpeggiator = number;
  gDocumentDirty = 1;
}

}  // namespace

// STAND-IN(windows): the plug-ins of the outputs' racks, the busses they
// and the track's channel feed, and the output behind a track's own port
// are not listed yet: the submenu lists the outputs the track plays
// through, each once.
HMENU BuildTrackOutputsSubmenu() {
  const HMENU submenu = CreatePopupMenuWithId(kOutputsSubmenuId);
  gOutputEntries.clear();
  const Track* t = gCurrentTrack;
  if (!TrackUsesOutputsTable(t)) return submenu;
  for (int32_t i = 0; i < t->outputCount && i < kOutputSlots; ++i) {
    const int32_t index = t->outputs[i] >> 8;
    const OutputChannel* record = GetOutputRecord(index);
    const bool listed = std::any_of(gOutputEntries.begin(), gOutputEntries.end(),
                                    [&](const MixerMenuEntry& e) { return e.number == index; });
    if (record == nullptr || listed) continue;
    MixerMenuEntry entry{};
    CopyPascalStringMax(record->name, entry.label, std::min<int16_t>(record->name[0], sizeof record->name - 1));
    entry.number = index;
    entry.kind = kMixerEntryMainOutput;
    entry.section = -1;
    AppendMenuPString(submenu, entry.label, kOutputsFirstCommand + UINT(gOutputEntries.size()));
    gOutputEntries.push_back(entry);
  }
  return submenu;
}

// STAND-IN(windows): "Add Fadeout Automation" on a volume lane writes no
// ramp until the continuous-data ramp exists; the Expand and audio menus
// are not appended yet.
int16_t RunTrackContextMenu(int16_t context) {
  if (gCurrentSection == nullptr || !HasCurrentTrack()) return kTrackMenuDone;
  const HMENU menu = CreatePopupMenu();
  const HMENU input = CreatePopupMenu();
  RunInputSelectPopup(input);
  AppendSubmenu(menu, input, "Input Select", GetMenuItemCount(input) > 0);
  const HMENU outputs = BuildTrackOutputsSubmenu();
  AppendSubmenu(menu, outputs, "Outputs", GetMenuItemCount(outputs) > 0);
  const bool trackItems = MenuBarEnables(kDeleteTrackCommand);
  AppendSubmenu(menu, ArpeggiatorSubmenu(), "Arp Select", trackItems);
  const bool fadeout = FadeoutInsteadOfRename(context);
  AppendMenu(menu, fadeout ? (IsSelectionNonEmpty() ? MF_STRING : MF_GRAYED) : (trackItems ? MF_STRING : MF_GRAYED),
             kRenameCommand, fadeout ? "Add Fadeout Automation" : "Rename");
  AppendMenu(menu, MF_STRING, kProgramNamesToTracksCommand, "Program Names To Tracks");
  AppendSubmenu(menu, CommandSubmenu(kOperationCommands, kOperationTexts, std::size(kOperationCommands)),
                "Operation", true);
  AppendSubmenu(menu, CommandSubmenu(kTrackTypeCommands, kTrackTypeTexts, std::size(kTrackTypeCommands)),
                "Track Type", trackItems);
  AppendMenu(menu, MF_STRING, kClearCommand, "Clear");
  AppendMenu(menu, MenuBarEnables(kDeleteTrackCommand) ? MF_STRING : MF_GRAYED, kDeleteTrackCommand,
             "Delete Tracks");
  AppendMenu(menu, MF_STRING, kMixCommand, "Mix or Render...");
  AppendMenu(menu, MF_GRAYED, kExportTrackCommand, "Export Track...");
  AppendMenu(menu, MF_STRING, kCutCommand, "Cut");
  AppendMenu(menu, MF_STRING, kCopyCommand, "Copy");
  AppendMenu(menu, MF_STRING, kPasteCommand, "Paste");
  POINT at{};
  GetCursorPos(&at);
  const auto chosen = UINT(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, at.x, at.y, 0, FrameWindow(), nullptr));
  DestroyMenu(menu);
  if (chosen == 0) return kTrackMenuDone;
  if (chosen == kRenameCommand) {
    if (!fadeout) return kTrackMenuRename;
    if (context == kTrackMenuFromAuxBus) AddMixerFadeout();
    return kTrackMenuDone;
  }
  if (chosen >= kOutputsFirstCommand && chosen < kOutputsFirstCommand + gOutputEntries.size()) {
    GoToMixerMenuEntry(gOutputEntries[chosen - kOutputsFirstCommand]);
    return kTrackMenuDone;
  }
  if (chosen >= kInputSelectFirstCommand && chosen < kInputSelectFirstCommand + kInputSelectMaxItems) {
    ApplyTrackInputChoice(int32_t(chosen - kInputSelectFirstCommand));
  } else if (chosen >= kArpNoneCommand && chosen <= kArpNoneCommand + kArpeggiators) {
    SelectArpeggiator(chosen == kArpNoneCommand ? kNoArpeggiator : uint8_t(chosen - kArpNoneCommand - 1));
  } else if (IsMenuBarCommand(chosen) && FrameWindow() != 0) {
    PostMessage(FrameWindow(), WM_COMMAND, chosen, 0);
  }
  return kTrackMenuDone;
}
