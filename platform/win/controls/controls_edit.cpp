// The "Edit" class: the text is the window's text; a caret and a selection
// (byte offsets that never split a UTF-8 character) move with the arrows,
// Home, End, Up and Down, Shift extending the selection, and with the mouse
// pressed and dragged. Typed characters replace the selection, Backspace and
// Delete remove it or the character beside the caret, Ctrl+X, C, V, A and Z
// cut, copy, paste, select all and undo through the clipboard. Every change
// of the text tells the parent EN_CHANGE. How the text is laid out, drawn
// and scrolled is platform/win/controls/controls_edit_view.cpp.
#include "platform/win/controls/controls_edit.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "platform/memory.h"
#include "platform/text.h"
#include "platform/win/backend/clipboard.h"
#include "platform/win/controls/controls.h"
#include "platform/win/controls/controls_internal.h"
#include "platform/win/dialogs/dialog.h"
#include "platform/win/gdi/gdi.h"
#include "platform/win/manager/activation.h"
#include "platform/win/manager/input.h"
#include "platform/win/manager/message.h"
#include "platform/win/manager/paint.h"
#include "platform/win/manager/win_keys.h"
#include "platform/win/manager/win_messages.h"
#include "platform/win/manager/window.h"

namespace {

// One state per edit window, made on first use by WinEditState and erased at WM_NCDESTROY. A
// std::map keeps references to an entry valid while other edits come and go, so the functions here
// may hold an EditState& across calls.
std::map<HWND, EditState>& Edits() {
  static std::map<HWND, EditState> edits;
  return edits;
}

bool ReadOnly(HWND edit) { return (WinControlStyle(edit) & ES_READONLY) != 0; }

// UTF-8 continuation bytes have the form 10xxxxxx. Of the two bytes of "é", C3 A9, only A9 masks
// to 0x80.
bool Continuation(char byte) { return (uint8_t(byte) & 0xC0) == 0x80; }

// Steps back one byte, then on over continuation bytes to the lead byte. In "aé" (3 bytes) offset
// 3 goes by way of 2 to 1. At offset 0 it stays there.
size_t Previous(const std::string& text, size_t at) {
  if (at == 0) return 0;
  do --at;
  while (at > 0 && Continuation(text[at]));
  return at;
}

// Keeps an offset inside the text and off the middle of a character.
size_t Fit(const std::string& text, size_t at) {
  // Clamping first lets callers pass std::string::npos for the end of the text. Offset 1 in "é"
  // moves back to 0.
  at = std::min(at, text.size());
  while (at > 0 && at < text.size() && Continuation(text[at])) --at;
  return at;
}

// Text that comes in: lines end in '\n' alone, and a single-line edit
// keeps only its first line.
std::string Incoming(HWND edit, const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      // The '\r' of a "\r\n" pair is dropped and its '\n' copied on the next turn; a lone '\r'
      // becomes '\n' itself. "a\r\nb\rc" gives "a\nb\nc".
      if (i + 1 < text.size() && text[i + 1] == '\n') continue;
      out += '\n';
    } else {
      out += text[i];
    }
  }
  // Without a '\n' find gives npos, and substr then keeps the whole text.
  if (!WinEditMultiline(edit)) out = out.substr(0, out.find('\n'));
  return out;
}

// The caret may lie before the anchor, so the two are put in order here. An equal pair means that
// nothing is selected.
std::pair<size_t, size_t> Selection(const EditState& state) {
  return {std::min(state.anchor, state.caret), std::max(state.anchor, state.caret)};
}

// WinEditLines: [start, end) of the text, end at the '\n' or the text's end.
void Redraw(HWND edit) { InvalidateRect(edit, nullptr, false); }

// Keeps the single undo step. It must run before the text, styles or selection change, as it
// records them as they stand.
void Snapshot(HWND edit, EditState& state, bool typing) {
  // Typing "abc" in one run keeps the snapshot from before the "a", so one undo removes all three.
  // canUndo is tested too because EM_EMPTYUNDOBUFFER clears it and leaves typing set; the next
  // character then needs a new snapshot.
  if (typing && state.typing && state.canUndo) return;  // the run of typing goes on
  state.undo = EditSnapshot{WinControlText(edit), state.styleOf, state.anchor, state.caret};
  state.canUndo = true;
  state.typing = typing;
}

// The text and styles stored, the selection set, the parent told.
void EditStore(HWND edit, const std::string& text) {
  // Callers set styleOf, anchor and caret first, since the scrolling and the parent's EN_CHANGE
  // handler work on the finished state. The text goes straight to DefWindowProc: a WM_SETTEXT sent
  // to the edit would reach WinEditSetContent, which drops the undo step and calls this function
  // again.
  DefWindowProc(edit, WM_SETTEXT, 0, LPARAM(text.c_str()));
  WinEditState(edit).keptRtf.clear();
  WinEditScrollCaretIntoView(edit);
  Redraw(edit);
  WinEditChanged(edit);
}

void Undo(HWND edit) {
  EditState& state = WinEditState(edit);
  if (!state.canUndo) return;
  // Undoing twice gives the change back, as the undo step then holds it.
  EditSnapshot current{WinControlText(edit), state.styleOf, state.anchor, state.caret};
  // After the swap the names change roles: current holds the step to restore, and state.undo what
  // was on screen until now.
  std::swap(state.undo, current);
  state.styleOf = current.styleOf;
  state.anchor = current.anchor;
  state.caret = current.caret;
  // Ends the run, so that the next typed character takes its own snapshot instead of keeping the
  // one just swapped in.
  state.typing = false;
  EditStore(edit, current.text);
}

void CopySelection(HWND edit) {
  const EditState& state = WinEditState(edit);
  const auto [from, to] = Selection(state);
  // With nothing selected the clipboard keeps what it has.
  if (from == to) return;
  const std::string text = WinControlText(edit).substr(from, to - from);
  Handle block = 0;
  // The extra byte takes in the terminating NUL, which CF_TEXT data ends with.
  if (TbHandleFromBytes(text.c_str(), &block, int32_t(text.size() + 1)) != 0) return;
  if (!OpenClipboard(edit)) {
    TbHandleDispose(block);
    return;
  }
  EmptyClipboard();
  // Once SetClipboardData succeeds the clipboard owns the block, so it is disposed of here only on
  // failure.
  if (SetClipboardData(CF_TEXT, block) == 0) TbHandleDispose(block);
  CloseClipboard();
}

// The style of -1 leaves the choice of style to WinEditReplace.
void ReplaceSelection(HWND edit, const std::string& text, bool typing) {
  const auto [from, to] = Selection(WinEditState(edit));
  WinEditReplace(edit, from, to, text, -1, typing);
}

void Paste(HWND edit) {
  if (!OpenClipboard(edit)) return;
  std::string text;
  if (const Handle block = GetClipboardData(CF_TEXT)) {
    int32_t size = 0;
    const auto* bytes = static_cast<const char*>(TbHandleDerefSized(block, &size));
    // The bytes are copied before the clipboard closes, as the block belongs to it. strnlen stops
    // at the first NUL or at the block's end, so a block without a NUL is not read past its size.
    if (bytes != nullptr) text.assign(bytes, strnlen(bytes, size_t(size)));
  }
  CloseClipboard();
  if (!text.empty()) ReplaceSelection(edit, text, false);
}

// Other control characters match no branch and are dropped, such as the 0x03 that Ctrl+C produces
// besides its key message.
void EditCharacter(HWND edit, uint32_t character) {
  if (ReadOnly(edit)) return;
  EditState& state = WinEditState(edit);
  if (character == '\b') {
    const auto [from, to] = Selection(state);
    // At the start of the text Previous gives 0, the range is empty and WinEditReplace changes
    // nothing.
    WinEditReplace(edit, from == to ? Previous(WinControlText(edit), from) : from, to, "", -1, false);
  } else if (character == '\r' || character == '\n') {
    if (WinEditMultiline(edit)) ReplaceSelection(edit, "\n", true);
  } else if (character == '\t' || (character >= 0x20 && character != 0x7F)) {
    if (character == '\t' && !WinEditMultiline(edit)) return;
    std::string typed;
    TextAppendUtf8(char32_t(character), &typed);
    ReplaceSelection(edit, typed, true);
  }
}

// The commands go out as messages, so the read-only checks in WinEditProc hold for the keys as
// well.
bool Shortcut(HWND edit, int32_t key) {
  switch (key) {
    case 'X': SendMessage(edit, WM_CUT, 0, 0); return true;
    case 'C': SendMessage(edit, WM_COPY, 0, 0); return true;
    case 'V': SendMessage(edit, WM_PASTE, 0, 0); return true;
    case 'Z': SendMessage(edit, WM_UNDO, 0, 0); return true;
    case 'A': WinEditSelect(edit, 0, WinControlText(edit).size()); return true;
    default: return false;
  }
}

void EditKey(HWND edit, int32_t key) {
  // A Ctrl key that is no shortcut goes on below, which is how Ctrl+Home, Ctrl+End and Ctrl+Insert
  // get through.
  if ((GetKeyState(VK_CONTROL) & 0x8000) != 0 && Shortcut(edit, key)) return;
  const std::string text = WinControlText(edit);
  const EditState state = WinEditState(edit);
  const bool extend = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
  const bool whole = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
  const auto [from, to] = Selection(state);
  const std::vector<EditLine> lines = WinEditLines(text);
  const EditLine& line = lines[WinEditLineOf(lines, state.caret)];
  size_t caret = state.caret;
  switch (key) {
    // Without Shift a selection collapses to the side of the arrow and the caret goes no further:
    // with 2 to 5 selected, Left gives 2 and Right gives 5.
    case VK_LEFT: caret = extend || from == to ? Previous(text, state.caret) : from; break;
    case VK_RIGHT: caret = extend || from == to ? WinEditNext(text, state.caret) : to; break;
    case VK_HOME: caret = whole ? 0 : line.start; break;
    case VK_END: caret = whole ? text.size() : line.end; break;
    case VK_UP:
    case VK_DOWN:
      if (!WinEditMultiline(edit)) return;
      caret = WinEditVertical(edit, text, state.caret, key == VK_UP ? -1 : 1);
      break;
    case VK_DELETE:
      if (ReadOnly(edit)) return;
      // Shift+Delete cuts when something is selected; otherwise it deletes like plain Delete.
      if (extend && from != to) {
        SendMessage(edit, WM_CUT, 0, 0);
        return;
      }
      WinEditReplace(edit, from, from == to ? WinEditNext(text, to) : to, "", -1, false);
      return;
    case VK_INSERT:
      if (extend) SendMessage(edit, WM_PASTE, 0, 0);
      if (whole) SendMessage(edit, WM_COPY, 0, 0);
      return;
    default: return;
  }
  // With Shift the anchor stays and the selection stretches to the new caret; without it both ends
  // meet there.
  WinEditSelect(edit, extend ? state.anchor : caret, caret);
  WinEditScrollCaretIntoView(edit);
}

LRESULT LineQuery(HWND edit, UINT message, WPARAM wParam) {
  const std::string text = WinControlText(edit);
  const std::vector<EditLine> lines = WinEditLines(text);
  const EditState& state = WinEditState(edit);
  switch (message) {
    case EM_GETLINECOUNT: return LRESULT(lines.size());
    case EM_LINEINDEX: {
      // A negative index asks for the caret's line; one past the last line gives -1.
      const auto line = intptr_t(wParam) < 0 ? WinEditLineOf(lines, state.caret) : size_t(wParam);
      return line < lines.size() ? LRESULT(lines[line].start) : -1;
    }
    case EM_LINELENGTH: {
      if (intptr_t(wParam) < 0) {
        // The unselected part of the lines the selection touches.
        const auto [from, to] = Selection(state);
        const EditLine& first = lines[WinEditLineOf(lines, from)];
        const EditLine& last = lines[WinEditLineOf(lines, to)];
        // In "hello\nworld" with 2 to 8 selected, 2 bytes stand before the selection and 11 - 8 =
        // 3 after it, so the answer is 5.
        return LRESULT((from - first.start) + (last.end - to));
      }
      // wParam is a character offset here, not a line number, and one past the end counts as the
      // end.
      const EditLine& line = lines[WinEditLineOf(lines, std::min<size_t>(wParam, text.size()))];
      return LRESULT(line.end - line.start);
    }
    case EM_LINEFROMCHAR:
      return LRESULT(WinEditLineOf(lines, intptr_t(wParam) < 0 ? std::min(state.anchor, state.caret) : size_t(wParam)));
    default: return 0;
  }
}

LRESULT DialogCode(HWND edit, WPARAM key) {
  LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
  if (!WinEditMultiline(edit)) return code;
  // Tab, Escape and, without ES_WANTRETURN, Return are left to the dialog for moving the focus and
  // pressing its buttons. A query with no key (0) claims all keys.
  const bool ownKey = key != VK_TAB && key != VK_ESCAPE && (key != VK_RETURN || (WinControlStyle(edit) & ES_WANTRETURN));
  return ownKey ? code | DLGC_WANTALLKEYS : code;
}

}  // namespace

bool WinEditMultiline(HWND edit) { return (WinControlStyle(edit) & ES_MULTILINE) != 0; }

// The counterpart of Previous: from 0 in "é" it goes to 2, and at or past the end it gives the
// text's size.
size_t WinEditNext(const std::string& text, size_t at) {
  if (at >= text.size()) return text.size();
  do ++at;
  while (at < text.size() && Continuation(text[at]));
  return at;
}

EditState& WinEditState(HWND edit) {
  auto found = Edits().find(edit);
  if (found != Edits().end()) return found->second;
  EditState& state = Edits()[edit];
  state.limit = kEditDefaultLimit;
  state.background = kControlField;
  // Style 0 exists from the start. WinEditContent looks it up for unstyled text, and
  // WinEditStyleIndex falls back to it.
  state.styles.push_back(TextStyle{});
  return state;
}

// Gives the index of an equal style or appends a new one. Appending leaves the indices already
// held in styleOf and in the undo snapshot valid.
uint16_t WinEditStyleIndex(EditState& state, const TextStyle& style) {
  const auto found = std::find(state.styles.begin(), state.styles.end(), style);
  if (found != state.styles.end()) return uint16_t(found - state.styles.begin());
  // styleOf holds 16-bit indices; a full table gives the default style instead of an index that
  // would wrap.
  if (state.styles.size() >= UINT16_MAX) return 0;
  state.styles.push_back(style);
  return uint16_t(state.styles.size() - 1);
}

void WinEditSelect(HWND edit, size_t anchor, size_t caret) {
  const std::string text = WinControlText(edit);
  EditState& state = WinEditState(edit);
  state.anchor = Fit(text, anchor);
  state.caret = Fit(text, caret);
  // Moving the selection drops the style set for the next insertion and ends the run of typing, so
  // later typing becomes an undo step of its own.
  state.insertionStyle = -1;
  state.typing = false;
  Redraw(edit);
}

void WinEditChanged(HWND edit) {
  if (WinEditState(edit).notifyChange) WinControlNotify(edit, EN_CHANGE);
}

// Typing, pasting, cutting and deleting all come through here. It replaces [from, to) and returns
// false if nothing was there to change; a negative style means that one is picked below.
bool WinEditReplace(HWND edit, size_t from, size_t to, const std::string& incoming, int32_t style, bool typing) {
  std::string text = WinControlText(edit);
  EditState& state = WinEditState(edit);
  from = Fit(text, from);
  to = std::max(from, Fit(text, to));
  std::string insert = Incoming(edit, incoming);
  // The limit counts bytes, and those being replaced are free again: with a limit of 10, 9 bytes
  // of text and 2 replaced, room is 10 - 7 = 3. The inner min keeps the unsigned subtraction from
  // wrapping when the text is already over the limit.
  const size_t room = state.limit - std::min(state.limit, text.size() - (to - from));
  if (insert.size() > room) {
    // Fit cuts between characters: with room for 1 byte, "é" is left out whole.
    insert.resize(Fit(insert, room));
    WinControlNotify(edit, EN_MAXTEXT);
  }
  // Returning before Snapshot keeps the earlier undo step when nothing changes.
  if (from == to && insert.empty()) return false;
  if (style < 0) style = state.insertionStyle;
  // With no style given or set for the next insertion, new text takes that of the byte before it
  // or, at the start, of the first byte.
  if (style < 0 && state.styled && !state.styleOf.empty())
    style = state.styleOf[from > 0 ? from - 1 : std::min(from, state.styleOf.size() - 1)];
  Snapshot(edit, state, typing);
  text.replace(from, to - from, insert);
  if (state.styled) {
    // styleOf has one entry for each byte of the text, so it gets the same erase and insert as the
    // text.
    state.styleOf.erase(state.styleOf.begin() + ptrdiff_t(from), state.styleOf.begin() + ptrdiff_t(to));
    state.styleOf.insert(state.styleOf.begin() + ptrdiff_t(from), insert.size(), uint16_t(std::max(style, 0)));
  }
  state.anchor = state.caret = from + insert.size();
  EditStore(edit, text);
  return true;
}

void WinEditSetContent(HWND edit, const StyledText& content) {
  EditState& state = WinEditState(edit);
  const std::string text = Incoming(edit, content.text);
  state.styleOf.assign(text.size(), 0);
  // Run lengths count the bytes of content.text. If Incoming changed the text they would no longer
  // line up, so it all keeps style 0.
  if (state.styled && text == content.text) {
    size_t at = 0;
    for (const TextRun& run : content.runs) {
      const uint16_t index = WinEditStyleIndex(state, run.style);
      // Runs longer than the text are clipped: for 5 bytes, runs of 3 and 4 fill 3 and then 2.
      std::fill_n(state.styleOf.begin() + ptrdiff_t(at), std::min(run.length, text.size() - at), index);
      at = std::min(text.size(), at + run.length);
    }
  }
  if (!state.styled) state.styleOf.clear();
  state.anchor = state.caret = 0;
  state.firstLine = 0;
  // The undo step belongs to the replaced content and goes with it.
  state.canUndo = state.typing = false;
  state.insertionStyle = -1;
  EditStore(edit, text);
}

// Joins neighbouring bytes of equal style into runs: "abc" with styles 0, 0, 1 gives "ab" and "c".
// Unstyled text comes out as one run of style 0.
StyledText WinEditContent(HWND edit) {
  const EditState& state = WinEditState(edit);
  const std::string text = WinControlText(edit);
  StyledText content;
  for (size_t at = 0; at < text.size();) {
    const uint16_t style = state.styled && at < state.styleOf.size() ? state.styleOf[at] : 0;
    size_t end = at + 1;
    while (end < text.size() && (state.styled && end < state.styleOf.size() ? state.styleOf[end] : 0) == style) ++end;
    StyledTextAppend(&content, text.substr(at, end - at), state.styles[style]);
    at = end;
  }
  return content;
}

LRESULT WinEditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE: {
      EditState& state = WinEditState(edit);
      const std::string text = Incoming(edit, WinControlText(edit));
      // Stored directly, so that creating the edit sends no EN_CHANGE.
      DefWindowProc(edit, WM_SETTEXT, 0, LPARAM(text.c_str()));
      if (state.styled) state.styleOf.assign(text.size(), 0);
      state.anchor = state.caret = WinEditMultiline(edit) ? 0 : text.size();
      return 0;
    }
    case WM_NCDESTROY: Edits().erase(edit); break;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: WinEditPaint(edit); return 0;
    case WM_GETDLGCODE: return DialogCode(edit, wParam);
    case WM_SETFONT:
      WinEditState(edit).font = HFONT(wParam);
      if (LOWORD(uintptr_t(lParam)) != 0) Redraw(edit);
      return 0;
    case WM_GETFONT: return LRESULT(WinEditState(edit).font);
    case WM_SETTEXT: {
      StyledText content;
      if (lParam != 0) content.text = reinterpret_cast<const char*>(lParam);
      WinEditSetContent(edit, content);
      // Measured on the stored text, which Incoming may have made shorter than the one passed in.
      const size_t end = WinEditMultiline(edit) ? 0 : WinControlText(edit).size();
      WinEditSelect(edit, end, end);
      return 1;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      Redraw(edit);
      WinControlNotify(edit, message == WM_SETFOCUS ? EN_SETFOCUS : EN_KILLFOCUS);
      return 0;
    case WM_LBUTTONDOWN: {
      if (GetFocus() != edit) SetFocus(edit);
      const size_t at = WinEditOffsetAt(edit, {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      const EditState& state = WinEditState(edit);
      WinEditSelect(edit, (wParam & MK_SHIFT) != 0 ? state.anchor : at, at);
      WinEditState(edit).dragging = true;
      SetCapture(edit);
      return 0;
    }
    case WM_MOUSEMOVE: {
      EditState& state = WinEditState(edit);
      if (!state.dragging) return 0;
      const size_t at = WinEditOffsetAt(edit, {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      if (at != state.caret) WinEditSelect(edit, state.anchor, at);
      WinEditScrollCaretIntoView(edit);
      return 0;
    }
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED:
      if (WinEditState(edit).dragging) {
        // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED back here; that second pass
        // then finds nothing to do.
        WinEditState(edit).dragging = false;
        if (GetCapture() == edit) ReleaseCapture();
      }
      return 0;
    case WM_MOUSEWHEEL: {
      if (!WinEditMultiline(edit)) break;
      EditState& state = WinEditState(edit);
      const auto lines = int32_t(WinEditLines(WinControlText(edit)).size());
      // Only whole notches count: a delta of 120 scrolls kWheelLines, one of 60 nothing. Turning
      // the wheel forward is positive and lowers firstLine.
      const int32_t steps = int16_t(HIWORD(wParam)) / WHEEL_DELTA * kWheelLines;
      state.firstLine = std::clamp(state.firstLine - steps, 0, lines - 1);
      Redraw(edit);
      return 0;
    }
    case WM_CHAR: EditCharacter(edit, uint32_t(wParam)); return 0;
    case WM_KEYDOWN: EditKey(edit, int32_t(wParam)); return 0;
    case WM_COPY: CopySelection(edit); return 0;
    case WM_CUT:
      // A read-only edit does not even copy on WM_CUT; WM_COPY still works there.
      if (ReadOnly(edit)) return 0;
      CopySelection(edit);
      [[fallthrough]];
    case WM_CLEAR:
      if (!ReadOnly(edit)) ReplaceSelection(edit, "", false);
      return 0;
    case WM_PASTE:
      if (!ReadOnly(edit)) Paste(edit);
      return 0;
    case WM_UNDO:
    case EM_UNDO:
      if (!WinEditState(edit).canUndo) return 0;
      Undo(edit);
      return 1;
    case EM_CANUNDO: return WinEditState(edit).canUndo ? 1 : 0;
    case EM_EMPTYUNDOBUFFER: WinEditState(edit).canUndo = false; return 0;
    case EM_REPLACESEL:
      if (lParam != 0) ReplaceSelection(edit, reinterpret_cast<const char*>(lParam), false);
      // A wParam of 0 marks the replacement as one that can't be undone, so the step just recorded
      // is given up.
      if (wParam == 0) WinEditState(edit).canUndo = false;
      return 0;
    // Zero stands for the largest limit. Text already longer is not cut; the limit bears on later
    // replacements.
    case EM_LIMITTEXT: WinEditState(edit).limit = wParam == 0 ? 0x7FFFFFFE : size_t(wParam); return 0;
    case EM_GETLIMITTEXT: return LRESULT(WinEditState(edit).limit);
    case EM_SETREADONLY: {
      const uint32_t style = WinControlStyle(edit);
      SetWindowLongPtr(edit, GWL_STYLE, LONG_PTR(wParam != 0 ? style | ES_READONLY : style & ~ES_READONLY));
      return 1;
    }
    case EM_SCROLLCARET: WinEditScrollCaretIntoView(edit); Redraw(edit); return 1;
    case EM_GETFIRSTVISIBLELINE: return WinEditMultiline(edit) ? WinEditState(edit).firstLine : 0;
    case EM_GETLINECOUNT:
    case EM_LINEINDEX:
    case EM_LINELENGTH:
    case EM_LINEFROMCHAR: return LineQuery(edit, message, wParam);
    case EM_GETSEL: {
      const auto [from, to] = Selection(WinEditState(edit));
      if (wParam != 0) *reinterpret_cast<uint32_t*>(wParam) = uint32_t(from);
      if (lParam != 0) *reinterpret_cast<uint32_t*>(lParam) = uint32_t(to);
      // The packed result has 16 bits for each end, so an offset of 70000 reads 65535 there; the
      // pointers receive 32-bit values.
      return LRESULT(MAKELPARAM(int32_t(std::min<size_t>(from, 0xFFFF)), int32_t(std::min<size_t>(to, 0xFFFF))));
    }
    case EM_SETSEL: {
      // A start of -1 drops the selection; an end of -1 selects to the end.
      const auto start = int32_t(wParam), end = int32_t(lParam);
      const EditState& state = WinEditState(edit);
      if (start < 0) {
        WinEditSelect(edit, state.caret, state.caret);
      } else {
        // start becomes the anchor and end the caret, so a start beyond the end selects backwards.
        // WinEditSelect brings npos down to the text's size.
        WinEditSelect(edit, size_t(start), end < 0 ? std::string::npos : size_t(end));
      }
      return 0;
    }
    default: break;
  }
  return DefWindowProc(edit, message, wParam, lParam);
}
