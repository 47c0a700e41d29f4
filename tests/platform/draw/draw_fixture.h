// What the drawing tests draw on: a port on a white surface of its own,
// made current for each test and freed after it.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

#include "platform/draw/port.h"
#include "platform/draw/surface.h"

template <int32_t Width, int32_t Height>
class PortOnWhiteSurface : public ::testing::Test {
 protected:
  void SetUp() override {
    surface_ = DrawSurfaceNew(Width, Height);
    DrawSurfaceFill(surface_, 0xFFFFFFFF);
    port_ = TbPortNewOnSurface(surface_);
    TbPortCurrentSet(port_);
  }
  void TearDown() override {
    TbPortDispose(port_);
    DrawSurfaceFree(surface_);
  }
  DrawSurface* surface_ = nullptr;
  TbPort* port_ = nullptr;
};

// The pixels of a line from one point to the other, both ends included,
// by the usual integer walk that moves along both axes where the error term
// says.
inline std::vector<std::pair<int32_t, int32_t>> LinePixels(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  std::vector<std::pair<int32_t, int32_t>> pixels;
  const int32_t dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0), sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
  int32_t error = dx + dy;
  for (;;) {
    pixels.emplace_back(x0, y0);
    if (x0 == x1 && y0 == y1) return pixels;
    const int32_t twice = 2 * error;
    if (twice >= dy) error += dy, x0 += sx;
    if (twice <= dx) error += dx, y0 += sy;
  }
}
