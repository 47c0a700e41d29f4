// STAND-IN(ui): until the shell installs its own, a section made current
// brings no view back: there are no windows to place and no lanes to set.
#include "core/hook_slots.h"
#include "midi/playback/section_view_hooks.h"

namespace {

void NoSectionView(bool) {}

constexpr auto kSectionViewSlots = [](auto&& slot) {
  slot("ApplySectionView", &SectionViewHooks::ApplySectionView, NoSectionView);
};

}  // namespace

KESTEL_RECORD_OF_STAND_INS(SectionViewHooks, gSectionView, kSectionViewSlots);
