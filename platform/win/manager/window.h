// Windows: classes, creation and destruction, the window tree and z-order,
// window words and properties, geometry and visibility. One virtual desktop
// holds every window: top-level windows (with their owned pop-ups kept
// above their owner) and child windows, which live in their parent's client
// area and are clipped to it. A window belongs to the thread that created
// it: only that thread changes it; any thread may post to it, send to it
// and ask IsWindow.
#pragma once
#include "platform/win/manager/win_types.h"

// Classes. The class name compares without case; a second registration of
// a name fails (returns 0).
ATOM RegisterClass(const WNDCLASS* windowClass);
bool UnregisterClass(const char* className, HINSTANCE instance);
bool GetClassInfo(HINSTANCE instance, const char* className, WNDCLASS* windowClass);
int32_t GetClassName(HWND window, char* name, int32_t capacity);
// A field of the window's class; only the background brush is kept here.
// Returns the previous value, 0 for another index or no window.
constexpr int32_t GCLP_HBRBACKGROUND = -10;
uintptr_t SetClassLongPtr(HWND window, int32_t index, uintptr_t value);

// Creation sends WM_GETMINMAXINFO, WM_NCCREATE, WM_CREATE
// (a result of -1 or a false WM_NCCREATE destroys the window and gives 0),
// then WM_SIZE and WM_MOVE; WS_VISIBLE then shows it. A child's
// position is in its parent's client coordinates; hMenu is a child's id.
HWND CreateWindowEx(uint32_t exStyle, const char* className, const char* windowName, uint32_t style, int32_t x,
                    int32_t y, int32_t width, int32_t height, HWND parent, uint32_t hMenu, HINSTANCE instance,
                    void* param);
// Destroys the owned windows, then the window (WM_DESTROY before its
// children's, WM_NCDESTROY after), giving up activation, focus and capture.
bool DestroyWindow(HWND window);
bool IsWindow(HWND window);
bool IsChild(HWND parent, HWND window);

HWND GetParent(HWND window);  // the parent of a child, the owner of a pop-up
// Docks a window into another's client area (it becomes WS_CHILD) or, with
// 0, makes it top-level again (WS_CHILD cleared); it keeps its place on the
// screen either way. Returns the old parent.
HWND SetParent(HWND window, HWND newParent);
HWND GetAncestor(HWND window, UINT kind);  // GA_PARENT, GA_ROOT, GA_ROOTOWNER
HWND GetWindow(HWND window, UINT relation);
HWND GetTopWindow(HWND window);  // 0 gives the frontmost top-level window
HWND GetDesktopWindow();  // the desktop is no window of its own: 0
HWND FindWindow(const char* className, const char* windowName);
using WNDENUMPROC = bool (*)(HWND window, LPARAM data);
bool EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM data);
bool EnumWindows(WNDENUMPROC proc, LPARAM data);

LONG_PTR GetWindowLongPtr(HWND window, int32_t index);
LONG_PTR SetWindowLongPtr(HWND window, int32_t index, LONG_PTR value);
LRESULT CallWindowProc(WNDPROC proc, HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Properties; the names compare without case.
bool SetProp(HWND window, const char* name, uintptr_t value);
uintptr_t GetProp(HWND window, const char* name);
uintptr_t RemoveProp(HWND window, const char* name);

int32_t GetWindowText(HWND window, char* text, int32_t capacity);
int32_t GetWindowTextLength(HWND window);
bool SetWindowText(HWND window, const char* text);

// Geometry: window rectangles are in screen coordinates, client
// rectangles start at 0, 0.
bool GetWindowRect(HWND window, RECT* rect);
bool GetClientRect(HWND window, RECT* rect);
bool ScreenToClient(HWND window, POINT* point);
bool ClientToScreen(HWND window, POINT* point);
int32_t MapWindowPoints(HWND from, HWND to, POINT* points, UINT count);
bool AdjustWindowRectEx(RECT* rect, uint32_t style, bool menu, uint32_t exStyle);
bool MoveWindow(HWND window, int32_t x, int32_t y, int32_t width, int32_t height, bool repaint);
bool SetWindowPos(HWND window, HWND insertAfter, int32_t x, int32_t y, int32_t width, int32_t height, UINT flags);
bool BringWindowToTop(HWND window);

bool ShowWindow(HWND window, int32_t command);  // true when it was visible before
// The normal rectangle is where a minimised or maximised window returns;
// minimised windows stay visible but are not drawn or hit (the desktop has
// no icons for them).
bool GetWindowPlacement(HWND window, WINDOWPLACEMENT* placement);
bool SetWindowPlacement(HWND window, const WINDOWPLACEMENT* placement);
bool IsWindowVisible(HWND window);               // it and all its ancestors are shown
bool IsIconic(HWND window);  // minimised
bool IsZoomed(HWND window);  // maximised
bool EnableWindow(HWND window, bool enable);     // true when it was disabled before
bool IsWindowEnabled(HWND window);

// The visible, enabled window at a screen point, deepest child first.
HWND WindowFromPoint(POINT point);
HWND ChildWindowFromPoint(HWND parent, POINT clientPoint);

int32_t GetSystemMetrics(int32_t index);
// The colour of a system colour index as 0xAARRGGBB.
uint32_t WinSystemColour(int32_t index);
