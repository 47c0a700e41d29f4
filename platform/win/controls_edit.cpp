// The "Edit" class, single line: the text is the window's text; a caret
// and a selection (byte offsets that never split a UTF-8 character) move
// with the arrows, Home and End; typed characters replace the selection,
// Backspace and Delete remove it or the character beside the caret. Every
// change of the text tells the parent EN_CHANGE.
#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>

#include "platform/text.h"
#include "platform/win/activation.h"
#include "platform/win/controls.h"
#include "platform/win/controls_internal.h"
#include "platform/win/gdi.h"
#include "platform/win/input.h"
#include "platform/win/message.h"
#include "platform/win/paint.h"
#include "platform/win/win_keys.h"
#include "platform/win/win_messages.h"
#include "platform/win/window.h"

namespace {

// Keeps an anchor and a caret for each edit window in a map, while the text itself stays in the
// window and is read back when needed. Typing, Backspace and Delete go through ReplaceSelection to
// Store, which writes the text, collapses the selection and then tells the parent. Arrow keys,
// clicks and EM_SETSEL go through Select, which fits both offsets to character boundaries. Either
// path invalidates the window, and Paint derives the layout again from text, style and state.
constexpr int32_t kInset = 3;

// The anchor stays put while Shift moves the caret, so it may lie on either side of it. Code that
// needs a range takes the min and max; equal offsets mean no selection.
struct EditState {
  size_t anchor = 0, caret = 0;  // the selection runs between them
};

std::map<HWND, EditState>& Edits() {
  static std::map<HWND, EditState> edits;
  return edits;
}

// UTF-8 bytes after the first of a character have 10 as their top bits: 0xA9 & 0xC0 is 0x80, while
// 'A' (0x41) gives 0x40.
bool Continuation(char byte) { return (uint8_t(byte) & 0xC0) == 0x80; }

// Steps back a byte, then on over continuation bytes to the lead byte. In the bytes 61 C3 A9,
// offset 3 goes to 2 and then to 1.
size_t Previous(const std::string& text, size_t at) {
  if (at == 0) return 0;
  do --at;
  while (at > 0 && Continuation(text[at]));
  return at;
}

// The mirror of Previous: from 1 in 61 C3 A9 it passes 2 and stops at 3, the end of the text.
size_t Next(const std::string& text, size_t at) {
  if (at >= text.size()) return text.size();
  do ++at;
  while (at < text.size() && Continuation(text[at]));
  return at;
}

// Keeps an offset inside the text and off the middle of a character.
size_t Fit(const std::string& text, size_t at) {
  // Clamping first lets callers pass std::string::npos for the end, and keeps the loop from
  // looking at a byte beyond the text.
  at = std::min(at, text.size());
  while (at > 0 && at < text.size() && Continuation(text[at])) --at;
  return at;
}

void Select(HWND edit, size_t anchor, size_t caret) {
  const std::string text = WinControlText(edit);
  Edits()[edit] = EditState{Fit(text, anchor), Fit(text, caret)};
  InvalidateRect(edit, nullptr, false);
}

// Sets the text without the window's own WM_SETTEXT handling, which
// resets the selection.
void Store(HWND edit, const std::string& text, size_t caret) {
  DefWindowProc(edit, WM_SETTEXT, 0, LPARAM(text.c_str()));
  Edits()[edit] = EditState{caret, caret};
  InvalidateRect(edit, nullptr, false);
  // The parent is told last, so a handler that reads the text or the selection finds both already
  // updated.
  WinControlNotify(edit, EN_CHANGE);
}

void ReplaceSelection(HWND edit, const std::string& insert) {
  std::string text = WinControlText(edit);
  const EditState state = Edits()[edit];
  const size_t from = std::min(state.anchor, state.caret), to = std::max(state.anchor, state.caret);
  // Backspace at the start and Delete at the end arrive here with an empty range, and no EN_CHANGE
  // is sent for them.
  if (from == to && insert.empty()) return;
  text.replace(from, to - from, insert);
  Store(edit, text, from + insert.size());
}

void Character(HWND edit, uint32_t character) {
  if (character == '\b') {
    const EditState state = Edits()[edit];
    // With nothing selected, the character before the caret is selected first, so one removal path
    // serves both cases.
    if (state.anchor == state.caret) Edits()[edit].anchor = Previous(WinControlText(edit), state.caret);
    ReplaceSelection(edit, "");
  } else if (character >= 0x20 && character != 0x7F) {
    std::string typed;
    TextAppendUtf8(&typed, character);
    ReplaceSelection(edit, typed);
  }
}

void Key(HWND edit, int32_t key) {
  const std::string text = WinControlText(edit);
  EditState state = Edits()[edit];
  // The high bit of the key state means the key is down.
  const bool extend = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
  const size_t from = std::min(state.anchor, state.caret), to = std::max(state.anchor, state.caret);
  size_t caret = state.caret;
  switch (key) {
    // Without Shift an existing selection collapses to its left edge instead of moving: with 2 to
    // 5 selected, Left gives 2 and Right gives 5.
    case VK_LEFT: caret = extend || from == to ? Previous(text, state.caret) : from; break;
    case VK_RIGHT: caret = extend || from == to ? Next(text, state.caret) : to; break;
    case VK_HOME: caret = 0; break;
    case VK_END: caret = text.size(); break;
    case VK_DELETE:
      if (from == to) Edits()[edit].anchor = Next(text, state.caret);
      ReplaceSelection(edit, "");
      return;
    default: return;
  }
  // Passing the caret as its own anchor drops the selection; with Shift the old anchor is kept and
  // the range grows or shrinks.
  Select(edit, extend ? state.anchor : caret, caret);
}

// The count is in bytes and must fall on a character boundary. Measuring a prefix this way gives
// the x of a caret offset.
int32_t Width(HDC dc, const std::string& text, size_t count) {
  SIZE extent{0, 0};
  if (count > 0) GetTextExtentPoint32(dc, text.c_str(), int32_t(count), &extent);
  return extent.cx;
}

// The text's left edge in the client area for the edit's alignment.
int32_t TextLeft(HWND edit, HDC dc, const std::string& text) {
  RECT client;
  GetClientRect(edit, &client);
  const int32_t width = Width(dc, text, text.size());
  switch (WinControlStyle(edit) & (ES_CENTER | ES_RIGHT)) {
    case ES_CENTER: return (client.right - width) / 2;
    case ES_RIGHT: return client.right - kInset - width;
    default: return kInset;
  }
}

// The offset between characters nearest a point on the text.
size_t OffsetAt(HWND edit, int32_t x) {
  const std::string text = WinControlText(edit);
  const HDC dc = GetDC(edit);
  const int32_t left = TextLeft(edit, dc, text);
  size_t best = 0;
  int32_t bestDistance = std::abs(x - left);
  // Tries each character boundary after 0. For empty text Next gives 0, which is not past best, so
  // the loop does not run.
  for (size_t at = Next(text, 0); at <= text.size() && at > best; at = Next(text, at)) {
    const int32_t distance = std::abs(x - left - Width(dc, text, at));
    // With boundaries at 0, 8 and 16 pixels and a click at 11, the distances are 11, 3 and 5, so
    // the second boundary wins. A tie keeps the earlier one.
    if (distance < bestDistance) bestDistance = distance, best = at;
    // Next stays at the end once it is there, so the loop has to be left here.
    if (at == text.size()) break;
  }
  ReleaseDC(edit, dc);
  return best;
}

void Paint(HWND edit) {
  PAINTSTRUCT paint;
  const HDC dc = BeginPaint(edit, &paint);
  RECT client;
  GetClientRect(edit, &client);
  WinControlBox(dc, client, kControlField, true);
  const std::string text = WinControlText(edit);
  const EditState state = Edits()[edit];
  TEXTMETRIC metrics{};
  GetTextMetrics(dc, &metrics);
  const int32_t left = TextLeft(edit, dc, text), top = (client.bottom - metrics.tmHeight) / 2;
  const size_t from = std::min(state.anchor, state.caret), to = std::max(state.anchor, state.caret);
  const bool focused = GetFocus() == edit;
  // The highlight is drawn before the text, which then goes over it with a transparent background.
  if (focused && from != to) {
    const RECT selection{left + Width(dc, text, from), top, left + Width(dc, text, to), top + metrics.tmHeight};
    WinControlBox(dc, selection, kControlSelection, false);
  }
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, IsWindowEnabled(edit) ? kControlText : kControlPressed);
  if (!text.empty()) TextOut(dc, left, top, text.c_str(), int32_t(text.size()));
  if (focused) {
    const int32_t x = left + Width(dc, text, state.caret);
    MoveToEx(dc, x, top, nullptr);
    LineTo(dc, x, top + metrics.tmHeight);
  }
  EndPaint(edit, &paint);
}

}  // namespace

LRESULT WinEditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE: {
      const size_t end = WinControlText(edit).size();
      Edits()[edit] = EditState{end, end};
      return 0;
    }
    case WM_NCDESTROY: Edits().erase(edit); break;
    // Paint fills the whole client area, so a separate erase would only add flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: Paint(edit); return 0;
    case WM_SETTEXT: {
      // The default handling stores the text first; the caret is then placed after its last byte.
      const LRESULT result = DefWindowProc(edit, message, wParam, lParam);
      const size_t end = WinControlText(edit).size();
      Edits()[edit] = EditState{end, end};
      InvalidateRect(edit, nullptr, false);
      WinControlNotify(edit, EN_CHANGE);
      return result;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      InvalidateRect(edit, nullptr, false);
      WinControlNotify(edit, message == WM_SETFOCUS ? EN_SETFOCUS : EN_KILLFOCUS);
      return 0;
    case WM_LBUTTONDOWN: {
      if (GetFocus() != edit) SetFocus(edit);
      const size_t at = OffsetAt(edit, GET_X_LPARAM(lParam));
      Select(edit, at, at);
      return 0;
    }
    case WM_CHAR: Character(edit, uint32_t(wParam)); return 0;
    case WM_KEYDOWN: Key(edit, int32_t(wParam)); return 0;
    case EM_GETSEL: {
      const EditState state = Edits()[edit];
      const auto from = uint32_t(std::min(state.anchor, state.caret)),
                 to = uint32_t(std::max(state.anchor, state.caret));
      if (wParam != 0) *reinterpret_cast<uint32_t*>(wParam) = from;
      if (lParam != 0) *reinterpret_cast<uint32_t*>(lParam) = to;
      // The packed answer has 16 bits for each end, so larger offsets are capped at 65535; the
      // pointers above receive the full values.
      return LRESULT(MAKELPARAM(int32_t(std::min<uint32_t>(from, 0xFFFF)), int32_t(std::min<uint32_t>(to, 0xFFFF))));
    }
    case EM_SETSEL: {
      // A start of -1 drops the selection; an end of -1 selects to the end.
      const auto start = int32_t(wParam), end = int32_t(lParam);
      const EditState state = Edits()[edit];
      if (start < 0) {
        Select(edit, state.caret, state.caret);
      } else {
        // The start becomes the anchor and the end the caret. An npos end is cut to the text's
        // length by Fit.
        Select(edit, size_t(start), end < 0 ? std::string::npos : size_t(end));
      }
      return 0;
    }
    default: break;
  }
  return DefWindowProc(edit, message, wParam, lParam);
}
