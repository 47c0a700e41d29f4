// The search fields. One subclass routine serves a field and its button:
// the field hands wheel turns on to the Plug-Ins window and draws the
// button (its child) on WM_DRAWITEM; the button tracks the pointer for its
// hover colour and empties the field when clicked.
#include "windows/search_fields.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "core/pascal_strings.h"
#include "core/ui_hooks.h"
#include "platform/text.h"
#include "platform/win/controls/controls.h"
#include "platform/win/manager/activation.h"
#include "platform/win/manager/input.h"
#include "platform/win/manager/message.h"
#include "platform/win/manager/paint.h"
#include "platform/win/manager/win_messages.h"
#include "platform/win/manager/window.h"
#include "ui/toolkit/port_windows.h"
#include "ui/window_creation.h"
#include "ui/window_hooks.h"
#include "ui/window_records.h"

// Builds rich-edit search fields that are children of the frame but are placed over the window
// they search. CreateSearchField makes a hidden field with its button and routes both through
// SearchFieldSubclassProc, which finds their shared record in Fields(); PlaceSearchField then
// positions, shows or hides the field. An empty field holds a placeholder as real text, so code
// that wants the search must read it through GetEditTextUnlessPlaceholder. The record lives from
// creation until the field's WM_NCDESTROY, which also clears the global handles.
HWND gPluginSearchField = 0;
HWND gJukeboxSearchField = 0;

namespace {

constexpr int32_t kFieldX = 400, kFieldY = 6, kFieldWidth = 195, kFieldHeight = 26;
// The button ends where the field's width does: 163 + 32 = 195.
constexpr int32_t kButtonX = 163, kButtonWidth = 32;
constexpr int32_t kFieldRightMargin = 205;
constexpr uint32_t kHoverMs = 1;
constexpr int32_t kPlaceholderCapacity = 256;

// One record for each field. The two procedures are the ones the controls had before subclassing,
// and messages not fully handled here must be passed on to them.
struct SearchField {
  WNDPROC fieldProc = nullptr;
  WNDPROC buttonProc = nullptr;
  HWND button = 0;
  bool hover = false, pressed = false;
  bool showsMagnifier = true;  // what the button shows now
};

// A std::map keeps its elements in place, so a reference to one record stays valid when another
// field is added. Only erasing the record itself ends it.
std::map<HWND, SearchField>& Fields() {
  static std::map<HWND, SearchField> fields;
  return fields;
}

// The field a window belongs to: itself or its button's parent.
HWND FieldOf(HWND window) {
  // Tested with count because operator[] would add an empty record for any window asked about.
  if (Fields().count(window) != 0) return window;
  const HWND parent = GetParent(window);
  return Fields().count(parent) != 0 && Fields()[parent].button == window ? parent : 0;
}

// The messages after which the field's text may differ.
bool ChangesText(UINT message) {
  switch (message) {
    case WM_CHAR:
    // A rich edit control acts on Delete and on keyboard shortcuts at key down, without a WM_CHAR
    // for each of them, so both messages are watched.
    case WM_KEYDOWN:
    case WM_SETTEXT:
    case WM_CUT:
    case WM_PASTE:
    case WM_CLEAR:
    case WM_UNDO:
    case EM_UNDO:
    case EM_REPLACESEL:
    case EM_STREAMIN: return true;
    default: return false;
  }
}

// The placeholder is real text in the control, so a length of 0 alone would not recognise a field
// without a search.
bool WantsMagnifier(HWND field) { return GetWindowTextLength(field) == 0 || ShowsPlaceholder(field); }

void DrawButton(HWND field, const DRAWITEMSTRUCT& item) {
  const SearchField& state = Fields()[field];
  const HBRUSH face = CreateSolidBrush(state.hover ? kSearchButtonHover : kSearchButtonFace);
  FillRect(item.hDC, &item.rcItem, face);
  DeleteObject(face);
  const HBITMAP bitmap = LoadAppBitmap(WantsMagnifier(field) ? kMagnifierBitmap : kClearBitmap);
  // Without the bitmap the button is still painted, as a plain face in its hover or normal colour.
  if (bitmap == 0) return;
  BITMAP size{};
  GetObject(bitmap, sizeof size, &size);
  const HDC source = CreateCompatibleDC(item.hDC);
  const HGDIOBJ previous = SelectObject(source, bitmap);
  // Centres the bitmap: one 16 pixels wide in a 32 pixel button starts 8 pixels from the left.
  const int32_t x = item.rcItem.left + (item.rcItem.right - item.rcItem.left - size.bmWidth) / 2;
  const int32_t y = item.rcItem.top + (item.rcItem.bottom - item.rcItem.top - size.bmHeight) / 2;
  // White pixels of the bitmap are left out, so the face colour painted above shows through.
  TransparentBlt(item.hDC, x, y, size.bmWidth, size.bmHeight, source, 0, 0, size.bmWidth, size.bmHeight,
                 RGB(255, 255, 255));
  // The bitmap must be selected out of the DC before it can be deleted.
  SelectObject(source, previous);
  DeleteDC(source);
  DeleteObject(bitmap);
}

LRESULT FieldMessage(HWND field, UINT message, WPARAM wParam, LPARAM lParam) {
  SearchField& state = Fields()[field];
  // Copied out of the record because WM_NCDESTROY erases that record before making the call that
  // needs the procedure.
  const WNDPROC proc = state.fieldProc;
  switch (message) {
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL:
      if (gPluginsWindow != nullptr && gPluginsWindow->window != 0)
        gWindowProcedures.ChildWindowMessage(gPluginsWindow->window, message, wParam, lParam, false);
      // The wheel message also goes on to the field's own procedure below.
      break;
    case WM_DRAWITEM: {
      const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      // Owner-drawn controls ask their parent to paint them, so the button's request arrives at
      // the field. Requests from other controls take the normal path.
      if (item != nullptr && item->hwndItem == state.button) {
        DrawButton(field, *item);
        return 1;
      }
      break;
    }
    case WM_NCDESTROY: {
      // From here on `state` refers to nothing and must not be used.
      Fields().erase(field);
      if (gPluginSearchField == field) gPluginSearchField = 0;
      if (gJukeboxSearchField == field) gJukeboxSearchField = 0;
      return CallWindowProc(proc, field, message, wParam, lParam);
    }
    default: break;
  }
  const LRESULT result = CallWindowProc(proc, field, message, wParam, lParam);
  // The button follows the text: a magnifier while there is no search.
  if (ChangesText(message) && Fields().count(field) != 0) {
    // Looked up again because the record may have been erased while the original procedure ran.
    SearchField& after = Fields()[field];
    const bool magnifier = WantsMagnifier(field);
    // Repaints only when the picture changes: the first letter typed switches to the clear bitmap,
    // and the second causes no redraw.
    if (magnifier != after.showsMagnifier && after.button != 0) {
      after.showsMagnifier = magnifier;
      InvalidateRect(after.button, nullptr, false);
    }
  }
  return result;
}

LRESULT ButtonMessage(HWND field, HWND button, UINT message, WPARAM wParam, LPARAM lParam) {
  SearchField& state = Fields()[field];
  switch (message) {
    case WM_MOUSEMOVE: {
      // A tracking request is used up by the message it produces, so each move asks again. The 1
      // ms hover time makes the colour follow the pointer almost at once.
      TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_HOVER | TME_LEAVE, button, kHoverMs};
      TrackMouseEvent(&track);
      break;
    }
    case WM_MOUSEHOVER:
    case WM_MOUSELEAVE:
      state.hover = message == WM_MOUSEHOVER;
      // A press dragged off the button is no click, so a later release
      // brought over it must not empty the field.
      if (message == WM_MOUSELEAVE) state.pressed = false;
      InvalidateRect(button, nullptr, false);
      return 0;
    case WM_LBUTTONDOWN:
      state.pressed = true;
      InvalidateRect(button, nullptr, false);
      return 0;
    case WM_LBUTTONUP:
      if (state.pressed) {
        state.pressed = false;
        SetFocus(field);
        // This sends WM_SETTEXT through FieldMessage, which then switches the button back to the
        // magnifier.
        SetWindowText(field, "");
      }
      return 0;
    default: break;
  }
  return CallWindowProc(state.buttonProc, button, message, wParam, lParam);
}

LRESULT SearchFieldSubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  const HWND field = FieldOf(window);
  if (field == 0) return DefWindowProc(window, message, wParam, lParam);
  if (field == window) return FieldMessage(field, message, wParam, lParam);
  return ButtonMessage(field, window, message, wParam, lParam);
}

}  // namespace

// Returns 0 without a frame or when the field cannot be made; a field whose button fails is still
// returned. The caller keeps the handle, as the globals are not set here.
HWND CreateSearchField(uint32_t id) {
  const HWND frame = gProgram.GetFrameWindow();
  if (frame == 0) return 0;
  const HWND field = CreateWindowEx(WS_EX_CLIENTEDGE, WC_RICHEDIT, "", WS_CHILD, kFieldX, kFieldY, kFieldWidth,
                                    kFieldHeight, frame, id, gAppInstance, nullptr);
  if (field == 0) return 0;
  SendMessage(field, EM_SETEVENTMASK, 0, LPARAM(kSearchFieldEvents));
  // Done before subclassing, and it agrees with the record's initial showsMagnifier of true.
  RestorePlaceholderIfEmpty(field);
  // The record must exist before the procedure is replaced, since FieldOf recognises the field by
  // it.
  SearchField& state = Fields()[field];
  state.fieldProc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtr(field, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&SearchFieldSubclassProc)));
  state.button = CreateWindowEx(0, WC_STATIC, "", WS_CHILD | WS_VISIBLE | SS_OWNERDRAW | SS_NOTIFY, kButtonX, 0,
                                kButtonWidth, kFieldHeight, field, id + kSearchButtonIdOffset, gAppInstance, nullptr);
  if (state.button != 0)
    state.buttonProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtr(state.button, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&SearchFieldSubclassProc)));
  return field;
}

// Places a field over its owner, or hides it when the owner is hidden or not wider than
// rightLimit. `x` matters only while hidden; `y` is taken relative to the owner when shown.
// `flags` are added to those of SetWindowPos.
void PlaceSearchField(HWND owner, HWND field, int32_t x, int32_t y, int32_t rightLimit, int32_t height,
                      UINT flags) {
  const HWND frame = gProgram.GetFrameWindow();
  if (gOverviewState != 0 || frame == 0 || field == 0 || !IsWindow(field) || !IsWindow(owner)) return;
  RECT client{};
  GetClientRect(owner, &client);
  // Directly above the owner: after the window before it in the frame's
  // order. An owner that is no child of the frame gives no place there.
  HWND insertAfter = HWND_TOP;
  if (GetParent(owner) == frame) {
    HWND above = GetWindow(owner, GW_HWNDPREV);
    // When the field already sits directly above the owner, the window before it is used, because
    // a window cannot be inserted after itself.
    if (above == field) above = GetWindow(field, GW_HWNDPREV);
    if (above != 0) insertAfter = above;
  } else {
    flags |= SWP_NOZORDER;
  }
  UINT show = SWP_HIDEWINDOW;
  POINT at{x, y};
  if (IsWindowVisible(owner) && client.right > rightLimit) {
    // Keeps 205 pixels free from the right edge, the field's 195 and 10 more, but never starts
    // beyond rightLimit. With a limit of 320, a client 600 wide gives 320 and one 400 wide gives
    // 195.
    at.x = std::min(client.right - kFieldRightMargin, rightLimit);
    MapWindowPoints(owner, frame, &at, 1);
    show = SWP_SHOWWINDOW;
  }
  SetWindowPos(field, insertAfter, at.x, at.y, std::min(client.right, kFieldWidth),
               std::min(height + 4, client.bottom), show | flags);
}

void PlacePluginSearchField(UINT flags) {
  if (gPluginsWindow != nullptr) PlaceSearchField(gPluginsWindow->window, gPluginSearchField, 300, 6, 320, 18, flags);
}

void PlaceJukeboxSearchField(UINT flags) {
  if (gJukeboxWindow != nullptr) PlaceSearchField(gJukeboxWindow->window, gJukeboxSearchField, 300, 8, 415, 16, flags);
}

// Text too long for the buffer is cut and still terminated; a null buffer or a capacity of 0 is
// left untouched.
void GetPlaceholderText(HWND field, char* out, int32_t capacity) {
  if (out == nullptr || capacity <= 0) return;
  const std::string text = GetWindowLongPtr(field, GWLP_ID) == LONG_PTR(kPluginSearchFieldId)
                               ? gPluginWindows.PluginSearchPlaceholder()
                               : std::string("Search");
  std::snprintf(out, size_t(capacity), "%s", text.c_str());
}

// Goes by the text alone, as no flag is kept. Both strings are cut at the same capacity, so a long
// placeholder still matches itself.
bool ShowsPlaceholder(HWND field) {
  char text[kPlaceholderCapacity] = {}, placeholder[kPlaceholderCapacity] = {};
  SendMessage(field, WM_GETTEXT, kPlaceholderCapacity, LPARAM(text));
  GetPlaceholderText(field, placeholder, kPlaceholderCapacity);
  return std::strcmp(text, placeholder) == 0;
}

void SelectAllText(HWND field) {
  // The range 0 to -1 is the rich edit control's way of saying all text.
  CHARRANGE all{0, -1};
  SendMessage(field, EM_EXSETSEL, 0, LPARAM(&all));
}

void SetFieldTextColor(HWND field, COLORREF colour) {
  CHARFORMAT format{};
  format.cbSize = sizeof format;
  // With only the colour in the mask, the font and other formatting stay as they are.
  format.dwMask = CFM_COLOR;
  format.crTextColor = colour;
  SendMessage(field, EM_SETCHARFORMAT, SCF_ALL, LPARAM(&format));
}

void RestorePlaceholderIfEmpty(HWND field) {
  // A field already showing the placeholder goes through as well and gets its text and colour set
  // afresh; only other text is kept.
  if (!ShowsPlaceholder(field) && GetWindowTextLength(field) != 0) return;
  char placeholder[kPlaceholderCapacity] = {};
  GetPlaceholderText(field, placeholder, kPlaceholderCapacity);
  // Notifications are off while the text is replaced, so the parent does not take the placeholder
  // for something typed. The mask must be put back afterwards, or later typing would go
  // unreported.
  SendMessage(field, EM_SETEVENTMASK, 0, ENM_NONE);
  SendMessage(field, WM_SETTEXT, 0, LPARAM(placeholder));
  SetFieldTextColor(field, kPlaceholderColour);
  SendMessage(field, EM_SETEVENTMASK, 0, LPARAM(kSearchFieldEvents));
}

// The result lies in the shared gPascalScratch, so use or copy it before anything else writes
// there. A length byte of 0 means no search.
StringPtr GetEditTextUnlessPlaceholder(HWND edit) {
  gPascalScratch[0] = 0;
  if (ShowsPlaceholder(edit)) return gPascalScratch;
  // At most 255 characters fit beside the terminator, which is also the longest a Pascal string's
  // length byte can express.
  char text[kPlaceholderCapacity] = {};
  GetWindowText(edit, text, kPlaceholderCapacity);
  TbStringCopyCToPascal(text, gPascalScratch);
  return gPascalScratch;
}
