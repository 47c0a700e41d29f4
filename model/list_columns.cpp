#include "model/list_columns.h"

#include <algorithm>

// Name to E0 - 4, loop and bars cells, outputs 102 wide, then Bank, Pgm, Q,
// T, V, InpSel, Plugs and the levels; the window's right edge is set when
// the window lays out.
const int16_t kDefaultListColumns[kListColumnCount] = {160, 300, 340, 400, 436, 466, 496, 556, 636, 696, 888, 0};

bool BoundListColumns(int16_t edges[kListColumnCount]) {
  bool sound = true;
  for (int i = 0; i < kListColumnCount; ++i) {
    int16_t bounded = std::clamp<int16_t>(edges[i], 0, kListColumnLimit);
    // E11 is spare and keeps no order with the others.
    if (i > 0 && i <= 10) bounded = std::max(bounded, edges[i - 1]);
    if (bounded != edges[i]) sound = false;
    edges[i] = bounded;
  }
  return sound;
}
