// The frame's menu bar: loaded with its key commands from resource 109, its
// menus and submenus kept by menu number in gMenuHandles, and a command id
// handed to its row of the menu commands (app/menu_commands.h). The
// submenus whose items are made at run time (colour schemes, ReWire
// devices) take their ids from blocks of their own, far above the ids of
// the resource. User-interface thread only.
#pragma once
#include <cstdint>

#include "platform/status.h"
#include "platform/types.h"
#include "platform/win/manager/menu.h"
#include "platform/win/manager/message.h"

// Menu numbers: each names one menu or submenu of the bar.
constexpr int16_t kMenuFile = 428, kMenuEdit = 429, kMenuOptions = 430, kMenuSwitches = 433, kMenuWindows = 435,
                  kMenuSpecial = 440, kMenuSetup = 445, kMenuRecentDocuments = 92, kMenuRecentAudio = 93,
                  kMenuRecentMidi = 96, kMenuTrackOperation = 86, kMenuTrackType = 91, kMenuAudio = 85,
                  kMenuPlugins = 95, kMenuExpand = 69, kMenuMidiMessages = 68, kMenuPlaybackScrolling = 87,
                  kMenuZeroCrossing = 79, kMenuQuantizeMode = 72, kMenuRewire = 77, kMenuRestoreCue = 67,
                  kMenuSetCue = 66, kMenuGrids = 70, kMenuColorSchemes = 73, kMenuHelp = -16490;

// "Record Loop", by its position in the Window menu (from 1).
constexpr int16_t kWindowsMenuRecordLoopItem = 14;

// The resource of the menu bar and of its key commands.
constexpr int16_t kMenuBarResource = 109;

// The blocks of the submenus filled at run time: each holds up to
// kRuntimeMenuBlock items, so a long list of schemes or devices can never
// reach the next menu's ids.
constexpr UINT kRuntimeMenuBlock = 200;
constexpr UINT kFirstColorSchemeId = 20000, kFirstRewireDeviceId = kFirstColorSchemeId + kRuntimeMenuBlock;
// The ReWire submenu's own items keep their resource ids; the devices follow
// them in its item list but take ids from their own block.
constexpr int16_t kRewireFixedItems = 5;  // four commands and a separator

// The menu handles by menu number, 0 where the bar has no such menu.
struct MenuHandleEntry {
  int16_t number;
  HMENU menu;
};
HMENU GetMenuHandle(int16_t menuNumber);
void SetMenuHandle(int16_t menuNumber, HMENU menu);

// The menu bar of resource 109 as a new menu, 0 when the resource is
// missing or damaged (*status tells which).
HMENU LoadMenuBar(OSErr* status = nullptr);
// The key commands of resource 109 as an accelerator table, 0 when the
// resource is missing or damaged.
HACCEL LoadMenuAccelerators(OSErr* status = nullptr);

// Fills gMenuHandles from the frame's menu bar (gFrameWindow)
// and fills the Color Schemes submenu; nothing without a frame or a bar.
void BuildMenuHandleTable();
// Refills the Color Schemes submenu with the names of the schemes in the
// resource chain, ids from kFirstColorSchemeId.
void BuildColorSchemesMenu();
// Appends a ReWire device to the ReWire submenu with an id of the device
// block; kErrParam once the block is full.
OSErr AppendRewireDevice(ConstStringPtr name);
// Removes the ReWire submenu's device items and appends one per name
// (NUL-terminated; the list stops where the device block is full).
void SetRewireDeviceItems(const char* const* names, int32_t count);
// The Help popup of the frame's menu bar: kErrParam (-50) when there is none.
OSErr GetHelpMenu(HMENU* out);

// The frame's walk from a command id: its row of the menu commands, the
// submenus filled at run time, the plug-in menus, then the Help menu; true
// when one took the command.
bool DispatchMenuCommandId(UINT id);
// Set while a document is opened from a recent list; a File command
// clears it.
extern bool gOpeningFromRecent;
