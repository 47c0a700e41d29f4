// STAND-IN(ui): the sizes derived from the fonts are not computed yet. The
// lists keep the row height of the list font at the program's default size,
// the Sections window uses that row as it is, no zoom step reaches a table
// (the editors draw with their own defaults) and a row height only becomes
// the setting.
#include "ui/layout_sizes.h"

namespace {

// The list font's row height at the program's default size.
constexpr int16_t kDefaultListRowHeight = 14;

}  // namespace

int16_t gListRowHeight = kDefaultListRowHeight;
int16_t gSectionsRowHeight = kDefaultListRowHeight;
int16_t gTrackRowHeightSetting = 0;

void ApplyZoomStep(int16_t) {}

void ApplyTrackRowHeight(int16_t height) { gTrackRowHeightSetting = height; }

void SetSectionsRowHeight(int16_t) {}
