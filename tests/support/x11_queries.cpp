#include "tests/support/x11_queries.h"

#include <X11/Xlib.h>

#include <cstring>

namespace {

bool gXRequestFailed = false;

int NoteXError(Display*, XErrorEvent*) {
  gXRequestFailed = true;
  return 0;
}

// One connection for one query, its errors noted rather than fatal.
class XQueryConnection {
 public:
  XQueryConnection() : display_(XOpenDisplay(nullptr)), previous_(XSetErrorHandler(NoteXError)) {
    gXRequestFailed = false;
  }
  ~XQueryConnection() {
    if (display_ != nullptr) XCloseDisplay(display_);
    XSetErrorHandler(previous_);
  }
  XQueryConnection(const XQueryConnection&) = delete;
  XQueryConnection& operator=(const XQueryConnection&) = delete;
  Display* display() const { return display_; }
  // Waits for the server's answer to everything sent; true when none failed.
  bool Succeeded() {
    XSync(display_, False);
    return !gXRequestFailed;
  }

 private:
  Display* display_;
  XErrorHandler previous_;
};

}  // namespace

std::optional<XWindowFacts> QueryXWindow(uint64_t window) {
  XQueryConnection connection;
  if (connection.display() == nullptr) return std::nullopt;
  XWindowAttributes attributes{};
  const Status got = XGetWindowAttributes(connection.display(), Window(window), &attributes);
  if (got == 0 || !connection.Succeeded()) return std::nullopt;
  Window child = 0;
  int x = 0, y = 0;
  XTranslateCoordinates(connection.display(), Window(window), attributes.root, 0, 0, &x, &y, &child);
  return XWindowFacts{attributes.width, attributes.height, attributes.map_state == IsViewable, x, y};
}

std::vector<uint64_t> XWindowChildren(uint64_t window) {
  XQueryConnection connection;
  std::vector<uint64_t> ids;
  if (connection.display() == nullptr) return ids;
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  if (XQueryTree(connection.display(), Window(window), &root, &parent, &children, &count) != 0 &&
      connection.Succeeded())
    ids.assign(children, children + count);
  if (children != nullptr) XFree(children);
  return ids;
}

bool SendXCloseRequest(uint64_t window) {
  XQueryConnection connection;
  if (connection.display() == nullptr) return false;
  XEvent event;
  std::memset(&event, 0, sizeof event);
  event.xclient.type = ClientMessage;
  event.xclient.window = Window(window);
  event.xclient.message_type = XInternAtom(connection.display(), "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = long(XInternAtom(connection.display(), "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(connection.display(), Window(window), False, NoEventMask, &event);
  return connection.Succeeded();
}

bool MoveXWindow(uint64_t window, int32_t x, int32_t y) {
  XQueryConnection connection;
  if (connection.display() == nullptr) return false;
  XMoveWindow(connection.display(), Window(window), x, y);
  return connection.Succeeded();
}
