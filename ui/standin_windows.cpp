// The stand-ins in ui/ for the routines and slots windows/ will own; each
// part says what it answers until then.
#include "core/hook_slots.h"
#include "core/pascal_strings.h"
#include "ui/toolkit/window_placement.h"
#include "platform/win/manager/window.h"
#include "platform/win/manager/window_ports.h"
#include "platform/draw/shapes.h"
#include "platform/status.h"
#include "core/win32_helpers.h"
#include "ui/colours.h"
#include "ui/control_drawing_hooks.h"
#include "ui/file_choosers.h"
#include "ui/layout_sizes.h"
#include "ui/popup_menu_hooks.h"
#include "ui/standin_windows.h"
#include "ui/window_hooks.h"
#include "ui/window_layout.h"
#include "ui/window_layout_hooks.h"
#include "ui/window_panes.h"

// STAND-IN(windows): the windows' defaults for a scheme change until the
// window layer fills gSchemeWindows and gSchemeLayout at start-up. No window
// exists yet, so nothing is drawn or laid out; each redraw request is only
// noted, in order.
// Highlighted text takes the system's selection colours, as it does once the
// windows are wired.
namespace {

void ClipWindowToPortStandIn(SchemeWindow window) { SchemeWindowRequests().emplace_back(window, 'c'); }
void InvalidateWindowContentStandIn(SchemeWindow window) { SchemeWindowRequests().emplace_back(window, 'i'); }
void RedrawWindowWithScrollBarStandIn(SchemeWindow window) { SchemeWindowRequests().emplace_back(window, 'r'); }

// No presets folder until the windows name it: a chooser starts where it
// would anyway and a save of presets says the folder is missing.
OSErr NoPresetFolderStandIn(FileSpec*, ConstStringPtr) { return kErrFileNotFound; }

int16_t CountNoRows() { return 0; }
void WindowsNothingToDo() {}
void FillStyleExtensionDefaultsStandIn(uint8_t*, bool) {}

constexpr auto kPresetFoldersSlots = [](auto&& slot) {
  slot("MakePresetFolderSpec", &PresetFolderHooks::MakePresetFolderSpec, NoPresetFolderStandIn);
};

void PaintHighlightTextColorStandIn() { UseSystemHighlightColors(); }

constexpr auto kHighlightColoursSlots = [](auto&& slot) {
  slot("PaintHighlightTextColor", &HighlightColourHooks::PaintHighlightTextColor, PaintHighlightTextColorStandIn);
};

constexpr auto kSchemeWindowsSlots = [](auto&& slot) {
  slot("ClipWindowToPort", &SchemeWindowHooks::ClipWindowToPort, ClipWindowToPortStandIn);
  slot("InvalidateWindowContent", &SchemeWindowHooks::InvalidateWindowContent, InvalidateWindowContentStandIn);
  slot("RedrawWindowWithScrollBar", &SchemeWindowHooks::RedrawWindowWithScrollBar, RedrawWindowWithScrollBarStandIn);
};

constexpr auto kSchemeLayoutSlots = [](auto&& slot) {
  slot("CountVisibleTrackRows", &SchemeLayoutHooks::CountVisibleTrackRows, CountNoRows);
  slot("CountVisibleSectionRows", &SchemeLayoutHooks::CountVisibleSectionRows, CountNoRows);
  slot("ReleaseLaneDrawingCaches", &SchemeLayoutHooks::ReleaseLaneDrawingCaches, WindowsNothingToDo);
  slot("ClearTransportCache", &SchemeLayoutHooks::ClearTransportCache, WindowsNothingToDo);
  slot("LayoutToolBar", &SchemeLayoutHooks::LayoutToolBar, WindowsNothingToDo);
  slot("FillStyleExtensionDefaults", &SchemeLayoutHooks::FillStyleExtensionDefaults, FillStyleExtensionDefaultsStandIn);
  slot("RefreshJukeboxList", &SchemeLayoutHooks::RefreshJukeboxList, WindowsNothingToDo);
  slot("FitWindowsToFont", &SchemeLayoutHooks::FitWindowsToFont, WindowsNothingToDo);
  slot("SetPluginListBackground", &SchemeLayoutHooks::SetPluginListBackground, WindowsNothingToDo);
  slot("UpdateEditorTextSizes", &SchemeLayoutHooks::UpdateEditorTextSizes, WindowsNothingToDo);
  slot("UpdateStatusArea", &SchemeLayoutHooks::UpdateStatusArea, WindowsNothingToDo);
  slot("RefreshMenusAndWindows", &SchemeLayoutHooks::RefreshMenusAndWindows, WindowsNothingToDo);
};

// STAND-IN(windows): what placing the windows asks of the
// windows' own code until its owners fill gWindowLayoutHooks. The Tracks
// window has no title or controls of its own yet, and until the wiring
// fills its slot a new row height only becomes the setting; closing a window hides it; a resize only sets
// the client size, with no panes to lay out; the Keyboard has no frozen
// keys and no key strip, the generator window is a tool window, as the
// generator options start, and there is no Transport to size.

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
  slot("SetTransportSize", &WindowLayoutHooks::SetTransportSize, SetTransportSizeStandIn);
};

// STAND-IN(windows): until the Tracks window fills gTracksPane at start-up
// its bars area shows one bar, there is no view to recompute, a cell frame
// is the plain frame of its rectangle and there is no time zoom to step.

int32_t VisibleTrackBarsStandIn() { return 1; }
bool StepTracksZoomStandIn(int16_t) { return false; }
void DrawCellFrameStandIn(int16_t, int16_t) { TbRectFrame(&gScratchRect); }

// STAND-IN(windows): until the Mixer fills gMixerPane at start-up no main
// strip fits, so its bar ranges over every shown strip.
int32_t MainStripsInWidthStandIn(int16_t) { return 0; }

constexpr auto kMixerPaneSlots = [](auto&& slot) {
  slot("MainStripsInWidth", &MixerPaneHooks::MainStripsInWidth, MainStripsInWidthStandIn);
};

constexpr auto kTracksPaneSlots = [](auto&& slot) {
  slot("VisibleTrackBars", &TracksPaneHooks::VisibleTrackBars, VisibleTrackBarsStandIn);
  slot("RecomputeTracksView", &TracksPaneHooks::RecomputeTracksView, WindowsNothingToDo);
  slot("DrawCellFrame", &TracksPaneHooks::DrawCellFrame, DrawCellFrameStandIn);
  slot("StepTracksZoom", &TracksPaneHooks::StepTracksZoom, StepTracksZoomStandIn);
};

// Until the windows fill gDropTargets (and in the tests of the layers below
// them), nothing can be dropped on a window: no target is registered and no
// drag is ever over the program.

void* RegisterDropTargetStandIn(HWND) { return nullptr; }
bool IsDragOverProgramStandIn() { return false; }

constexpr auto kDropTargetsSlots = [](auto&& slot) {
  slot("RegisterDropTarget", &DropTargetHooks::RegisterDropTarget, RegisterDropTargetStandIn);
  slot("IsDragOverProgram", &DropTargetHooks::IsDragOverProgram, IsDragOverProgramStandIn);
};

// STAND-IN(windows): no button group has an action until the windows
// that own the groups (the Tracks window's zoom buttons, the Mixer's tool
// buttons, the Remote Control's buttons) fill gCustomButtons at start-up;
// a click on a custom-drawn button then only changes its look.

CustomButtonAction FindCustomButtonHandlerStandIn(HWND, int16_t* index) {
  if (index != nullptr) *index = 0;
  return nullptr;
}

constexpr auto kCustomButtonsSlots = [](auto&& slot) {
  slot("FindCustomButtonHandler", &CustomButtonHooks::FindCustomButtonHandler, FindCustomButtonHandlerStandIn);
};

}  // namespace

KESTEL_RECORD_OF_STAND_INS(PresetFolderHooks, gPresetFolders, kPresetFoldersSlots);
KESTEL_RECORD_OF_STAND_INS(HighlightColourHooks, gHighlightColours, kHighlightColoursSlots);
KESTEL_RECORD_OF_STAND_INS(SchemeWindowHooks, gSchemeWindows, kSchemeWindowsSlots);
KESTEL_RECORD_OF_STAND_INS(SchemeLayoutHooks, gSchemeLayout, kSchemeLayoutSlots);
KESTEL_RECORD_OF_STAND_INS(WindowLayoutHooks, gWindowLayoutHooks, kWindowLayoutHooksSlots);
KESTEL_RECORD_OF_STAND_INS(DropTargetHooks, gDropTargets, kDropTargetsSlots);
KESTEL_RECORD_OF_STAND_INS(TracksPaneHooks, gTracksPane, kTracksPaneSlots);
KESTEL_RECORD_OF_STAND_INS(MixerPaneHooks, gMixerPane, kMixerPaneSlots);
KESTEL_RECORD_OF_STAND_INS(CustomButtonHooks, gCustomButtons, kCustomButtonsSlots);

std::vector<std::pair<SchemeWindow, char>>& SchemeWindowRequests() {
  static auto* requests = new std::vector<std::pair<SchemeWindow, char>>;
  return *requests;
}
