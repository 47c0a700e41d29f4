// The beep goes to the window layer, which records it on the headless
// desktop; the display's figures come from the drawing surfaces and the
// system colours.
#include "ui/toolkit/screen_helpers.h"

#include <cairo.h>

#include <cstdlib>
#include <vector>

#include "core/pascal_strings.h"
#include "platform/draw/surface.h"
#include "platform/time.h"
#include "platform/win/backend/beep.h"
#include "platform/win/controls/common_controls.h"
#include "platform/win/gdi/gdi.h"
#include "platform/win/manager/input.h"
#include "platform/win/manager/message.h"
#include "platform/win/manager/win_keys.h"
#include "platform/win/manager/win_messages.h"
#include "platform/win/manager/window.h"

namespace {

constexpr uint32_t kBeepFrequency = 1000;
constexpr uint32_t kBeepUnitMs = 16;

// The button of the press being followed, as of the last message taken:
// the right one only while it is down alone. The state of the messages,
// not the device's, so that asking lets no time pass.
int32_t PressedButtonKey() {
  const bool left = (GetKeyState(VK_LBUTTON) & 0x8000) != 0;
  const bool right = (GetKeyState(VK_RBUTTON) & 0x8000) != 0;
  return right && !left ? VK_RBUTTON : VK_LBUTTON;
}

UINT ReleaseMessageOf(int32_t buttonKey) { return buttonKey == VK_RBUTTON ? WM_RBUTTONUP : WM_LBUTTONUP; }

bool IsKeyMessage(UINT message) { return message >= WM_KEYFIRST && message <= WM_KEYLAST; }

}  // namespace

void PlayBeep(int16_t n) { Beep(kBeepFrequency, n > 0 ? uint32_t(n) * kBeepUnitMs : 0u); }

bool IsSecondPressOfDoubleClick(Point lastWhere, uint32_t lastWhen, Point where, uint32_t when) {
  return lastWhen != 0 && when >= lastWhen && when - lastWhen <= GetDoubleClickTime() &&
         std::abs(where.h - lastWhere.h) <= kDoubleClickSlop && std::abs(where.v - lastWhere.v) <= kDoubleClickSlop;
}

bool IsMouseButtonStillDown() {
  MSG message;
  while (PeekMessage(&message, 0, WM_MOUSEMOVE, WM_MOUSEMOVE, PM_REMOVE)) {
  }
  const int32_t button = PressedButtonKey();
  if ((GetAsyncKeyState(button) & 0x8000) == 0) return false;
  std::vector<MSG> keys;
  bool released = false;
  while (!released && PeekMessage(&message, 0, 0, 0, PM_REMOVE | PM_QS_INPUT)) {
    if (message.message == WM_QUIT) {
      WinRepostQuit(message);
      break;
    }
    if (IsKeyMessage(message.message)) keys.push_back(message);
    released = message.message == ReleaseMessageOf(button);
  }
  for (const MSG& key : keys) PostMessage(key.hwnd, key.message, key.wParam, key.lParam);
  return !released;
}

bool HoldButtonForTicks(uint32_t ticks) {
  const uint32_t due = TbTicks() + ticks;
  bool held = true;
  do {
    held = IsMouseButtonStillDown();
  } while (held && int32_t(TbTicks() - due) < 0);
  return held;
}

// Every surface has one format, so the desktop's is known without
// composing it.
int16_t GetDisplayBitsPerPixel() {
  switch (kDrawSurfaceFormat) {
    case CAIRO_FORMAT_ARGB32:
    case CAIRO_FORMAT_RGB24: return 32;
    case CAIRO_FORMAT_RGB16_565: return 16;
    case CAIRO_FORMAT_A8: return 8;
    case CAIRO_FORMAT_A1: return 1;
    default: return 0;
  }
}

void GetHighlightColor(TbRGBColor* out) {
  const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
  *out = TbRGBColor{uint16_t(GetRValue(highlight) << 8), uint16_t(GetGValue(highlight) << 8),
                    uint16_t(GetBValue(highlight) << 8)};
}

bool TakeArrowStep(UINT message, LPARAM lParam, int32_t* item, int32_t* delta) {
  if (message != WM_NOTIFY || lParam == 0) return false;
  const auto* change = reinterpret_cast<const NMUPDOWN*>(lParam);
  if (change->hdr.code != UDN_DELTAPOS) return false;
  *item = int32_t(change->hdr.idFrom);
  *delta = change->iDelta;
  return true;
}

void SetWindowTextFromPString(HWND window, ConstStringPtr text) {
  if (text == nullptr) return;
  SetWindowText(window, StringFromPascal(text).c_str());
}
