// STAND-IN(windows): the generator window fills gGeneratorWindowCalls when
// it is made; until then there is no window whose controls could show
// anything, so a refresh does nothing.
#include "core/hook_slots.h"
#include "generators/generator_window.h"

namespace {

void UpdateGeneratorControlsStandIn() {}

constexpr auto kGeneratorWindowSlots = [](auto&& slot) {
  slot("UpdateGeneratorControls", &GeneratorWindowCalls::UpdateGeneratorControls, UpdateGeneratorControlsStandIn);
};

}  // namespace

KESTEL_RECORD_OF_STAND_INS(GeneratorWindowCalls, gGeneratorWindowCalls, kGeneratorWindowSlots);
