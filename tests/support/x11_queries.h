// What the X server itself says of a window, read over a connection of the
// test's own (DISPLAY): its size and whether it is mapped, the windows
// inside it, and a close request as a window manager sends it. A window
// that no longer exists reads as absent rather than ending the test.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct XWindowFacts {
  int32_t width = 0, height = 0;
  bool mapped = false;
  int32_t x = 0, y = 0;  // its top-left corner on the screen
};

// Empty when the window does not exist (or no X server answers).
std::optional<XWindowFacts> QueryXWindow(uint64_t window);
// The windows directly inside it; empty when there are none or it does not exist.
std::vector<uint64_t> XWindowChildren(uint64_t window);
// Moves the window's top-left corner there, as a user's drag would; false
// when it does not exist.
bool MoveXWindow(uint64_t window, int32_t x, int32_t y);
// Asks the window's owner to close it (WM_DELETE_WINDOW), as the user's
// window manager does; false when no X server answers.
bool SendXCloseRequest(uint64_t window);
// The names of the atoms a window's property holds (_NET_WM_STATE, say);
// empty when it has none or the window does not exist.
std::vector<std::string> XWindowAtomNames(uint64_t window, const char* property);
// What the screen shows where the window is, row by row, as 0xAARRGGBB
// (opaque); empty when the window does not exist or is not mapped.
struct XWindowPicture {
  int32_t width = 0, height = 0;
  std::vector<uint32_t> pixels;
};
XWindowPicture CaptureXWindow(uint64_t window);
// The size of the default screen; (0, 0) when no X server answers.
std::pair<int32_t, int32_t> XScreenSize();
