/*
 * Opens, moves, shows and closes a top-level X11 window for a plug-in's editor to live in, with
 * all its state in the caller's NativeEditorWindow record. Opening fills the record with a
 * connection and the ids; the other calls take the connection from it and do nothing or report
 * failure when it is null. Changes end in XSync, so the server has handled them before the call
 * returns. The caller has to service the window regularly to learn of a close request, and
 * destroying it empties the record again.
 */
#include "platform/editor_window.h"

#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>

namespace {

Display* DisplayOf(const NativeEditorWindow& window) { return static_cast<Display*>(window.display); }

// The user may not stretch the window: the plug-in's editor has the size it
// asked for, and only the plug-in changes it.
void FixWindowSize(Display* display, Window id, int32_t width, int32_t height) {
  XSizeHints* hints = XAllocSizeHints();
  if (hints == nullptr) return;
  hints->flags = PMinSize | PMaxSize;
  // Equal minimum and maximum are how a window manager is told that a size is fixed: 640 for both
  // widths leaves nothing to drag.
  hints->min_width = hints->max_width = width;
  hints->min_height = hints->max_height = height;
  XSetWMNormalHints(display, id, hints);
  XFree(hints);
}

// Tells the window manager (before the window is mapped) that the window
// floats: a utility window, kept above the others.
void MakeWindowFloat(Display* display, Window id) {
  // Properties of format 32 are passed to Xlib as an array of longs, whatever the machine's word
  // size. An Atom is an unsigned long, so the address of one serves as an array of one element.
  Atom type = XInternAtom(display, "_NET_WM_WINDOW_TYPE_UTILITY", False);
  XChangeProperty(display, id, XInternAtom(display, "_NET_WM_WINDOW_TYPE", False), XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&type), 1);
  Atom state = XInternAtom(display, "_NET_WM_STATE_ABOVE", False);
  XChangeProperty(display, id, XInternAtom(display, "_NET_WM_STATE", False), XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&state), 1);
}

}  // namespace

bool OpenNativeEditorWindow(const char* title, int32_t width, int32_t height, NativeEditorWindow* window,
                            EditorWindowKind kind) {
  *window = {};
  if (width <= 0 || height <= 0) return false;
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return false;
  const int screen = DefaultScreen(display);
  const Window id = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, unsigned(width),
                                        unsigned(height), 0, BlackPixel(display, screen),
                                        BlackPixel(display, screen));
  if (id == 0) {
    XCloseDisplay(display);
    return false;
  }
  XStoreName(display, id, title != nullptr ? title : "");
  // With this protocol registered, the window manager sends a message when the user closes the
  // window instead of cutting the connection; ServiceNativeEditorWindow looks for that message.
  Atom close = XInternAtom(display, "WM_DELETE_WINDOW", False);
  XSetWMProtocols(display, id, &close, 1);
  XSelectInput(display, id, StructureNotifyMask);
  FixWindowSize(display, id, width, height);
  if (kind == EditorWindowKind::kFloating) MakeWindowFloat(display, id);
  XMapWindow(display, id);
  // The plug-in opens its editor on its own connection: the window must
  // exist on the server before its id is handed out.
  XSync(display, False);
  *window = {display, uint64_t(id), uint64_t(close), width, height};
  return true;
}

bool ResizeNativeEditorWindow(NativeEditorWindow* window, int32_t width, int32_t height) {
  Display* display = DisplayOf(*window);
  if (display == nullptr || width <= 0 || height <= 0) return false;
  // The hints change before the size does, since a window manager may hold the window to the old
  // fixed size otherwise.
  FixWindowSize(display, Window(window->id), width, height);
  XResizeWindow(display, Window(window->id), unsigned(width), unsigned(height));
  XSync(display, False);
  window->width = width;
  window->height = height;
  return true;
}

bool NativeEditorWindowPlace(const NativeEditorWindow& window, int32_t* x, int32_t* y) {
  Display* display = DisplayOf(window);
  if (display == nullptr) return false;
  Window child = 0;
  int rootX = 0, rootY = 0;
  // Translates the window's own corner to the root window. Its position relative to its parent
  // would not do, because a window manager may have put it inside a frame.
  if (XTranslateCoordinates(display, Window(window.id), DefaultRootWindow(display), 0, 0, &rootX, &rootY, &child) ==
      0)
    return false;
  *x = rootX;
  *y = rootY;
  return true;
}

void MoveNativeEditorWindow(NativeEditorWindow* window, int32_t x, int32_t y) {
  Display* display = DisplayOf(*window);
  if (display == nullptr) return;
  // A window manager may adjust this request, so NativeEditorWindowPlace can report another corner
  // afterwards.
  XMoveWindow(display, Window(window->id), x, y);
  XSync(display, False);
}

bool NativeEditorScreenSize(const NativeEditorWindow& window, int32_t* width, int32_t* height) {
  Display* display = DisplayOf(window);
  if (display == nullptr) return false;
  const int screen = DefaultScreen(display);
  *width = DisplayWidth(display, screen);
  *height = DisplayHeight(display, screen);
  return true;
}

void ShowNativeEditorWindow(NativeEditorWindow* window, bool show) {
  Display* display = DisplayOf(*window);
  if (display == nullptr) return;
  // Mapping with a raise also brings a window that is already shown to the front.
  if (show) XMapRaised(display, Window(window->id));
  else XUnmapWindow(display, Window(window->id));
  XSync(display, False);
}

bool ServiceNativeEditorWindow(NativeEditorWindow* window) {
  Display* display = DisplayOf(*window);
  if (display == nullptr) return false;
  bool closeAsked = false;
  // XNextEvent blocks on an empty queue, so it is called only while events are pending. The loop
  // runs on after a close request, so nothing is left queued.
  while (XPending(display) > 0) {
    XEvent event;
    XNextEvent(display, &event);
    // Other protocol messages have the same event type; the first data word tells which one it is.
    if (event.type == ClientMessage && event.xclient.window == Window(window->id) &&
        Atom(event.xclient.data.l[0]) == Atom(window->closeAtom))
      closeAsked = true;
  }
  return closeAsked;
}

int32_t NativeEditorWindowChildren(const NativeEditorWindow& window) {
  Display* display = DisplayOf(window);
  if (display == nullptr) return -1;
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  // A failed query gives -1, so that it cannot be taken for a window without children, which gives
  // 0.
  if (XQueryTree(display, Window(window.id), &root, &parent, &children, &count) == 0) return -1;
  // Xlib allocated the list, and only its count is wanted.
  if (children != nullptr) XFree(children);
  return int32_t(count);
}

void DestroyNativeEditorWindow(NativeEditorWindow* window) {
  Display* display = DisplayOf(*window);
  if (display == nullptr) return;
  // The server destroys the windows inside along with it, a plug-in's editor included.
  XDestroyWindow(display, Window(window->id));
  XSync(display, False);
  XCloseDisplay(display);
  *window = {};
}
