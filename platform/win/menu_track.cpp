// The menu loop: a pop-up menu shown as an owned pop-up window and tracked
// with the mouse and keys until an item is chosen or the menu is left; the
// menu bar's drawing and the clicks on it that open its pop-ups.
#include <algorithm>
#include <mutex>

#include "platform/draw/surface.h"
#include "platform/win/activation.h"
#include "platform/win/backend.h"
#include "platform/win/input.h"
#include "platform/win/menu.h"
#include "platform/win/menu_internal.h"
#include "platform/win/message.h"
#include "platform/win/paint.h"
#include "platform/win/win_internal.h"
#include "platform/win/win_keys.h"
#include "platform/win/win_messages.h"
#include "platform/win/window.h"

namespace {

// Shows pop-up menus in windows of their own with a message loop of their own, and draws a
// window's menu bar and answers clicks on it. TrackPopupMenu and WinMenuBarClick both go through
// RunPopup, which tells the owner, reads the items, and then either uses up an answer set
// beforehand or creates the window, runs RunLoop and destroys it. Drawing and hit testing share
// ItemHeight and BarTitles, so what is seen and what is clicked agree. The chosen id comes back as
// a return value, 0 for none, and is usually posted to the owner as WM_COMMAND.
constexpr int32_t kItemHeight = 18, kSeparatorHeight = 8, kTextInset = 20, kBarInset = 8;
constexpr double kFontSize = 12;
constexpr const char* kPopupClass = "KestelMenuPopup";

// One answer waiting for the next popup. A separate flag marks it as set, so that an id of 0 can
// be given too and means leaving the menu without a choice.
struct Answer {
  std::mutex mutex;
  bool armed = false;
  UINT id = 0;
};

Answer& NextAnswer() {
  static Answer answer;
  return answer;
}

// The top byte, alpha, is ignored: 0xFF808080 gives 128 / 255, about 0.5, for each channel.
void SetColour(cairo_t* cr, uint32_t argb) {
  cairo_set_source_rgb(cr, ((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0);
}

// Used for measuring and for drawing alike; a different font in one of them would put the titles
// and widths out of step.
void UseFont(cairo_t* cr) {
  cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, kFontSize);
}

int32_t TextWidth(const std::string& text) {
  // Cairo needs a context to measure with, so a one-pixel surface serves; nothing is drawn on it.
  cairo_surface_t* scratch = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
  cairo_t* cr = cairo_create(scratch);
  UseFont(cr);
  cairo_text_extents_t extents;
  cairo_text_extents(cr, text.c_str(), &extents);
  cairo_destroy(cr);
  cairo_surface_destroy(scratch);
  // The advance, unlike the inked width, counts trailing spaces. It is rounded to the nearest
  // pixel.
  return int32_t(extents.x_advance + 0.5);
}

int32_t ItemHeight(const WinMenuItem& item) { return item.type == MF_SEPARATOR ? kSeparatorHeight : kItemHeight; }

// The item at a height in the popup's client area, -1 for none.
int32_t ItemAtY(const std::vector<WinMenuItem>& items, int32_t y) {
  // Each item covers its top edge but not its bottom one: an item, a separator and an item take 0
  // to 17, 18 to 25 and 26 to 43, so y = 18 is the separator.
  for (size_t i = 0, top = 0; i < items.size(); top += size_t(ItemHeight(items[i])), ++i)
    if (y >= int32_t(top) && y < int32_t(top) + ItemHeight(items[i])) return int32_t(i);
  return -1;
}

// The bar's titles from left to right, in screen coordinates.
std::vector<RECT> BarTitles(const RECT& bar, const std::vector<WinMenuItem>& items) {
  std::vector<RECT> titles;
  int32_t left = bar.left;
  for (const WinMenuItem& item : items) {
    // The inset goes on both sides: a text 30 wide starting at 100 gives a title from 100 to 146,
    // and the next begins at 146 without a gap.
    const int32_t width = TextWidth(item.text) + 2 * kBarInset;
    titles.push_back(RECT{left, bar.top, left + width, bar.bottom});
    left += width;
  }
  return titles;
}

void DrawItemText(cairo_t* cr, const WinMenuItem& item, double x, double baseline, bool hot) {
  const bool grey = (item.state & (MF_GRAYED | MF_DISABLED)) != 0;
  // Grey wins over the highlight, so a disabled item never looks choosable.
  SetColour(cr, grey ? 0xFF808080 : hot ? 0xFFFFFFFF : WinSystemColour(COLOR_WINDOWTEXT));
  cairo_move_to(cr, x, baseline);
  cairo_show_text(cr, item.text.c_str());
}

// Repaints the whole popup each time, which also wipes the previous highlight. The rows must
// advance exactly as in ItemAtY.
void DrawPopup(HWND popup, const std::vector<WinMenuItem>& items, int32_t hot) {
  DrawSurface* surface = WinGetSurface(popup);
  if (surface == nullptr) return;
  cairo_t* cr = cairo_create(DrawSurfaceCairo(surface));
  SetColour(cr, WinSystemColour(COLOR_MENU));
  cairo_paint(cr);
  UseFont(cr);
  const double width = DrawSurfaceWidth(surface);
  int32_t top = 0;
  for (size_t i = 0; i < items.size(); ++i) {
    const WinMenuItem& item = items[i];
    const int32_t height = ItemHeight(item);
    if (item.type == MF_SEPARATOR) {
      SetColour(cr, 0xFF808080);
      cairo_rectangle(cr, 2, top + height / 2, width - 4, 1);
      cairo_fill(cr);
    } else {
      if (int32_t(i) == hot) {
        SetColour(cr, WinSystemColour(COLOR_ACTIVECAPTION));
        cairo_rectangle(cr, 0, top, width, height);
        cairo_fill(cr);
      }
      DrawItemText(cr, item, kTextInset, top + height - 5, int32_t(i) == hot);
      // The tick stands in the margin left by kTextInset, so ticked and unticked texts line up.
      if (item.state & MF_CHECKED) {
        cairo_move_to(cr, 6, top + height - 5);
        cairo_show_text(cr, "\u2713");
      }
      if (item.type == MF_POPUP) {
        cairo_move_to(cr, width - 12, top + height - 5);
        cairo_show_text(cr, "\u25B8");
      }
    }
    top += height;
  }
  cairo_destroy(cr);
  WinSurfaceChanged(popup, nullptr);
}

HWND CreatePopupWindow(HWND owner, const std::vector<WinMenuItem>& items, POINT at) {
  // Registered once, at the first popup, and the outcome is kept. The default procedure is enough,
  // because RunLoop handles the mouse and keys itself.
  static const bool registered = [] {
    WNDCLASS popupClass{CS_SAVEBITS, DefWindowProc, 0, 0, 0, 0, 0, 0, nullptr, kPopupClass};
    return RegisterClass(&popupClass) != 0;
  }();
  if (!registered) return 0;
  // The widest text decides, with an inset on each side and never below 80: a text 100 wide gives
  // 140.
  int32_t width = 80, height = 0;
  for (const WinMenuItem& item : items) {
    width = std::max(width, TextWidth(item.text) + 2 * kTextInset);
    height += ItemHeight(item);
  }
  RECT outer{0, 0, width, height};
  // Widened by the border, so that the client area is exactly as high as the items together.
  AdjustWindowRectEx(&outer, WS_POPUP | WS_BORDER, false, 0);
  const int32_t outerWidth = outer.right - outer.left, outerHeight = outer.bottom - outer.top;
  // Kept on the screen, as far as it fits.
  at.x = std::max(0, std::min(at.x, kWinScreenWidth - outerWidth));
  // The outer max has the last word: a popup taller than the screen starts at 0, keeping its first
  // items in view.
  at.y = std::max(0, std::min(at.y, kWinScreenHeight - outerHeight));
  const HWND popup = CreateWindowEx(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, kPopupClass, "",
                                    WS_POPUP | WS_BORDER, at.x, at.y, outerWidth, outerHeight, owner, 0, 0, nullptr);
  // Shown without being activated, so the owner stays the active window.
  if (popup != 0) ShowWindow(popup, SW_SHOWNA);
  return popup;
}

// The next choosable item from a position in a direction, wrapping; -1 for none.
int32_t NextChoosable(const std::vector<WinMenuItem>& items, int32_t from, int32_t step) {
  const int32_t count = int32_t(items.size());
  // With nothing highlighted, going down starts before the first item and going up after the last,
  // so the first step lands on an end of the menu.
  const int32_t start = from >= 0 ? from : step > 0 ? -1 : count;
  for (int32_t n = 1; n <= count; ++n) {
    // The remainder can be negative in C++, hence the added count: from item 0 of 4 upwards, -1
    // becomes 3. The last round returns to the starting item, so a lone choosable item finds
    // itself.
    const int32_t i = ((start + step * n) % count + count) % count;
    if (items[size_t(i)].Choosable()) return i;
  }
  return -1;
}

// The non-client range ends two past WM_NCMBUTTONDOWN, at its double click.
bool IsMouseMessage(UINT message) {
  return (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) ||
         (message >= WM_NCMOUSEMOVE && message <= WM_NCMBUTTONDOWN + 2);
}

bool IsKeyMessage(UINT message) { return message >= WM_KEYFIRST && message <= WM_KEYLAST; }

// Takes the next message for the loop; false when no input can come (the
// headless desktop with its script run out).
bool NextMessage(MSG* message) {
  while (!PeekMessage(message, 0, 0, 0, PM_REMOVE)) {
    // Tested before waiting, since WaitMessage would otherwise block with nothing left to wake it.
    if (!WinScriptPending() && WinBackendRunning() == kWinBackendHeadless) return false;
    WaitMessage();
  }
  return true;
}

// Tracks the shown popup; returns the chosen id, 0 for none.
UINT RunLoop(HWND popup, const std::vector<WinMenuItem>& items) {
  int32_t hot = -1;
  DrawPopup(popup, items, hot);
  // With the capture, mouse messages reach the popup even from outside it, which is how a click
  // elsewhere is noticed.
  SetCapture(popup);
  UINT chosen = 0;
  // A message dispatched below may destroy the popup, so it is checked on each round.
  for (bool done = false; !done && IsWindow(popup);) {
    MSG message;
    if (!NextMessage(&message)) break;
    if (message.message == WM_QUIT) {
      // The quit concerns the loops outside this one, so it is passed on and the menu ends without
      // a choice.
      WinRepostQuit(message);
      break;
    }
    int32_t next = hot;
    if (IsMouseMessage(message.message)) {
      RECT client;
      GetClientRect(popup, &client);
      const POINT at{GET_X_LPARAM(message.lParam), GET_Y_LPARAM(message.lParam)};
      const bool inside = message.hwnd == popup && at.x >= 0 && at.x < client.right && at.y >= 0 &&
                          at.y < client.bottom;
      const int32_t under = inside ? ItemAtY(items, at.y) : -1;
      // Separators and disabled items count as nothing: the highlight goes out, and releasing the
      // button there leaves the menu open.
      next = under >= 0 && items[size_t(under)].Choosable() ? under : -1;
      const UINT kind = message.message;
      // A press outside closes the menu, but choosing waits for the release, so pressing, dragging
      // to an item and letting go works.
      if ((kind == WM_LBUTTONDOWN || kind == WM_RBUTTONDOWN || kind == WM_NCLBUTTONDOWN ||
           kind == WM_NCRBUTTONDOWN) && !inside) {
        done = true;
      } else if ((kind == WM_LBUTTONUP || kind == WM_RBUTTONUP) && inside && next >= 0) {
        chosen = items[size_t(next)].id;
        done = true;
      }
    } else if (message.message == WM_KEYDOWN) {
      switch (message.wParam) {
        case VK_ESCAPE: done = true; break;
        case VK_DOWN: next = NextChoosable(items, hot, 1); break;
        case VK_UP: next = NextChoosable(items, hot, -1); break;
        case VK_RETURN:
          // Return without a highlighted item does nothing and the menu stays open.
          if (hot >= 0) chosen = items[size_t(hot)].id;
          done = hot >= 0;
          break;
        default: break;
      }
    } else if (!IsKeyMessage(message.message)) {
      // Other messages still go to their windows, so painting and timers carry on. Key messages
      // not used above are dropped, keeping typed text from the windows behind the menu.
      DispatchMessage(&message);
    }
    if (next != hot && !done) {
      hot = next;
      DrawPopup(popup, items, hot);
    }
  }
  // Released only if the popup still holds it, as another window may have taken the capture
  // meanwhile.
  if (GetCapture() == popup) ReleaseCapture();
  return chosen;
}

// Everything about one popup: the owner hears of it, a scripted answer
// stands in for the loop, the loop runs. Returns the chosen id, 0 for none.
UINT RunPopup(HMENU menu, UINT index, HWND owner, POINT at, bool notify) {
  // Sent before the items are read, so the owner can still tick, disable or change them.
  if (notify) SendMessage(owner, WM_INITMENUPOPUP, WPARAM(menu), MAKELPARAM(int32_t(index), 0));
  const std::vector<WinMenuItem> items = WinMenuItems(menu);
  {
    Answer& answer = NextAnswer();
    std::lock_guard<std::mutex> lock(answer.mutex);
    if (answer.armed) {
      // Used up by this popup even when no item matches, in which case the menu counts as left
      // without a choice.
      answer.armed = false;
      // The answer is what a user could have chosen: an enabled item.
      for (const WinMenuItem& item : items)
        if (item.Choosable() && item.id == answer.id) return item.id;
      return 0;
    }
  }
  if (items.empty()) return 0;
  const HWND popup = CreatePopupWindow(owner, items, at);
  if (popup == 0) return 0;
  const UINT chosen = RunLoop(popup, items);
  // The popup is gone before the id is returned, so the command is handled with the menu closed.
  DestroyWindow(popup);
  return chosen;
}

}  // namespace

// Stays set until the next popup takes it; a second call before that replaces the first.
void WinMenuAnswerNextPopup(UINT commandId) {
  Answer& answer = NextAnswer();
  std::lock_guard<std::mutex> lock(answer.mutex);
  answer.armed = true;
  answer.id = commandId;
}

intptr_t TrackPopupMenu(HMENU menu, UINT flags, int32_t x, int32_t y, int32_t, HWND owner, const RECT*) {
  if (!IsMenu(menu) || !IsWindow(owner)) return 0;
  const bool notify = !(flags & TPM_NONOTIFY);
  // The 1 marks a shortcut menu; the menu bar sends 0.
  if (notify) SendMessage(owner, WM_ENTERMENULOOP, 1, 0);
  const UINT chosen = RunPopup(menu, 0, owner, POINT{x, y}, notify);
  // The owner may have been destroyed while the menu was open.
  if (notify && IsWindow(owner)) SendMessage(owner, WM_EXITMENULOOP, 1, 0);
  // With TPM_RETURNCMD the id is the result and nothing is posted. Otherwise the result only says
  // whether something was chosen.
  if (flags & TPM_RETURNCMD) return intptr_t(chosen);
  if (chosen != 0 && notify) PostMessage(owner, WM_COMMAND, MAKEWPARAM(int32_t(chosen), 0), 0);
  return chosen != 0 ? 1 : 0;
}

// The bar is the strip just above the client area, in screen coordinates; child windows and
// windows without a menu get an empty rect.
RECT WinMenuBarRect(const WinWindow& window) {
  if (window.menu == 0 || (window.style & WS_CHILD)) return RECT{};
  const RECT client = WinClientScreenRect(window);
  return RECT{client.left, client.top - kWinMenuBarHeight, client.right, client.top};
}

void WinDrawMenuBar(cairo_t* cr, const WinWindow& window) {
  const RECT bar = WinMenuBarRect(window);
  if (WinRectEmpty(bar)) return;
  const std::vector<WinMenuItem> items = WinMenuItems(window.menu);
  // Saving and restoring keeps the clip, colour and font set here from affecting the caller's
  // later drawing.
  cairo_save(cr);
  cairo_rectangle(cr, bar.left, bar.top, bar.right - bar.left, bar.bottom - bar.top);
  cairo_clip(cr);
  SetColour(cr, WinSystemColour(COLOR_MENU));
  cairo_paint(cr);
  UseFont(cr);
  const std::vector<RECT> titles = BarTitles(bar, items);
  for (size_t i = 0; i < items.size(); ++i)
    DrawItemText(cr, items[i], titles[i].left + kBarInset, titles[i].bottom - 6, false);
  cairo_restore(cr);
}

void WinMenuBarClick(HWND id, POINT screen) {
  const WinWindow* window = WinFind(id);
  if (window == nullptr) return;
  const RECT bar = WinMenuBarRect(*window);
  // The bar and menu are copied out first, since the message below runs the window's procedure and
  // the pointer may not outlive it.
  const HMENU menu = window->menu;
  SendMessage(id, WM_INITMENU, WPARAM(menu), 0);
  const std::vector<WinMenuItem> items = WinMenuItems(menu);
  const std::vector<RECT> titles = BarTitles(bar, items);
  for (size_t i = 0; i < items.size(); ++i) {
    const RECT& title = titles[i];
    // Only x is compared, so the caller must already know that the click is on the bar.
    if (screen.x < title.left || screen.x >= title.right) continue;
    const WinMenuItem& item = items[i];
    if (item.state & (MF_GRAYED | MF_DISABLED)) return;
    // A plain item on the bar is chosen by the click itself, without a popup.
    UINT chosen = item.type == MF_STRING ? item.id : 0;
    if (item.type == MF_POPUP) {
      SendMessage(id, WM_ENTERMENULOOP, 0, 0);
      // Opens with its corner at the title's lower left, directly beneath the bar.
      chosen = RunPopup(item.sub, UINT(i), id, POINT{title.left, title.bottom}, true);
      if (IsWindow(id)) SendMessage(id, WM_EXITMENULOOP, 0, 0);
    }
    if (chosen != 0) PostMessage(id, WM_COMMAND, MAKEWPARAM(int32_t(chosen), 0), 0);
    return;
  }
}
