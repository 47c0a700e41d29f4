// What placing the windows needs of the code that owns each window's
// content: the Tracks window's title, controls and row height, closing a
// window by its kind, scroll bars and panes laid out after a resize, and
// the Keyboard and generator windows. Their owners fill gWindowLayoutHooks
// at start-up; until then the defaults answer
// (ui/standin_windows.cpp).
#pragma once
#include <cstdint>

#include "platform/draw/port.h"
#include "ui/window_records.h"

struct WindowLayoutHooks {
  // The Tracks window's title from the current section, and its controls
  // reset to the section's state.
  void (*SetTrackWindowTitle)();
  void (*ResetTracksControls)();
  // The Tracks window's rows at the height in pixels.
  void (*SetTrackRowHeight)(int16_t height);
  // Closes (with hide 1: only hides) the port's window as its kind does.
  void (*CloseWindowOfKind)(TbPort* port, int16_t hide);
  // The window's scroll bars placed and ranged for its size.
  void (*UpdateScrollBarsByKind)(WindowRecord* record);
  // Sizes the window to width x height and lays out its panes.
  void (*ResizeAndLayout)(WindowRecord* record, int16_t width, int16_t height);
  // The Keyboard window: its frozen-key flag and the width of its key strip.
  void (*UpdateKeyboardFocusFlag)(int16_t frozen);
  int16_t (*KeyboardStripWidth)();
  // Whether the generator window counts as a tool window (bit 3 of the
  // generator option byte clear).
  bool (*IsGeneratorToolWindow)();
  // The Transport window at its compact or its full size.
  void (*SetTransportSize)(bool compact);
};
extern WindowLayoutHooks gWindowLayoutHooks;
