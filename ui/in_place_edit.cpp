// The loop is modal: while it runs gModalActive says so, and the messages
// that are not the edit's own decisions go through the program's usual
// dispatch, so that the windows behind keep drawing and the clock keeps
// being served. A press anywhere else commits, as the user expects of a
// field that loses its focus; only Escape throws the typing away.
#include "ui/in_place_edit.h"

#include <algorithm>
#include <cstring>

#include "core/ui_hooks.h"
#include "core/win32_helpers.h"
#include "platform/draw/fonts.h"
#include "platform/win/manager/activation.h"
#include "platform/win/manager/input.h"
#include "platform/win/manager/message.h"
#include "platform/win/manager/win_keys.h"
#include "platform/win/manager/win_messages.h"
#include "platform/win/manager/window.h"
#include "platform/win/manager/window_ports.h"
#include "ui/toolkit/key_map.h"
#include "ui/toolkit/port_windows.h"

namespace {

constexpr UINT kEditControlId = 704;
// The longest text the edit is given.
constexpr int32_t kEditTextRoom = 256;
constexpr int32_t kLineGap = 4;
// The edit commands Ctrl and a letter run inside a dialog, where no menu
// bar takes the keys.
constexpr struct {
  int32_t letter;
  UINT message;
} kEditKeys[] = {{'C', WM_COPY}, {'V', WM_PASTE}, {'X', WM_CUT}, {'Z', EM_UNDO}};

HWND gEditControl = 0;

bool IsPress(UINT message) {
  return message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_NCLBUTTONDOWN ||
         message == WM_NCRBUTTONDOWN;
}

// A press on the edit itself that lies outside its client area (its
// border, or a non-client press).
bool IsOutsideClient(const MSG& message) {
  if (message.message == WM_NCLBUTTONDOWN || message.message == WM_NCRBUTTONDOWN) return true;
  RECT client;
  GetClientRect(message.hwnd, &client);
  const int32_t x = GET_X_LPARAM(message.lParam), y = GET_Y_LPARAM(message.lParam);
  return x < client.left || x >= client.right || y < client.top || y >= client.bottom;
}

bool RunEditKey(HWND edit, int32_t letter) {
  if (letter == 'A') {
    SendMessage(edit, EM_SETSEL, 0, -1);
    return true;
  }
  for (const auto& key : kEditKeys) {
    if (key.letter != letter) continue;
    SendMessage(edit, key.message, 0, 0);
    return true;
  }
  return false;
}

int16_t Commit(HWND edit, EditLoopRecord* record) {
  GetWindowText(edit, record->text, record->size);
  return kEditCommitted;
}

// The loop proper, with the edit made and focused: how it ended.
int16_t ReadMessages(HWND parent, HWND edit, int32_t modalBefore, EditLoopRecord* record) {
  const bool keysToEdit = parent != gProgram.GetFrameWindow() && modalBefore != 0;
  MSG message;
  while (GetMessage(&message, 0, 0, 0)) {
    const UINT kind = message.message;
    if (IsPress(kind)) {
      if (message.hwnd != edit) return Commit(edit, record);
      if (record->endOnClickOutside && IsOutsideClient(message)) return Commit(edit, record);
    }
    if (kind == WM_KEYDOWN) {
      const auto key = int32_t(message.wParam);
      if (key == VK_RETURN || key == VK_CANCEL) return Commit(edit, record);
      if (key == VK_TAB) {
        record->endKey = KeyStateDown(VK_SHIFT) ? kEditEndShiftTab : kEditEndTab;
        return Commit(edit, record);
      }
      if (key == VK_ESCAPE) return kEditCancelled;
      if (keysToEdit && IsKeyDown(kKeyCodeCommand) && RunEditKey(edit, key)) continue;
    }
    gProgram.TranslateAndDispatchMessage(&message);
    if (kind == WM_ACTIVATE || kind == WM_CAPTURECHANGED) return kEditUndecided;
  }
  WinRepostQuit(message);
  return kEditUndecided;
}

// A font of the current port's face and size, for a window without one.
HFONT MakePortFont() {
  const TbPort* port = TbPortCurrentGet();
  LOGFONT font{};
  Str255 name;
  TbFontNameGet(port != nullptr ? port->textFont : 0, name);
  std::memcpy(font.lfFaceName, name + 1, std::min<size_t>(name[0], LF_FACESIZE - 1));
  font.lfHeight = -(port != nullptr && port->textSize > 0 ? port->textSize : 12);
  font.lfWeight = FW_NORMAL;
  return CreateFontIndirect(&font);
}

int32_t FontHeight(HWND window, HFONT font) {
  const HDC dc = GetDC(window);
  const HGDIOBJ previous = SelectObject(dc, font);
  TEXTMETRIC metrics{};
  GetTextMetrics(dc, &metrics);
  SelectObject(dc, previous);
  ReleaseDC(window, dc);
  return metrics.tmHeight;
}

}  // namespace

int16_t RunEditLoop(HWND parent, HFONT font, EditLoopRecord* record) {
  const RECT& area = record->area;
  // A field lower than a line of its font would cut the text.
  const int32_t height = std::max(area.bottom - area.top, record->lineHeight);
  const HWND edit =
      CreateWindowEx(0, "EDIT", "", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_CLIPSIBLINGS | ES_AUTOHSCROLL, area.left,
                     area.top, area.right - area.left, height, parent, kEditControlId, 0, nullptr);
  if (edit == 0) return kEditUndecided;
  const int32_t modalBefore = gModalActive;
  gModalActive = 1;
  // The computer keyboard types into the edit, not into the Keyboard
  // window's notes.
  gKeyboardWindowFocused.store(0);
  const HWND focusBefore = GetFocus();
  const HWND editBefore = gEditControl;
  gEditControl = edit;
  SetWindowPos(edit, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  if (font != 0) SendMessage(edit, WM_SETFONT, WPARAM(font), 0);
  SetWindowText(edit, record->text);
  SetFocus(edit);
  SendMessage(edit, EM_SETSEL, 0, -1);
  record->endKey = kEditEndOther;
  const int16_t result = ReadMessages(parent, edit, modalBefore, record);
  gModalActive = modalBefore;
  gEditControl = editBefore;
  DestroyWindow(edit);
  if (IsWindow(focusBefore)) SetFocus(focusBefore);
  return result;
}

void RunInPlaceEdit(InPlaceEditRecord* record, HFONT font) {
  record->changed = false;
  record->endKey = kEditEndOther;
  const HWND parent = record->inCurrentPort ? TbHwndFromPort(TbPortCurrentGet()) : gProgram.GetFrameWindow();
  if (parent == 0) return;
  HFONT made = 0;
  if (font == 0) font = HFONT(SendMessage(parent, WM_GETFONT, 0, 0));
  if (font == 0) font = made = MakePortFont();
  // gScratchRect is in the current port's coordinates.
  Point corners[2] = {{gScratchRect.top, gScratchRect.left}, {gScratchRect.bottom, gScratchRect.right}};
  POINT area[2];
  for (int index = 0; index < 2; ++index) {
    MapPointToPortWindow(&corners[index], true);
    area[index] = POINT{corners[index].h, corners[index].v};
    ScreenToClient(parent, &area[index]);
  }
  char text[kEditTextRoom + 1] = "";
  const int32_t length = std::min<int32_t>(record->text[0], kEditTextRoom);
  std::memcpy(text, record->text + 1, size_t(length));
  EditLoopRecord edit;
  edit.text = text;
  edit.size = int32_t(sizeof text);
  edit.lineHeight = FontHeight(parent, font) + kLineGap;
  edit.area = RECT{area[0].x, area[0].y, area[1].x, area[1].y};
  const int16_t ended = RunEditLoop(parent, font, &edit);
  if (made != 0) DeleteObject(made);
  record->endKey = edit.endKey;
  if (ended != kEditCommitted) return;
  StoreEditedText(text, record->maxLength, record->text);
  record->changed = true;
}

void StoreEditedText(const char* text, int32_t maxLength, StringPtr field) {
  const size_t length = std::strlen(text);
  size_t kept = std::min({length, size_t(std::max(maxLength, 0)), size_t(255)});
  // A cut never leaves half a character behind.
  while (kept > 0 && kept < length && (uint8_t(text[kept]) & 0xC0) == 0x80) --kept;
  field[0] = uint8_t(kept);
  std::memcpy(field + 1, text, kept);
}

void BeginInPlaceEdit(InPlaceEditRecord* record) {
  record->inCurrentPort = false;
  RunInPlaceEdit(record, 0);
}

HWND InPlaceEditControl() { return IsWindow(gEditControl) ? gEditControl : 0; }
