// Every program window, document or floating, is described by one record,
// tagged with a window kind and found again through that kind. The records
// of the fixed windows are static and live for the whole run; a list of
// them, in creation order, lets every window be walked. The kind is also kept
// in the window's "MWID" property, so a window alone tells what it is.
#pragma once
#include <cstdint>

#include "core/window_kinds.h"
#include "platform/draw/port.h"
#include "platform/types.h"
#include "platform/win/manager/toolbox_windows.h"
#include "platform/win/manager/win_types.h"

struct WindowRecord {
  TbPort* port = nullptr;  // null for a window without a port
  HWND window = 0;
  HWND sizeGrip = 0;        // the size box of a window that has one
  uintptr_t spareWord = 0;  // room kept in the record; unused
  void* dropTarget = nullptr;
  HWND control1 = 0;
  HWND control2 = 0;        // the Mixer's horizontal scroll bar
  WindowRecord* next = nullptr;
  int16_t kind = 0;
  uint8_t spareByte = 0;    // room kept in the record; unused
  uint8_t startVisible = 0;  // 1: shown when the program starts
};

// Resource ids of the windows. A document window is made from its 'WIND'
// resource; floating, the Transport and the Mixer come from the 'KDLG'
// template of the same id.
constexpr int16_t kWindTransport = 350, kWindTracks = 353, kWindSections = 354, kWindGraphicEditor = 355,
                  kWindEventEditor = 357, kWindNotePad = 358, kWindMixer = 359, kWindSectionEvents = 360,
                  kWindRemoteControl = 361, kWindMarkers = 362, kWindMovie = 363, kWindPlugins = 364,
                  kWindEffects = 365;
// The pop-up menu window: its 'KDLG' template, and as a 'WIND' id a
// borderless child.
constexpr int16_t kWindPopupMenu = 300;
// 'KDLG' templates of the floating windows. A plug-in editor's template and
// 'WIND' id are its kind's number.
constexpr int16_t kTemplateAbout = 556, kTemplateKeyboard = 23, kTemplateGenerator = 542, kWindPluginEditor = kKindPluginEditor;

// The records held by the kinds' globals; null while the window is not made.
extern WindowRecord* gSectionsWindow;
extern WindowRecord* gTransportWindow;
extern WindowRecord* gGraphicEditorWindow;
extern WindowRecord* gTrackWindow;
extern WindowRecord* gMixerWindow;
extern WindowRecord* gEventEditorWindow;
extern WindowRecord* gSectionEventEditorWindow;
extern WindowRecord* gRemoteControlWindow;
extern WindowRecord* gNotePadWindow;
extern WindowRecord* gMarkersWindow;
extern WindowRecord* gMovieWindow;
extern WindowRecord* gPluginsWindow;
extern WindowRecord* gEfxWindow;
extern WindowRecord* gAboutWindow;
extern WindowRecord* gGeneratorWindow;
extern WindowRecord* gUnusedKind21Window;  // a kind no window ever fills
extern WindowRecord* gJukeboxWindow;
extern WindowRecord* gKeyboardWindow;
extern WindowRecord* gRecordLoopWindow;
extern WindowRecord* gPopupMenuWindow;
// The Note Pad's rich edit, the text-edit target while the Note Pad is in
// front; 0 until made.
extern HWND gNotePadEdit;

// The window list, walked from the head along next.
extern WindowRecord* gWindowListHead;
extern WindowRecord* gWindowListTail;
// Appends the record at the tail; returns the previous tail.
WindowRecord* LinkWindowRecord(WindowRecord* record);
// Takes the record out of the chain; the tail becomes the last one left.
void UnlinkWindowRecord(WindowRecord* record);
// The listed record whose port is the given one, or null.
WindowRecord* FindWindowRecord(const TbPort* port);

// The record of a kind's global for kinds 2 to 14, 20 to 23 and 25; null
// for every other kind (the About window included) and for a window not made.
WindowRecord* GetWindowByKind(int16_t kind);

// The "MWID" property: the window's kind, 0 when absent.
constexpr char kWindowKindProp[] = "MWID";
int16_t GetWindowKindProp(HWND window);
void SetWindowKindProp(HWND window, int16_t kind);

// Rectangle forms: the Toolbox's signed 16-bit one and the Win32 one.
void RectFromWinRect(const RECT* in, Rect* out);
void WinRectFromRect(const Rect* in, RECT* out);
// Grows the client rectangle to the window rectangle of the window's styles.
void GetWindowFrameExtent(HWND window, RECT* rect);

// Fills the event record (gEventRecord when record is null) for a message
// to the window: kind as its kind, wParam as its message word, the time and
// screen position of the message last taken, and the modifier keys.
// Returns the record filled.
EventRecord* MakeEventRecord(HWND window, UINT kind, WPARAM wParam, LPARAM lParam, EventRecord* record);

// The window option word: bits of the window layout kept with it. The
// docked bit is set while the Transport is a document window.
extern uint16_t gWindowOptionWord;
constexpr uint16_t kWindowOptionDockedTransport = 0x0200;
// Set while the Mixer is a floating window.
constexpr uint16_t kWindowOptionFloatingMixer = 0x0400;

// True when the port's window is a pop-up (a floating window).
bool IsFloatingWindow(const TbPort* port);
// Makes the window a plain child of the parent (pop-up bits replaced).
void MakeChildWindow(HWND window, HWND parent);
