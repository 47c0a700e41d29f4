// The item list is as long as its count byte says, never past its storage,
// so a damaged count reads no further than the list.
#include "model/scale_choosers.h"

#include <algorithm>

TableChooser gScaleChooser = {FourCC("SCAL"), 999, kScaleMajor, 0, 0, {}, {}};
TableChooser* gCurrentScale = &gScaleChooser;
// Id 1 is the triad.
TableChooser gChordChooser = {FourCC("CHRD"), 998, 1, 0, 0, {}, {}};
uint8_t gScaleDisplayFlags = 0;

namespace {

int32_t ItemCount(const TableChooser& chooser) {
  return std::clamp(int32_t(chooser.itemIds[0]) - 1, 0, kChooserMaxItems);
}

}  // namespace

int32_t ChooserIdAt(const TableChooser& chooser, int32_t position) {
  if (position < 1 || position > ItemCount(chooser)) return 0;
  return chooser.itemIds[position];
}

int32_t ChooserPositionOf(const TableChooser& chooser, int32_t id) {
  for (int32_t position = 1; position <= ItemCount(chooser); ++position) {
    if (chooser.itemIds[position] == id) return position;
  }
  return 0;
}
