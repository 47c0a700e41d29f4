// The frame's menu bar and the walk from a command id to its command. The
// submenus filled at run time take their ids from blocks far above the
// fixed ones, so a long list of colour schemes or ReWire devices can never
// reach another menu's ids.
#include "app/menu_bar.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "app/frame_window.h"
#include "app/menu_commands.h"
#include "app/program_shell.h"
#include "app/window_procedures.h"
#include "platform/resource_records.h"
#include "platform/resources.h"
#include "ui/colour_schemes.h"
#include "ui/toolkit/style_pictures.h"
#include "ui/toolkit/menu_helpers.h"
#include "windows/plugins/plugins_menu.h"

bool gOpeningFromRecent = false;

namespace {

constexpr ResType kMenuBarType = FourCC("KMNU");
constexpr ResType kAcceleratorType = FourCC("KACC");
// The item the resource puts in the Color Schemes submenu until the names
// of the schemes replace it at start-up.
constexpr UINT kColorSchemesPlaceMarker = 40086;

// Each menu is found by a command id it holds as its own item.
struct MenuMark {
  int16_t number;
  UINT id;
};
constexpr MenuMark kMenuMarks[] = {
    {kMenuFile, 1000},
    {kMenuEdit, 1100},
    {kMenuOptions, 1200},
    {kMenuWindows, 118},
    {kMenuSwitches, 1400},
    {kMenuSpecial, 1300},
    {kMenuSetup, 1500},
    {kMenuRecentDocuments, 1001},
    {kMenuRecentAudio, 1011},
    {kMenuRecentMidi, 1015},
    {kMenuTrackOperation, 1130},
    {kMenuTrackType, 1140},
    {kMenuExpand, 1170},
    {kMenuMidiMessages, 1180},
    {kMenuPlaybackScrolling, 1450},
    {kMenuZeroCrossing, 1460},
    {kMenuQuantizeMode, 1470},
    {kMenuRewire, 1560},
    {kMenuRestoreCue, 1360},
    {kMenuSetCue, 1364},
    {kMenuGrids, 1540},
    {kMenuColorSchemes, kColorSchemesPlaceMarker},
    {kMenuAudio, 1150},
    {kMenuPlugins, 2100},
};
constexpr size_t kMenuCount = sizeof kMenuMarks / sizeof kMenuMarks[0];

std::array<MenuHandleEntry, kMenuCount> gMenuHandles = [] {
  std::array<MenuHandleEntry, kMenuCount> table{};
  for (size_t i = 0; i < kMenuCount; ++i) table[i] = {kMenuMarks[i].number, 0};
  return table;
}();

// The menu or submenu of the bar that holds the id as its own item, 0 for
// none.
HMENU MenuHolding(HMENU bar, UINT id) {
  HMENU holder = 0;
  int16_t enabled = 0, position = 0;
  return bar != 0 && FindMenuItemById(bar, id, &holder, &enabled, &position) == noErr ? holder : 0;
}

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
  const HWND frame = gFrameWindow;
  const HMENU bar = frame != 0 ? GetMenu(frame) : 0;
  for (size_t i = 0; i < kMenuCount; ++i) gMenuHandles[i].menu = MenuHolding(bar, kMenuMarks[i].id);
  BuildColorSchemesMenu();
}

void BuildColorSchemesMenu() {
  const HMENU schemes = GetMenuHandle(kMenuColorSchemes);
  if (schemes == 0) return;
  DeleteMenuItemsFrom(schemes, 0);
  // The names may not outgrow the block, whose end is the next block's start.
  const UINT saved = gNextMenuCommandId;
  gNextMenuCommandId = kFirstColorSchemeId;
  // The add-on styles are listed with the factory schemes below them.
  const ResFileRef savedFile = TbResourceFileCurrent();
  if (gAddOnResFile != -1) TbResourceFileUse(gAddOnResFile);
  AppendSortedResourceNames(schemes, kColorSchemeType);
  TbResourceFileUse(savedFile);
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

void SetRewireDeviceItems(const char* const* names, int32_t count) {
  const HMENU rewire = GetMenuHandle(kMenuRewire);
  if (rewire == 0) return;
  DeleteMenuItemsFrom(rewire, kRewireFixedItems);
  for (int32_t index = 0; index < count; ++index) {
    Str255 name{};
    const size_t length = std::min<size_t>(std::strlen(names[index]), 255);
    name[0] = uint8_t(length);
    std::memcpy(name + 1, names[index], length);
    if (AppendRewireDevice(name) != noErr) return;
  }
}

OSErr GetHelpMenu(HMENU* out) {
  const HWND frame = gFrameWindow;
  const HMENU bar = frame != 0 ? GetMenu(frame) : 0;
  *out = MenuHolding(bar, kCommandAbout);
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
  if (const int32_t plugin = PluginOfMenuCommand(id); plugin >= 0) {
    ApplyAudioPluginToSelection(kPluginByIdentifier, int16_t(plugin));
    return true;
  }
  if (row == nullptr) return false;
  RunMenuCommand(*row);
  return true;
}
