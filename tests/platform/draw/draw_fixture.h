// What the drawing tests draw on: a port on a white surface of its own,
// made current for each test and freed after it.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>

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
