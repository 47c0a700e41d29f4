// The track context menu.
#include "platform/win/manager/message.h"
#include "windows/track_context_menu.h"

#include <algorithm>
#include <bitset>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <vector>

#include "audio/engine_start.h"
#include "commands/continuous_data.h"
#include "commands/edit_commands.h"
#include "core/pascal_strings.h"
#include "core/ui_hooks.h"
#include "core/user_feedback.h"
#include "editors/automation_data_change.h"
#include "editors/lane_kinds.h"
#include "editors/play_position.h"
#include "midi/arpeggiator/arpeggiator_record.h"
#include "model/current_state.h"
#include "model/document_header.h"
#include "model/editors_hooks.h"
#include "model/outputs_table_records.h"
#include "model/section_flags.h"
#include "model/selection_range.h"
#include "model/track_outputs.h"
#include "platform/win/manager/input.h"
#include "platform/win/manager/window.h"
#include "plugins/plugin_chain.h"
#include "plugins/plugin_insert.h"
#include "plugins/plugin_instance.h"
#include "plugins/synth_ports.h"
#include "ui/toolkit/menu_helpers.h"
#include "windows/mixer_menu.h"
#include "windows/track_list_popups.h"

namespace {

// The menu's own items.
constexpr UINT kRenameCommand = 0x7100;
constexpr UINT kArpNoneCommand = 0x7110;  // then "Arp 1".."Arp 8"
constexpr UINT kOutputsFirstCommand = 0x7200;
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
// The menu bar's "Expand" and "Audio" menus, each found by its first item.
constexpr UINT kExpandMenuMark = 1170, kAudioMenuMark = 1150;
// The outputs submenu's popup id.
constexpr int32_t kOutputsSubmenuId = 31923;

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
  for (int32_t k = 1; k <= kArpeggiatorCount; ++k) {
    char text[16];
    std::snprintf(text, sizeof text, "Arp %d", int(k));
    AppendMenu(submenu, MF_STRING, kArpNoneCommand + UINT(k), text);
  }
  const uint8_t current = gCurrentTrack->arpeggiator;
  const UINT checked = current < kArpeggiatorCount ? kArpNoneCommand + 1 + current : kArpNoneCommand;
  CheckMenuItem(submenu, checked, MF_BYCOMMAND | MF_CHECKED);
  return submenu;
}

bool FadeoutInsteadOfRename(int16_t context) {
  return context == kTrackMenuFromAuxBus || gLaneKind == kLaneAudioVolume || gLaneKind == kLaneSendVolume;
}

// The commands of the menu bar's menus copied into the menu while it is open.
std::vector<UINT> gCopiedBarCommands;

// The menu or submenu of `menu` that holds the command as its own item; 0
// for none.
HMENU MenuHoldingCommand(HMENU menu, UINT command) {
  const int32_t count = GetMenuItemCount(menu);
  for (int32_t i = 0; i < count; ++i) {
    if (const HMENU submenu = GetSubMenu(menu, i)) {
      if (const HMENU holder = MenuHoldingCommand(submenu, command)) return holder;
    } else if (GetMenuItemID(menu, i) == command) {
      return menu;
    }
  }
  return 0;
}

// Appends a copy of the menu bar's menu that holds `mark`, its items as
// enabled as there; nothing without a bar or such a menu.
void AppendMenuBarMenu(HMENU menu, UINT mark, const char* text) {
  const HMENU bar = FrameWindow() != 0 ? GetMenu(FrameWindow()) : 0;
  const HMENU source = bar != 0 ? MenuHoldingCommand(bar, mark) : 0;
  if (source == 0) return;
  const HMENU copy = CreatePopupMenu();
  const int32_t count = GetMenuItemCount(source);
  for (int32_t i = 0; i < count; ++i) {
    const UINT state = GetMenuState(source, UINT(i), MF_BYPOSITION);
    if ((state & MF_SEPARATOR) != 0) {
      AppendMenu(copy, MF_SEPARATOR, 0, nullptr);
      continue;
    }
    const UINT command = GetMenuItemID(source, i);
    if (command == UINT(-1)) continue;
    char item[256];
    GetMenuString(source, UINT(i), item, sizeof item, MF_BYPOSITION);
    AppendMenu(copy, MF_STRING | (state & (MF_GRAYED | MF_DISABLED)), command, item);
    gCopiedBarCommands.push_back(command);
  }
  AppendSubmenu(menu, copy, text, true);
}

bool IsMenuBarCommand(UINT command) {
  if (std::find(gCopiedBarCommands.begin(), gCopiedBarCommands.end(), command) != gCopiedBarCommands.end())
    return true;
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

// A send of an output feeds its bus while it is switched on with a level.
constexpr uint8_t kSendOn = 0x10;
constexpr int32_t kTableIndexes = kMaxMainOutputs + 8;

// The Outputs submenu while it is built: every output and bus listed once.
struct OutputsSubmenu {
  HMENU menu;
  std::bitset<kTableIndexes> listed;
};

void AppendEntry(OutputsSubmenu* submenu, const MixerMenuEntry& entry) {
  AppendMenuPString(submenu->menu, entry.label, kOutputsFirstCommand + UINT(gOutputEntries.size()));
  gOutputEntries.push_back(entry);
}

void SetLabel(MixerMenuEntry* entry, const uint8_t* text, size_t capacity) {
  CopyPascalStringMax(text, entry->label, int16_t(std::min<size_t>(text[0], capacity - 1)));
}

// A main output or aux bus by its index in the table; false when it is
// no such record or is listed already.
bool AppendOutput(OutputsSubmenu* submenu, int32_t index) {
  const OutputChannel* record = GetOutputRecord(index);
  if (record == nullptr || index < 0 || index >= gMainOutputCount + gAuxChannelCount || index >= kTableIndexes ||
      submenu->listed[size_t(index)])
    return false;
  submenu->listed[size_t(index)] = true;
  MixerMenuEntry entry{};
  SetLabel(&entry, record->name, sizeof record->name);
  const bool bus = index >= gMainOutputCount;
  entry.number = bus ? index - gMainOutputCount : index;
  entry.kind = bus ? kMixerEntryAuxBus : kMixerEntryMainOutput;
  entry.section = -1;
  AppendEntry(submenu, entry);
  return true;
}

// The busses the output's sends feed.
void AppendSendBusses(OutputsSubmenu* submenu, int32_t index) {
  const OutputChannel* record = GetOutputRecord(index);
  if (record == nullptr) return;
  const int32_t sends = std::min<int32_t>(gAuxChannelCount, int32_t(std::size(record->sends)));
  for (int32_t k = 0; k < sends; ++k) {
    const SendSlot& send = record->sends[k];
    if ((send.flags & kSendOn) != 0 && (send.value & 127) != 0) AppendOutput(submenu, gMainOutputCount + k);
  }
}

// Where one output pin of a plug-in plays: a bus, or the main output that
// matches its routing, and the busses that output sends to.
void AppendPinDestination(void* context, int32_t, uint8_t deviceType, uint8_t port, uint8_t channel) {
  auto* submenu = static_cast<OutputsSubmenu*>(context);
  const int32_t index = PluginPinDestination(deviceType, port, channel);
  if (index < 0) return;
  AppendOutput(submenu, index);
  AppendSendBusses(submenu, index);
}

// Each plug-in of a rack (entries of `kind` naming `number` at the plug-in's
// position) followed by where its output pins play.
void AppendRack(OutputsSubmenu* submenu, PluginInstance* head, int32_t kind, int32_t number, int32_t section) {
  int32_t position = 0;
  for (PluginInstance* p = head; p != nullptr; p = p->next, ++position) {
    MixerMenuEntry entry{};
    const size_t length = strnlen(p->name, sizeof p->name);
    entry.label[0] = uint8_t(std::min<size_t>(length, sizeof entry.label - 1));
    std::memcpy(entry.label + 1, p->name, entry.label[0]);
    entry.number = number;
    entry.kind = kind;
    entry.extra = position;
    entry.section = section;
    AppendEntry(submenu, entry);
    ForEachPluginOutput(p, AppendPinDestination, submenu);
  }
}

// An output with the plug-ins of its rack.
void AppendOutputWithRack(OutputsSubmenu* submenu, int32_t index) {
  if (!AppendOutput(submenu, index)) return;
  const OutputChannel* record = GetOutputRecord(index);
  if (record != nullptr && record->audioData != 0)
    AppendRack(submenu, ChannelRackHead(record->audioData), kMixerEntryOutputRack, index, gCurrentSectionIndex);
}

// The rack a track plays into: its own, or that of the soft-synth port it
// plays (a bus's, an output's or another track's).
void AppendTrackRack(OutputsSubmenu* submenu, const Track* t) {
  if (PluginInstance* own = t->audioData != 0 ? ChannelRackHead(t->audioData) : nullptr) {
    AppendRack(submenu, own, kMixerEntryTrackPlugin, t->number, gCurrentSectionIndex);
    return;
  }
  if (t->deviceType != kDeviceTypeSoftSynth) return;
  const SynthPort* port = FindSynthPortById(t->outputPort, 0);
  if (port == nullptr || port->instance == nullptr) return;
  const SynthPortTarget target = GetSynthPortTarget(port);
  if (target.kind == kAssignAux) {
    AppendRack(submenu, port->instance, kMixerEntryAuxBus, target.channel, -1);
  } else if (target.kind == kAssignTrackMainOutput) {
    AppendRack(submenu, port->instance, kMixerEntryOutputRack, target.channel, gCurrentSectionIndex);
  } else {
    AppendRack(submenu, port->instance, kMixerEntryTrackPlugin, port->subsectionTrack, port->sectionNumber);
  }
}

// The track whose output a grouped track shows: the group's first track
// (its group number is that track's index + 1), else the track itself.
const Track* OutputLeader(const Track* t) {
  if ((ReadTrackPlayFields(t).trackFlags & kTrackFlagNew) == 0 || t->group == 0) return t;
  const Track* leader = GetTrackByIndex(int32_t(t->group) - 1);
  return leader != nullptr ? leader : t;
}

}  // namespace

HMENU BuildTrackOutputsSubmenu() {
  OutputsSubmenu submenu{CreatePopupMenuWithId(kOutputsSubmenuId), {}};
  gOutputEntries.clear();
  if (gCurrentTrack == nullptr) return submenu.menu;
  const Track* t = OutputLeader(gCurrentTrack);
  std::vector<int32_t> outputs;
  int32_t bus = -1;
  if (TrackUsesOutputsTable(t)) {
    for (int32_t i = 0; i < t->outputCount && i < kOutputSlots; ++i) outputs.push_back(t->outputs[i] >> 8);
  } else {
    // The track's own port: the output behind it, or a bus it plays to.
    int32_t port = 0, type = 0, channel = 0;
    GetTrackOutput(0, &port, &type, &channel, t);
    const int32_t index = FindMatchingOutput(uint8_t(type), uint8_t(port), uint8_t(channel), 0, true, false);
    if (index >= 0) outputs.push_back(index);
    bus = FindBusRouting(uint8_t(type), uint8_t(port), uint8_t(channel));
  }
  for (const int32_t index : outputs) AppendOutputWithRack(&submenu, index);
  for (const int32_t index : outputs) AppendSendBusses(&submenu, index);
  AppendOutput(&submenu, bus);
  AppendTrackRack(&submenu, gCurrentTrack);
  return submenu.menu;
}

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
  gCopiedBarCommands.clear();
  AppendMenuBarMenu(menu, kExpandMenuMark, "Expand");
  if (gCurrentTrack->kind == kTrackKindAudio) AppendMenuBarMenu(menu, kAudioMenuMark, "Audio");
  POINT at{};
  GetCursorPos(&at);
  const auto chosen = UINT(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, at.x, at.y, 0, FrameWindow(), nullptr));
  DestroyMenu(menu);
  if (chosen == 0) return kTrackMenuDone;
  if (chosen == kRenameCommand) {
    if (!fadeout) return kTrackMenuRename;
    if (context == kTrackMenuFromAuxBus) {
      AddMixerFadeout();
    } else {
      // The fade-out: a ramp from the lane's value at the selection start
      // down to silence.
      if (const OSErr status = ChangeAutomationData(kContinuousRamp, kAutomationValueAtStart, 0.0); status != noErr)
        ReportError(status);
    }
    return kTrackMenuDone;
  }
  if (chosen >= kOutputsFirstCommand && chosen < kOutputsFirstCommand + gOutputEntries.size()) {
    GoToMixerMenuEntry(gOutputEntries[chosen - kOutputsFirstCommand]);
    return kTrackMenuDone;
  }
  if (chosen >= kInputSelectFirstCommand && chosen < kInputSelectFirstCommand + kInputSelectMaxItems) {
    ApplyTrackInputChoice(int32_t(chosen - kInputSelectFirstCommand));
  } else if (chosen >= kArpNoneCommand && chosen <= kArpNoneCommand + kArpeggiatorCount) {
    SelectArpeggiator(chosen == kArpNoneCommand ? kNoArpeggiator : uint8_t(chosen - kArpNoneCommand - 1));
  } else if (IsMenuBarCommand(chosen) && FrameWindow() != 0) {
    PostMessage(FrameWindow(), WM_COMMAND, chosen, 0);
  }
  return kTrackMenuDone;
}
