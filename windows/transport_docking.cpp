// The procedure the subclass replaced belongs to the window it was taken
// from: each docking takes it again from the new window.
#include "windows/transport_docking.h"

#include "platform/win/manager/message.h"
#include "platform/win/manager/win_messages.h"
#include "platform/win/manager/window.h"
#include "ui/window_creation.h"
#include "ui/window_hooks.h"
#include "ui/window_records.h"

namespace {


// Switches the Transport between docked and floating by recreating its window, then reads the new
// window's style to learn which sort came out. A docked result is subclassed, and the procedure it
// had is kept here for TransportSubclassProc to pass messages on to. A separate z-order adjustment
// keeps other windows behind the docked one.
WNDPROC gTransportKeptProc = nullptr;

bool IsPopup(HWND window) { return (uint32_t(GetWindowLongPtr(window, GWL_STYLE)) & WS_POPUP) != 0; }

}  // namespace

OSErr ToggleFloatingTransport() {
  WindowRecord* record = gTransportWindow;
  if (record == nullptr || record->window == 0) return kErrParam;
  // A client rectangle starts at 0, 0, so right and bottom are its width and height.
  RECT client{};
  GetClientRect(record->window, &client);
  const OSErr status = RecreateWindowAsFloating(&gTransportWindow, kWindTransport, kKindTransport,
                                                int16_t(client.right), int16_t(client.bottom));
  // A failure leaves the docked bit and the kept procedure as they were.
  if (status != noErr) return status;
  if (IsPopup(record->window)) {
    gWindowOptionWord &= uint16_t(~kWindowOptionDockedTransport);
    return noErr;
  }
  gTransportKeptProc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtr(record->window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(TransportSubclassProc)));
  gWindowOptionWord |= kWindowOptionDockedTransport;
  return noErr;
}

LRESULT TransportSubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    // MA_NOACTIVATE still delivers the mouse message, so the controls respond to the click.
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    case WM_ACTIVATE:
      // The high word carries the minimized state, so it is masked off; WA_INACTIVE falls through
      // to the kept procedure.
      if ((wParam & 0xFFFF) == WA_ACTIVE) {
        gWindowProcedures.ChildWindowMessage(window, WM_CHILDACTIVATE, wParam, lParam, false);
        return 0;
      }
      if ((wParam & 0xFFFF) == WA_CLICKACTIVE) return 0;
      break;
    default: break;
  }
  return gTransportKeptProc != nullptr ? CallWindowProc(gTransportKeptProc, window, message, wParam, lParam)
                                       : DefWindowProc(window, message, wParam, lParam);
}

bool IsTransportFloating() { return gTransportWindow != nullptr && IsFloatingWindow(gTransportWindow->port); }

void KeepDockedTransportInFront(HWND window, WINDOWPOS* pos) {
  if (pos == nullptr || (pos->flags & SWP_NOZORDER) != 0 || pos->hwndInsertAfter != HWND_TOP) return;
  if (gTransportWindow == nullptr || IsTransportFloating()) return;
  const HWND transport = gTransportWindow->window;
  // Z-order is relative among siblings, and a window cannot be placed behind itself.
  if (transport == 0 || transport == window || GetParent(window) != GetParent(transport)) return;
  if (IsWindowVisible(transport)) pos->hwndInsertAfter = transport;
}
