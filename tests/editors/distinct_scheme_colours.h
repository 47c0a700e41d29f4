// A loaded colour table whose entries all differ, on a deep display with
// colour drawing on, so that a test tells by a pixel which scheme entry
// drew it: entry n is red n, green 0xFF, blue 255 - n.
#pragma once
#include <cstdint>

#include "platform/memory.h"
#include "ui/colour_tables.h"
#include "ui/colours.h"

inline void InstallDistinctSchemeColours() {
  gSchemeColorTable = TbHandleNewZeroed(kSchemeColorTableBytes);
  auto* table = static_cast<uint8_t*>(TbHandleDeref(gSchemeColorTable));
  table[1] = uint8_t(kSchemeColorCount);
  for (int n = 0; n < kSchemeColorCount; ++n) {
    table[2 + 4 * n] = uint8_t(n);
    table[3 + 4 * n] = 0xFF;
    table[4 + 4 * n] = uint8_t(255 - n);
  }
  gScreenDepth = 32;
  gOptionBits |= kOptionColorDrawing;
}

inline void RemoveDistinctSchemeColours() {
  TbHandleDispose(gSchemeColorTable);
  gSchemeColorTable = 0;
}

// The pixel of entry n as the surface stores it.
inline uint32_t SchemeEntryPixel(int n) { return 0xFF00FF00u | uint32_t(n) << 16 | uint32_t(255 - n); }
