// The frame's menu bar and the walk from a command id to its command. The
// submenus filled at run time take their ids from blocks far above the
// fixed ones, so a long list of colour schemes or ReWire devices can never
// reach another menu's ids.
#include "app/menu_bar.h"

#include <array>
#include <vector>

#include "app/menu_commands.h"
#include "core/menu_helpers.h"
#include "core/ui_hooks.h"
#include "platform/resource_records.h"
#include "platform/resources.h"
#include "plugins/plugin_menus.h"

bool gOpeningFromRecent = false;

namespace {

constexpr ResType kMenuBarType = FourCC("KMNU");
constexpr ResType kAcceleratorType = FourCC("KACC");
constexpr ResType kColorSchemeType = FourCC("KSTL");
constexpr int32_t kHelpBarPosition = 7;

// Where each menu sits: its popup in the bar, then (or -1) the submenu's
// position in that popup.
struct MenuPlace {
  int16_t number;
  int8_t barPosition;
  int8_t subPosition;
};
constexpr MenuPlace kMenuPlaces[] = {
    {kMenuFile, 0, -1},           {kMenuEdit, 1, -1},          {kMenuOptions, 2, -1},
    {kMenuWindows, 3, -1},        {kMenuSwitches, 4, -1},      {kMenuSpecial, 5, -1},
    {kMenuSetup, 6, -1},          {kMenuRecentDocuments, 0, 1}, {kMenuRecentAudio, 0, 11},
    {kMenuRecentMidi, 0, 15},     {kMenuTrackOperation, 1, 9}, {kMenuTrackType, 1, 10},
    {kMenuExpand, 1, 14},         {kMenuMidiMessages, 2, 14},  {kMenuPlaybackScrolling, 4, 2},
    {kMenuZeroCrossing, 4, 22},   {kMenuQuantizeMode, 4, 25},  {kMenuRewire, 5, 0},
    {kMenuRestoreCue, 5, 10},     {kMenuSetCue, 5, 11},        {kMenuGrids, 6, 3},
    {kMenuColorSchemes, 6, 4},    {kMenuAudio, 1, 12},         {kMenuPlugins, 1, 13},
};
constexpr size_t kMenuCount = sizeof kMenuPlaces / sizeof kMenuPlaces[0];

std::array<MenuHandleEntry, kMenuCount> gMenuHandles = [] {
  std::array<MenuHandleEntry, kMenuCount> table{};
  for (size_t i = 0; i < kMenuCount; ++i) table[i] = {kMenuPlaces[i].number, 0};
  return table;
}();

void AppendItems(HMENU menu, const std::vector<MenuBarItem>& items) {
  for (const MenuBarItem& item : items) {
    std::string text(reinterpret_cast<const char*>(item.text + 1), item.text[0]);
    if (item.kind == kMenuBarSeparator) {
      AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
      continue;
    }
    UINT flags = MF_STRING;
    if (item.flags & kMenuBarDisabled) flags |= MF_GRAYED;
    if (item.flags & kMenuBarChecked) flags |= MF_CHECKED;
    if (item.kind == kMenuBarSubmenu) {
      const HMENU submenu = CreatePopupMenu();
      AppendItems(submenu, item.items);
      AppendMenu(menu, flags | MF_POPUP, submenu, text.c_str());
    } else {
      AppendMenu(menu, flags, item.command, text.c_str());
    }
  }
}

}  // namespace

HMENU GetMenuHandle(int16_t menuNumber) {
  if (menuNumber == kMenuHelp) {
    HMENU help = 0;
    GetHelpMenu(&help);
    return help;
  }
  for (const MenuHandleEntry& entry : gMenuHandles)
    if (entry.number == menuNumber) return entry.menu;
  return 0;
}

void SetMenuHandle(int16_t menuNumber, HMENU menu) {
  for (MenuHandleEntry& entry : gMenuHandles)
    if (entry.number == menuNumber) entry.menu = menu;
}

HMENU LoadMenuBar(OSErr* status) {
  MenuBarTemplate bar;
  const OSErr read = ReadResourceRecord(kMenuBarType, kMenuBarResource, ParseMenuBarTemplate, &bar);
  if (status != nullptr) *status = read;
  if (read != noErr) return 0;
  const HMENU menu = CreateMenu();
  AppendItems(menu, bar.items);
  return menu;
}

HACCEL LoadMenuAccelerators(OSErr* status) {
  std::vector<AcceleratorTemplateEntry> entries;
  const OSErr read = ReadResourceRecord(kAcceleratorType, kMenuBarResource, ParseAcceleratorTemplate, &entries);
  if (status != nullptr) *status = read;
  if (read != noErr) return 0;
  std::vector<ACCEL> table;
  for (const AcceleratorTemplateEntry& entry : entries) table.push_back({entry.flags, entry.key, entry.command});
  return CreateAcceleratorTable(table.data(), int32_t(table.size()));
}

void BuildMenuHandleTable() {
  const HWND frame = gProgram.GetFrameWindow();
  const HMENU bar = frame != 0 ? GetMenu(frame) : 0;
  for (size_t i = 0; i < kMenuCount; ++i) {
    const MenuPlace& place = kMenuPlaces[i];
    HMENU menu = bar != 0 ? GetSubMenu(bar, place.barPosition) : 0;
    if (menu != 0 && place.subPosition >= 0) menu = GetSubMenu(menu, place.subPosition);
    gMenuHandles[i].menu = menu;
  }
  BuildColorSchemesMenu();
}

void BuildColorSchemesMenu() {
  const HMENU schemes = GetMenuHandle(kMenuColorSchemes);
  if (schemes == 0) return;
  DeleteMenuItemsFrom(schemes, 0);
  // The names may not outgrow the block, whose end is the next block's start.
  const UINT saved = gNextMenuCommandId;
  gNextMenuCommandId = kFirstColorSchemeId;
  AppendSortedResourceNames(schemes, kColorSchemeType);
  DeleteMenuItemsFrom(schemes, int16_t(kRuntimeMenuBlock));
  gNextMenuCommandId = saved;
}

OSErr AppendRewireDevice(ConstStringPtr name) {
  const HMENU rewire = GetMenuHandle(kMenuRewire);
  if (rewire == 0) return kErrParam;
  const int32_t devices = GetMenuItemCount(rewire) - kRewireFixedItems;
  if (devices < 0 || devices >= int32_t(kRuntimeMenuBlock)) return kErrParam;
  return AppendMenuPString(rewire, name, kFirstRewireDeviceId + UINT(devices));
}

OSErr GetHelpMenu(HMENU* out) {
  const HWND frame = gProgram.GetFrameWindow();
  const HMENU bar = frame != 0 ? GetMenu(frame) : 0;
  *out = bar != 0 ? GetSubMenu(bar, kHelpBarPosition) : 0;
  return *out != 0 ? noErr : kErrParam;
}

bool DispatchMenuCommandId(UINT id) {
  const MenuCommandRow* row = FindMenuCommandRow(id);
  // The plug-in menus come after every other menu and before Help.
  if (row != nullptr && row->menuNumber != kMenuHelp) {
    RunMenuCommand(*row);
    return true;
  }
  if (row == nullptr && RunRuntimeMenuItem(id)) return true;
  if (HandlePluginMenuCommand(id)) return true;
  if (row == nullptr) return false;
  RunMenuCommand(*row);
  return true;
}
