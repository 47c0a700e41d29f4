// The editor windows of plug-ins: one placement record per window, kept in
// the order the windows were opened. A VST 2 editor, or a CLAP plug-in's
// X11 gui, opens into a top-level X11 window of ours at the size its editor
// reports (floating above the others when the plug-in's options say so,
// "Open Edit Window In Floating Window"); the windows are
// served from the program's idle pass (the plug-ins' idle calls, the
// user's close), follow the plug-in's size requests and go with their
// instance. With the headless window backend no X11 window is made and the
// editor does not open. User-interface thread only.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/editor_window.h"
#include "platform/types.h"

struct PluginInstance;

struct PluginWindowPlacement {
  PluginInstance* instance = nullptr;
  NativeEditorWindow window;
  Rect editorRect{};        // top, left, bottom, right as the plug-in reported it, or the default
  uint8_t open = 0;         // 1 while the plug-in's editor is open in the window
  uint8_t defaultSize = 0;  // 1 when the rectangle is the default one
  uint8_t shown = 1;        // 0 while the window is hidden (its editor stays open)
};

// The rectangle an editor takes when it reports none.
constexpr int16_t kDefaultEditorWidth = 800, kDefaultEditorHeight = 600;

// The name the user knows the plug-in by (its editor window's title): the
// instance's own, else its list entry's.
std::string PluginEditorName(const PluginInstance* instance);
// True when editor windows can be made: a native window backend runs.
bool PluginEditorWindowsCanOpen();
// Makes the instance's window and opens its editor in it. kErrLayerNotStarted
// (nothing made) when windows cannot be made, kErrUnimplemented (told to
// the user, naming the plug-in, nothing left) when the plug-in's editor did
// not open, kErrMemFull when no window could be made.
OSErr OpenPluginEditorWindow(PluginInstance* instance, int32_t synthPort);
// Opens the instance's editor in the placement's window (made already):
// the window takes the editor's size when it had the default one, and with
// show it is shown. kErrUnimplemented (told to the user, naming the
// plug-in) when the editor did not open; the window stays the caller's.
OSErr OpenEditorInWindow(PluginInstance* instance, PluginWindowPlacement* placement, bool show);
// Opens the editor of an instance that has one, or shows its window again
// (opening its editor in it again when a kept window's editor was closed);
// the status of OpenPluginEditorWindow.
OSErr ShowPluginEditor(PluginInstance* instance);
// Hides the window of an open editor; the editor stays open.
void HidePluginEditorWindow(PluginInstance* instance);
// The plug-in asks for a new editor size; false when it has no window or
// the size is refused.
bool SizePluginEditorWindow(const PluginInstance* instance, int32_t width, int32_t height);
// Closes the instance's editor: with keep the window stays, hidden, with
// its place and size, to take the editor again when it is shown; else the
// window is destroyed with its record (nothing when it has none).
void ClosePluginWindowRecord(PluginInstance* instance, bool keep);
// The same without keeping the window.
void ClosePluginEditorWindow(PluginInstance* instance);
// Each editor's idle call; a window the user closed is closed with its
// editor.
void ServicePluginEditorWindows();

int32_t PluginEditorWindowCount();
// Calls the function for each editor window in the order they were opened
// until it answers true; whether one did.
bool ForEachPluginWindow(bool (*function)(PluginWindowPlacement* placement, void* data), void* data);

// The editor windows' state as a group: each window's instance, whether it
// shows, and its instance's MIDI output assignment.
struct PluginWindowState {
  const PluginInstance* instance = nullptr;
  bool visible = false;
  int32_t port = 0, kind = 0, extra = 0;
};
// With no states given (an empty list), records one per editor window.
// With states, puts back each recorded window still open: its instance's
// MIDI output, and whether it shows (a hidden window keeps its editor
// open); windows not recorded, or gone since, are left as they are.
void SaveOrRestorePluginWindows(std::vector<PluginWindowState>* states);
// An editor closed and opened again comes back where its window was (for
// the life of its instance); the place an instance's window had is
// forgotten when the instance goes.
void ForgetPluginEditorPlace(const PluginInstance* instance);
// Whether a window was made or went since the last call (the Windows menu
// lists them); the mark is cleared.
bool TakePluginWindowsChanged();
// The placement of the index-th window, of the instance's window; null for none.
const PluginWindowPlacement* PluginEditorWindowAt(int32_t index);
const PluginWindowPlacement* FindPluginEditorWindow(const PluginInstance* instance);

// An editor's place as a song keeps it: the window's top-left corner and
// size, and its place among the open editors (1 the one opened last, 0 for
// an editor not open). False when the instance's editor has no known place.
struct StoredEditorPlace {
  int16_t x = 0, y = 0, width = 0, height = 0;
  uint16_t openOrder = 0;
};
bool GetStoredEditorPlace(const PluginInstance* instance, StoredEditorPlace* place);
// The place a song read gives the instance's editor: it opens there; with
// an open order, OpenDocumentPluginWindows opens it.
void SetStoredEditorPlace(const PluginInstance* instance, const StoredEditorPlace& place);
// After a song is read: the editors it had open opened again, the one
// opened last then first... so that the frontmost ends in front. Without a
// window backend nothing opens and the marks stay, so that the song is
// written again as it was read.
void OpenDocumentPluginWindows();

// The editor windows' places an undo step keeps. An empty slot receives
// one entry per open editor window (it stays 0 when none is open); a held
// handle puts each window still open back where it was.
void CapturePluginWindowPlacements(Handle* slot);
