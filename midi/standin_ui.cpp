// STAND-IN(ui): until the shell installs its own, a section made current
// brings no view back: there are no windows to place and no lanes to set.
#include "core/hook_slots.h"
#include "midi/playback/section_view_hooks.h"

namespace {

void NoSectionView(bool) {}


constexpr auto kSectionViewSlots = [](auto&& slot) {
  slot("ApplySectionView", &SectionViewHooks::ApplySectionView, NoSectionView);
};
static_assert(ListsEverySlotOnce<SectionViewHooks>(kSectionViewSlots));

}  // namespace

SectionViewHooks gSectionView = RecordBySlotName<SectionViewHooks>(kSectionViewSlots);

namespace {

const StandInListing kSectionViewListing("gSectionView", [](StandInReport report) {
  ReportStandInSlots("gSectionView", gSectionView, kSectionViewSlots, report);
});

}  // namespace
