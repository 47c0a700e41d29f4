#include "ui/window_dialog_templates.h"

#include <string>

#include "core/ui_hooks.h"
#include "platform/memory.h"
#include "platform/resource_records.h"
#include "platform/resources.h"
#include "platform/win/message.h"
#include "platform/win/win_messages.h"
#include "platform/win/window.h"
#include "ui/window_creation.h"

namespace {

constexpr char kFloatingClassName[] = "KestelFloatingWindow";
// The floating-window procedure lives in a property: its value is an address.
constexpr char kDialogProcProp[] = "KestelDialogProc";

LRESULT FloatingClassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCT*>(lParam);
    SetProp(window, kDialogProcProp, reinterpret_cast<uintptr_t>(create->lpCreateParams));
  } else if (message == WM_NCDESTROY) {
    RemoveProp(window, kDialogProcProp);
  } else if (auto proc = reinterpret_cast<FloatingDialogProc>(GetProp(window, kDialogProcProp))) {
    if (proc(window, message, wParam, lParam) != 0) return 0;
  }
  return DefWindowProc(window, message, wParam, lParam);
}

bool RegisterFloatingClass() {
  WNDCLASS existing{};
  if (GetClassInfo(gAppInstance, kFloatingClassName, &existing)) return true;
  WNDCLASS windowClass{};
  windowClass.style = CS_DBLCLKS;
  windowClass.lpfnWndProc = FloatingClassProc;
  windowClass.hInstance = gAppInstance;
  windowClass.hbrBackground = HBRUSH(COLOR_BTNFACE + 1);
  windowClass.lpszClassName = kFloatingClassName;
  return RegisterClass(&windowClass) != 0;
}

}  // namespace

Handle LoadDialogTemplate(int16_t id) {
  const Handle resource = TbResourceGet(FourCC("KDLG"), id);
  if (resource != 0) TbHandleLock(resource);
  return resource;
}

HWND CreateDialogFromTemplate(int16_t templateId, HWND owner, FloatingDialogProc proc, LPARAM data, OSErr* status) {
  OSErr result = noErr;
  HWND dialog = 0;
  const Handle resource = LoadDialogTemplate(templateId);
  DialogTemplate parsed;
  if (resource == 0) {
    result = kErrResNotFound;
  } else {
    int32_t size = 0;
    const auto* bytes = static_cast<const uint8_t*>(TbHandleDerefSized(resource, &size));
    result = ParseDialogTemplate(bytes, size_t(size), &parsed);
    TbHandleUnlock(resource);
    TbResourceRelease(resource);
  }
  if (result == noErr && !RegisterFloatingClass()) result = kErrMemFull;
  if (result == noErr) {
    constexpr uint32_t kStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    RECT rect;
    WinRectFromRect(&parsed.bounds, &rect);
    AdjustWindowRectEx(&rect, kStyle, false, 0);
    const std::string title(reinterpret_cast<const char*>(parsed.title + 1), parsed.title[0]);
    dialog = CreateWindowEx(0, kFloatingClassName, title.c_str(), kStyle, rect.left, rect.top,
                            rect.right - rect.left, rect.bottom - rect.top, owner, 0, gAppInstance,
                            reinterpret_cast<void*>(proc));
    if (dialog == 0)
      result = kErrMemFull;
    else
      SendMessage(dialog, kMessageInitDialog, 0, data);
  }
  if (status != nullptr) *status = result;
  return dialog;
}
