// STAND-IN(windows, ui, generators): what placing the windows asks of the
// windows' own code until its owners fill gWindowLayoutHooks. The Tracks
// window has no title or controls of its own yet, and a new row height
// only becomes the setting; closing a window hides it; a resize only sets
// the client size, with no panes to lay out; the Keyboard has no frozen
// keys and no key strip, the generator window is a tool window, as the
// generator options start, and there is no Transport to size.
#include "platform/win/window.h"
#include "platform/win/window_ports.h"
#include "ui/layout_sizes.h"
#include "ui/toolkit/window_placement.h"
#include "ui/window_layout.h"
#include "ui/window_layout_hooks.h"

namespace {

void SetTrackWindowTitleStandIn() {}
void ResetTracksControlsStandIn() {}
void SetTrackRowHeightStandIn(int16_t height) {
  if (IsTrackRowHeight(height) && height != gTrackRowHeightSetting) ApplyTrackRowHeight(height);
}

void CloseWindowOfKindStandIn(TbPort* port, int16_t) {
  const HWND window = port != nullptr ? TbHwndFromPort(port) : 0;
  if (window == 0) return;
  ShowWindow(window, SW_HIDE);
  NoteWindowShown(port, false);
}

void UpdateScrollBarsByKindStandIn(WindowRecord*) {}

void ResizeAndLayoutStandIn(WindowRecord* record, int16_t width, int16_t height) {
  if (record != nullptr && record->window != 0) SetWindowClientSize(record->window, width, height);
}

void UpdateKeyboardFocusFlagStandIn(int16_t) {}
int16_t KeyboardStripWidthStandIn() { return 0; }
bool IsGeneratorToolWindowStandIn() { return true; }
void SetTransportSizeStandIn(bool) {}

}  // namespace

WindowLayoutHooks gWindowLayoutHooks = {
    SetTrackWindowTitleStandIn,    ResetTracksControlsStandIn,     SetTrackRowHeightStandIn,
    CloseWindowOfKindStandIn,      UpdateScrollBarsByKindStandIn,  ResizeAndLayoutStandIn,
    UpdateKeyboardFocusFlagStandIn, KeyboardStripWidthStandIn,     IsGeneratorToolWindowStandIn,
    SetTransportSizeStandIn,
};
