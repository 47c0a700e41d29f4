// STAND-IN(windows): the Remote Control window, the mixer's aux-channel
// Clear and the jukebox do not exist yet: Clear and Select All in front of
// them change nothing. The effects rack's Clear is the windows' from
// start-up (WireWindows).
#include "commands/edit_targets.h"
#include "core/hook_slots.h"

namespace {

void NothingToClearStandIn() {}
void JukeboxCommandStandIn(int16_t) {}

constexpr auto kEditTargetSlots = [](auto&& slot) {
  slot("ClearRemoteControlEntries", &EditTargetHooks::ClearRemoteControlEntries, NothingToClearStandIn);
  slot("ClearSelectedAuxChannels", &EditTargetHooks::ClearSelectedAuxChannels, NothingToClearStandIn);
  slot("ClearEffectsRackSelection", &EditTargetHooks::ClearEffectsRackSelection, NothingToClearStandIn);
  slot("RunJukeboxCommand", &EditTargetHooks::RunJukeboxCommand, JukeboxCommandStandIn);
};

}  // namespace

KESTEL_RECORD_OF_STAND_INS(EditTargetHooks, gEditTargets, kEditTargetSlots);
