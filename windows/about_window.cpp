// The About window runs a message loop of its own so that it closes at the
// first click or key wherever it lands; every other message is handled as
// the main loop would, and the play procedures keep running, so playback
// and the frame timer go on behind it.
#include "windows/about_window.h"

#include <cstring>

#include "core/arithmetic.h"
#include "core/ui_hooks.h"
#include "docs/companion_files.h"
#include "midi/playback/play_procedures.h"
#include "model/document_header.h"
#include "platform/program_path.h"
#include "platform/resource_records.h"
#include "platform/time.h"
#include "platform/win/manager/activation.h"
#include "platform/win/dialogs/dialog.h"
#include "platform/win/gdi/gdi.h"
#include "platform/win/manager/input.h"
#include "platform/win/manager/message.h"
#include "platform/win/manager/paint.h"
#include "platform/win/dialogs/string_table.h"
#include "platform/win/manager/toolbox_windows.h"
#include "platform/win/manager/win_messages.h"
#include "platform/win/manager/window.h"
#include "platform/win/manager/window_ports.h"
#include "ui/colour_schemes.h"
#include "ui/dialog_hooks.h"
#include "ui/picture_offscreens.h"
#include "ui/toolkit/cursors.h"
#include "ui/toolkit/key_map.h"
#include "ui/toolkit/style_pictures.h"
#include "ui/toolkit/window_placement.h"
#include "windows/transport_backdrop.h"
#include "ui/window_creation.h"
#include "ui/window_records.h"
#include "ui/dialog_items.h"

uint32_t gProgramBuildNumber = 0;

namespace {

constexpr int32_t kItemBackdrop = 1, kItemNameVersion = 2, kItemBlink = 3, kItemYear = 4, kFirstLink = 5,
                  kLastLink = 7;
constexpr int16_t kOwnAboutPicture = 5110, kBlinkPicture = 132;
constexpr int16_t kCursorLink = 10;
// The picture that comes and goes stays 10 s and is away 20 s (and up to
// 4 s more, so that it does not come back like a clock).
constexpr uint32_t kBlinkAway = 1200, kBlinkShown = 600, kBlinkJitter = 60, kTextRefresh = 60;
bool gBlinkItemShown = false;
// The first word of the program's name, which the alternative layout's
// smaller text leaves out.
constexpr const char* kProductWord = "Kestel ";
constexpr uint32_t kYearString = 3110, kFirstLinkString = 3111;
constexpr COLORREF kBackdropColour = RGB(0x1E, 0x2A, 0x3A), kShadowColour = RGB(0x0C, 0x0C, 0x0C),
                   kTextColour = RGB(0x00, 0xFF, 0xFF);

void MoveRect(RECT* rect, int32_t dx, int32_t dy) {
  rect->left += dx;
  rect->right += dx;
  rect->top += dy;
  rect->bottom += dy;
}

bool Contains(const RECT& rect, POINT p) {
  return p.x >= rect.left && p.x < rect.right && p.y >= rect.top && p.y < rect.bottom;
}

HWND AboutWindow() { return gAboutWindow != nullptr ? gAboutWindow->window : 0; }

// The About window is a floating window, whose items the program lays out
// and draws itself: their places come from its template.

bool ItemRect(HWND window, int32_t item, RECT* rect) {
  // The picture fills the window, which takes the picture's size.
  if (item == kItemBackdrop) return GetClientRect(window, rect);
  static const DialogTemplate layout = [] {
    DialogTemplate parsed;
    if (ReadResourceRecord(FourCC("KDLG"), kTemplateAbout, ParseDialogTemplate, &parsed) != noErr) parsed = {};
    return parsed;
  }();
  for (const DialogItemTemplate& entry : layout.items) {
    if (entry.item != item) continue;
    *rect = RECT{entry.bounds.left, entry.bounds.top, entry.bounds.right, entry.bounds.bottom};
    return true;
  }
  return false;
}

void DrawCaption(HDC dc, const std::string& text, RECT rect) {
  const HFONT font = CreateFont(-13, 0, 0, 0, 700, 0, 0, 0, 0, 0, 0, 0, 0, "Tahoma");
  const HGDIOBJ old = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  MoveRect(&rect, 1, -2);
  SetTextColor(dc, kShadowColour);
  DrawText(dc, text.c_str(), int32_t(text.size()), &rect, DT_CENTER);
  MoveRect(&rect, -1, 2);
  SetTextColor(dc, kTextColour);
  DrawText(dc, text.c_str(), int32_t(text.size()), &rect, DT_CENTER);
  SelectObject(dc, old);
  DeleteObject(font);
}

// The link area under the screen point, 0 for none; with several the later
// one wins.
int32_t LinkAt(HWND window, POINT screen) {
  int32_t hit = 0;
  for (int32_t item = kFirstLink; item <= kLastLink; ++item)
    if (IsPointInAboutItem(window, item, screen)) hit = item;
  return hit;
}

// The window has no port of its own; its pictures are drawn through one
// made for the drawing, on the same surface as the window's contexts.
bool DrawPictureInWindow(HWND window, int16_t id, const RECT& rect) {
  TbPort* port = TbPortFromHwnd(window);
  const bool borrowed = port == nullptr;
  if (borrowed) port = TbPortCreateForWindow(window, nullptr, 0);
  if (port == nullptr) return false;
  const bool drew = DrawPictureFileAt(port, id, int16_t(rect.left), int16_t(rect.top));
  if (borrowed) TbPortDisposeForWindow(port);
  return drew;
}

void InvalidateItem(HWND window, int32_t item) {
  RECT rect;
  if (ItemRect(window, item, &rect)) InvalidateRect(window, &rect, false);
}

// One turn of the About loop's upkeep: the picture that comes and goes, the
// text rebuilt each second, the hand over the links.
struct AboutLoopTimes {
  uint32_t blinkPeriod = kBlinkAway;
  uint32_t blinkTick = 0;
  uint32_t refreshTick = 0;
};

void KeepAboutWindow(HWND window, AboutLoopTimes* times) {
  const uint32_t now = TbTicks();
  if (now - times->blinkTick >= times->blinkPeriod) {
    ShowAboutBlinkItem(window, !gBlinkItemShown);
    times->blinkPeriod = gBlinkItemShown ? kBlinkShown : kBlinkAway + kBlinkJitter * uint32_t(RandomBelow(5));
    times->blinkTick = now;
    InvalidateItem(window, kItemNameVersion);
  }
  if (now - times->refreshTick > kTextRefresh) {
    times->refreshTick = now;
    InvalidateItem(window, kItemNameVersion);
  }
  POINT pointer{};
  GetCursorPos(&pointer);
  SetCursorKind(LinkAt(window, pointer) != 0 ? kCursorLink : kCursorArrow);
}

}  // namespace

void PaintAboutWindow(HWND window) {
  PAINTSTRUCT paint;
  const HDC dc = BeginPaint(window, &paint);
  for (int32_t item : {kItemBackdrop, kItemNameVersion, kItemBlink, kItemYear}) {
    DRAWITEMSTRUCT draw{};
    draw.CtlID = UINT(item);
    draw.hDC = dc;
    if (ItemRect(window, item, &draw.rcItem)) DrawAboutItem(window, item, &draw);
  }
  EndPaint(window, &paint);
}

void RemoveProductWord(std::string* text) {
  const size_t at = text->find(kProductWord);
  if (at != std::string::npos) text->erase(at, std::strlen(kProductWord));
}

std::string BuildAboutText(bool full) {
  std::string text;
  if (full) {
    text = gAppName;
    if (gDrawFlags & kDrawFlagAltLayout) RemoveProductWord(&text);
    text += " " + MachineArchitecture() + " ";
  }
  const uint16_t word = gProgramVersionWord;
  text += char('0' + ((word >> 8) & 0xF));
  text += '.';
  text += char('0' + ((word >> 4) & 0xF));
  const uint16_t revision = word & 0xF;
  if ((full || revision != 0) && (revision != 0 || gProgramBuildNumber != 0)) {
    text += "." + std::to_string(revision);
    if (gProgramBuildNumber != 0) text += "." + std::to_string(gProgramBuildNumber);
  }
  return text + " ";
}

int16_t gAboutPictureId = 0;

int16_t AboutPictureId() {
  if (gAboutPictureId == 0) gAboutPictureId = kOwnAboutPicture;
  return gAboutPictureId;
}

bool IsPointInAboutItem(HWND window, int32_t item, POINT screen) {
  if (gKeyModifiers & kModifierOption) return true;
  RECT rect;
  if (!ItemRect(window, item, &rect)) return false;
  ScreenToClient(window, &screen);
  return Contains(rect, screen);
}

void ShowAboutBlinkItem(HWND window, bool show) {
  if (gBlinkItemShown == show) return;
  gBlinkItemShown = show;
  InvalidateItem(window, kItemBlink);
}

void DrawAboutItem(HWND window, int32_t item, const DRAWITEMSTRUCT* draw) {
  switch (item) {
    case kItemBackdrop:
      if (!DrawPictureInWindow(window, AboutPictureId(), draw->rcItem)) {
        // Without the picture file the backdrop still carries the text.
        const HBRUSH brush = CreateSolidBrush(kBackdropColour);
        FillRect(draw->hDC, &draw->rcItem, brush);
        DeleteObject(brush);
      }
      break;
    case kItemBlink:
      if (gBlinkItemShown) DrawPictureInWindow(window, kBlinkPicture, draw->rcItem);
      break;
    case kItemNameVersion: DrawCaption(draw->hDC, BuildAboutText(true), draw->rcItem); break;
    case kItemYear: {
      char year[64] = "";
      LoadString(gAppInstance, kYearString, year, sizeof year);
      DrawCaption(draw->hDC, year, draw->rcItem);
      break;
    }
    default: break;
  }
}

void ShowSplash() {
  const HWND window = AboutWindow();
  if (window == 0) return;
  Rect bounds{};
  const Handle picture = GetStylePicture(AboutPictureId());
  if (picture != 0 && GetPictureBoundsAuto(picture, &bounds) == noErr) {
    const int32_t width = bounds.right - bounds.left, height = bounds.bottom - bounds.top;
    RECT client{};
    GetClientRect(window, &client);
    if (width > 0 && height > 0 && (client.right != width || client.bottom != height))
      SetWindowClientSize(window, width, height);
  }
  RECT rect, screen;
  GetWindowRect(window, &rect);
  GetClientRect(GetDesktopWindow() != 0 ? GetDesktopWindow() : gProgram.GetFrameWindow(), &screen);
  if (screen.right <= 0) screen = RECT{0, 0, 1280, 800};
  const int32_t width = rect.right - rect.left, height = rect.bottom - rect.top;
  MoveWindow(window, (screen.right - width) / 2, (screen.bottom - height) / 3, width, height, false);
  ShowWindow(window, SW_SHOWNORMAL);
  SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_SHOWWINDOW);
  RedrawWindowNow(window);
}

void HideAboutWindow() {
  const HWND window = AboutWindow();
  if (window == 0) return;
  ShowWindow(window, SW_HIDE);
  gAppStateBits &= uint8_t(~kAppStateAboutShowing);
}

void RunAboutWindow() {
  const HWND window = AboutWindow();
  if (window == 0 || gModalActive) return;
  ShowSplash();
  gAppStateBits |= kAppStateAboutShowing;
  SetCapture(window);
  AboutLoopTimes times;
  times.blinkTick = times.refreshTick = TbTicks();
  MSG message{};
  UINT ending = 0;
  POINT where{};
  while (GetMessage(&message, 0, 0, 0)) {
    const UINT kind = message.message;
    if (kind == WM_ACTIVATE || kind == WM_CHAR || kind == WM_KEYDOWN || kind == WM_LBUTTONDOWN ||
        kind == WM_RBUTTONDOWN || kind == WM_CAPTURECHANGED) {
      ending = kind;
      where = message.pt;
      break;
    }
    gProgram.TranslateAndDispatchMessage(&message);
    if (IsWindow(window)) KeepAboutWindow(window, &times);
    if (!(gAppStateBits & kAppStateAboutShowing) || gQuitRequested) break;
    RunPlayProcedure(true);
  }
  if (message.message == WM_QUIT) WinRepostQuit(message);
  if (GetCapture() == window) ReleaseCapture();
  ShowAboutBlinkItem(window, false);
  if (ending == WM_LBUTTONDOWN) {
    if (const int32_t link = LinkAt(window, where); link != 0) {
      char address[128] = "";
      if (LoadString(gAppInstance, kFirstLinkString + uint32_t(link - kFirstLink), address, sizeof address) > 0)
        gDialogShell.OpenAddress(address);
    }
  }
  HideAboutWindow();
}
