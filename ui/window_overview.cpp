// The window overview. Every visible child window of the frame is laid out
// in rows at one scale that makes all rows fit the frame's client area; the
// thumbnails are either pictures of the windows scaled into one picture the
// frame paints as its backdrop (the real windows hidden meanwhile), or,
// with image scaling set to none, the real windows moved and shrunk. The
// overview runs its own message loop until a window is chosen or the user
// leaves, and always puts every window back before acting on the choice.
//
// Our window layer draws any window into a picture wherever it lies, so a
// window is captured where it is and never taken out of the frame first.
#include "ui/window_overview.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "core/ui_hooks.h"
#include "platform/win/gdi/gdi.h"
#include "platform/win/manager/activation.h"
#include "platform/win/manager/input.h"
#include "platform/win/manager/message.h"
#include "platform/win/manager/paint.h"
#include "platform/win/manager/win_keys.h"
#include "platform/win/manager/win_messages.h"
#include "platform/win/manager/window.h"
#include "platform/win/manager/window_ports.h"
#include "ui/dialog_hooks.h"
#include "ui/popup_menu_hooks.h"
#include "ui/preference_settings.h"
#include "ui/toolkit/busy_cursor.h"
#include "ui/toolkit/cursors.h"
#include "ui/toolkit/port_windows.h"
#include "ui/window_layout.h"
#include "ui/window_records.h"
#include "ui/dialog_items.h"

// A key or mouse message that matches the preferences is turned into a posted command, and that
// command runs one overview from start to finish. The run builds a heap state that gOverview
// points to, fits and centres the thumbnails, draws them, then feeds messages to TakeMessage until
// it reports an end. The drawing, centring and hiding functions read gOverview without testing it,
// so they may be called only during a run. gOverviewState keeps a second run from starting inside
// the first, whose loop still dispatches messages. Where the windows were must be saved before
// drawing or hiding, and they are restored before the state is freed.
OverviewState* gOverview = nullptr;

namespace {

constexpr uint8_t kOverviewIdle = 0, kOverviewBuilding = 1, kOverviewShown = 2, kOverviewEnding = 3;
constexpr double kScaleStep = 0.05;
constexpr int32_t kThumbnailSpacing = 2;
constexpr int32_t kHighlightInset = 3;
constexpr uint32_t kTriggerReleaseMs = 1000;
constexpr int32_t kMovesBeforeMouseSteers = 3;
constexpr int32_t kLiveWindowsPerTick = 5;
constexpr int32_t kTriggerCount = 6;  // F10, F11, F12, middle, extra 1, extra 2
constexpr int32_t kFirstMouseTrigger = 3;

MSG gTriggerMessage{};
// Time of the message that triggered the overview, or 0 when none is pending. TakeMessage measures
// the button's release against it, and RunWindowOverview clears it on finishing.
uint32_t gTriggerTime = 0;

HWND Frame() { return gProgram.GetFrameWindow(); }

// The window's rectangle in the frame's client coordinates.
RECT RectInFrame(HWND window) {
  RECT r{};
  GetWindowRect(window, &r);
  POINT corners[2] = {{r.left, r.top}, {r.right, r.bottom}};
  MapWindowPoints(0, Frame(), corners, 2);
  return RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
}

int32_t Width(const RECT& r) { return r.right - r.left; }
int32_t Height(const RECT& r) { return r.bottom - r.top; }

// The index of the thumbnail under the point of the frame's client area, or
// -1.
int32_t ThumbnailAt(const OverviewState& state, POINT point) {
  // Right and bottom edges are exclusive: a thumbnail from 0 to 100 is hit at x 99 but not at 100.
  // Points in the gaps give -1.
  for (int32_t i = 0; i < state.count; ++i) {
    const RECT& t = state.thumbnails[i];
    if (point.x >= t.left && point.x < t.right && point.y >= t.top && point.y < t.bottom) return i;
  }
  return -1;
}

void InvalidateThumbnail(const OverviewState& state, int32_t index) {
  RECT r = state.thumbnails[index];
  // The highlight is drawn outside the thumbnail, so the area to repaint is larger by the
  // highlight's width on each side.
  r.left -= kHighlightInset;
  r.top -= kHighlightInset;
  r.right += kHighlightInset;
  r.bottom += kHighlightInset;
  InvalidateRect(Frame(), &r, false);
}

// Frames the chosen thumbnail in the picture, or the chosen real window,
// and draws the previous one again.
void Highlight(OverviewState& state, int32_t index) {
  // An index of -1, from a point between thumbnails, leaves the highlight and the choice as they
  // were. A click in a gap therefore picks the window highlighted last.
  if (index == state.current || index < 0 || index >= state.count) return;
  const int32_t previous = state.current;
  state.current = index;
  if (state.pictureDc != 0) {
    if (previous >= 0) RenderOverviewThumbnails(state.quality, state.windows[previous]);
    const RECT& t = state.thumbnails[index];
    // The frame is drawn just inside this enlarged region, so it covers none of the picture: for a
    // thumbnail starting at x 100 it occupies 97 to 99.
    const HRGN region = CreateRectRgn(t.left - kHighlightInset, t.top - kHighlightInset, t.right + kHighlightInset,
                                      t.bottom + kHighlightInset);
    const HBRUSH grey = HBRUSH(GetStockObject(DKGRAY_BRUSH));
    FrameRgn(state.pictureDc, region, grey, kHighlightInset, kHighlightInset);
    DeleteObject(region);
    InvalidateThumbnail(state, index);
  } else {
    // The border was painted straight onto the previous window, so that window has to repaint
    // itself to lose it.
    if (previous >= 0)
      RedrawWindow(state.windows[previous], nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    const HWND window = state.windows[index];
    const HDC dc = GetDC(window);
    RECT client{};
    GetClientRect(window, &client);
    const HRGN region = CreateRectRgnIndirect(&client);
    FrameRgn(dc, region, HBRUSH(GetStockObject(BLACK_BRUSH)), 2, 2);
    DeleteObject(region);
    ReleaseDC(window, dc);
  }
  // Kept as a port because RunWindowOverview activates it after the loop. It stays null until
  // something has been highlighted.
  state.choice = TbPortFromHwnd(state.windows[index]);
}

// Highlights the thumbnail (or, without a picture, the window) under the
// screen point.
void HighlightAt(OverviewState& state, POINT screen) {
  // With a picture the real windows are hidden and cannot be hit, so the stored rectangles are
  // searched instead. Without one, the window layer finds the child under the point, and a child
  // that is not in the list changes nothing.
  if (state.pictureDc != 0) {
    POINT local = screen;
    ScreenToClient(Frame(), &local);
    Highlight(state, ThumbnailAt(state, local));
    return;
  }
  TbPort* port = nullptr;
  HitTestFrameChild(screen, &port);
  for (int32_t i = 0; i < state.count && port != nullptr; ++i)
    if (TbPortFromHwnd(state.windows[i]) == port) Highlight(state, i);
}

// Draws up to five live windows again into their thumbnails, in turn.
void RefreshLiveThumbnails(OverviewState& state) {
  if (state.count == 0) return;
  for (int32_t n = 0; n < kLiveWindowsPerTick && n < state.count; ++n) {
    // liveNext starts at -1, so the first turn takes window 0. With 12 windows the turns take 0 to
    // 4, 5 to 9, then 10, 11, 0, 1 and 2. A window whose kind is not live still uses up its place.
    state.liveNext = (state.liveNext + 1) % state.count;
    const HWND window = state.windows[state.liveNext];
    if (IsLiveUpdateKind(GetWindowKindProp(window))) RenderOverviewThumbnails(state.quality, window);
  }
}

// Why the loop ended.
enum class OverviewEnd { kRunning, kChosen, kCancelled };

// One message of the overview's loop.
OverviewEnd TakeMessage(OverviewState& state, MSG& message) {
  // Cases that return have consumed the message; those that break let it be translated and
  // dispatched as usual, so painting and timers go on working.
  switch (message.message) {
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
    case WM_XBUTTONUP:
      // Letting go of the button that started the overview soon after only
      // lets the mouse go; the overview stays for a click.
      if (state.byMouse && message.time - gTriggerTime <= kTriggerReleaseMs) {
        ReleaseCapture();
        return OverviewEnd::kRunning;
      }
      HighlightAt(state, message.pt);
      return OverviewEnd::kChosen;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
      HighlightAt(state, message.pt);
      return OverviewEnd::kChosen;
    case WM_NCLBUTTONDOWN:
    case WM_NCRBUTTONDOWN:
    case WM_NCMBUTTONDOWN:
      // GetMessage has already taken the press off the queue. Posting it again lets it be handled
      // after the overview has ended and the windows are back.
      PostMessage(message.hwnd, message.message, message.wParam, message.lParam);
      return OverviewEnd::kCancelled;
    case WM_ACTIVATE:
    case WM_CAPTURECHANGED:
      return OverviewEnd::kChosen;
    case WM_KEYDOWN:
      if (message.wParam == VK_TAB) {
        const bool back = KeyStateDown(VK_SHIFT);
        state.keyboardStarted = 1;
        if (state.count == 0) return OverviewEnd::kRunning;
        // With nothing highlighted, the start is set so that one step lands on an end of the list.
        // For five windows, Tab goes from 4 to (4 + 1) % 5 = 0, and Shift+Tab from 0 to (0 + 4) %
        // 5 = 4.
        const int32_t from = state.current < 0 ? (back ? 0 : state.count - 1) : state.current;
        Highlight(state, (from + (back ? state.count - 1 : 1)) % state.count);
        return OverviewEnd::kRunning;
      }
      if (message.wParam == VK_ESCAPE) return OverviewEnd::kCancelled;
      // This range begins with Shift itself, so pressing it for Shift+Tab does not end the
      // overview. Keys not handled above or here choose the highlighted window.
      if (message.wParam >= VK_SHIFT && message.wParam <= 26) return OverviewEnd::kRunning;
      return OverviewEnd::kChosen;
    case WM_TIMER:
      // The overview sets no timer of its own; it counts whichever timer messages pass through the
      // loop and refreshes on every second one. Holding Shift suspends the refresh, but the count
      // goes on.
      if (++state.timerTicks % 2 == 0 && (gOverviewFlags & kOverviewLiveUpdate) && state.pictureDc != 0 &&
          !KeyStateDown(VK_SHIFT))
        RefreshLiveThumbnails(state);
      break;
    case WM_MOUSEMOVE:
      // Windows can send a mouse move although the pointer stayed put, for example when windows
      // under it change, so only a new position counts.
      if (message.pt.x != state.lastMouse.x || message.pt.y != state.lastMouse.y) {
        state.lastMouse = message.pt;
        // After a start by key, the first three moves steer nothing; the fourth clears
        // keyboardStarted and highlights at once.
        if (++state.mouseMoves > kMovesBeforeMouseSteers) state.keyboardStarted = 0;
        if (!state.keyboardStarted) HighlightAt(state, message.pt);
      }
      break;
    default: break;
  }
  TranslateMessage(&message);
  DispatchMessage(&message);
  return OverviewEnd::kRunning;
}

// Lays the windows out at smaller and smaller scales until every row fits
// the client height; false when none fits.
bool LayOut(OverviewState& state) {
  // Each attempt starts from an empty list, because the enumeration fills the arrays anew. Two 800
  // by 600 windows in a 1000 by 700 frame still need two rows at about 0.65, roughly 780 high, but
  // share one row about 360 high at 0.60. With no windows the first attempt succeeds with height
  // 0.
  for (state.scale = 1.0; state.scale > 0; state.scale -= kScaleStep) {
    state.x = state.y = state.rowHeight = state.totalHeight = 0;
    state.count = 0;
    state.rows = 1;
    EnumChildWindows(Frame(), LayoutOverviewWindow, LPARAM(&state));
    if (state.totalHeight <= state.availableHeight) return true;
  }
  return false;
}

// Puts every window back where it was and shows it.
void PutWindowsBack(const OverviewState& state) {
  for (int32_t i = state.count - 1; i >= 0; --i) {
    const RECT& r = state.saved[i];
    // The saved rectangles are in the frame's client coordinates, which is what SetWindowPos
    // expects for its children. The show flag undoes the hiding, and the stacking order is left
    // alone.
    SetWindowPos(state.windows[i], 0, r.left, r.top, Width(r), Height(r),
                 SWP_SHOWWINDOW | SWP_NOACTIVATE | SWP_NOZORDER);
  }
}

}  // namespace

bool IsLiveUpdateKind(int16_t kind) {
  switch (kind) {
    case kKindSections:
    case kKindTransport:
    case kKindRemoteControl:
    case kKindNotePad:
    case kKindMarkers:
    case kKindPlugins:
    case kKindEffects:
    case kKindGenerator:
      return false;
    // No jukebox plays until the jukebox exists.
    case kKindJukebox: return false;
    // The timer path tests the same flag before it asks, so there a plug-in editor counts as live.
    case kKindPluginEditor: return (gOverviewFlags & kOverviewLiveUpdate) != 0;
    default: return true;
  }
}

bool IsOverviewTrigger(const MSG* message) {
  if (gOverviewState != kOverviewIdle || message == nullptr) return false;
  for (int32_t i = 0; i < kTriggerCount; ++i) {
    // Bit i of the preference enables trigger i, so a value of 10 (bits 1 and 3) enables F11 and
    // the middle button.
    if (!(gOverviewKeys & (1 << i))) continue;
    bool match;
    if (i < kFirstMouseTrigger) {
      match = message->message == WM_KEYDOWN && message->wParam == WPARAM(VK_F10 + i);
    } else if (i == kFirstMouseTrigger) {
      match = message->message == WM_MBUTTONDOWN;
    } else {
      // The high word of wParam holds the extra button's number: trigger 4 matches button 1 and
      // trigger 5 matches button 2.
      match = message->message == WM_XBUTTONDOWN && ((message->wParam >> 16) & 0xFFFF) == WPARAM(i - kFirstMouseTrigger);
    }
    if (!match) continue;
    gTriggerMessage = *message;
    // The first trigger's time is kept if another arrives before the command has run.
    if (gTriggerTime == 0) gTriggerTime = message->time;
    PostMessage(Frame(), WM_COMMAND, kCommandWindowOverview, i >= kFirstMouseTrigger ? 1 : 0);
    return true;
  }
  return false;
}

bool LayoutOverviewWindow(HWND window, LPARAM data) {
  auto& state = *reinterpret_cast<OverviewState*>(data);
  // EnumChildWindows also visits children of children, so the parent test keeps only the frame's
  // own. Returning true skips a window and continues the enumeration; windows beyond the array
  // size are left out.
  if (GetParent(window) != Frame() || !IsWindowVisible(window) || state.count >= kOverviewMaxWindows) return true;
  const int16_t kind = GetWindowKindProp(window);
  RECT source{};
  const WindowLayoutRecord* layout = LiveWindowLayout();
  // Kinds count from 1 and the stored rectangles from 0. RunWindowOverview stores the layout just
  // before this reads it.
  if (kind >= 1 && kind <= kLayoutWindowCount && layout != nullptr) {
    const LayoutRect& r = layout->rects[kind - 1];
    source = RECT{r.left, r.top, r.left + r.width, r.top + r.height};
  } else if (kind == kKindPluginEditor) {
    source = RectInFrame(window);
  } else {
    return true;
  }
  const auto width = int32_t(Width(source) * state.scale), height = int32_t(Height(source) * state.scale);
  int32_t left = state.x;
  state.x += width + kThumbnailSpacing;
  // With 1000 available and scaled widths of 600 and 500, the second would end past the edge and
  // starts a new row. The test on left lets a window too wide for any row stay first in its row
  // instead of leaving an empty one.
  if (state.x > state.availableWidth && left > 0) {
    ++state.rows;
    state.y += state.rowHeight;
    state.rowHeight = 0;
    left = 0;
    state.x = width;
  }
  const int32_t i = state.count++;
  state.windows[i] = window;
  state.sources[i] = source;
  state.thumbnails[i] = RECT{left, state.y, left + width, state.y + height};
  state.rowHeight = std::max(state.rowHeight, height);
  state.totalHeight = state.y + state.rowHeight;
  return true;
}

void CenterOverviewRows() {
  OverviewState& state = *gOverview;
  // The spare height is shared among the gaps above, between and below the rows: 700 available and
  // 360 used by one row gives 340 / 2 = 170. The offsets are added to the laid-out positions, so
  // this must run once per layout.
  const int32_t rowGap = (state.availableHeight - state.totalHeight) / (state.rows + 1);
  int32_t row = 0;
  for (int32_t first = 0; first < state.count; ++row) {
    const int32_t top = state.thumbnails[first].top;
    int32_t last = first, widths = 0, height = 0;
    // A row is recognised by its common top, so its end is found before any of its thumbnails
    // move.
    for (; last < state.count && state.thumbnails[last].top == top; ++last) {
      widths += Width(state.thumbnails[last]);
      height = std::max(height, Height(state.thumbnails[last]));
    }
    // Two thumbnails 480 wide in 1000 leave 40 / 3 = 13, so they shift by 13 and 26. A single one
    // wider than the frame gets a negative gap and sticks out on both sides.
    const int32_t columnGap = (state.availableWidth - widths) / (last - first + 1);
    for (int32_t i = first; i < last; ++i) {
      RECT& t = state.thumbnails[i];
      const int32_t dx = columnGap * (i - first + 1), dy = rowGap * (row + 1) + (height - Height(t)) / 2;
      t = RECT{t.left + dx, t.top + dy, t.right + dx, t.bottom + dy};
    }
    first = last;
  }
}

void RenderOverviewThumbnails(uint8_t quality, HWND only) {
  OverviewState& state = *gOverview;
  for (int32_t i = 0; i < state.count; ++i) {
    const HWND window = state.windows[i];
    if (only != 0 && window != only) continue;
    const RECT& t = state.thumbnails[i];
    if (quality != 0 && state.pictureDc != 0) {
      RECT own{};
      GetWindowRect(window, &own);
      const HDC capture = CreateCompatibleDC(state.pictureDc);
      // Made compatible with pictureDc, which must already have its colour bitmap selected; a
      // fresh memory context would give a monochrome one.
      const HBITMAP bitmap = CreateCompatibleBitmap(state.pictureDc, Width(own), Height(own));
      const HGDIOBJ previous = SelectObject(capture, bitmap);
      PrintWindow(window, capture, 0);
      StretchBlt(state.pictureDc, t.left, t.top, Width(t), Height(t), capture, 0, 0, Width(own), Height(own),
                 SRCCOPY);
      // GDI does not delete a bitmap that is still selected into a context, so the old one goes
      // back first.
      SelectObject(capture, previous);
      DeleteObject(bitmap);
      DeleteDC(capture);
    } else if (quality == 0) {
      SetWindowPos(window, 0, t.left, t.top, Width(t), Height(t), SWP_NOACTIVATE | SWP_NOZORDER);
    }
    // A redraw of one window must ask for its own repaint; after drawing them all,
    // RunWindowOverview redraws the whole frame.
    if (only != 0) InvalidateThumbnail(state, i);
  }
}

void ReattachOverviewWindows(HWND only, bool all) {
  (void)all;  // no window is ever taken out of the frame here
  OverviewState& state = *gOverview;
  // Hidden windows uncover the backdrop with the picture; PutWindowsBack shows them again.
  for (int32_t i = 0; i < state.count; ++i)
    if (only == 0 || state.windows[i] == only) ShowWindow(state.windows[i], SW_HIDE);
}

void RunWindowOverview(LPARAM byMouse) {
  if (gOverviewState != kOverviewIdle) return;
  const HWND frame = Frame();
  auto* state = new (std::nothrow) OverviewState{};
  if (state == nullptr || frame == 0) {
    delete state;
    gTriggerTime = 0;
    return;
  }
  gOverview = state;
  state->quality = gOverviewQuality;
  state->byMouse = byMouse != 0;
  // After a start by key, the first mouse moves are ignored, so a pointer resting over a thumbnail
  // does not take the highlight.
  state->keyboardStarted = byMouse == 0;
  StoreWindowLayout();
  // Taken before floating windows are hidden and the focus moves, as it is the window to return to
  // when nothing is chosen.
  TbPort* const front = GetFrontWindowPort(false);
  RECT client{};
  GetClientRect(frame, &client);
  state->availableWidth = Width(client);
  state->availableHeight = Height(client);
  bool ok = true;
  if (state->quality != 0) {
    const HDC frameDc = GetDC(frame);
    state->pictureDc = CreateCompatibleDC(frameDc);
    // Made from the frame's context, because a new memory context holds a monochrome bitmap until
    // another is selected.
    state->picture = CreateCompatibleBitmap(frameDc, state->availableWidth, state->availableHeight);
    ReleaseDC(frame, frameDc);
    ok = state->pictureDc != 0 && state->picture != 0;
    if (ok) {
      state->previousBitmap = SelectObject(state->pictureDc, state->picture);
      FillRect(state->pictureDc, &client, HBRUSH(GetStockObject(WHITE_BRUSH)));
    }
  }
  gOverviewState = kOverviewBuilding;
  AdvanceBusyCursor();
  ok = ok && LayOut(*state);
  OverviewEnd end = OverviewEnd::kCancelled;
  if (ok) {
    // This must come before rendering, which without a picture moves the real windows.
    for (int32_t i = 0; i < state->count; ++i) state->saved[i] = RectInFrame(state->windows[i]);
    gDialogShell.ShowHideFloatingWindows(0);
    SetFocus(frame);
    CenterOverviewRows();
    RenderOverviewThumbnails(state->quality, 0);
    if (state->pictureDc != 0) ReattachOverviewWindows(0, false);
    gOverviewState = kOverviewShown;
    RedrawWindowNow(frame);
    if (state->byMouse) SetCapture(frame);
    SetCursorKind(kCursorArrow);
    end = OverviewEnd::kRunning;
    MSG message{};
    while (end == OverviewEnd::kRunning) {
      if (!GetMessage(&message, 0, 0, 0)) {
        // The quit message has been consumed here, so it is posted again for the outer loop, and
        // the overview still leaves through the normal restoring steps.
        WinRepostQuit(message);
        end = OverviewEnd::kCancelled;
        break;
      }
      end = TakeMessage(*state, message);
    }
    gOverviewState = kOverviewEnding;
    ReleaseCapture();
    PutWindowsBack(*state);
    gDialogShell.ShowHideFloatingWindows(1);
  }
  // A choice made with nothing highlighted also falls back to the earlier front window.
  TbPort* const chosen = end == OverviewEnd::kChosen && state->choice != nullptr ? state->choice : front;
  if (state->pictureDc != 0) {
    SelectObject(state->pictureDc, state->previousBitmap);
    DeleteDC(state->pictureDc);
  }
  if (state->picture != 0) DeleteObject(state->picture);
  // Cleared before the final redraw, so that GetOverviewPictureDC returns 0 and the frame no
  // longer gets the picture as its backdrop.
  gOverview = nullptr;
  delete state;
  gOverviewState = kOverviewIdle;
  gTriggerTime = 0;
  if (chosen != nullptr) ActivateWindowPort(chosen);
  RedrawWindow(frame, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  gHelpTags.HideToolTip(false);
}

HDC GetOverviewPictureDC() { return gOverview != nullptr ? gOverview->pictureDc : 0; }

bool GetOverviewHelpTag(Point screen, HelpTagRecord* record) {
  if (gOverview == nullptr || record == nullptr) return false;
  POINT local{screen.h, screen.v};
  ScreenToClient(Frame(), &local);
  const int32_t i = ThumbnailAt(*gOverview, local);
  if (i < 0) return false;
  const RECT& t = gOverview->thumbnails[i];
  POINT corners[2] = {{t.left, t.top}, {t.right, t.bottom}};
  MapWindowPoints(Frame(), 0, corners, 2);
  *record = HelpTagRecord{};
  // Rect takes top, left, bottom, right, so y comes before x in each pair.
  record->area = Rect{int16_t(corners[0].y), int16_t(corners[0].x), int16_t(corners[1].y), int16_t(corners[1].x)};
  char title[256] = {};
  const int32_t n = GetWindowText(gOverview->windows[i], title, int32_t(sizeof title));
  // The title is stored with its length in the first byte and the text after it: "Mixer" becomes 5
  // followed by five characters. The buffer leaves at most 255 characters beside the terminator,
  // which fits that byte.
  record->title[0] = uint8_t(std::clamp(n, 0, 255));
  std::memcpy(record->title + 1, title, record->title[0]);
  return true;
}

bool IsWindowFullyCovered(HWND window) {
  RECT own{};
  if (!GetWindowRect(window, &own) || Width(own) <= 0 || Height(own) <= 0) return false;
  const HRGN uncovered = CreateRectRgnIndirect(&own);
  const HRGN piece = CreateRectRgn(0, 0, 0, 0);
  // Walks up the stacking order and cuts each visible window's rectangle out of what remains.
  // Several windows can thus cover it together: on one 100 wide, neither the left 60 nor the right
  // 50 is enough, but both leave nothing.
  for (HWND above = GetWindow(window, GW_HWNDPREV); above != 0; above = GetWindow(above, GW_HWNDPREV)) {
    RECT r{};
    if (!IsWindowVisible(above) || !GetWindowRect(above, &r)) continue;
    SetRectRgn(piece, r.left, r.top, r.right, r.bottom);
    CombineRgn(uncovered, uncovered, piece, RGN_DIFF);
  }
  RECT box{};
  const bool covered = GetRgnBox(uncovered, &box) == NULLREGION;
  DeleteObject(piece);
  DeleteObject(uncovered);
  return covered;
}
