// The window procedures' sizing: WM_SIZING reshapes the rectangle the drag
// asks for, WM_GETMINMAXINFO gives the size loop its tracking sizes. Sizes
// here are whole-window sizes: the content's plus the frame the window's
// styles add, measured from the live window.
#include "app/window_sizing.h"

#include <algorithm>
#include <map>

#include "app/window_procedures.h"
#include "platform/win/manager/message.h"
#include "platform/win/manager/win_messages.h"
#include "platform/win/manager/window.h"
#include "platform/win/manager/window_ports.h"
#include "ui/colour_schemes.h"
#include "ui/drawing_ports.h"
#include "ui/layout_sizes.h"
#include "ui/toolkit/port_windows.h"
#include "ui/window_creation.h"
#include "ui/window_size_limits.h"
#include "model/outputs_table_records.h"
#include "windows/main_windows.h"
#include "windows/mixer_window_layout.h"
#include "windows/plugins/plugin_menus.h"

namespace {

bool DragsLeft(WPARAM edge) { return edge == WMSZ_LEFT || edge == WMSZ_TOPLEFT || edge == WMSZ_BOTTOMLEFT; }
bool DragsTop(WPARAM edge) { return edge == WMSZ_TOP || edge == WMSZ_TOPLEFT || edge == WMSZ_TOPRIGHT; }

// What the window's frame adds to its client area.
SIZE FrameExtent(HWND window) {
  RECT outer{}, client{};
  GetWindowRect(window, &outer);
  GetClientRect(window, &client);
  return {(outer.right - outer.left) - client.right, (outer.bottom - outer.top) - client.bottom};
}

// A floating Transport has the thin frame of a tool window whatever its
// styles say at the moment; docked, it is framed as any document window.
SIZE FrameExtentOfKind(HWND window, int16_t kind) {
  if (kind != kKindTransport || !(uint32_t(GetWindowLongPtr(window, GWL_STYLE)) & WS_POPUP))
    return FrameExtent(window);
  const int32_t frame = 2 * GetSystemMetrics(SM_CXFRAME);
  return {frame, frame + GetSystemMetrics(SM_CYCAPTION)};
}

int32_t Height(const RECT& r) { return r.bottom - r.top; }
int32_t Width(const RECT& r) { return r.right - r.left; }

// The limits asked last by the Keyboard and Sections windows: while one of
// them is sized or moved its limits stay those it started with.
std::map<HWND, MINMAXINFO>& HeldLimits() {
  static std::map<HWND, MINMAXINFO> held;
  return held;
}

}  // namespace

void ResizeAtDraggedEdge(RECT* rect, WPARAM edge, int32_t width, int32_t height) {
  if (width >= 0) {
    if (DragsLeft(edge))
      rect->left = rect->right - width;
    else
      rect->right = rect->left + width;
  }
  if (height >= 0) {
    if (DragsTop(edge))
      rect->top = rect->bottom - height;
    else
      rect->bottom = rect->top + height;
  }
}

void LimitAtDraggedEdge(RECT* rect, WPARAM edge, int32_t widest, int32_t highest) {
  ResizeAtDraggedEdge(rect, edge, std::min(Width(*rect), widest), std::min(Height(*rect), highest));
}

int32_t SnapToTrackRows(int32_t height, int32_t fixed, int32_t rowHeight) {
  if (rowHeight <= 0) return height;
  const int32_t rows = std::max(0, (height - fixed + rowHeight / 2) / rowHeight);
  return fixed + rows * rowHeight;
}

int32_t SnapToSectionRows(int32_t height, int32_t fixed, int32_t rowHeight) {
  if (rowHeight <= 0) return height;
  const int32_t rows = std::max(1, (height - fixed) / rowHeight);
  return fixed + rows * rowHeight;
}

int32_t SnapToMixerStrips(int32_t width, int32_t fixed, int32_t stripWidth, int32_t fewest) {
  if (stripWidth <= 0) return width;
  const int32_t strips = std::max(fewest, (width - fixed) / stripWidth);
  return fixed + strips * stripWidth;
}

void OnWindowSizing(HWND window, int16_t kind, WPARAM edge, RECT* wanted) {
  gSizingState = kSizingDragging;
  if (wanted == nullptr) return;
  const SIZE frame = FrameExtent(window);
  switch (kind) {
    case kKindMixer:
      if (!(gDrawFlags & kDrawFlagAltLayout)) return;
      // Whole strips beside the label column and the aux gap: at least one
      // main strip, the aux busses and the master (the flat style leaves
      // no empty column before the busses).
      ResizeAtDraggedEdge(wanted, edge,
                          SnapToMixerStrips(Width(*wanted), frame.cx + kMixerLabelColumnWidth + kMixerAuxGap,
                                            kMixerStripWidth,
                                            gAuxChannelCount + kMixerStripsBesideBusses - 1 + MixerSeparatingColumns()),
                          -1);
      return;
    case kKindTracks: {
      const int32_t fixed = TracksRowTop(1) + gScrollBarWidth + frame.cy;
      ResizeAtDraggedEdge(wanted, edge, -1, SnapToTrackRows(Height(*wanted), fixed, TracksRowHeight()));
      return;
    }
    case kKindSections: {
      const int32_t fixed = SectionsListFixedHeight() + frame.cy;
      ResizeAtDraggedEdge(wanted, edge, -1, SnapToSectionRows(Height(*wanted), fixed, gSectionsRowHeight));
      return;
    }
    case kKindPluginEditor: {
      Rect editor{};
      if (!GetPluginEditorRect(TbPortFromHwnd(window), &editor)) return;
      RECT most{0, 0, editor.right - editor.left, editor.bottom - editor.top};
      AdjustWindowRectEx(&most, kPluginEditorStyle, false, 0);
      LimitAtDraggedEdge(wanted, edge, Width(most), Height(most));
      return;
    }
    default: return;
  }
}

void OnGetMinMaxInfo(HWND window, int16_t kind, MINMAXINFO* info) {
  if (gOverviewState != 0 || info == nullptr) return;
  const bool holds = kind == kKindKeyboard || kind == kKindSections;
  if (holds && gSizingState != 0) {
    const auto held = HeldLimits().find(window);
    if (held != HeldLimits().end()) {
      info->ptMinTrackSize = held->second.ptMinTrackSize;
      info->ptMaxTrackSize = held->second.ptMaxTrackSize;
      return;
    }
  }
  const WindowRecord* record = ProgramWindowRecord(TbPortFromHwnd(window));
  WindowRecord probe;
  if (record == nullptr) {
    probe.window = window;
    probe.port = TbPortFromHwnd(window);
    probe.kind = kind;
    record = &probe;
  }
  const WindowSizeLimits limits = GetWindowSizeLimits(record);
  const SIZE frame = FrameExtentOfKind(window, kind);
  info->ptMinTrackSize = {limits.minWidth + frame.cx, limits.minHeight + frame.cy};
  info->ptMaxTrackSize = {limits.maxWidth + frame.cx, limits.maxHeight + frame.cy};
  if (holds) HeldLimits()[window] = *info;
}
