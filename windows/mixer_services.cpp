// No mixer window exists in this build: there is nothing to lay out or
// redraw. Its labels are read from the program's resources all the same.
#include "windows/mixer_services.h"

#include "core/pascal_strings.h"

namespace {
constexpr int16_t kMixerLabels = 138;
}  // namespace

void LayoutMixerPanes() {}
void RefreshMixerLayout() {}

StringPtr GetMixerLabel(int32_t n) {
  gPascalScratch[0] = 0;
  if (n >= 1) AppendIndexedString(kMixerLabels, int16_t(n - 1), gPascalScratch);
  return gPascalScratch;
}
