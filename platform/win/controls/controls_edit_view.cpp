// The view of an edit: its lines laid out from the top (a single line
// centred), in the fonts of their styles, the offsets under points, the
// scrolling that keeps the caret in view, and the drawing. LayoutLines is
// recomputed from the text each time: edits hold notes and searches, not
// documents, and one source of geometry cannot go stale.
#include "platform/win/controls/controls_edit.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "platform/win/controls/controls.h"
#include "platform/win/controls/controls_internal.h"
#include "platform/win/gdi/gdi.h"
#include "platform/win/manager/activation.h"
#include "platform/win/manager/paint.h"
#include "platform/win/manager/window.h"

std::vector<EditLine> WinEditLines(const std::string& text) {
  std::vector<EditLine> lines;
  size_t start = 0;
  for (;;) {
    const size_t end = text.find('\n', start);
    if (end == std::string::npos) {
      lines.push_back({start, text.size()});
      return lines;
    }
    lines.push_back({start, end});
    start = end + 1;
  }
}

size_t WinEditLineOf(const std::vector<EditLine>& lines, size_t offset) {
  for (size_t i = 0; i < lines.size(); ++i)
    if (offset <= lines[i].end) return i;
  return lines.size() - 1;
}

namespace {

constexpr int32_t kInset = 3;

// What a stretch of text shows: a tab as a space.
std::string Shown(const std::string& text, size_t from, size_t to) {
  std::string shown = text.substr(from, to - from);
  std::replace(shown.begin(), shown.end(), '\t', ' ');
  return shown;
}

// Drawing: a context with the edit's font, and the fonts of styled runs.
class TextPainter {
 public:
  TextPainter(HWND edit, HDC dc) : dc_(dc), state_(WinEditState(edit)) {
    if (state_.font != 0) previous_ = SelectObject(dc_, state_.font);
  }
  ~TextPainter() {
    Use(-1);
    if (previous_ != 0) SelectObject(dc_, previous_);
  }
  TextPainter(const TextPainter&) = delete;
  TextPainter& operator=(const TextPainter&) = delete;

  // Selects the font of a style (-1: the edit's own).
  void Use(int32_t style) {
    if (style == current_) return;
    if (font_ != 0) {
      SelectObject(dc_, saved_);
      DeleteObject(font_);
      font_ = 0;
    }
    current_ = style;
    if (style < 0) return;
    const TextStyle& text = state_.styles[size_t(style)];
    font_ = CreateFont(text.halfPoints > 0 ? -(text.halfPoints * 2 / 3) : 0, 0, 0, 0,
                       text.bold ? FW_BOLD : FW_NORMAL, text.italic, text.underline, 0, 0, 0, 0, 0, 0,
                       text.face.c_str());
    saved_ = SelectObject(dc_, font_);
  }

  int32_t StyleAt(size_t offset) const {
    return state_.styled && offset < state_.styleOf.size() ? state_.styleOf[offset] : -1;
  }

  // The end of the run of one style that starts at from, within to.
  size_t RunEnd(size_t from, size_t to) const {
    const int32_t style = StyleAt(from);
    size_t end = from + 1;
    while (end < to && StyleAt(end) == style) ++end;
    return end;
  }

  int32_t Width(const std::string& text, size_t from, size_t to) {
    int32_t width = 0;
    while (from < to) {
      const size_t end = RunEnd(from, to);
      Use(StyleAt(from));
      const std::string shown = Shown(text, from, end);
      SIZE extent{0, 0};
      GetTextExtentPoint32(dc_, shown.c_str(), int32_t(shown.size()), &extent);
      width += extent.cx;
      from = end;
    }
    return width;
  }

  // The height and ascent of a line: the tallest of its styles.
  std::pair<int32_t, int32_t> Metrics(const std::string& text, const EditLine& line) {
    TEXTMETRIC metrics{};
    Use(StyleAt(line.start < text.size() ? line.start : (line.start > 0 ? line.start - 1 : 0)));
    GetTextMetrics(dc_, &metrics);
    int32_t height = metrics.tmHeight, ascent = metrics.tmAscent;
    for (size_t at = line.start; at < line.end; at = RunEnd(at, line.end)) {
      Use(StyleAt(at));
      GetTextMetrics(dc_, &metrics);
      height = std::max(height, metrics.tmHeight);
      ascent = std::max(ascent, metrics.tmAscent);
    }
    return {height, ascent};
  }

  const EditState& state() const { return state_; }

 private:
  HDC dc_;
  const EditState& state_;
  HGDIOBJ previous_ = 0, saved_ = 0;
  HFONT font_ = 0;
  int32_t current_ = -1;
};

struct LineBox {
  EditLine line;
  int32_t top, height, ascent;
};

// Where each line stands in the client area, the first line shown at the
// top (a single line centred vertically).
std::vector<LineBox> LayoutLines(HWND edit, TextPainter& painter, const std::string& text) {
  RECT client;
  GetClientRect(edit, &client);
  std::vector<LineBox> boxes;
  const std::vector<EditLine> lines = WinEditLines(text);
  int32_t top = kInset;
  for (size_t i = 0; i < lines.size(); ++i) {
    const auto [height, ascent] = painter.Metrics(text, lines[i]);
    boxes.push_back({lines[i], top, height, ascent});
    top += height;
  }
  if (!WinEditMultiline(edit)) {
    boxes[0].top = (client.bottom - boxes[0].height) / 2;
    return boxes;
  }
  const size_t first = std::min<size_t>(size_t(std::max(painter.state().firstLine, 0)), boxes.size() - 1);
  const int32_t shift = boxes[first].top - kInset;
  for (LineBox& box : boxes) box.top -= shift;
  return boxes;
}

// A line's left edge for the edit's alignment.
int32_t LineLeft(HWND edit, TextPainter& painter, const std::string& text, const EditLine& line) {
  RECT client;
  GetClientRect(edit, &client);
  switch (WinControlStyle(edit) & (ES_CENTER | ES_RIGHT)) {
    case ES_CENTER: return (client.right - painter.Width(text, line.start, line.end)) / 2;
    case ES_RIGHT: return client.right - kInset - painter.Width(text, line.start, line.end);
    default: return kInset - (WinEditMultiline(edit) ? 0 : painter.state().scrollX);
  }
}

// The offset on a line nearest to x.
size_t OffsetOnLine(HWND edit, TextPainter& painter, const std::string& text, const EditLine& line, int32_t x) {
  const int32_t left = LineLeft(edit, painter, text, line);
  size_t best = line.start;
  int32_t bestDistance = std::abs(x - left);
  for (size_t at = WinEditNext(text, line.start); at <= line.end && at > line.start; at = WinEditNext(text, at)) {
    const int32_t distance = std::abs(x - left - painter.Width(text, line.start, at));
    if (distance < bestDistance) bestDistance = distance, best = at;
    if (at >= line.end) break;
  }
  return best;
}

// The caret's x on its line.
int32_t CaretX(HWND edit, const std::string& text, size_t caret) {
  const HDC dc = GetDC(edit);
  int32_t x = 0;
  {
    TextPainter painter(edit, dc);
    const std::vector<EditLine> lines = WinEditLines(text);
    const EditLine& line = lines[WinEditLineOf(lines, caret)];
    x = LineLeft(edit, painter, text, line) + painter.Width(text, line.start, caret);
  }
  ReleaseDC(edit, dc);
  return x;
}

// A single left-aligned line scrolls sideways, as little as keeps the caret
// inside.
void ScrollCaretSideways(HWND edit) {
  EditState& state = WinEditState(edit);
  if (WinControlStyle(edit) & (ES_CENTER | ES_RIGHT)) {
    state.scrollX = 0;
    return;
  }
  const std::string text = WinControlText(edit);
  RECT client;
  GetClientRect(edit, &client);
  const HDC dc = GetDC(edit);
  {
    TextPainter painter(edit, dc);
    const int32_t caret = painter.Width(text, 0, state.caret);
    const int32_t room = std::max(client.right - 2 * kInset, 1);
    if (caret - state.scrollX > room) state.scrollX = caret - room;
    if (caret < state.scrollX) state.scrollX = caret;
    // No empty space is left at the right while there is text to show.
    state.scrollX = std::clamp(state.scrollX, 0, std::max(painter.Width(text, 0, text.size()) - room, 0));
    if (caret < state.scrollX) state.scrollX = caret;
  }
  ReleaseDC(edit, dc);
}

}  // namespace

// The offset nearest a client point.
size_t WinEditOffsetAt(HWND edit, POINT point) {
  const std::string text = WinControlText(edit);
  const HDC dc = GetDC(edit);
  size_t offset = 0;
  {
    TextPainter painter(edit, dc);
    const std::vector<LineBox> boxes = LayoutLines(edit, painter, text);
    size_t line = 0;
    while (line + 1 < boxes.size() && point.y >= boxes[line + 1].top) ++line;
    offset = OffsetOnLine(edit, painter, text, boxes[line].line, point.x);
  }
  ReleaseDC(edit, dc);
  return offset;
}

// Scrolls a multi-line edit so that the caret's line shows: up to it when
// it is above the first line shown, else down as little as brings its
// bottom inside.
void WinEditScrollCaretIntoView(HWND edit) {
  if (!WinEditMultiline(edit)) {
    ScrollCaretSideways(edit);
    return;
  }
  EditState& state = WinEditState(edit);
  const std::string text = WinControlText(edit);
  const std::vector<EditLine> lines = WinEditLines(text);
  const auto caretLine = int32_t(WinEditLineOf(lines, state.caret));
  if (caretLine <= state.firstLine) {
    state.firstLine = caretLine;
    return;
  }
  RECT client;
  GetClientRect(edit, &client);
  const int32_t room = client.bottom - 2 * kInset;
  const HDC dc = GetDC(edit);
  {
    TextPainter painter(edit, dc);
    int32_t height = 0, first = caretLine;
    // Walks up from the caret's line while the lines still fit, never above
    // the first line shown now.
    while (first >= state.firstLine) {
      height += painter.Metrics(text, lines[size_t(first)]).first;
      if (height > room && first < caretLine) break;
      --first;
    }
    state.firstLine = std::max(state.firstLine, first + 1);
  }
  ReleaseDC(edit, dc);
}

// The offset on the line above or below that sits nearest the caret's x.
size_t WinEditVertical(HWND edit, const std::string& text, size_t caret, int32_t lines) {
  const std::vector<EditLine> all = WinEditLines(text);
  const auto line = int32_t(WinEditLineOf(all, caret));
  const int32_t target = line + lines;
  if (target < 0) return 0;
  if (target >= int32_t(all.size())) return text.size();
  const int32_t x = CaretX(edit, text, caret);
  const HDC dc = GetDC(edit);
  size_t offset = 0;
  {
    TextPainter painter(edit, dc);
    offset = OffsetOnLine(edit, painter, text, all[size_t(target)], x);
  }
  ReleaseDC(edit, dc);
  return offset;
}

void WinEditPaint(HWND edit) {
  PAINTSTRUCT paint;
  const HDC dc = BeginPaint(edit, &paint);
  RECT client;
  GetClientRect(edit, &client);
  const EditState& state = WinEditState(edit);
  WinControlBox(dc, client, state.background, true);
  const std::string text = WinControlText(edit);
  const size_t from = std::min(state.anchor, state.caret), to = std::max(state.anchor, state.caret);
  const bool focused = GetFocus() == edit;
  {
    TextPainter painter(edit, dc);
    SetBkMode(dc, TRANSPARENT);
    for (const LineBox& box : LayoutLines(edit, painter, text)) {
      if (box.top + box.height < 0 || box.top > client.bottom) continue;
      int32_t x = LineLeft(edit, painter, text, box.line);
      if (focused && from < box.line.end + 1 && to > box.line.start && from != to) {
        const size_t start = std::max(from, box.line.start), end = std::min(to, box.line.end);
        const int32_t left = x + painter.Width(text, box.line.start, start);
        const RECT band{left, box.top, x + painter.Width(text, box.line.start, end) + (to > box.line.end ? 4 : 0),
                        box.top + box.height};
        WinControlBox(dc, band, kControlSelection, false);
      }
      for (size_t at = box.line.start; at < box.line.end;) {
        const size_t end = painter.RunEnd(at, box.line.end);
        const int32_t style = painter.StyleAt(at);
        painter.Use(style);
        TEXTMETRIC metrics{};
        GetTextMetrics(dc, &metrics);
        COLORREF colour = IsWindowEnabled(edit) ? kControlText : kControlPressed;
        if (style >= 0 && !state.styles[size_t(style)].autoColour) colour = state.styles[size_t(style)].colour;
        SetTextColor(dc, colour);
        const std::string shown = Shown(text, at, end);
        TextOut(dc, x, box.top + box.ascent - metrics.tmAscent, shown.c_str(), int32_t(shown.size()));
        x += painter.Width(text, at, end);
        at = end;
      }
      if (focused && state.caret >= box.line.start && state.caret <= box.line.end) {
        const int32_t caretX = LineLeft(edit, painter, text, box.line) + painter.Width(text, box.line.start, state.caret);
        MoveToEx(dc, caretX, box.top, nullptr);
        LineTo(dc, caretX, box.top + box.height);
      }
    }
  }
  EndPaint(edit, &paint);
}
