// The menu commands, one row per command id of the menu bar's resource:
// the menu that holds the item, what choosing it runs and the rule that
// enables it when the menus open. A command travels from its id straight
// to its row; where an item sits in its menu matters only to the modules
// whose handlers still take an item number, and that number is read from
// the menu itself. The submenus filled at run time (recent files, colour
// schemes, ReWire devices, plug-ins, plug-in windows) have no rows: their
// items are handled by their place in their menu.
// User-interface thread only; a handler may run another command, and every
// level gives the beep flag back as it found it.
#pragma once
#include <cstddef>
#include <cstdint>

#include "model/track_kind_counts.h"
#include "platform/status.h"
#include "platform/win/manager/menu.h"

// What the front window lets the Edit menu do, one flag a command or
// submenu.
enum EditPermit : uint32_t {
  kPermitUndo = 1u << 0,
  kPermitRedo = 1u << 1,
  kPermitCut = 1u << 2,
  kPermitCopy = 1u << 3,
  kPermitDuplicate = 1u << 4,
  kPermitPaste = 1u << 5,
  kPermitClear = 1u << 6,
  kPermitDeleteTrack = 1u << 7,
  kPermitTrackOperation = 1u << 8,
  kPermitTrackType = 1u << 9,
  kPermitExpand = 1u << 10,
  kPermitGetSectionEvents = 1u << 11,
  kPermitMergeData = 1u << 12,
  kPermitMergeTracks = 1u << 13,
  kPermitDeleteTime = 1u << 14,
  kPermitInsertTime = 1u << 15,
  kPermitSelectAll = 1u << 16,
  kPermitEverything = (1u << 17) - 1,
};

// What the Options menu's commands may work on: events of the selected
// tracks, the Markers window's markers, audio only, or nothing.
enum class OptionsScope : uint8_t { kNothing, kAudio, kMarkers, kEvents };

// What the enable rules read, gathered once each time the menus open.
struct MenuStateFacts {
  TrackKindCounts counts;     // the tracks of the current section, by kind
  bool hasGroup;              // a selected track is grouped
  bool selectedAudio;         // a selected track holds audio data
  bool selectedAudioCapable;  // ...or can carry audio, or uses its second slot
  uint32_t editPermits;       // EditPermit flags
  OptionsScope optionsScope;
};

struct MenuCommandRow {
  UINT id;             // the item's command id in the menu bar's resource
  int16_t menuNumber;  // the menu or submenu that holds the item
  OSErr (*run)(const MenuCommandRow& row);
  // nullptr: the item keeps the state it has (the resource's, or what a
  // menu's own update gives it).
  bool (*enabled)(const MenuStateFacts& facts);
  // What a handler or rule serving several items needs of this one: a
  // window kind, a locator, a mode.
  int16_t argument;
  // nullptr: the table leaves the item's check mark alone.
  bool (*checked)(const MenuCommandRow& row) = nullptr;
};

// The row of the command id; nullptr when none has it.
const MenuCommandRow* FindMenuCommandRow(UINT id);
// Every row, for the walks that check them against the menus.
const MenuCommandRow* MenuCommandRows(size_t* count);
// Runs the row's handler: an entry typed into a counter ends first, the
// beep flag is kept and the arrow cursor shown afterwards.
OSErr RunMenuCommand(const MenuCommandRow& row);
// Runs, as RunMenuCommand does, the item of a submenu filled at run time
// that holds the id: true when one did.
bool RunRuntimeMenuItem(UINT id);
// Enables or greys every item whose row has an enable rule, and checks or
// clears every item whose row has a check rule.
void ApplyMenuRules(const MenuStateFacts& facts);
// The 1-based position of the command's item in the menu, 0 when the menu
// lacks it.
int16_t ItemOfCommand(int16_t menuNumber, UINT id);
// The item whose text names the time display the Switches menu turns to.
constexpr UINT kCommandTimeDisplay = 1400;
// The Plugins submenu's Repeat Last, whose text names the plug-in.
constexpr UINT kCommandRepeatPlugin = 2100;

// The item at the 1-based place of the menu (a submenu's first item for a
// submenu's place), run as choosing it runs it, for the windows' popups
// that route a choice by its place: the handler's status, kErrNotHandled
// for a menu the bar lacks, a place past the menu or an item nothing runs.
OSErr MenuCommand(int16_t menuNumber, int16_t item);
// The File menu's item at that 1-based place (a submenu's first item for a
// submenu's place), run as choosing it runs it; nothing for a separator or
// a place past the menu.
void DoFileMenuCommand(int16_t item);
void RevertCommand();
void TrackOperationCommand(int16_t item);
void AudioMenuCommand(int16_t item);
// Applies a plug-in to the time selection of the current track: menu 0 is
// the Plugins submenu (its item 1 repeats the last plug-in), the menu
// kPluginByIdentifier takes the item as the plug-in's identifier (its list
// index).
inline const HMENU kPluginByIdentifier = HMENU(-1);
void ApplyAudioPluginToSelection(HMENU menu, int16_t item);
void ChooseColorScheme(int16_t item);
// After a colour scheme was applied: the menu bar and every window, docked
// or floating, drawn again at once in the new colours.
void RefreshMenusAndWindows();

// The plug-in applied last (menu 0: the Plugins submenu), item -1 while
// none was applied; the item is kept with the settings.
extern HMENU gLastPluginMenu;
extern int16_t gLastPluginItem;
