/*
 * Makes windows by two routes. Document windows take bounds and title from a 'WIND' resource and
 * their style from its id; floating windows are dialogs built from a template, with the caller's
 * record passed to the dialog procedure. CreateKindWindow makes, tags and equips a window but does
 * not link its record, which CreateDocumentWindow does afterwards. RecreateWindowAsFloating swaps
 * one sort for the other under the same record. The module handle and window class must be set up
 * before a document window is made.
 */
#include "ui/window_creation.h"

#include <string>

#include "core/ui_hooks.h"
#include "platform/resource_records.h"
#include "platform/win/controls/controls.h"
#include "platform/win/gdi/gdi.h"
#include "platform/win/manager/message.h"
#include "platform/win/manager/win_messages.h"
#include "platform/win/manager/window.h"
#include "platform/win/manager/window_ports.h"
#include "ui/scroll_bars.h"
#include "ui/window_dialog_templates.h"
#include "ui/window_hooks.h"

HINSTANCE gAppInstance = 0;
char gChildClassName[32] = "RURERAZOVARAVO";
// Holds the button made last: each new Graphic Editor overwrites it.
HWND gTrackChoiceButton = 0;

namespace {

constexpr ResType kWindType = FourCC("WIND");
constexpr uint32_t kDocumentBaseStyle = WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_CAPTION;
constexpr uint32_t kSizeBoxes = WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;

// Static because the globals point at these records for as long as the windows are in use.
WindowRecord gAboutRecord;
WindowRecord gKeyboardRecord;

HWND FrameWindow() { return gProgram.GetFrameWindow(); }

// The styles of a document window by its 'WIND' id.
void DocumentStyles(int16_t windId, uint32_t* style, uint32_t* exStyle) {
  *exStyle = 0;
  switch (windId) {
    case kWindPopupMenu: *style = WS_CHILD | WS_BORDER; return;
    // WS_EX_ACCEPTFILES lets files dropped from the shell arrive as messages, apart from the drop
    // target that AddKindParts registers.
    case kWindTracks:
    case kWindGraphicEditor:
      *style = kDocumentBaseStyle | kSizeBoxes;
      *exStyle = WS_EX_ACCEPTFILES;
      return;
    case kWindSections:
    case kWindEventEditor:
    case kWindSectionEvents:
    case kWindRemoteControl:
    case kWindMarkers: *style = kDocumentBaseStyle | kSizeBoxes | WS_VSCROLL; return;
    case kWindNotePad: *style = kDocumentBaseStyle | WS_SYSMENU | WS_THICKFRAME; return;
    default: *style = kDocumentBaseStyle | kSizeBoxes; return;
  }
}

// The track-choice button's one character: the symbol font's downward
// arrow, as the button opens a choice below it.
constexpr char kTrackChoiceGlyph[] = "\xF2";

void CreateTrackChoiceButton(HWND parent) {
  // One font serves every Graphic Editor the program makes.
  static const HFONT symbols =
      CreateFont(-17, 0, 0, 0, FW_NORMAL, 0, 0, 0, SYMBOL_CHARSET, 0, 0, 0, 0, "Wingdings");
  // Made without WS_VISIBLE at the parent's origin, so it stays unseen until it is shown.
  gTrackChoiceButton = CreateWindowEx(0, WC_BUTTON, kTrackChoiceGlyph, WS_CHILD | WS_CLIPSIBLINGS | BS_FLAT | BS_NOTIFY,
                                      0, 0, 25, 20, parent, kTrackChoiceButtonId, gAppInstance, nullptr);
  // In an ordinary font the character would appear as a letter. A control does not own the font it
  // is given, so the font must outlive the button.
  SendMessage(gTrackChoiceButton, WM_SETFONT, WPARAM(symbols), 0);
}

// The children and helpers each kind makes with its window.
void AddKindParts(HWND window, int16_t kind, TbPort* port, WindowRecord* record) {
  // The record may be null, as it is for plug-in editors. Where there is one, control1 takes the
  // vertical bar and control2 the horizontal one.
  switch (kind) {
    case kKindGraphicEditor:
      if (record != nullptr) record->control2 = CreateScrollBarControl(port, 1);
      {
        const HWND grip = CreateRawScrollBar(window, WS_VISIBLE | SBS_SIZEBOX | SBS_SIZEBOXBOTTOMRIGHTALIGN);
        if (record != nullptr) record->sizeGrip = grip;
      }
      CreateTrackChoiceButton(window);
      break;
    case kKindTracks: {
      const HWND vertical = CreateScrollBarControl(port, 0);
      const HWND horizontal = CreateScrollBarControl(port, 1);
      if (record != nullptr) {
        record->control1 = vertical;
        record->control2 = horizontal;
      }
      break;
    }
    case kKindSections:
    case kKindRemoteControl:
    case kKindMarkers:
      if (record != nullptr) record->control1 = CreateScrollBarControl(port, 0);
      break;
    case kKindPlugins: gPluginWindows.CreatePluginList(window); break;
    default: break;
  }
  const bool takesDrops = kind == kKindGraphicEditor || kind == kKindTracks || kind == kKindMixer ||
                          kind == kKindEffects || kind == kKindPluginEditor;
  // The target is kept in the record, so a window made without one registers none.
  if (takesDrops && record != nullptr) record->dropTarget = gDropTargets.RegisterDropTarget(window);
}

}  // namespace

TbPort* CreateKindWindow(int16_t windId, int16_t kind, const Rect* rect, WindowRecord* record, SIZE* extent,
                         OSErr* status) {
  const bool pluginEditor = kind == kKindPluginEditor || kind == kKindPluginEditorTopLevel;
  WindowTemplate wind{};
  OSErr result = ReadResourceRecord(kWindType, windId, ParseWindowTemplate, &wind);
  uint32_t style = 0, exStyle = 0;
  if (result == noErr) {
    DocumentStyles(windId, &style, &exStyle);
  } else if (result == kErrResNotFound && pluginEditor) {
    // Only a missing resource is forgiven here; a damaged one still fails, for plug-in editors
    // too.
    result = noErr;
    wind.bounds = Rect{0, 0, 100, 100};
    // Without WS_CHILD, the frame given to CreateWindowEx becomes the owner instead of the parent.
    style = kind == kKindPluginEditor ? (WS_CHILD | kPluginEditorStyle) : kPluginEditorStyle;
  }
  if (result != noErr) {
    if (status != nullptr) *status = result;
    return nullptr;
  }

  RECT frame;
  WinRectFromRect(rect != nullptr ? rect : &wind.bounds, &frame);
  const RECT client = frame;
  // Grows the rectangle outwards so that the client area lands where it was asked for. With
  // 8-pixel borders and a 23-pixel caption, (0, 0, 100, 100) becomes (-8, -31, 108, 108), and the
  // extent below is 16 x 39.
  AdjustWindowRectEx(&frame, style, false, exStyle);
  if (extent != nullptr)
    *extent = SIZE{(frame.right - frame.left) - (client.right - client.left),
                   (frame.bottom - frame.top) - (client.bottom - client.top)};

  // The title is a length byte followed by its characters, with no terminator to rely on.
  const std::string title(reinterpret_cast<const char*>(wind.title + 1), wind.title[0]);
  const HWND window = CreateWindowEx(exStyle, gChildClassName, title.c_str(), style, frame.left, frame.top,
                                     frame.right - frame.left, frame.bottom - frame.top, FrameWindow(), 0,
                                     gAppInstance, nullptr);
  if (window == 0) {
    if (status != nullptr) *status = kErrMemFull;
    return nullptr;
  }
  // Messages sent during CreateWindowEx arrive before this tag and record->window are set, so the
  // window procedure must cope without them. A top-level plug-in editor is tagged like a child
  // one; its own kind serves only to choose the style.
  SetWindowKindProp(window, kind == kKindPluginEditorTopLevel ? kKindPluginEditor : kind);
  if (record != nullptr) record->window = window;
  TbPort* port = TbPortFromHwnd(window);
  AddKindParts(window, kind, port, record);
  if (status != nullptr) *status = noErr;
  return port;
}

OSErr CreateDocumentWindow(WindowRecord** global, int16_t windId, WindowRecord* record, int16_t kind,
                           uint8_t startVisible) {
  // Cleared first so that a failure leaves no old handles behind and the Mixer's test of control2
  // below sees only a bar made by this call.
  record->control1 = 0;
  record->control2 = 0;
  record->window = 0;
  OSErr status = noErr;
  TbPort* port = CreateKindWindow(windId, kind, nullptr, record, nullptr, &status);
  if (status != noErr) return status;
  // AddKindParts has no case for the Mixer, so its horizontal bar is made here.
  if (kind == kKindMixer && record->control2 == 0)
    record->control2 = CreateScrollBarControl(port, 1);
  *global = record;
  record->port = port;
  LinkWindowRecord(record);
  record->startVisible = startVisible;
  record->kind = kind;
  if (port != nullptr) {
    TbPortCurrentSet(port);
    TbTextModeSet(1);
  }
  return noErr;
}

HWND CreateFloatingWindow(WindowRecord** global, WindowRecord* record, int16_t templateId, int16_t kind,
                          OSErr* status) {
  // Lives on the stack: the procedure may read it while the dialog is being created but must not
  // keep its address.
  FloatingCreationData data{record, global, kind};
  const HWND dialog = CreateDialogFromTemplate(templateId, FrameWindow(), gWindowProcedures.FloatingWindowProc,
                                               reinterpret_cast<LPARAM>(&data), status);
  // Stored before the test, so a failed creation leaves 0 in the record, which must not be null.
  record->window = dialog;
  if (dialog == 0) return 0;
  if (global != nullptr) *global = record;
  // CreateDocumentWindow, by contrast, links the record whatever its kind.
  if (kind != kKindTransport && kind != kKindMixer && kind != kKindAbout) LinkWindowRecord(record);
  record->kind = kind;
  return dialog;
}

HWND CreateAboutWindow() { return CreateFloatingWindow(&gAboutWindow, &gAboutRecord, kTemplateAbout, kKindAbout); }

HWND CreateKeyboardWindow() {
  return CreateFloatingWindow(&gKeyboardWindow, &gKeyboardRecord, kTemplateKeyboard, kKindKeyboard);
}

TbPort* CreatePluginEditorWindow(const Rect* rect, int32_t flags, SIZE* extent) {
  // Tested first, so 0x2400 gives a dialog, 0x2000 a child and 0 a top-level window. The dialog
  // form uses neither rect nor extent, and leaves extent unwritten.
  if (flags & kPluginEditorAsDialog) {
    FloatingCreationData data{nullptr, nullptr, kKindPluginEditor};
    const HWND dialog = CreateDialogFromTemplate(kWindPluginEditor, FrameWindow(), gWindowProcedures.FloatingWindowProc,
                                                 reinterpret_cast<LPARAM>(&data));
    return dialog == 0 ? nullptr : TbPortFromHwnd(dialog);
  }
  const int16_t kind = (flags & kPluginEditorAsChild) ? kKindPluginEditor : kKindPluginEditorTopLevel;
  return CreateKindWindow(kWindPluginEditor, kind, rect, nullptr, extent);
}

HWND CreateRawScrollBar(HWND parent, uint32_t style) {
  // The control id is 0, so the bar is known by its handle alone; the caller's style decides its
  // form and whether it starts visible.
  return CreateWindowEx(0, "ScrollBar", nullptr, WS_CHILD | style, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                        CW_USEDEFAULT, parent, 0, gAppInstance, nullptr);
}

OSErr RecreateWindowAsFloating(WindowRecord** global, int16_t id, int16_t kind, int16_t width, int16_t height) {
  WindowRecord* record = *global;
  if (record == nullptr || record->window == 0) return kErrParam;
  const HWND old = record->window;
  // Visibility, sort and place must be read before DestroyWindow, after which the handle is
  // invalid.
  const bool wasVisible = IsWindowVisible(old);
  // Floating windows carry WS_POPUP and document styles do not, so this bit tells the two sorts
  // apart.
  const bool wasFloating = (uint32_t(GetWindowLongPtr(old, GWL_STYLE)) & WS_POPUP) != 0;
  RECT place;
  GetWindowRect(old, &place);
  DestroyWindow(old);
  record->window = 0;
  record->port = nullptr;

  OSErr status = noErr;
  // The same id names a 'WIND' resource in this branch and a dialog template in the other, so a
  // window that switches needs both under one number.
  if (wasFloating) {
    record->port = CreateKindWindow(id, kind, nullptr, record, nullptr, &status);
    *global = record;
  } else {
    CreateFloatingWindow(global, record, id, kind, &status);
    // Floating, the window draws, is measured and placed through a port as
    // it was docked.
    record->port = TbPortCreateForWindow(record->window, nullptr, 0);
  }
  if (status != noErr) return status;

  RECT client{0, 0, width, height};
  GetWindowFrameExtent(record->window, &client);
  POINT origin{place.left, place.top};
  // The old place is in screen coordinates, which suit a pop-up, but a child is placed in the
  // frame's client area. With that area starting at (100, 80), a window at (300, 200) goes to
  // (200, 120).
  if (wasFloating) ScreenToClient(FrameWindow(), &origin);
  // SWP_NOZORDER makes HWND_TOP ineffective: the window moves and resizes without being restacked
  // or activated.
  SetWindowPos(record->window, HWND_TOP, origin.x, origin.y, client.right - client.left, client.bottom - client.top,
               SWP_NOZORDER | SWP_NOACTIVATE);
  if (wasVisible) ShowWindow(record->window, SW_SHOWNA);
  return noErr;
}

// Going through uint16_t stops a negative id from being sign-extended: -1 becomes 0xFFFF, still a
// resource number and not taken for a name pointer.
HBITMAP LoadAppBitmap(int16_t id) { return LoadBitmap(gAppInstance, uintptr_t(uint16_t(id))); }
