// STAND-IN(ui): until the shell installs its own, a section made current
// brings no view back: there are no windows to place, no lanes to set and
// no pitch axis to zoom.
#include "core/hook_slots.h"
#include "midi/playback/section_view_hooks.h"

namespace {

void NoSectionView(bool) {}
void NoZoomStep(int16_t) {}

constexpr auto kSectionViewSlots = [](auto&& slot) {
  slot("ApplySectionView", &SectionViewHooks::ApplySectionView, NoSectionView);
  slot("ApplyZoomStep", &SectionViewHooks::ApplyZoomStep, NoZoomStep);
};

}  // namespace

KESTEL_RECORD_OF_STAND_INS(SectionViewHooks, gSectionView, kSectionViewSlots);
