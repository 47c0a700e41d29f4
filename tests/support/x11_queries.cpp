/*
 * Answers questions about a window from the X server's side, and moves it, asks it to close or
 * copies its pixels, over a connection opened for that one call. XQueryConnection opens the
 * display, puts NoteXError in place of Xlib's fatal handler and clears the shared flag; its
 * destructor closes the display and puts the old handler back. A query on a window sends its
 * requests and then asks Succeeded, which waits for the server's errors and reads the flag.
 * Handler and flag belong to the whole process, so two queries must not run at the same time.
 */
#include "tests/support/x11_queries.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstring>

namespace {

bool gXRequestFailed = false;

// Xlib's default handler ends the process on an error such as BadWindow, so this one only notes
// it. Xlib ignores the value returned.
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
    // Closing sends what is still queued and can bring late errors, so the display closes while
    // NoteXError is still installed.
    if (display_ != nullptr) XCloseDisplay(display_);
    XSetErrorHandler(previous_);
  }
  XQueryConnection(const XQueryConnection&) = delete;
  XQueryConnection& operator=(const XQueryConnection&) = delete;
  Display* display() const { return display_; }
  // Waits for the server's answer to everything sent; true when none failed.
  bool Succeeded() {
    // Requests are buffered and their errors arrive later, so the flag can be relied on only after
    // this round trip. The display must not be null here; the callers check that first.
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
  // The attributes give a position relative to the parent window, so the window's own (0, 0) is
  // translated to the root to get screen coordinates.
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
  // With an empty event mask the server delivers the event to the client that created the window.
  XSendEvent(connection.display(), Window(window), False, NoEventMask, &event);
  return connection.Succeeded();
}

bool MoveXWindow(uint64_t window, int32_t x, int32_t y) {
  XQueryConnection connection;
  if (connection.display() == nullptr) return false;
  XMoveWindow(connection.display(), Window(window), x, y);
  return connection.Succeeded();
}

std::vector<std::string> XWindowAtomNames(uint64_t window, const char* property) {
  XQueryConnection connection;
  std::vector<std::string> names;
  if (connection.display() == nullptr) return names;
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const Atom wanted = XInternAtom(connection.display(), property, False);
  // Offset 0 and length 64 count 32-bit units, so at most the first 64 atoms are read.
  const int got = XGetWindowProperty(connection.display(), Window(window), wanted, 0, 64, False, XA_ATOM, &type,
                                     &format, &count, &after, &data);
  if (got == Success && connection.Succeeded() && type == XA_ATOM && format == 32 && data != nullptr) {
    // Xlib hands over format 32 data as an array of long, even where long has 64 bits. Atom is an
    // unsigned long, so it steps through the items correctly.
    const auto* atoms = reinterpret_cast<const Atom*>(data);
    for (unsigned long k = 0; k < count; ++k) {
      char* name = XGetAtomName(connection.display(), atoms[k]);
      if (name == nullptr) continue;
      names.emplace_back(name);
      XFree(name);
    }
  }
  if (data != nullptr) XFree(data);
  return names;
}

XWindowPicture CaptureXWindow(uint64_t window) {
  XQueryConnection connection;
  XWindowPicture picture;
  if (connection.display() == nullptr) return picture;
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(connection.display(), Window(window), &attributes) == 0 || !connection.Succeeded() ||
      attributes.map_state != IsViewable || attributes.width <= 0 || attributes.height <= 0)
    return picture;
  // The screen's pixels where the window stands: its own and those of the
  // windows inside it.
  Window child = 0;
  int x = 0, y = 0;
  XTranslateCoordinates(connection.display(), Window(window), attributes.root, 0, 0, &x, &y, &child);
  // The server refuses a rectangle that reaches beyond the root, so a window partly off the screen
  // gives the empty picture.
  XImage* image = XGetImage(connection.display(), attributes.root, x, y, unsigned(attributes.width),
                            unsigned(attributes.height), AllPlanes, ZPixmap);
  if (image == nullptr || !connection.Succeeded()) {
    if (image != nullptr) XDestroyImage(image);
    return picture;
  }
  picture.width = attributes.width;
  picture.height = attributes.height;
  picture.pixels.reserve(size_t(picture.width) * size_t(picture.height));
  // Only the low 24 bits of a pixel are kept and the alpha is forced to full: 0x00123456 becomes
  // 0xFF123456.
  for (int32_t row = 0; row < picture.height; ++row)
    for (int32_t column = 0; column < picture.width; ++column)
      picture.pixels.push_back(0xFF000000u | uint32_t(XGetPixel(image, column, row) & 0xFFFFFFu));
  XDestroyImage(image);
  return picture;
}

std::pair<int32_t, int32_t> XScreenSize() {
  XQueryConnection connection;
  if (connection.display() == nullptr) return {0, 0};
  const int screen = DefaultScreen(connection.display());
  return {DisplayWidth(connection.display(), screen), DisplayHeight(connection.display(), screen)};
}
