/*
 * Keeps one global pointer per window kind and a singly linked list threaded through the records'
 * own next fields, so listing a window allocates nothing. Linking goes through unlinking when the
 * record is already listed, and both keep head and tail in step. Lookups go by port along the list
 * or by kind through the globals; the two are independent, so linking a record does not set its
 * kind's global. The remaining helpers convert rectangles, messages and window styles between
 * Win32 and Toolbox forms.
 */
#include "ui/window_records.h"

#include "core/ui_hooks.h"
#include "platform/win/manager/message.h"
#include "platform/win/manager/window.h"
#include "platform/win/manager/window_ports.h"

WindowRecord* gSectionsWindow = nullptr;
WindowRecord* gTransportWindow = nullptr;
WindowRecord* gGraphicEditorWindow = nullptr;
WindowRecord* gTrackWindow = nullptr;
WindowRecord* gMixerWindow = nullptr;
WindowRecord* gEventEditorWindow = nullptr;
WindowRecord* gSectionEventEditorWindow = nullptr;
WindowRecord* gRemoteControlWindow = nullptr;
WindowRecord* gNotePadWindow = nullptr;
WindowRecord* gMarkersWindow = nullptr;
WindowRecord* gMovieWindow = nullptr;
WindowRecord* gPluginsWindow = nullptr;
WindowRecord* gEfxWindow = nullptr;
WindowRecord* gAboutWindow = nullptr;
WindowRecord* gGeneratorWindow = nullptr;
WindowRecord* gUnusedKind21Window = nullptr;
WindowRecord* gJukeboxWindow = nullptr;
WindowRecord* gKeyboardWindow = nullptr;
WindowRecord* gRecordLoopWindow = nullptr;
WindowRecord* gPopupMenuWindow = nullptr;
HWND gNotePadEdit = 0;

WindowRecord* gWindowListHead = nullptr;
WindowRecord* gWindowListTail = nullptr;

uint16_t gWindowOptionWord = 0;

WindowRecord* LinkWindowRecord(WindowRecord* record) {
  // A record is listed once: a window made again keeps its one place.
  for (WindowRecord* r = gWindowListHead; r != nullptr; r = r->next)
    if (r == record) {
      UnlinkWindowRecord(record);
      break;
    }
  // Read after the unlink above: if the record was itself the tail, an earlier read would make it
  // its own successor and the list endless.
  WindowRecord* previous = gWindowListTail;
  record->next = nullptr;
  if (previous != nullptr)
    previous->next = record;
  else
    gWindowListHead = record;
  gWindowListTail = record;
  return previous;
}

void UnlinkWindowRecord(WindowRecord* record) {
  WindowRecord* before = nullptr;
  // A record that is not listed matches nothing, and the chain stays as it was.
  for (WindowRecord* r = gWindowListHead; r != nullptr; before = r, r = r->next) {
    if (r != record) continue;
    (before != nullptr ? before->next : gWindowListHead) = r->next;
    r->next = nullptr;
    break;
  }
  // The tail is found again from the head: taking C out of A, B, C ends the walk at B, and an
  // emptied list leaves both ends null.
  gWindowListTail = gWindowListHead;
  while (gWindowListTail != nullptr && gWindowListTail->next != nullptr) gWindowListTail = gWindowListTail->next;
}

// A null port matches the first listed record without a port.
WindowRecord* FindWindowRecord(const TbPort* port) {
  for (WindowRecord* r = gWindowListHead; r != nullptr; r = r->next)
    if (r->port == port) return r;
  return nullptr;
}

WindowRecord* GetWindowByKind(int16_t kind) {
  switch (kind) {
    case kKindSections: return gSectionsWindow;
    case kKindTransport: return gTransportWindow;
    case kKindGraphicEditor: return gGraphicEditorWindow;
    case kKindTracks: return gTrackWindow;
    case kKindMixer: return gMixerWindow;
    case kKindEventEditor: return gEventEditorWindow;
    case kKindSectionEventEditor: return gSectionEventEditorWindow;
    case kKindRemoteControl: return gRemoteControlWindow;
    case kKindNotePad: return gNotePadWindow;
    case kKindMarkers: return gMarkersWindow;
    case kKindMovie: return gMovieWindow;
    case kKindPlugins: return gPluginsWindow;
    case kKindEffects: return gEfxWindow;
    case kKindGenerator: return gGeneratorWindow;
    case kKindUnused21: return gUnusedKind21Window;
    case kKindJukebox: return gJukeboxWindow;
    case kKindKeyboard: return gKeyboardWindow;
    case kKindRecordLoop: return gRecordLoopWindow;
    default: return nullptr;
  }
}

int16_t GetWindowKindProp(HWND window) { return int16_t(GetProp(window, kWindowKindProp)); }

// Going through uint16_t keeps a negative kind from sign-extending into the property; the getter's
// int16_t cast restores it, so -1 is stored as 65535 and read back as -1.
void SetWindowKindProp(HWND window, int16_t kind) { SetProp(window, kWindowKindProp, uintptr_t(uint16_t(kind))); }

// Rect starts with top, RECT with left, so the fields change places. Coordinates are cut to 16
// bits: 40000 would become -25536.
void RectFromWinRect(const RECT* in, Rect* out) {
  *out = Rect{int16_t(in->top), int16_t(in->left), int16_t(in->bottom), int16_t(in->right)};
}

void WinRectFromRect(const Rect* in, RECT* out) { *out = RECT{in->left, in->top, in->right, in->bottom}; }

void GetWindowFrameExtent(HWND window, RECT* rect) {
  AdjustWindowRectEx(rect, uint32_t(GetWindowLongPtr(window, GWL_STYLE)), false,
                     uint32_t(GetWindowLongPtr(window, GWL_EXSTYLE)));
}

EventRecord* MakeEventRecord(HWND window, UINT kind, WPARAM wParam, LPARAM lParam, EventRecord* record) {
  EventRecord* out = record != nullptr ? record : &gEventRecord;
  const uint32_t position = GetMessagePos();
  // The position packs two signed 16-bit halves, so a point left of or above the primary screen
  // stays negative.
  const MSG message{window, kind, wParam, lParam, GetMessageTime(), {GET_X_LPARAM(position), GET_Y_LPARAM(position)}, 0};
  TbEventRecordFill(&message, out);
  return out;
}

bool IsFloatingWindow(const TbPort* port) {
  const HWND window = TbHwndFromPort(port);
  return window != 0 && (uint32_t(GetWindowLongPtr(window, GWL_STYLE)) & WS_POPUP) != 0;
}

void MakeChildWindow(HWND window, HWND parent) {
  const uint32_t style = uint32_t(GetWindowLongPtr(window, GWL_STYLE));
  // The child style is set before SetParent, which does not change these bits itself; the other
  // style bits are kept.
  SetWindowLongPtr(window, GWL_STYLE, LONG_PTR((style & ~(WS_POPUP | WS_CHILD)) | WS_CHILD));
  SetParent(window, parent);
}
