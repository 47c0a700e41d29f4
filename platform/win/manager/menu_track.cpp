// The menu loop: a pop-up menu shown as an owned pop-up window and tracked
// with the mouse and keys until an item is chosen or the menu is left; the
// menu bar's drawing and the clicks on it that open its pop-ups.
#include "platform/win/manager/menu.h"

#include <algorithm>
#include <cctype>
#include <mutex>

#include "platform/draw/surface.h"
#include "platform/win/backend/backend.h"
#include "platform/win/manager/activation.h"
#include "platform/win/manager/input.h"
#include "platform/win/manager/menu_internal.h"
#include "platform/win/manager/message.h"
#include "platform/win/manager/paint.h"
#include "platform/win/manager/win_internal.h"
#include "platform/win/manager/win_keys.h"
#include "platform/win/manager/win_messages.h"
#include "platform/win/manager/window.h"

namespace {

constexpr int32_t kItemHeight = 18, kSeparatorHeight = 8, kMenuTextInset = 20, kBarInset = 8, kShortcutGap = 24;
constexpr double kFontSize = 12;
constexpr const char* kPopupClass = "KestelMenuPopup";

struct Answer {
  std::mutex mutex;
  bool armed = false;
  UINT id = 0;
};

Answer& NextAnswer() {
  static Answer answer;
  return answer;
}

void SetMenuColour(cairo_t* cr, uint32_t argb) {
  cairo_set_source_rgb(cr, ((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0);
}

void UseFont(cairo_t* cr) {
  cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, kFontSize);
}

int32_t TextWidth(const std::string& text) {
  cairo_surface_t* scratch = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
  cairo_t* cr = cairo_create(scratch);
  UseFont(cr);
  cairo_text_extents_t extents;
  cairo_text_extents(cr, text.c_str(), &extents);
  cairo_destroy(cr);
  cairo_surface_destroy(scratch);
  return int32_t(extents.x_advance + 0.5);
}

// An item's text as it shows: '&' makes the next character the item's
// mnemonic, underlined ("&&" is one ampersand), and a tab puts the rest,
// the shortcut, at the right of a popup.
struct Label {
  std::string text;
  size_t mnemonicAt = std::string::npos;  // a byte offset in text
  std::string shortcut;

  explicit Label(const std::string& raw) {
    const size_t tab = raw.find('\t');
    for (size_t i = 0; i < std::min(tab, raw.size()); ++i) {
      if (raw[i] == '&' && i + 1 < std::min(tab, raw.size())) {
        ++i;
        if (raw[i] != '&' && mnemonicAt == std::string::npos) mnemonicAt = text.size();
      }
      text += raw[i];
    }
    if (tab == std::string::npos) return;
    const size_t from = raw.find_first_not_of(' ', tab + 1);
    if (from != std::string::npos) shortcut = raw.substr(from);
  }
  // The mnemonic in lower case, 0 for none.
  char Mnemonic() const {
    return mnemonicAt < text.size() ? char(std::tolower(static_cast<unsigned char>(text[mnemonicAt]))) : 0;
  }
  int32_t Width() const { return TextWidth(text); }
};

// The widest label and the widest shortcut of a popup's items.
int32_t PopupWidth(const std::vector<WinMenuItem>& items) {
  int32_t labels = 0, shortcuts = 0;
  for (const WinMenuItem& item : items) {
    const Label label(item.text);
    labels = std::max(labels, label.Width());
    if (!label.shortcut.empty()) shortcuts = std::max(shortcuts, TextWidth(label.shortcut) + kShortcutGap);
  }
  return std::max(80, labels + shortcuts + 2 * kMenuTextInset);
}

int32_t ItemHeight(const WinMenuItem& item) { return item.type == MF_SEPARATOR ? kSeparatorHeight : kItemHeight; }

// Where each item lies in the popup's client area: the items stack in a
// column, and one marked MF_MENUBARBREAK begins the next column to the
// right. Every column is as wide as the widest item.
std::vector<RECT> ItemRects(const std::vector<WinMenuItem>& items) {
  const int32_t width = PopupWidth(items);
  std::vector<RECT> rects;
  int32_t left = 0, top = 0;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0 && (items[i].state & MF_MENUBARBREAK)) {
      left += width;
      top = 0;
    }
    const int32_t height = ItemHeight(items[i]);
    rects.push_back(RECT{left, top, left + width, top + height});
    top += height;
  }
  return rects;
}

// The item at a point of the popup's client area, -1 for none.
int32_t ItemAt(const std::vector<WinMenuItem>& items, POINT at) {
  const std::vector<RECT> rects = ItemRects(items);
  for (size_t i = 0; i < rects.size(); ++i) {
    const RECT& r = rects[i];
    if (at.x >= r.left && at.x < r.right && at.y >= r.top && at.y < r.bottom) return int32_t(i);
  }
  return -1;
}

// The bar's titles from left to right, in screen coordinates.
std::vector<RECT> BarTitles(const RECT& bar, const std::vector<WinMenuItem>& items) {
  std::vector<RECT> titles;
  int32_t left = bar.left;
  for (const WinMenuItem& item : items) {
    const int32_t width = Label(item.text).Width() + 2 * kBarInset;
    titles.push_back(RECT{left, bar.top, left + width, bar.bottom});
    left += width;
  }
  return titles;
}

// The label at x with its mnemonic underlined; the shortcut, when there is
// one and a right edge is given, ends at that edge.
void DrawItemText(cairo_t* cr, const WinMenuItem& item, double x, double baseline, bool hot, double right = 0) {
  const bool grey = (item.state & (MF_GRAYED | MF_DISABLED)) != 0;
  SetMenuColour(cr, grey ? 0xFF808080 : hot ? 0xFFFFFFFF : WinSystemColour(COLOR_WINDOWTEXT));
  const Label label(item.text);
  cairo_move_to(cr, x, baseline);
  cairo_show_text(cr, label.text.c_str());
  if (label.mnemonicAt != std::string::npos) {
    const double from = x + TextWidth(label.text.substr(0, label.mnemonicAt));
    const double to = x + TextWidth(label.text.substr(0, label.mnemonicAt + 1));
    cairo_rectangle(cr, from, baseline + 2, std::max(1.0, to - from), 1);
    cairo_fill(cr);
  }
  if (right > 0 && !label.shortcut.empty()) {
    cairo_move_to(cr, right - TextWidth(label.shortcut), baseline);
    cairo_show_text(cr, label.shortcut.c_str());
  }
}

// The items whose mnemonic is the key's character, in order.
std::vector<int32_t> ItemsWithMnemonic(const std::vector<WinMenuItem>& items, WPARAM key) {
  std::vector<int32_t> found;
  const bool letterOrDigit = (key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z');
  if (!letterOrDigit) return found;
  const char wanted = char(std::tolower(int(key)));
  for (size_t i = 0; i < items.size(); ++i)
    if (items[i].type != MF_SEPARATOR && Label(items[i].text).Mnemonic() == wanted) found.push_back(int32_t(i));
  return found;
}

void DrawPopup(HWND popup, const std::vector<WinMenuItem>& items, int32_t hot) {
  DrawSurface* surface = WinGetSurface(popup);
  if (surface == nullptr) return;
  cairo_t* cr = cairo_create(DrawSurfaceCairo(surface));
  SetMenuColour(cr, WinSystemColour(COLOR_MENU));
  cairo_paint(cr);
  UseFont(cr);
  const std::vector<RECT> rects = ItemRects(items);
  for (size_t i = 0; i < items.size(); ++i) {
    const WinMenuItem& item = items[i];
    const int32_t left = rects[i].left, top = rects[i].top;
    const int32_t width = rects[i].right - left, height = rects[i].bottom - top;
    if (item.type == MF_SEPARATOR) {
      SetMenuColour(cr, 0xFF808080);
      cairo_rectangle(cr, left + 2, top + height / 2, width - 4, 1);
      cairo_fill(cr);
    } else {
      if (int32_t(i) == hot) {
        SetMenuColour(cr, WinSystemColour(COLOR_ACTIVECAPTION));
        cairo_rectangle(cr, left, top, width, height);
        cairo_fill(cr);
      }
      DrawItemText(cr, item, left + kMenuTextInset, top + height - 5, int32_t(i) == hot, left + width - kMenuTextInset);
      if (item.state & MF_CHECKED) {
        cairo_move_to(cr, left + 6, top + height - 5);
        cairo_show_text(cr, item.radioCheck ? "\u2022" : "\u2713");
      }
      if (item.type == MF_POPUP) {
        cairo_move_to(cr, left + width - 12, top + height - 5);
        cairo_show_text(cr, "\u25B8");
      }
    }
  }
  cairo_destroy(cr);
  WinSurfaceChanged(popup, nullptr);
}

HWND CreatePopupWindow(HWND owner, const std::vector<WinMenuItem>& items, POINT at) {
  static const bool registered = [] {
    WNDCLASS popupClass{CS_SAVEBITS, DefWindowProc, 0, 0, 0, 0, 0, 0, nullptr, kPopupClass};
    return RegisterClass(&popupClass) != 0;
  }();
  if (!registered) return 0;
  int32_t width = 0, height = 0;
  for (const RECT& r : ItemRects(items)) {
    width = std::max(width, int32_t(r.right));
    height = std::max(height, int32_t(r.bottom));
  }
  RECT outer{0, 0, std::max(width, PopupWidth(items)), height};
  AdjustWindowRectEx(&outer, WS_POPUP | WS_BORDER, false, 0);
  const int32_t outerWidth = outer.right - outer.left, outerHeight = outer.bottom - outer.top;
  // Kept on the screen, as far as it fits.
  at.x = std::max(0, std::min(at.x, kWinScreenWidth - outerWidth));
  at.y = std::max(0, std::min(at.y, kWinScreenHeight - outerHeight));
  const HWND popup = CreateWindowEx(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, kPopupClass, "",
                                    WS_POPUP | WS_BORDER, at.x, at.y, outerWidth, outerHeight, owner, 0, 0, nullptr);
  if (popup != 0) ShowWindow(popup, SW_SHOWNA);
  return popup;
}

// Items the highlight can rest on: enabled strings and sub-menus.
bool Highlightable(const WinMenuItem& item) {
  return item.type != MF_SEPARATOR && !(item.state & (MF_GRAYED | MF_DISABLED));
}

// The next item the highlight can rest on from a position in a direction,
// wrapping; -1 for none.
int32_t NextHighlightable(const std::vector<WinMenuItem>& items, int32_t from, int32_t step) {
  const int32_t count = int32_t(items.size());
  const int32_t start = from >= 0 ? from : step > 0 ? -1 : count;
  for (int32_t n = 1; n <= count; ++n) {
    const int32_t i = ((start + step * n) % count + count) % count;
    if (Highlightable(items[size_t(i)])) return i;
  }
  return -1;
}

bool IsMouseMessage(UINT message) {
  return (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) ||
         (message >= WM_NCMOUSEMOVE && message <= WM_NCMBUTTONDOWN + 2);
}

bool IsKeyMessage(UINT message) { return message >= WM_KEYFIRST && message <= WM_KEYLAST; }

// Takes the next message for the loop; false when no input can come (the
// headless desktop with its script run out).
bool NextMessage(MSG* message) {
  while (!PeekMessage(message, 0, 0, 0, PM_REMOVE)) {
    if (!WinScriptPending() && WinBackendRunning() == kWinBackendHeadless) return false;
    WaitMessage();
  }
  return true;
}

// The menu bar a popup was opened from: moving onto another title of it
// ends the loop so that the title's popup opens instead.
struct BarTrack {
  std::vector<WinMenuItem> items;
  std::vector<RECT> titles;  // screen coordinates
  int32_t open = -1;         // the title whose popup shows
  int32_t switchTo = -1;     // the title to open next, -1 for none
  bool keyboard = false;     // a popup opened from the keys shows its first item highlighted
};

// A title that can open: an enabled string or popup of the bar.
int32_t NextTitle(const BarTrack& bar, int32_t from, int32_t step) {
  return NextHighlightable(bar.items, from, step);
}

// The title of the window's bar that shows its popup, for the drawing.
struct BarHighlight {
  std::mutex mutex;
  HWND window = 0;
  int32_t title = -1;
};

BarHighlight& OpenTitle() {
  static BarHighlight highlight;
  return highlight;
}

void SetOpenTitle(HWND window, int32_t title) {
  {
    std::lock_guard<std::mutex> lock(OpenTitle().mutex);
    OpenTitle().window = window;
    OpenTitle().title = title;
  }
  DrawMenuBar(window);
}

// The open popups of one menu loop, the first one outermost; each sub-menu
// opens to the right of its item when the highlight comes to rest on it.
class MenuLoop {
 public:
  MenuLoop(HWND owner, bool notify, BarTrack* bar) : owner_(owner), notify_(notify), bar_(bar) {}
  ~MenuLoop() { CloseFrom(0); }

  bool Open(HMENU menu, POINT at) {
    std::vector<WinMenuItem> items = WinMenuItems(menu);
    if (items.empty()) return false;
    const HWND window = CreatePopupWindow(owner_, items, at);
    if (window == 0) return false;
    levels_.push_back(Level{std::move(items), window, -1});
    DrawPopup(window, levels_.back().items, -1);
    SetCapture(window);
    return true;
  }

  // The highlight on the first item the user can choose, as the keys
  // would put it.
  void HighlightFirst() {
    if (!levels_.empty()) SetHot(levels_.size() - 1, NextHighlightable(levels_.back().items, -1, 1), false);
  }

  // Returns the chosen id, 0 for none.
  UINT Run() {
    for (;;) {
      MSG message;
      // The popups go with their owner, should it be destroyed meanwhile.
      if (levels_.empty() || !IsWindow(levels_.back().window) || !NextMessage(&message)) return 0;
      if (message.message == WM_QUIT) {
        WinRepostQuit(message);
        return 0;
      }
      bool done = false;
      UINT chosen = 0;
      if (IsMouseMessage(message.message))
        done = Mouse(message, &chosen);
      else if (message.message == WM_KEYDOWN || message.message == WM_SYSKEYDOWN)
        done = Key(message.wParam, &chosen);
      else if (!IsKeyMessage(message.message))
        DispatchMessage(&message);
      if (done) return chosen;
    }
  }

 private:
  struct Level {
    std::vector<WinMenuItem> items;
    HWND window;
    int32_t hot;
  };

  void CloseFrom(size_t depth) {
    while (levels_.size() > depth) {
      if (GetCapture() == levels_.back().window) ReleaseCapture();
      DestroyWindow(levels_.back().window);
      levels_.pop_back();
    }
    if (!levels_.empty()) SetCapture(levels_.back().window);
  }

  // Moves the highlight of a level, closing the popups beyond it; with
  // open, a sub-menu under the highlight opens.
  void SetHot(size_t depth, int32_t hot, bool open) {
    Level& level = levels_[depth];
    if (level.hot == hot && levels_.size() > depth + 1) return;
    CloseFrom(depth + 1);
    if (level.hot != hot) {
      level.hot = hot;
      DrawPopup(level.window, level.items, hot);
    }
    if (open && hot >= 0 && level.items[size_t(hot)].type == MF_POPUP) OpenSub(depth);
  }

  void OpenSub(size_t depth) {
    const Level& level = levels_[depth];
    const WinMenuItem item = level.items[size_t(level.hot)];
    if (notify_) SendMessage(owner_, WM_INITMENUPOPUP, WPARAM(item.sub), MAKELPARAM(level.hot, 0));
    RECT outer;
    GetWindowRect(level.window, &outer);
    POINT origin{0, 0};
    ClientToScreen(level.window, &origin);
    // The sub-menu's first item lines up with the item that opens it.
    const RECT opener = ItemRects(level.items)[size_t(level.hot)];
    POINT at{outer.right - 1, origin.y - 1 + opener.top};
    Open(item.sub, at);
  }

  // The deepest level whose popup holds the screen point, -1 for none.
  int32_t LevelAt(POINT screen) const {
    for (size_t depth = levels_.size(); depth-- > 0;) {
      POINT at = screen;
      ScreenToClient(levels_[depth].window, &at);
      RECT client;
      GetClientRect(levels_[depth].window, &client);
      if (at.x >= 0 && at.x < client.right && at.y >= 0 && at.y < client.bottom) return int32_t(depth);
    }
    return -1;
  }

  bool Mouse(const MSG& message, UINT* chosen) {
    const UINT kind = message.message;
    POINT screen{GET_X_LPARAM(message.lParam), GET_Y_LPARAM(message.lParam)};
    if (kind >= WM_MOUSEFIRST && message.hwnd != 0) ClientToScreen(message.hwnd, &screen);
    const int32_t depth = LevelAt(screen);
    const bool down = kind == WM_LBUTTONDOWN || kind == WM_RBUTTONDOWN || kind == WM_NCLBUTTONDOWN ||
                      kind == WM_NCRBUTTONDOWN;
    if (depth < 0) return down || SwitchTitle(screen);
    const Level& level = levels_[size_t(depth)];
    POINT at = screen;
    ScreenToClient(level.window, &at);
    const int32_t under = ItemAt(level.items, at);
    const WinMenuItem* item = under >= 0 ? &level.items[size_t(under)] : nullptr;
    if ((kind == WM_LBUTTONUP || kind == WM_RBUTTONUP) && item != nullptr && item->Choosable()) {
      *chosen = item->id;
      return true;
    }
    SetHot(size_t(depth), item != nullptr && Highlightable(*item) ? under : -1, true);
    return false;
  }

  // True when the point is on another usable title of the bar the popup
  // came from.
  bool SwitchTitle(POINT screen) {
    if (bar_ == nullptr) return false;
    for (size_t i = 0; i < bar_->titles.size(); ++i) {
      const RECT& title = bar_->titles[i];
      if (int32_t(i) == bar_->open || screen.x < title.left || screen.x >= title.right || screen.y < title.top ||
          screen.y >= title.bottom || bar_->items[i].type != MF_POPUP || !Highlightable(bar_->items[i]))
        continue;
      bar_->switchTo = int32_t(i);
      return true;
    }
    return false;
  }

  bool Key(WPARAM key, UINT* chosen) {
    const size_t depth = levels_.size() - 1;
    const Level& level = levels_[depth];
    const bool onSub = level.hot >= 0 && level.items[size_t(level.hot)].type == MF_POPUP;
    switch (key) {
      case VK_ESCAPE:
        if (depth == 0) return true;
        CloseFrom(depth);
        return false;
      case VK_MENU:
      case VK_F10: return true;
      case VK_LEFT:
        if (depth > 0) {
          CloseFrom(depth);
          return false;
        }
        return SwitchTitleBy(-1);
      case VK_DOWN: SetHot(depth, NextHighlightable(level.items, level.hot, 1), false); return false;
      case VK_UP: SetHot(depth, NextHighlightable(level.items, level.hot, -1), false); return false;
      case VK_RIGHT:
        if (!onSub) return SwitchTitleBy(1);
        OpenSubHighlighted(depth);
        return false;
      case VK_RETURN:
        if (onSub) {
          OpenSubHighlighted(depth);
          return false;
        }
        if (level.hot < 0) return false;
        *chosen = level.items[size_t(level.hot)].id;
        return true;
      default: return Mnemonic(depth, key, chosen);
    }
  }

  void OpenSubHighlighted(size_t depth) {
    OpenSub(depth);
    HighlightFirst();
  }

  // The arrows move from a bar's popup to the popup of the next title.
  bool SwitchTitleBy(int32_t step) {
    if (bar_ == nullptr) return false;
    const int32_t next = NextTitle(*bar_, bar_->open, step);
    if (next < 0 || next == bar_->open) return false;
    bar_->switchTo = next;
    bar_->keyboard = true;
    return true;
  }

  // A letter or digit: the one item with that mnemonic is chosen (a
  // sub-menu opens); with several, the highlight moves to the next of them.
  bool Mnemonic(size_t depth, WPARAM key, UINT* chosen) {
    const Level& level = levels_[depth];
    std::vector<int32_t> matches = ItemsWithMnemonic(level.items, key);
    matches.erase(std::remove_if(matches.begin(), matches.end(),
                                 [&](int32_t i) { return !Highlightable(level.items[size_t(i)]); }),
                  matches.end());
    if (matches.empty()) return false;
    if (matches.size() > 1) {
      const auto after = std::upper_bound(matches.begin(), matches.end(), level.hot);
      SetHot(depth, after != matches.end() ? *after : matches.front(), false);
      return false;
    }
    SetHot(depth, matches.front(), false);
    const WinMenuItem& item = level.items[size_t(matches.front())];
    if (item.type == MF_POPUP) {
      OpenSubHighlighted(depth);
      return false;
    }
    *chosen = item.id;
    return true;
  }

  HWND owner_;
  bool notify_;
  BarTrack* bar_;
  std::vector<Level> levels_;
};

// Everything about one popup: the owner hears of it, a scripted answer
// stands in for the loop, the loop runs. Returns the chosen id, 0 for none.
UINT RunPopup(HMENU menu, UINT index, HWND owner, POINT at, bool notify, BarTrack* bar) {
  if (notify) SendMessage(owner, WM_INITMENUPOPUP, WPARAM(menu), MAKELPARAM(int32_t(index), 0));
  {
    Answer& answer = NextAnswer();
    std::lock_guard<std::mutex> lock(answer.mutex);
    if (answer.armed) {
      answer.armed = false;
      // The answer is what a user could have chosen: an enabled item of
      // the menu or of its sub-menus.
      const UINT state = GetMenuState(menu, answer.id, MF_BYCOMMAND);
      return state != UINT(-1) && !(state & (MF_GRAYED | MF_DISABLED | MF_POPUP)) ? answer.id : 0;
    }
  }
  MenuLoop loop(owner, notify, bar);
  if (!loop.Open(menu, at)) return 0;
  if (bar != nullptr && bar->keyboard) loop.HighlightFirst();
  return loop.Run();
}

}  // namespace

void WinMenuAnswerNextPopup(UINT commandId) {
  Answer& answer = NextAnswer();
  std::lock_guard<std::mutex> lock(answer.mutex);
  answer.armed = true;
  answer.id = commandId;
}

intptr_t TrackPopupMenu(HMENU menu, UINT flags, int32_t x, int32_t y, int32_t, HWND owner, const RECT*) {
  if (!IsMenu(menu) || !IsWindow(owner)) return 0;
  const bool notify = !(flags & TPM_NONOTIFY);
  if (notify) SendMessage(owner, WM_ENTERMENULOOP, 1, 0);
  const UINT chosen = RunPopup(menu, 0, owner, POINT{x, y}, notify, nullptr);
  if (notify && IsWindow(owner)) SendMessage(owner, WM_EXITMENULOOP, 1, 0);
  if (flags & TPM_RETURNCMD) return intptr_t(chosen);
  if (chosen != 0 && notify) PostMessage(owner, WM_COMMAND, MAKEWPARAM(int32_t(chosen), 0), 0);
  return chosen != 0 ? 1 : 0;
}

RECT WinMenuBarRect(const WinWindow& window) {
  if (window.menu == 0 || (window.style & WS_CHILD)) return RECT{};
  const RECT client = WinClientScreenRect(window);
  return RECT{client.left, client.top - kWinMenuBarHeight, client.right, client.top};
}

void WinDrawMenuBar(cairo_t* cr, const WinWindow& window) {
  const RECT bar = WinMenuBarRect(window);
  if (WinRectEmpty(bar)) return;
  const std::vector<WinMenuItem> items = WinMenuItems(window.menu);
  cairo_save(cr);
  cairo_rectangle(cr, bar.left, bar.top, bar.right - bar.left, bar.bottom - bar.top);
  cairo_clip(cr);
  SetMenuColour(cr, WinSystemColour(COLOR_MENU));
  cairo_paint(cr);
  UseFont(cr);
  const std::vector<RECT> titles = BarTitles(bar, items);
  int32_t open = -1;
  {
    std::lock_guard<std::mutex> lock(OpenTitle().mutex);
    if (OpenTitle().window == window.id) open = OpenTitle().title;
  }
  for (size_t i = 0; i < items.size(); ++i) {
    const RECT& title = titles[i];
    if (int32_t(i) == open) {
      SetMenuColour(cr, WinSystemColour(COLOR_ACTIVECAPTION));
      cairo_rectangle(cr, title.left, title.top, title.right - title.left, title.bottom - title.top);
      cairo_fill(cr);
    }
    DrawItemText(cr, items[i], title.left + kBarInset, title.bottom - 6, int32_t(i) == open);
  }
  cairo_restore(cr);
}

namespace {

BarTrack BarOf(const WinWindow& window) {
  BarTrack bar;
  bar.items = WinMenuItems(window.menu);
  bar.titles = BarTitles(WinMenuBarRect(window), bar.items);
  return bar;
}

// Opens the title the bar is to switch to: a plain title is chosen at
// once; a popup runs, and moving to another title (by the mouse or the
// arrows) opens that one's popup, until the user chooses or leaves.
UINT RunBarTitle(HWND id, BarTrack& bar) {
  const WinMenuItem& first = bar.items[size_t(bar.switchTo)];
  if (first.state & (MF_GRAYED | MF_DISABLED)) return 0;
  if (first.type != MF_POPUP) return first.type == MF_STRING ? first.id : 0;
  UINT chosen = 0;
  SendMessage(id, WM_ENTERMENULOOP, 0, 0);
  while (bar.switchTo >= 0 && IsWindow(id)) {
    bar.open = bar.switchTo;
    bar.switchTo = -1;
    const RECT& title = bar.titles[size_t(bar.open)];
    SetOpenTitle(id, bar.open);
    chosen = RunPopup(bar.items[size_t(bar.open)].sub, UINT(bar.open), id, POINT{title.left, title.bottom}, true,
                      &bar);
  }
  SetOpenTitle(id, -1);
  if (IsWindow(id)) SendMessage(id, WM_EXITMENULOOP, 0, 0);
  return chosen;
}

// The bar with a title highlighted from the keys and no popup open yet:
// the arrows move along it, Down or Enter opens the title, a mnemonic
// opens its title, Escape, Alt or a click leaves. Returns the title to
// open, -1 for none.
int32_t RunBarHighlight(HWND id, BarTrack& bar, int32_t hot) {
  for (;;) {
    SetOpenTitle(id, hot);
    MSG message;
    if (!IsWindow(id) || !NextMessage(&message)) return -1;
    if (message.message == WM_QUIT) {
      WinRepostQuit(message);
      return -1;
    }
    if (message.message == WM_LBUTTONDOWN || message.message == WM_RBUTTONDOWN ||
        message.message == WM_NCLBUTTONDOWN || message.message == WM_NCRBUTTONDOWN) {
      SetOpenTitle(id, -1);
      DispatchMessage(&message);
      return -1;
    }
    if (message.message != WM_KEYDOWN && message.message != WM_SYSKEYDOWN) {
      if (!IsKeyMessage(message.message)) DispatchMessage(&message);
      continue;
    }
    switch (message.wParam) {
      case VK_LEFT: hot = NextTitle(bar, hot, -1); break;
      case VK_RIGHT: hot = NextTitle(bar, hot, 1); break;
      case VK_DOWN:
      case VK_UP:
      case VK_RETURN: return hot;
      case VK_ESCAPE:
      case VK_MENU:
      case VK_F10: return -1;
      default: {
        const std::vector<int32_t> matches = ItemsWithMnemonic(bar.items, message.wParam);
        if (!matches.empty()) return matches.front();
      }
    }
  }
}

}  // namespace

void WinMenuBarClick(HWND id, POINT screen) {
  const WinWindow* window = WinFind(id);
  if (window == nullptr) return;
  SendMessage(id, WM_INITMENU, WPARAM(window->menu), 0);
  BarTrack bar = BarOf(*window);
  for (size_t i = 0; i < bar.items.size(); ++i)
    if (screen.x >= bar.titles[i].left && screen.x < bar.titles[i].right) bar.switchTo = int32_t(i);
  if (bar.switchTo < 0) return;
  const UINT chosen = RunBarTitle(id, bar);
  if (chosen != 0) PostMessage(id, WM_COMMAND, MAKEWPARAM(int32_t(chosen), 0), 0);
}

void WinMenuBarKey(HWND id, uint32_t character) {
  const WinWindow* window = WinFind(id);
  if (window == nullptr || window->menu == 0 || (window->style & WS_CHILD)) return;
  SendMessage(id, WM_INITMENU, WPARAM(window->menu), 0);
  BarTrack bar = BarOf(*window);
  bar.keyboard = true;
  if (character != 0) {
    const std::vector<int32_t> matches = ItemsWithMnemonic(bar.items, WPARAM(std::toupper(int(character & 0xFF))));
    if (matches.empty()) return;
    bar.switchTo = matches.front();
  } else {
    const int32_t first = NextTitle(bar, -1, 1);
    if (first < 0) return;
    bar.switchTo = RunBarHighlight(id, bar, first);
    if (bar.switchTo < 0) {
      SetOpenTitle(id, -1);
      return;
    }
  }
  const UINT chosen = RunBarTitle(id, bar);
  if (chosen != 0) PostMessage(id, WM_COMMAND, MAKEWPARAM(int32_t(chosen), 0), 0);
}
