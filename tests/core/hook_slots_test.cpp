// The stand-in lists that build the records of function pointers: the build
// refuses a list that leaves a slot out or names one twice, and the listing
// names exactly the slots that still hold their stand-ins.
#include "core/hook_slots.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Hooks {
  void (*first)();
  void (*second)();
  int (*third)();
};

void StandIn() {}
void Filled() {}
int Zero() { return 0; }

constexpr auto kEverySlot = [](auto&& slot) {
  slot("first", &Hooks::first, StandIn);
  slot("second", &Hooks::second, StandIn);
  slot("third", &Hooks::third, Zero);
};
// Same bytes as the record, but `first` twice and `second` never.
constexpr auto kOneTwiceOneMissing = [](auto&& slot) {
  slot("first", &Hooks::first, StandIn);
  slot("again", &Hooks::first, StandIn);
  slot("third", &Hooks::third, Zero);
};
constexpr auto kOneMissing = [](auto&& slot) {
  slot("first", &Hooks::first, StandIn);
  slot("third", &Hooks::third, Zero);
};
static_assert(ListsEverySlotOnce<Hooks>(kEverySlot));
static_assert(!ListsEverySlotOnce<Hooks>(kOneTwiceOneMissing));
static_assert(!ListsEverySlotOnce<Hooks>(kOneMissing));

std::vector<std::string> gReported;

}  // namespace

TEST(HookSlots, TheRecordIsBuiltByNameAndTheListingNamesTheSlotsStillOnStandIns) {
  Hooks hooks = RecordBySlotName<Hooks>(kEverySlot);
  EXPECT_EQ(hooks.first, &StandIn);
  EXPECT_EQ(hooks.second, &StandIn);
  EXPECT_EQ(hooks.third, &Zero);
  hooks.second = Filled;
  gReported.clear();
  ReportStandInSlots("gHooks", hooks, kEverySlot,
                     [](const char* record, const char* slot) { gReported.push_back(std::string(record) + "." + slot); });
  EXPECT_EQ(gReported, (std::vector<std::string>{"gHooks.first", "gHooks.third"}));
}
