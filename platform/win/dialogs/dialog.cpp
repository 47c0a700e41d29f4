// The dialog manager: creation from templates, the modal loop, the keyboard
// interface and the item helpers.
#include "platform/win/dialogs/dialog.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <strings.h>
#include <vector>

#include "platform/win/controls/common_controls.h"
#include "platform/win/controls/list_controls.h"
#include "platform/win/dialogs/dialog_internal.h"
#include "platform/win/manager/activation.h"
#include "platform/win/manager/input.h"
#include "platform/win/manager/message.h"
#include "platform/win/manager/win_keys.h"
#include "platform/win/manager/win_messages.h"
#include "platform/win/manager/window.h"

namespace {

// Builds dialogs from records, runs them modally and supplies their default message handling.
// CreateDialogIndirectParam makes the window and its items and sends WM_INITDIALOG;
// WinRunModalDialog then pumps messages until EndDialog marks the dialog's state as ended.
// IsDialogMessage turns Tab, Enter and Escape into focus moves and WM_COMMAND, and DefDlgProc
// offers messages to the dialog procedure before its own handling. The state shared by these lives
// in a map keyed by window, from creation until WM_NCDESTROY.
constexpr const char* kDialogClass = "#32770";

// What the window words do not hold: whether the dialog has ended, with
// what result, and its default button.
struct DialogState {
  // EndDialog only sets this flag and the result; the modal loop notices it before fetching
  // another message and destroys the window itself.
  bool ended = false;
  intptr_t result = 0;
  // Stays IDOK when the template has no default push button.
  int32_t defaultId = IDOK;
  // Set only after creation returns, so an EndDialog during WM_INITDIALOG still finds it false.
  bool modal = false;
  HWND lastFocus = 0;  // the item to give the focus back to on activation
};

std::map<HWND, DialogState>& Dialogs() {
  static std::map<HWND, DialogState> dialogs;
  return dialogs;
}

// Gives null for a window that is no dialog or is already destroyed. Lookups go through here
// because indexing the map would create a state for it.
DialogState* FindDialog(HWND dialog) {
  auto found = Dialogs().find(dialog);
  return found == Dialogs().end() ? nullptr : &found->second;
}

ModalHook& ModalHookSlot() {
  static ModalHook hook;
  return hook;
}

bool RegisterDialogClass() {
  // The static initialiser runs once, so the class is registered a single time and a failure is
  // remembered as well.
  static const bool registered = [] {
    // The extra window bytes reach to the end of the DWLP_USER slot, which leaves room for the
    // message result, the procedure and the user's value.
    WNDCLASS dialogClass{CS_SAVEBITS, DefDlgProc, 0, DWLP_USER + int32_t(sizeof(LONG_PTR)), 0, 0, 0,
                         HBRUSH(COLOR_BTNFACE + 1), nullptr, kDialogClass};
    return RegisterClass(&dialogClass) != 0;
  }();
  return registered;
}

// Messages whose dialog-procedure result is the message's result itself
// rather than DWLP_MSGRESULT.
bool ReturnsProcResult(UINT message) { return message == WM_INITDIALOG; }

// The dialog's outer rectangle on the screen: the template's client area,
// placed in the owner's client coordinates or centred with DS_CENTER.
RECT PlaceDialog(const DialogRecord& dialogTemplate, HWND owner, uint32_t style) {
  RECT rect = dialogTemplate.rect;
  // The template gives the client area; this grows it by the frame and caption, so left and top
  // may become negative.
  AdjustWindowRectEx(&rect, style, false, 0);
  const int32_t width = rect.right - rect.left, height = rect.bottom - rect.top;
  if (style & DS_CENTER) {
    RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    if (owner != 0) GetWindowRect(owner, &area);
    // An owner from 100 to 500 and a dialog 200 wide give 100 + (400 - 200) / 2 = 200.
    const int32_t x = area.left + (area.right - area.left - width) / 2;
    const int32_t y = area.top + (area.bottom - area.top - height) / 2;
    return {x, y, x + width, y + height};
  }
  POINT origin{rect.left, rect.top};
  // A child's position is already relative to its parent, so only a pop-up is converted to screen
  // coordinates.
  if (owner != 0 && !(style & WS_CHILD)) ClientToScreen(owner, &origin);
  return {origin.x, origin.y, origin.x + width, origin.y + height};
}

bool IsDefaultPushButton(const DialogItemRecord& item) {
  return strcasecmp(item.className.c_str(), "Button") == 0 && (item.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
}

// The item handle is 0 when the dialog has no such item, but the command is still sent: Escape
// works without a Cancel button.
void SendCommand(HWND dialog, int32_t id) {
  SendMessage(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), LPARAM(GetDlgItem(dialog, id)));
}

}  // namespace

DialogRecord DialogRecordFromTemplate(const DialogTemplate& parsed, int32_t templateId) {
  DialogRecord record;
  record.templateId = templateId;
  // Template strings begin with a length byte: 3, 'A', 'b', 'c' gives "Abc".
  record.title.assign(reinterpret_cast<const char*>(parsed.title + 1), parsed.title[0]);
  record.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | WS_VISIBLE;
  record.rect = {parsed.bounds.left, parsed.bounds.top, parsed.bounds.right, parsed.bounds.bottom};
  for (const DialogItemTemplate& item : parsed.items) {
    DialogItemRecord out;
    out.id = item.item;
    out.text.assign(reinterpret_cast<const char*>(item.text + 1), item.text[0]);
    out.rect = {item.bounds.left, item.bounds.top, item.bounds.right, item.bounds.bottom};
    out.style = WS_CHILD | WS_VISIBLE;
    // The template flags what is enabled while the window style flags what is disabled, so the
    // test is inverted.
    if (!(item.flags & kDialogItemEnabled)) out.style |= WS_DISABLED;
    if (item.flags & kDialogItemGroup) out.style |= WS_GROUP;
    switch (item.kind) {
      case DialogItemKind::kButton:
        out.className = "Button";
        out.style |= WS_TABSTOP | ((item.flags & kDialogItemDefault) ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
        break;
      case DialogItemKind::kCheckBox:
        out.className = "Button";
        out.style |= WS_TABSTOP | BS_AUTOCHECKBOX;
        break;
      case DialogItemKind::kRadio:
        out.className = "Button";
        out.style |= WS_TABSTOP | BS_AUTORADIOBUTTON;
        break;
      case DialogItemKind::kEditText:
        out.className = "Edit";
        out.style |= WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;
        break;
      case DialogItemKind::kStaticText: out.className = "Static", out.style |= SS_LEFT; break;
      case DialogItemKind::kIcon:
        out.className = "Static", out.style |= SS_ICON;
        // The icon's resource number travels as the item's text, so 128 becomes "#128".
        out.text = "#" + std::to_string(item.resourceId);
        break;
      case DialogItemKind::kPicture: out.className = "Static", out.style |= SS_BITMAP; break;
      case DialogItemKind::kUser: out.className = "Static", out.style |= SS_OWNERDRAW; break;
      case DialogItemKind::kList:
        out.className = WC_LISTBOX;
        out.style |= WS_TABSTOP | WS_BORDER | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT |
                     ((item.flags & kDialogItemMultiple) ? LBS_MULTIPLESEL : 0);
        break;
      case DialogItemKind::kCombo:
        out.className = WC_COMBOBOX;
        out.style |= WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST;
        break;
      case DialogItemKind::kUpDown:
        out.className = UPDOWN_CLASS;
        out.style |= UDS_ARROWKEYS;
        break;
    }
    record.items.push_back(std::move(out));
  }
  return record;
}

HWND CreateDialogIndirectParam(HINSTANCE instance, const DialogRecord& dialogTemplate, HWND owner, DLGPROC proc,
                               LPARAM param) {
  if (!RegisterDialogClass()) return 0;
  // A child dialog (a page inside another dialog) lives in its parent's
  // client area; any other is a pop-up owned by the top-level window.
  const bool child = (dialogTemplate.style & WS_CHILD) != 0 && owner != 0;
  // An owner given as a control or child window is replaced by its top-level window.
  if (owner != 0 && !child) owner = GetAncestor(owner, GA_ROOT);
  // Without an owner there is no parent to live in, so WS_CHILD is removed and the dialog becomes
  // a pop-up.
  const uint32_t style = child ? dialogTemplate.style : dialogTemplate.style & ~WS_CHILD;
  const RECT place = PlaceDialog(dialogTemplate, owner, style);
  // Created hidden whatever the style says, so that the items exist and WM_INITDIALOG has run
  // before anything is shown.
  const HWND dialog = CreateWindowEx(0, kDialogClass, dialogTemplate.title.c_str(), style & ~WS_VISIBLE,
                                     place.left, place.top, place.right - place.left, place.bottom - place.top,
                                     owner, 0, instance, nullptr);
  if (dialog == 0) return 0;
  DialogState& state = Dialogs()[dialog];
  // Messages sent during CreateWindowEx come before this line, so the dialog procedure does not
  // see them and DefDlgProc has to cope with a null one.
  SetWindowLongPtr(dialog, DWLP_DLGPROC, LONG_PTR(proc));
  for (const DialogItemRecord& item : dialogTemplate.items)
    if (IsDefaultPushButton(item)) state.defaultId = item.id;
  for (const DialogItemRecord& item : dialogTemplate.items) {
    const HWND made = CreateWindowEx(0, item.className.c_str(), item.text.c_str(), item.style | WS_CHILD,
                                     item.rect.left, item.rect.top, item.rect.right - item.rect.left,
                                     item.rect.bottom - item.rect.top, dialog, uint32_t(item.id),
                                     instance, nullptr);
    if (made == 0) {
      // With DS_NOFAILCREATE a failed item is left out; otherwise one failure undoes the whole
      // dialog.
      if (dialogTemplate.style & DS_NOFAILCREATE) continue;
      DestroyWindow(dialog);
      return 0;
    }
    // Template order is the Tab order, which follows the z-order of the items.
    SetWindowPos(made, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
  const HWND first = GetNextDlgTabItem(dialog, 0, false);
  // A nonzero answer asks for the focus to go to the first Tab stop; zero means the procedure has
  // placed the focus itself.
  const bool setFocus = SendMessage(dialog, WM_INITDIALOG, WPARAM(first), param) != 0;
  // The procedure may have destroyed the dialog while initialising it.
  if (!IsWindow(dialog)) return 0;
  if (style & WS_VISIBLE) ShowWindow(dialog, SW_SHOW);
  // A dialog still hidden here, as a modal one is, gets no focus yet; WinRunModalDialog sees to
  // that after showing it.
  if (setFocus && first != 0 && IsWindowVisible(dialog)) SetFocus(first);
  return dialog;
}

intptr_t DialogBoxIndirectParam(HINSTANCE instance, const DialogRecord& dialogTemplate, HWND owner, DLGPROC proc,
                                LPARAM param) {
  intptr_t answer = 0;
  // The hook may answer in place of the dialog, and then no window is created.
  if (WinAnswerModal(ModalRequest{dialogTemplate.templateId, nullptr, nullptr, 0}, &answer)) return answer;
  return WinRunModalDialog(instance, dialogTemplate, owner, proc, param);
}

intptr_t WinRunModalDialog(HINSTANCE instance, const DialogRecord& dialogTemplate, HWND owner, DLGPROC proc,
                           LPARAM param) {
  if (owner != 0) owner = GetAncestor(owner, GA_ROOT);
  DialogRecord hidden = dialogTemplate;
  // Visibility is held back so that a dialog ended in WM_INITDIALOG never appears.
  hidden.style &= ~WS_VISIBLE;
  const HWND dialog = CreateDialogIndirectParam(instance, hidden, owner, proc, param);
  if (dialog == 0) return -1;
  FindDialog(dialog)->modal = true;
  // Remembers whether the owner was enabled, so an owner that was already disabled, for example by
  // an outer dialog, is not enabled at the end.
  const bool enableOwner = owner != 0 && IsWindowEnabled(owner);
  if (enableOwner) EnableWindow(owner, false);
  if (!FindDialog(dialog)->ended) {
    ShowWindow(dialog, SW_SHOW);
    SetActiveWindow(dialog);
    // Keys go to the focus, so the dialog takes it even when it has no Tab stop.
    if (!IsChild(dialog, GetFocus())) {
      const HWND first = GetNextDlgTabItem(dialog, 0, false);
      SetFocus(first != 0 ? first : dialog);
    }
  }
  MSG quit{};
  bool quitTaken = false;
  // The state is looked up afresh each round because a handler may have destroyed the dialog,
  // which erases it; the result is then 0.
  while (const DialogState* state = FindDialog(dialog)) {
    if (state->ended) break;
    MSG message;
    if (!GetMessage(&message, 0, 0, 0)) {
      // A quit message is kept until the dialog is gone and then posted again, so the loop outside
      // this one ends too.
      quit = message;
      quitTaken = true;
      break;
    }
    if (!IsDialogMessage(dialog, &message)) {
      TranslateMessage(&message);
      DispatchMessage(&message);
    }
  }
  const DialogState* state = FindDialog(dialog);
  const intptr_t result = state != nullptr && state->ended ? state->result : 0;
  // The owner is enabled before the dialog goes so that it takes the activation back.
  if (enableOwner) EnableWindow(owner, true);
  if (IsWindow(dialog)) DestroyWindow(dialog);
  if (quitTaken) WinRepostQuit(quit);
  return result;
}

bool EndDialog(HWND dialog, intptr_t result) {
  DialogState* state = FindDialog(dialog);
  if (state == nullptr) return false;
  state->ended = true;
  state->result = result;
  // A modal dialog is taken down by its loop, while one without a loop is only hidden and its
  // creator must still destroy it.
  if (!state->modal) ShowWindow(dialog, SW_HIDE);
  return true;
}

LRESULT DefDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  const auto proc = reinterpret_cast<DLGPROC>(GetWindowLongPtr(dialog, DWLP_DLGPROC));
  if (proc != nullptr) {
    // Cleared first, so a procedure that handles a message without setting a result answers 0 and
    // not the result of an earlier message.
    SetWindowLongPtr(dialog, DWLP_MSGRESULT, 0);
    const intptr_t handled = proc(dialog, message, wParam, lParam);
    if (ReturnsProcResult(message)) return handled;
    // Nonzero from the procedure means handled, and the real result is what it stored in
    // DWLP_MSGRESULT.
    if (handled != 0) return GetWindowLongPtr(dialog, DWLP_MSGRESULT);
  }
  // Looked up after the procedure has run, since that may have destroyed the dialog.
  DialogState* state = FindDialog(dialog);
  switch (message) {
    case WM_INITDIALOG: return 1;
    case DM_GETDEFID:
      // The id goes in the low word and DC_HASDEFID in the high word, so a caller can tell a
      // default button from the plain 0 for none.
      return state != nullptr && state->defaultId != 0 ? LRESULT(MAKELPARAM(state->defaultId, DC_HASDEFID)) : 0;
    case DM_SETDEFID:
      if (state != nullptr) state->defaultId = int32_t(wParam);
      return 1;
    case WM_ACTIVATE:
      if (state == nullptr) break;
      if (LOWORD(wParam) == WA_INACTIVE) {
        // The focus is remembered only if it lies inside the dialog.
        if (IsChild(dialog, GetFocus())) state->lastFocus = GetFocus();
      } else {
        // The remembered item may have been destroyed or moved elsewhere since, in which case the
        // first Tab stop is used.
        const HWND target = IsWindow(state->lastFocus) && IsChild(dialog, state->lastFocus)
                                ? state->lastFocus
                                : GetNextDlgTabItem(dialog, 0, false);
        if (target != 0) {
          SetFocus(target);
          return 0;
        }
      }
      break;
    // The close box acts like Cancel: the procedure decides what happens, and nothing is destroyed
    // here.
    case WM_CLOSE: SendCommand(dialog, IDCANCEL); return 0;
    case WM_NCDESTROY: Dialogs().erase(dialog); break;
    default: break;
  }
  return DefWindowProc(dialog, message, wParam, lParam);
}

HWND GetDlgItem(HWND dialog, int32_t id) {
  // Searches direct children in z-order, so the first of several items with the same id, such as
  // IDC_STATIC, is the one found.
  for (HWND item = GetWindow(dialog, GW_CHILD); item != 0; item = GetWindow(item, GW_HWNDNEXT))
    if (GetDlgCtrlID(item) == id) return item;
  return 0;
}

int32_t GetDlgCtrlID(HWND item) {
  // Only child windows carry an id; for others the same slot means a menu.
  if (!(GetWindowLongPtr(item, GWL_STYLE) & WS_CHILD)) return 0;
  // The id is kept as a 32-bit word, so IDC_STATIC (-1) reads back as itself.
  return int32_t(GetWindowLongPtr(item, GWLP_ID));
}

bool SetDlgItemText(HWND dialog, int32_t id, const char* text) {
  const HWND item = GetDlgItem(dialog, id);
  return item != 0 && SendMessage(item, WM_SETTEXT, 0, LPARAM(text)) != 0;
}

UINT GetDlgItemText(HWND dialog, int32_t id, char* text, int32_t capacity) {
  const HWND item = GetDlgItem(dialog, id);
  if (item == 0) {
    // A missing item still leaves the caller with a terminated, empty string.
    if (text != nullptr && capacity > 0) text[0] = '\0';
    return 0;
  }
  return UINT(SendMessage(item, WM_GETTEXT, WPARAM(capacity), LPARAM(text)));
}

bool SetDlgItemInt(HWND dialog, int32_t id, UINT value, bool isSigned) {
  // The longest value, -2147483648, takes 11 characters and a terminator.
  char text[16];
  if (isSigned)
    std::snprintf(text, sizeof text, "%d", int32_t(value));
  else
    std::snprintf(text, sizeof text, "%u", value);
  return SetDlgItemText(dialog, id, text);
}

UINT GetDlgItemInt(HWND dialog, int32_t id, bool* ok, bool isSigned) {
  // Reports failure until every check has passed. Since 0 is also a valid value, callers need this
  // flag to tell the two apart.
  if (ok != nullptr) *ok = false;
  char text[64];
  GetDlgItemText(dialog, id, text, int32_t(sizeof text));
  const char* start = text;
  while (*start == ' ') ++start;
  if (*start == '\0' || (!isSigned && *start == '-')) return 0;
  char* end = nullptr;
  errno = 0;
  const long long value = std::strtoll(start, &end, 10);
  while (*end == ' ') ++end;
  // Anything but spaces after the number fails, so " 42 " gives 42 and "42x" gives 0. Text without
  // digits leaves end at the start and fails here too.
  if (*end != '\0' || errno == ERANGE) return 0;
  if (isSigned ? (value < INT32_MIN || value > INT32_MAX) : (value < 0 || value > UINT32_MAX)) return 0;
  if (ok != nullptr) *ok = true;
  // A negative value comes back as its 32-bit pattern: -5 is 4294967291, and the caller casts it
  // to a signed type.
  return UINT(value);
}

bool CheckDlgButton(HWND dialog, int32_t id, UINT check) {
  const HWND item = GetDlgItem(dialog, id);
  if (item == 0) return false;
  SendMessage(item, BM_SETCHECK, WPARAM(check), 0);
  return true;
}

UINT IsDlgButtonChecked(HWND dialog, int32_t id) {
  return UINT(SendDlgItemMessage(dialog, id, BM_GETCHECK, 0, 0));
}

bool CheckRadioButton(HWND dialog, int32_t first, int32_t last, int32_t check) {
  // Both ends are included, and ids in the range that have no item are passed over.
  for (int32_t id = first; id <= last; ++id) CheckDlgButton(dialog, id, id == check ? BST_CHECKED : BST_UNCHECKED);
  return true;
}

LRESULT SendDlgItemMessage(HWND dialog, int32_t id, UINT message, WPARAM wParam, LPARAM lParam) {
  const HWND item = GetDlgItem(dialog, id);
  return item == 0 ? 0 : SendMessage(item, message, wParam, lParam);
}

HWND GetNextDlgTabItem(HWND dialog, HWND item, bool previous) {
  std::vector<HWND> stops;
  for (HWND child = GetWindow(dialog, GW_CHILD); child != 0; child = GetWindow(child, GW_HWNDNEXT))
    // The item's own style decides: the dialog may not be shown yet.
    if ((GetWindowLongPtr(child, GWL_STYLE) & (WS_TABSTOP | WS_VISIBLE | WS_DISABLED)) == (WS_TABSTOP | WS_VISIBLE))
      stops.push_back(child);
  // Also covers a dialog whose stops are all hidden or disabled.
  if (stops.empty()) return 0;
  // The item may be a window inside one of the dialog's items.
  while (item != 0 && GetParent(item) != dialog) item = IsChild(dialog, item) ? GetParent(item) : 0;
  const auto at = std::find(stops.begin(), stops.end(), item);
  // An item that is 0, outside the dialog or no Tab stop starts from the first stop, or from the
  // last when going backwards.
  if (at == stops.end()) return previous ? stops.back() : stops.front();
  const size_t index = size_t(at - stops.begin());
  // Adding the size before subtracting keeps the unsigned index from wrapping: with three stops,
  // going back from 0 gives (0 + 3 - 1) % 3 = 2.
  return stops[previous ? (index + stops.size() - 1) % stops.size() : (index + 1) % stops.size()];
}

bool IsDialogMessage(HWND dialog, MSG* message) {
  if (dialog == 0 || message == nullptr || !IsWindow(dialog)) return false;
  // Messages for other windows are left to the caller's own loop.
  if (message->hwnd != dialog && !IsChild(dialog, message->hwnd)) return false;
  if (message->message == WM_KEYDOWN) {
    // The focused control is asked first which keys it wants; with DLGC_WANTMESSAGE it gets the
    // key as an ordinary message.
    const LRESULT code = SendMessage(message->hwnd, WM_GETDLGCODE, message->wParam, LPARAM(message));
    if (!(code & DLGC_WANTMESSAGE)) {
      switch (int32_t(message->wParam)) {
        case VK_TAB: {
          // This leaves the switch only, so the Tab is translated and dispatched to the control
          // below.
          if (code & DLGC_WANTTAB) break;
          const HWND next = GetNextDlgTabItem(dialog, GetFocus(), GetKeyState(VK_SHIFT) < 0);
          if (next != 0) {
            SetFocus(next);
            // Moving by Tab selects the whole text of an item that supports it, so typing replaces
            // the old contents.
            if (SendMessage(next, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) SendMessage(next, EM_SETSEL, 0, -1);
          }
          // Handled keys return before TranslateMessage, so no WM_CHAR follows them.
          return true;
        }
        case VK_RETURN: {
          int32_t id = IDOK;
          // Enter on a push button presses that button; elsewhere it presses the default one, or
          // IDOK when the dialog reports none.
          if (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) {
            id = GetDlgCtrlID(message->hwnd);
          } else {
            const LRESULT defaultId = SendMessage(dialog, DM_GETDEFID, 0, 0);
            if (HIWORD(uintptr_t(defaultId)) == DC_HASDEFID) id = LOWORD(uintptr_t(defaultId));
          }
          SendCommand(dialog, id);
          return true;
        }
        case VK_ESCAPE: SendCommand(dialog, IDCANCEL); return true;
        default: break;
      }
    }
  }
  TranslateMessage(message);
  DispatchMessage(message);
  return true;
}

void WinSetModalHook(ModalHook hook) { ModalHookSlot() = std::move(hook); }

// Without a hook this is false and the dialog runs; the answer counts only when the result is
// true.
bool WinAnswerModal(const ModalRequest& request, intptr_t* answer) {
  return ModalHookSlot() && ModalHookSlot()(request, answer);
}
