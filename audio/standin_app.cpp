// STAND-IN(app): until the program's shell fills gReWireInterface, the
// "Rewire" menu keeps its items, and no alert or beep is given.
#include "audio/rewire_interface.h"
#include "core/hook_slots.h"

namespace {

void SetReWireDeviceItemsStandIn(const char* const*, int32_t) {}
void ShowReWireErrorStandIn(int16_t) {}
void PlayReWireBeepStandIn() {}

constexpr auto kReWireInterfaceSlots = [](auto&& slot) {
  slot("SetReWireDeviceItems", &ReWireInterfaceHooks::SetReWireDeviceItems, SetReWireDeviceItemsStandIn);
  slot("ShowErrorAlert", &ReWireInterfaceHooks::ShowErrorAlert, ShowReWireErrorStandIn);
  slot("PlayBeep", &ReWireInterfaceHooks::PlayBeep, PlayReWireBeepStandIn);
};

}  // namespace

KESTEL_RECORD_OF_STAND_INS(ReWireInterfaceHooks, gReWireInterface, kReWireInterfaceSlots);
