// What the window-layer tests share: a window class whose procedure records
// every message it gets, a virtual clock, and a pump that drains the queue.
#pragma once
#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "platform/draw/surface.h"
#include "platform/time.h"
#include "platform/win/manager/activation.h"
#include "platform/win/manager/input.h"
#include "platform/win/manager/message.h"
#include "platform/win/manager/paint.h"
#include "platform/win/manager/win_messages.h"
#include "platform/win/manager/window.h"

struct Logged {
  HWND window;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

inline std::vector<Logged>& MessageLog() {
  static std::vector<Logged> log;
  return log;
}

// A test may answer a message itself: the handler returns true and sets
// the result, or false to leave it to DefWindowProc.
using Handler = std::function<bool(HWND, UINT, WPARAM, LPARAM, LRESULT*)>;
inline Handler& TestHandler() {
  static Handler handler;
  return handler;
}

inline LRESULT RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  MessageLog().push_back({window, message, wParam, lParam});
  LRESULT result = 0;
  if (TestHandler() && TestHandler()(window, message, wParam, lParam, &result)) return result;
  return DefWindowProc(window, message, wParam, lParam);
}

// Takes and dispatches everything there is now; WM_QUIT is dropped.
inline void DrainMessages() {
  MSG message;
  while (PeekMessage(&message, 0, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) continue;
    TranslateMessage(&message);
    DispatchMessage(&message);
  }
}

constexpr const char* kClickClass = "KestelTestWindow";  // double clicks
constexpr const char* kPlainClass = "KestelPlainWindow";

class WinTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TimeUseVirtualClock(true);
    WinInputReset();
    static const bool registered = [] {
      WNDCLASS click{CS_DBLCLKS, RecordingProc, 0, 16, 0, 0, 0, HBRUSH(COLOR_WINDOW + 1), nullptr, kClickClass};
      WNDCLASS plain{0, RecordingProc, 0, 0, 0, 0, 0, 0, nullptr, kPlainClass};
      return RegisterClass(&click) != 0 && RegisterClass(&plain) != 0;
    }();
    ASSERT_TRUE(registered);
    MessageLog().clear();
    TestHandler() = nullptr;
  }

  void TearDown() override {
    TestHandler() = nullptr;
    while (HWND top = GetTopWindow(0)) DestroyWindow(top);
    Drain();
    WinInputReset();
    TimeUseVirtualClock(false);
  }

  static HWND Frame(int32_t x, int32_t y, int32_t width, int32_t height, const char* title = "Frame",
                    uint32_t style = WS_OVERLAPPEDWINDOW | WS_VISIBLE, HWND owner = 0,
                    const char* className = kClickClass) {
    return CreateWindowEx(0, className, title, style, x, y, width, height, owner, 0, 0, nullptr);
  }

  static HWND Child(HWND parent, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t id = 1,
                    const char* className = kClickClass) {
    return CreateWindowEx(0, className, "", WS_CHILD | WS_VISIBLE, x, y, width, height, parent, id, 0, nullptr);
  }

  static void Drain() { DrainMessages(); }

  static void AdvanceMs(uint32_t ms) { TimeAdvanceVirtual(uint64_t(ms) * 1000); }

  // The messages of one kind a window got, in order.
  static std::vector<Logged> Received(HWND window, UINT message) {
    std::vector<Logged> found;
    for (const Logged& entry : MessageLog())
      if (entry.window == window && entry.message == message) found.push_back(entry);
    return found;
  }

  // The window's messages among the given kinds, in order.
  static std::vector<UINT> Sequence(HWND window, const std::vector<UINT>& kinds) {
    std::vector<UINT> found;
    for (const Logged& entry : MessageLog())
      if ((window == 0 || entry.window == window) &&
          std::find(kinds.begin(), kinds.end(), entry.message) != kinds.end())
        found.push_back(entry.message);
    return found;
  }
};

// Every pixel of the composited desktop, row by row, as stored: for
// comparing two desktops byte for byte.
inline std::vector<uint32_t> DesktopPixels() {
  DrawSurface* desktop = WinDesktopCompose();
  cairo_surface_t* surface = DrawSurfaceCairo(desktop);
  cairo_surface_flush(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  std::vector<uint32_t> pixels;
  for (int y = 0; y < DrawSurfaceHeight(desktop); ++y) {
    const uint32_t* row = reinterpret_cast<const uint32_t*>(data + size_t(y) * size_t(stride));
    pixels.insert(pixels.end(), row, row + DrawSurfaceWidth(desktop));
  }
  return pixels;
}
