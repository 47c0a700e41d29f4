// Making the program's windows: document windows, children of the frame,
// from 'WIND' resources; floating windows, pop-ups owned by the frame, from
// 'KDLG' dialog templates; plug-in editor windows. Each is tagged with its
// kind ("MWID") and, given a record, described by it and linked into the
// window list. The frame comes from gProgram.GetFrameWindow.
#pragma once
#include <cstdint>

#include "platform/draw/port.h"
#include "platform/status.h"
#include "platform/types.h"
#include "platform/win/gdi/gdi.h"
#include "platform/win/manager/win_types.h"
#include "ui/window_records.h"

// The module the windows belong to and the class of the document windows
// (start-up sets them and registers the class with
// gWindowProcedures.DocumentWindowProc).
extern HINSTANCE gAppInstance;
extern char gChildClassName[32];

// The Graphic Editor's track-choice button (control id 714).
extern HWND gTrackChoiceButton;
constexpr uint32_t kTrackChoiceButtonId = 714;

// What a floating window's procedure receives with kMessageInitDialog.
struct FloatingCreationData {
  WindowRecord* record;   // may be null (a plug-in editor dialog)
  WindowRecord** global;  // may be null
  int16_t kind;
};

// Document windows. The new window's port, or null with *status set:
// kErrResNotFound without a 'WIND' resource (only the plug-in editor kinds
// 666 and 667 go on without one, at 100 x 100), the parser's status for a
// damaged one, kErrMemFull when the window could not be made. The rectangle
// (or null: the resource's) is the client area in the frame's coordinates;
// the extent receives the width and height the frame adds to it. The
// window is created hidden.
TbPort* CreateKindWindow(int16_t windId, int16_t kind, const Rect* rect, WindowRecord* record, SIZE* extent,
                         OSErr* status = nullptr);
// Makes the window, then stores the record in the global, the port in the
// record, the kind and start-visible byte, links the record and makes the
// port current. The record gets no window when this fails.
OSErr CreateDocumentWindow(WindowRecord** global, int16_t windId, WindowRecord* record, int16_t kind,
                           uint8_t startVisible);

// Floating windows: the window, or 0 with *status set. On success the
// global receives the record, which is linked (except for kinds 3, 6 and
// 17) and given the kind.
HWND CreateFloatingWindow(WindowRecord** global, WindowRecord* record, int16_t templateId, int16_t kind,
                          OSErr* status = nullptr);
// The About/splash window (kind 17) and the Keyboard window (kind 23).
HWND CreateAboutWindow();
HWND CreateKeyboardWindow();

// A plug-in editor window's port: with flag 0x400 a floating window from
// dialog template 666, otherwise a document window of kind 666 (flag
// 0x2000) or a top-level one of kind 667.
constexpr int32_t kPluginEditorAsDialog = 0x400, kPluginEditorAsChild = 0x2000;
// A plug-in editor window's frame, as the host makes it.
constexpr uint32_t kPluginEditorStyle = WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME;
TbPort* CreatePluginEditorWindow(const Rect* rect, int32_t flags, SIZE* extent);

// A "ScrollBar" child with WS_CHILD | style at the default size.
HWND CreateRawScrollBar(HWND parent, uint32_t style);

// Replaces the record's window by one of the other sort (floating <->
// document) with the old window's place, sized for a width x height
// client area; shown again when the old one was visible.
OSErr RecreateWindowAsFloating(WindowRecord** global, int16_t id, int16_t kind, int16_t width, int16_t height);

// A bitmap resource of the program (gAppInstance), 0 when there is none.
HBITMAP LoadAppBitmap(int16_t id);
