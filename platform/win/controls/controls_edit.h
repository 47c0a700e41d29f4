// The text-editing engine behind "Edit" and the rich edit. Inside the
// window layer only. The text itself is the window's text; a rich edit
// keeps beside it the style of every byte. Every change goes through
// WinEditReplace, which keeps the styles in step, records the undo step,
// scrolls the caret into view and tells the parent.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/win/gdi/gdi.h"
#include "platform/win/gdi/rich_text.h"
#include "platform/win/manager/win_types.h"

struct EditSnapshot {
  std::string text;
  std::vector<uint16_t> styleOf;
  size_t anchor = 0, caret = 0;
};

struct EditState {
  size_t anchor = 0, caret = 0;  // the selection runs between them
  size_t limit = 0;              // set on creation from kEditDefaultLimit
  int32_t firstLine = 0;         // the top line shown (multi-line)
  int32_t scrollX = 0;           // pixels scrolled off at the left (single line)
  bool dragging = false;
  HFONT font = 0;                // WM_SETFONT's, 0 for the context's own
  bool notifyChange = true;      // EN_CHANGE to the parent
  COLORREF background = 0;
  // Rich edits: each byte's index into the styles (index 0 the default).
  bool styled = false;
  std::vector<uint16_t> styleOf;
  std::vector<TextStyle> styles;
  int32_t insertionStyle = -1;  // set on an empty selection, until the caret moves
  // The RTF block last streamed in, given back as it came until an edit.
  std::string keptRtf;
  // Undo: the state before the last change; typing runs into one change.
  bool canUndo = false;
  bool typing = false;
  EditSnapshot undo;
};

// The edit's state (made on first use).
EditState& WinEditState(HWND edit);
// Replaces the bytes between from and to (kept off the middle of
// characters) by the text in the given style (-1: the style where it goes)
// as the user or the program asks; typing marks a typed character for the
// undo step. Cut to the limit. Returns false when nothing changed.
bool WinEditReplace(HWND edit, size_t from, size_t to, const std::string& text, int32_t style, bool typing);
// Sets the whole text, the caret at the start, the undo step dropped.
void WinEditSetContent(HWND edit, const StyledText& content);
StyledText WinEditContent(HWND edit);
uint16_t WinEditStyleIndex(EditState& state, const TextStyle& style);
void WinEditSelect(HWND edit, size_t anchor, size_t caret);
// Sends EN_CHANGE when the edit asks for it.
void WinEditChanged(HWND edit);
bool WinEditMultiline(HWND edit);
// The offset after the character at an offset (the text's end at most).
size_t WinEditNext(const std::string& text, size_t at);

// Lines: [start, end) of the text, end at its '\n' or at the text's end;
// there is always one.
struct EditLine {
  size_t start, end;
};
std::vector<EditLine> WinEditLines(const std::string& text);
size_t WinEditLineOf(const std::vector<EditLine>& lines, size_t offset);

// The view (platform/win/controls/controls_edit_view.cpp).
// The offset nearest a client point.
size_t WinEditOffsetAt(HWND edit, POINT point);
// The offset so many lines above (negative) or below the caret nearest its
// x; the text's start or end past the first or last line.
size_t WinEditVertical(HWND edit, const std::string& text, size_t caret, int32_t lines);
// Scrolls the caret into view: a multi-line edit by lines, a single
// left-aligned line sideways.
void WinEditScrollCaretIntoView(HWND edit);
void WinEditPaint(HWND edit);
