// STAND-IN(windows, ui, generators): what placing the windows asks of the
// windows' own code until its owners fill gWindowLayoutHooks. The Tracks
// window has no title or controls of its own yet, and a new row height
// only becomes the setting; closing a window hides it; a resize only sets
// the client size, with no panes to lay out; the Keyboard has no frozen
// keys and no key strip, and the generator window is a tool window, as the
// generator options start.
#include "core/hook_slots.h"
#include "core/window_placement.h"
#include "platform/win/window.h"
#include "platform/win/window_ports.h"
#include "ui/layout_sizes.h"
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


constexpr auto kWindowLayoutHooksSlots = [](auto&& slot) {
  slot("SetTrackWindowTitle", &WindowLayoutHooks::SetTrackWindowTitle, SetTrackWindowTitleStandIn);
  slot("ResetTracksControls", &WindowLayoutHooks::ResetTracksControls, ResetTracksControlsStandIn);
  slot("SetTrackRowHeight", &WindowLayoutHooks::SetTrackRowHeight, SetTrackRowHeightStandIn);
  slot("CloseWindowOfKind", &WindowLayoutHooks::CloseWindowOfKind, CloseWindowOfKindStandIn);
  slot("UpdateScrollBarsByKind", &WindowLayoutHooks::UpdateScrollBarsByKind, UpdateScrollBarsByKindStandIn);
  slot("ResizeAndLayout", &WindowLayoutHooks::ResizeAndLayout, ResizeAndLayoutStandIn);
  slot("UpdateKeyboardFocusFlag", &WindowLayoutHooks::UpdateKeyboardFocusFlag, UpdateKeyboardFocusFlagStandIn);
  slot("KeyboardStripWidth", &WindowLayoutHooks::KeyboardStripWidth, KeyboardStripWidthStandIn);
  slot("IsGeneratorToolWindow", &WindowLayoutHooks::IsGeneratorToolWindow, IsGeneratorToolWindowStandIn);
};
static_assert(ListsEverySlotOnce<WindowLayoutHooks>(kWindowLayoutHooksSlots));

}  // namespace

WindowLayoutHooks gWindowLayoutHooks = RecordBySlotName<WindowLayoutHooks>(kWindowLayoutHooksSlots);

namespace {

const StandInListing kWindowLayoutHooksListing("gWindowLayoutHooks", [](StandInReport report) {
  ReportStandInSlots("gWindowLayoutHooks", gWindowLayoutHooks, kWindowLayoutHooksSlots, report);
});

}  // namespace
