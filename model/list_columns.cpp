#include "model/list_columns.h"

#include <algorithm>

// Name to E0 - 4, loop and bars cells, outputs 82 wide, then Bank, Pgm, Q,
// T and V, the input and plug-in columns hidden, and the levels: the bars
// area keeps a third of the window's first width. The window's right edge
// is set when the window lays out.
const int16_t kDefaultListColumns[kListColumnCount] = {130, 250, 280, 310, 330, 350, 370, 370, 370, 400, 620, 0};

int16_t gListColumnPositions[kListColumnCount] = {130, 250, 280, 310, 330, 350, 370, 370, 370, 400, 620, 0};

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
