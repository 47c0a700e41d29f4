// The rich edit: the edit's engine with styles on, plus streaming, character
// formats, the event mask and the message filter. Streaming in reads the
// whole block before it changes anything, so a callback that fails halfway
// leaves the control as it was.
#include "platform/win/controls/richedit.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>

#include "platform/win/controls/controls_edit.h"
#include "platform/win/controls/controls_internal.h"
#include "platform/win/gdi/rich_text.h"
#include "platform/win/manager/paint.h"
#include "platform/win/manager/window.h"

namespace {

constexpr int32_t kStreamChunk = 4096;
constexpr size_t kExtendedDefaultLimit = 65536;
// A stream longer than this is cut: no note comes near it.
constexpr size_t kMaxStreamBytes = 64u << 20;

std::map<HWND, uint32_t>& EventMasks() {
  static std::map<HWND, uint32_t> masks;
  return masks;
}

// Filtered calls this for every message, so it uses find: operator[] would add an entry for each
// control, even after WM_NCDESTROY had erased it. No entry means no events are wanted.
uint32_t EventMask(HWND edit) {
  const auto found = EventMasks().find(edit);
  return found == EventMasks().end() ? 0 : found->second;
}

// Offers a key or mouse message to the parent; true when it ate it.
bool Filtered(HWND edit, UINT message, WPARAM wParam, LPARAM lParam) {
  const uint32_t mask = EventMask(edit);
  const bool key = message >= WM_KEYFIRST && message <= WM_KEYLAST;
  const bool mouse = message >= WM_MOUSEFIRST && message <= WM_MOUSELAST;
  if (!(key && (mask & ENM_KEYEVENTS)) && !(mouse && (mask & ENM_MOUSEEVENTS))) return false;
  MSGFILTER filter{};
  filter.msg = message;
  filter.wParam = wParam;
  filter.lParam = lParam;
  return WinControlNotifyParent(edit, &filter.nmhdr, EN_MSGFILTER) != 0;
}

LRESULT StreamIn(HWND edit, WPARAM format, EDITSTREAM* stream) {
  if (stream == nullptr || stream->pfnCallback == nullptr) return 0;
  std::string block;
  uint8_t buffer[kStreamChunk];
  stream->dwError = 0;
  // The size is tested before each read, so the block can pass the limit by less than one chunk.
  while (block.size() < kMaxStreamBytes) {
    int32_t moved = 0;
    stream->dwError = stream->pfnCallback(stream->dwCookie, buffer, kStreamChunk, &moved);
    // Nothing in the control has been touched yet, so returning here keeps its content.
    if (stream->dwError != 0) return 0;
    if (moved <= 0) break;
    // The callback's count is capped at the buffer size, so too large a count cannot read past the
    // buffer.
    block.append(reinterpret_cast<const char*>(buffer), size_t(std::min(moved, kStreamChunk)));
  }
  StyledText content;
  if (format & SF_RTF) {
    content = RtfRead(reinterpret_cast<const uint8_t*>(block.data()), block.size());
  } else {
    StyledTextAppend(&content, block, TextStyle{});
  }
  WinEditSetContent(edit, content);
  // Kept only while the control holds exactly what the block says.
  if ((format & SF_RTF) && WinControlText(edit) == content.text) WinEditState(edit).keptRtf = block;
  // Counts the bytes read from the callback, not the characters put in the control; for RTF the
  // two differ.
  return LRESULT(block.size());
}

// Sends the plain text, the RTF kept by StreamIn, or RTF written anew from the content. The kept
// block is preferred because it gives back byte for byte what was read.
LRESULT StreamOut(HWND edit, WPARAM format, EDITSTREAM* stream) {
  if (stream == nullptr || stream->pfnCallback == nullptr) return 0;
  const EditState& state = WinEditState(edit);
  std::string data;
  if (!(format & SF_RTF)) {
    data = WinControlText(edit);
  } else if (!state.keptRtf.empty()) {
    data = state.keptRtf;
  } else {
    data = RtfWrite(WinEditContent(edit));
  }
  size_t written = 0;
  stream->dwError = 0;
  // The callback may take less than it was offered, and the next call starts after what it took.
  // 10000 bytes taken in full go out as 4096, 4096 and 1808. An error or a count of 0 ends the
  // loop, and the result tells how much got out.
  while (written < data.size()) {
    const auto chunk = int32_t(std::min<size_t>(kStreamChunk, data.size() - written));
    int32_t moved = 0;
    stream->dwError =
        stream->pfnCallback(stream->dwCookie, reinterpret_cast<uint8_t*>(&data[written]), chunk, &moved);
    if (stream->dwError != 0 || moved <= 0) break;
    written += size_t(std::min(moved, chunk));
  }
  return LRESULT(written);
}

// Lays only the fields named in dwMask over a copy of the style, so one attribute can change
// across text of mixed styles.
TextStyle Applied(TextStyle style, const CHARFORMAT& format) {
  if (format.dwMask & CFM_BOLD) style.bold = (format.dwEffects & CFE_BOLD) != 0;
  if (format.dwMask & CFM_ITALIC) style.italic = (format.dwEffects & CFE_ITALIC) != 0;
  if (format.dwMask & CFM_UNDERLINE) style.underline = (format.dwEffects & CFE_UNDERLINE) != 0;
  if (format.dwMask & CFM_COLOR) {
    style.autoColour = (format.dwEffects & CFE_AUTOCOLOR) != 0;
    style.colour = format.crTextColor;
  }
  // The name may fill the array without a terminator, so the search stops at LF_FACESIZE.
  if (format.dwMask & CFM_FACE) style.face.assign(format.szFaceName, strnlen(format.szFaceName, LF_FACESIZE));
  // The height comes in twips, 20 to the point, so a tenth of it is half-points: 240 gives 24,
  // which is 12 points. Negative heights become 0.
  if (format.dwMask & CFM_SIZE) style.halfPoints = std::clamp(format.yHeight / 10, 0, 3276);
  return style;
}

void Describe(const TextStyle& style, CHARFORMAT* format) {
  format->dwEffects = (style.bold ? CFE_BOLD : 0) | (style.italic ? CFE_ITALIC : 0) |
                      (style.underline ? CFE_UNDERLINE : 0) | (style.autoColour ? CFE_AUTOCOLOR : 0);
  format->yHeight = style.halfPoints * 10;
  format->crTextColor = style.autoColour ? 0 : style.colour;
  std::memset(format->szFaceName, 0, LF_FACESIZE);
  // Copies at most one byte less than the array holds, so a zero set above ends the name.
  std::memcpy(format->szFaceName, style.face.data(), std::min<size_t>(style.face.size(), LF_FACESIZE - 1));
}

// The caret may stand before the anchor: anchor 9 and caret 4 give 4 and 9. The end is exclusive.
std::pair<size_t, size_t> Selected(const EditState& state) {
  return {std::min(state.anchor, state.caret), std::max(state.anchor, state.caret)};
}

LRESULT SetCharFormat(HWND edit, WPARAM scope, const CHARFORMAT* format) {
  if (format == nullptr) return 0;
  EditState& state = WinEditState(edit);
  if (scope == SCF_DEFAULT) {
    // Entry 0 is the default style. It is changed in place, so text whose index is 0 follows
    // without a change to styleOf.
    state.styles[0] = Applied(state.styles[0], *format);
  } else {
    auto [from, to] = Selected(state);
    if (scope & SCF_ALL) from = 0, to = state.styleOf.size();
    // With nothing selected, or SCF_ALL on an empty text, no character changes. The style waits in
    // insertionStyle, which GetCharFormat reports while the selection is empty, and keptRtf stays.
    if (from == to) {
      const uint16_t here = from > 0 && from <= state.styleOf.size() ? state.styleOf[from - 1] : 0;
      state.insertionStyle = WinEditStyleIndex(state, Applied(state.styles[here], *format));
      return 1;
    }
    // Each position starts from its own style, so making a partly italic run bold keeps the italic
    // where it was.
    for (size_t at = from; at < to && at < state.styleOf.size(); ++at)
      state.styleOf[at] = WinEditStyleIndex(state, Applied(state.styles[state.styleOf[at]], *format));
  }
  // The kept RTF lacks the new formatting; left in place, StreamOut would send the old one.
  state.keptRtf.clear();
  InvalidateRect(edit, nullptr, false);
  return 1;
}

// The selection's format; the mask keeps only what the whole selection
// shares.
LRESULT GetCharFormat(HWND edit, WPARAM scope, CHARFORMAT* format) {
  if (format == nullptr) return 0;
  const EditState& state = WinEditState(edit);
  auto [from, to] = Selected(state);
  // Starts with all six attributes and drops those that differ within the selection. The caller's
  // own dwMask is overwritten, not read.
  uint32_t mask = CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_COLOR | CFM_FACE | CFM_SIZE;
  // A waiting insertion style wins over the text around the caret; a negative index means there is
  // none.
  if (scope != SCF_DEFAULT && from == to && state.insertionStyle >= 0) {
    Describe(state.styles[size_t(state.insertionStyle)], format);
  } else if (scope == SCF_DEFAULT || state.styleOf.empty()) {
    Describe(state.styles[0], format);
  } else if (from == to) {
    // The caret takes the format of the character before it: caret 5 reads index 4. At 0 it reads
    // the first character, and the outer min keeps the index inside the text.
    Describe(state.styles[state.styleOf[std::min(from > 0 ? from - 1 : 0, state.styleOf.size() - 1)]], format);
  } else {
    const TextStyle& first = state.styles[state.styleOf[from]];
    for (size_t at = from + 1; at < to && at < state.styleOf.size(); ++at) {
      const TextStyle& other = state.styles[state.styleOf[at]];
      if (other.bold != first.bold) mask &= ~CFM_BOLD;
      if (other.italic != first.italic) mask &= ~CFM_ITALIC;
      if (other.underline != first.underline) mask &= ~CFM_UNDERLINE;
      if (other.autoColour != first.autoColour || other.colour != first.colour) mask &= ~CFM_COLOR;
      if (other.face != first.face) mask &= ~CFM_FACE;
      if (other.halfPoints != first.halfPoints) mask &= ~CFM_SIZE;
    }
    // The first character is described even where others differ: in a partly bold selection
    // CFE_BOLD follows that character while CFM_BOLD is missing from the mask, so callers should
    // read only what the mask names.
    Describe(first, format);
  }
  format->dwMask = mask;
  return LRESULT(mask);
}

// Alignment is kept as a window style, so it applies to the whole control and not to single
// paragraphs. Anything other than left, center or right is refused with 0.
LRESULT SetParaFormat(HWND edit, const PARAFORMAT* format) {
  if (format == nullptr || (format->dwMask & PFM_ALIGNMENT) == 0) return 0;
  uint32_t alignment = 0;
  switch (format->wAlignment) {
    case PFA_LEFT: alignment = ES_LEFT; break;
    case PFA_CENTER: alignment = ES_CENTER; break;
    case PFA_RIGHT: alignment = ES_RIGHT; break;
    default: return 0;
  }
  const auto style = uint32_t(GetWindowLongPtr(edit, GWL_STYLE));
  // ES_LEFT is 0, so the other two bits must be cleared first; setting bits alone could not bring
  // centered text back to the left.
  SetWindowLongPtr(edit, GWL_STYLE, LONG_PTR((style & ~(ES_CENTER | ES_RIGHT)) | alignment));
  InvalidateRect(edit, nullptr, false);
  return 1;
}

}  // namespace

LRESULT WinRichEditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam) {
  // Comes before the switch, so a key or click the parent ate never reaches the edit.
  if (Filtered(edit, message, wParam, lParam)) return 0;
  switch (message) {
    case WM_CREATE: {
      // The flags are set before WinEditProc handles the same message. Change notices stay off
      // until EM_SETEVENTMASK asks for them with ENM_CHANGE.
      EditState& state = WinEditState(edit);
      state.styled = true;
      state.notifyChange = false;
      break;
    }
    case WM_NCDESTROY: EventMasks().erase(edit); break;
    case EM_SETEVENTMASK: {
      const uint32_t previous = EventMask(edit);
      EventMasks()[edit] = uint32_t(lParam);
      WinEditState(edit).notifyChange = (uint32_t(lParam) & ENM_CHANGE) != 0;
      return LRESULT(previous);
    }
    case EM_GETEVENTMASK: return LRESULT(EventMask(edit));
    case EM_STREAMIN: return StreamIn(edit, wParam, reinterpret_cast<EDITSTREAM*>(lParam));
    case EM_STREAMOUT: return StreamOut(edit, wParam, reinterpret_cast<EDITSTREAM*>(lParam));
    case EM_SETCHARFORMAT: return SetCharFormat(edit, wParam, reinterpret_cast<const CHARFORMAT*>(lParam));
    case EM_GETCHARFORMAT: return GetCharFormat(edit, wParam, reinterpret_cast<CHARFORMAT*>(lParam));
    case EM_SETPARAFORMAT: return SetParaFormat(edit, reinterpret_cast<const PARAFORMAT*>(lParam));
    case EM_SETBKGNDCOLOR: {
      EditState& state = WinEditState(edit);
      const COLORREF previous = state.background;
      state.background = wParam != 0 ? GetSysColor(COLOR_WINDOW) : COLORREF(lParam);
      InvalidateRect(edit, nullptr, false);
      return LRESULT(previous);
    }
    case EM_EXLIMITTEXT:
      // Zero or less selects the default of 65536 rather than lifting the limit.
      WinEditState(edit).limit = lParam <= 0 ? kExtendedDefaultLimit : size_t(lParam);
      return 0;
    case EM_EXGETSEL: {
      const auto [from, to] = Selected(WinEditState(edit));
      if (auto* range = reinterpret_cast<CHARRANGE*>(lParam)) *range = CHARRANGE{int32_t(from), int32_t(to)};
      return 0;
    }
    case EM_EXSETSEL: {
      const auto* range = reinterpret_cast<const CHARRANGE*>(lParam);
      if (range == nullptr) return 0;
      // The edit does the selecting, and the end is then read back from its state, so the answer
      // is where the selection really ends, which need not be cpMax.
      WinEditProc(edit, EM_SETSEL, WPARAM(range->cpMin), LPARAM(range->cpMax));
      return LRESULT(Selected(WinEditState(edit)).second);
    }
    default: break;
  }
  return WinEditProc(edit, message, wParam, lParam);
}
