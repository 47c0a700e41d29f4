// A scheme colour table in which every entry has a colour of its own, on a
// deep display in the classic style: what a drawing test reads back tells
// the entries apart.
#pragma once
#include <gtest/gtest.h>

#include "platform/memory.h"
#include "ui/colour_schemes.h"
#include "ui/colour_tables.h"
#include "ui/colours.h"

inline void LoadDistinctSchemeColours() {
  gSchemeColorTable = TbHandleNewZeroed(kSchemeColorTableBytes);
  ASSERT_NE(gSchemeColorTable, 0u);
  auto* table = static_cast<uint8_t*>(TbHandleDeref(gSchemeColorTable));
  for (int n = 0; n < kSchemeColorCount; ++n) {
    table[2 + 4 * n] = uint8_t(n + 10);
    table[3 + 4 * n] = uint8_t(200 - n);
    table[4 + 4 * n] = 77;
  }
  gScreenDepth = 32;
  gOptionBits |= kOptionColorDrawing | kOptionDeepDisplay;
  gDrawFlags = 0;
}
