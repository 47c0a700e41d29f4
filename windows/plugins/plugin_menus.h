// The plug-in host's menus and windows as the menu bar and the window
// procedures reach them: its own menu commands, the Plug-Ins window and the
// plug-in editor windows.
#pragma once
#include <cstdint>

#include "platform/draw/port.h"
#include "platform/types.h"
#include "platform/win/controls/controls.h"
#include "platform/win/manager/menu.h"

// The insert-plug-in popup for a rack (mode: kInsertTargetTrack for the
// current track, kAssignAux with an aux number from 0, kAssignMainOutput
// with an output index; shift lists every plug-in) and its choice carried
// out: a plug-in goes into the rack as one undoable step (or, when the rack
// holds it, its editor shows), "Edit" and "Clear" act on the rack's
// plug-ins, a view is kept. The chosen plug-in's list index, or -1.
int32_t RunInsertPluginMenu(int32_t mode, int32_t number, bool shift);
// A choice (from 0) of the Plug-Ins window's menu button; from
// kManagerFirstNoArmCategory on, its category list's items in order.
void HandlePluginMenuChoice(int16_t index);
// The plug-in categories whose instruments do not record-arm their track
// when inserted, checked in the menu button's category list: bit i for
// entry i + 2 of the category list.
uint32_t GetPluginCategoryBits();
// Filters the plug-in list by the Plug-Ins window's search text and
// refreshes the list control.
void RefreshPluginList();
// The Windows menu's items of plug-in editor windows, from this 1-based
// place on (after the menu's own items), one per window in the order they
// were opened, titled like the window.
constexpr int16_t kFirstEditorWindowItem = 20;
// Rebuilds those items of the Windows menu when a window was made or went
// since the last time.
void RebuildPluginWindowMenuItems(HMENU windowsMenu);
// Shows (and opens again when hidden) the editor window of the Windows
// menu's item; nothing for an item that is no editor window's.
void ShowPluginWindowForItem(int16_t item, int16_t flags);
// The same, giving the window's record (null for none) and the status:
// kErrParam for an item that is no editor window's.
struct PluginWindowPlacement;
OSErr SelectPluginWindowMenuItem(int16_t item, const PluginWindowPlacement** record);

// The placement of a plug-in editor window: null when the port is none.
struct PluginWindowPlacement;
PluginWindowPlacement* FindPluginWindowPlacement(const TbPort* port, void** instance);
// The index (0 or more) of the plug-in editor window whose port this is;
// negative for a port of any other window.
int16_t GetPluginEditorIndex(const TbPort* port);
void DrawPluginEditor(void* instance);
void ClickPluginEditor(void* instance, Point where);
// Opens the instance's editor in a window of its own; shows (show) or hides
// the window of an open editor.
void OpenPluginEditorWindow(void* instance);
void ShowPluginEditor(void* instance, bool show);
void DestroyPluginEditorWindow(PluginWindowPlacement* placement);
// A plug-in editor dialog's own handling of a command, timer or scroll-bar
// message (its window placement included); true when it took the message.
bool HandlePluginEditorMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// A notification from the Plug-Ins window's list control; true when it was
// the list's, with its result in *result.
bool PluginManagerNotify(const NMHDR* header, LRESULT* result);
// Places the plug-in list control in the Plug-Ins window below its tool
// row, as wide and as high as the rest of the client area, and shows it.
void PlacePluginList();
// The list control alone placed there, as the window's size changes.
void LayoutPluginManager();
// The tool row above the list in the current port: the add-on style's
// picture on the button-face colour, else the scheme's window colour; the
// list redraws its header and rows.
void PaintPluginManagerHeader();
void DrawPluginsWindow(int16_t whole);
// 1 when the press was taken.
int16_t ClickPluginsWindow();
// Gives the keyboard focus to the Plug-Ins window's search field when its
// list holds more than one plug-in.
void FocusPluginsSearchField();
// The editor rectangle of the plug-in editor window of the port (its
// client area as the plug-in asks for it); false for none.
bool GetPluginEditorRect(const TbPort* port, Rect* editor);
