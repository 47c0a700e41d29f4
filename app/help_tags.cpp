// The tooltip is one tracking tool of the frame window, placed by this code
// rather than by the tooltip's own timing, so that it can follow the parts
// each window measures itself. Its text is set again only when it
// changes: a tip whose text is set while the pointer moves within one part
// would flicker.
#include "app/help_tags.h"

#include <algorithm>
#include <string>

#include "app/help_pages.h"
#include "app/help_tags_by_kind.h"
#include "app/program_shell.h"
#include "core/ui_hooks.h"
#include "platform/win/controls/common_controls.h"
#include "platform/win/manager/input.h"
#include "platform/win/manager/win_messages.h"
#include "platform/win/manager/window.h"
#include "platform/win/manager/window_ports.h"
#include "ui/toolkit/port_windows.h"
#include "ui/window_hooks.h"
#include "ui/window_overview.h"

namespace {

constexpr int16_t kWaiting = 0, kShown = 1, kHidden = 2;
constexpr uint32_t kRestTicks = 100;
constexpr int32_t kMaxTipWidth = 400;
// Placements a window's tag may ask for; any other puts the tip above the
// part.
constexpr int16_t kPlaceBelow = 8, kPlaceCentred = 23;
constexpr int32_t kGapBelow = 4, kGapAbove = 5;

struct TagState {
  HWND tip = 0;
  int16_t state = kWaiting;
  POINT lastPointer{-1, -1};
  uint32_t sampled = 0;
  std::string text;  // the tool's, kept alive for the tooltip
};
TagState gTag;

TOOLINFO FrameTool() {
  TOOLINFO tool{};
  tool.cbSize = sizeof tool;
  tool.uFlags = TTF_TRACK | TTF_ABSOLUTE;
  tool.hwnd = gFrameWindow;
  tool.uId = uintptr_t(gFrameWindow);
  tool.lpszText = gTag.text.data();
  return tool;
}

std::string PlainText(ConstStringPtr text) { return std::string(reinterpret_cast<const char*>(text + 1), text[0]); }

// The tag's words: its title, and its text on a line of its own.
std::string TagText(const HelpTagRecord& record) {
  std::string text = PlainText(record.title);
  const std::string more = PlainText(record.text);
  if (!more.empty()) text += text.empty() ? more : "\n" + more;
  return text;
}

void HideTip() {
  if (gTag.state == kHidden) return;
  HideToolTip(false);
}

// The window whose tag is asked for: none while something else holds the
// user (a modal dialog, the About window, a drag, another program in
// front); else from the window under the pointer up to the first with a
// drawing port, or the frame window.
TbPort* PortUnderPointer(POINT pointer) {
  if (gModalActive != 0 || (gAppStateBits & kAppStateAboutShowing) != 0 || gDropTargets.IsDragOverProgram() ||
      gInBackground != 0)
    return nullptr;
  HWND window = WindowFromPoint(pointer);
  if (window == gTag.tip) window = gFrameWindow;
  for (HWND up = window; up != 0; up = GetParent(up))
    if (TbPort* port = TbPortFromHwnd(up)) return port;
  return gFrameWindow != 0 ? TbPortFromHwnd(gFrameWindow) : nullptr;
}

void PlaceTip(const HelpTagRecord& record) {
  TOOLINFO tool = FrameTool();
  const auto size = uint32_t(SendMessage(gTag.tip, TTM_GETBUBBLESIZE, 0, LPARAM(&tool)));
  const int32_t width = LOWORD(size), height = HIWORD(size);
  const Rect& part = record.area;
  int32_t left = std::min<int32_t>(part.left, GetSystemMetrics(SM_CXSCREEN) - width);
  int32_t top = 0;
  if (record.placement == kPlaceBelow) {
    top = part.bottom + kGapBelow;
  } else if (record.placement == kPlaceCentred) {
    left = (part.left + part.right - width) / 2;
    top = (part.top + part.bottom - height) / 2;
  } else {
    top = part.top - height - kGapAbove;
  }
  left = std::max(0, left);
  SendMessage(gTag.tip, TTM_TRACKPOSITION, 0, MAKELPARAM(left, top));
  if (gTag.state != kShown) {
    SendMessage(gTag.tip, TTM_TRACKACTIVATE, 1, LPARAM(&tool));
    gTag.state = kShown;
  }
}

}  // namespace

void CreateToolTipWindow() {
  // The tooltip answers every hit test as transparent, so the pointer's
  // window underneath keeps the mouse.
  gTag = TagState{};
  gTag.tip = CreateWindowEx(WS_EX_TOPMOST, TOOLTIPS_CLASS, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, 0,
                            0, 0, 0, gFrameWindow, 0, 0, nullptr);
  if (gTag.tip == 0) return;
  TOOLINFO tool = FrameTool();
  SendMessage(gTag.tip, TTM_ADDTOOL, 0, LPARAM(&tool));
  SendMessage(gTag.tip, TTM_SETMAXTIPWIDTH, 0, kMaxTipWidth);
}

HWND ToolTipWindow() { return IsWindow(gTag.tip) ? gTag.tip : 0; }

int16_t HelpTagState() { return gTag.state; }

void HideToolTip(bool update) {
  if (ToolTipWindow() == 0) return;
  TOOLINFO tool = FrameTool();
  SendMessage(gTag.tip, TTM_TRACKACTIVATE, 0, LPARAM(&tool));
  gTag.state = kHidden;
  if (update) SendMessage(gTag.tip, TTM_UPDATE, 0, 0);
}

LRESULT HideTooltipOnClick(UINT message) {
  switch (message) {
    case WM_SETFOCUS:
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK:
    case WM_NCRBUTTONDOWN:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN: HideToolTip(false); break;
    default: break;
  }
  return 0;
}

void SetToolTipText(const char* text) {
  if (ToolTipWindow() == 0) return;
  gTag.text = text != nullptr ? text : "";
  TOOLINFO tool = FrameTool();
  SendMessage(gTag.tip, TTM_UPDATETIPTEXT, 0, LPARAM(&tool));
}

void UpdateHelpTag(uint32_t now) {
  if ((HelpOptions() & kHelpOptionTags) == 0 || ToolTipWindow() == 0) return;
  POINT pointer{};
  GetCursorPos(&pointer);
  if (gTag.state == kWaiting) {
    if (pointer.x != gTag.lastPointer.x || pointer.y != gTag.lastPointer.y) {
      gTag.lastPointer = pointer;
      gTag.sampled = now;
      return;
    }
    if (now - gTag.sampled <= kRestTicks) return;
  }
  const Point where{int16_t(pointer.y), int16_t(pointer.x)};
  HelpTagRecord record;
  bool found;
  if (gOverviewState != 0) {
    // The windows are miniatures then: the tag names the one under the pointer.
    found = GetOverviewHelpTag(where, &record);
  } else {
    TbPort* port = PortUnderPointer(pointer);
    if (port == nullptr) {
      HideTip();
      gTag.sampled = now;
      return;
    }
    found = GetHelpTagForPoint(port, where, &record);
  }
  const std::string text = found ? TagText(record) : "";
  if (text.empty()) {
    HideTip();
    return;
  }
  if (text != gTag.text) SetToolTipText(text.c_str());
  PlaceTip(record);
}
