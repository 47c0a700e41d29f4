// STAND-IN(midi setup): the set-up dialogs reached from the menus do not
// exist yet and show nothing; no destination is ever missing.
#include "midi/setup_dialogs.h"

void EditChaseOptions() {}
void RunChangePortsDialog(int16_t) {}
void RunProgramNamesDialog() {}
void RunFavoriteControllersDialog() {}
void RunModifyOutputsDialog(int16_t) {}
void RunGroupOutputsDialog() {}
int32_t HasMissingDestinations(uint32_t* deviceTypes) {
  if (deviceTypes != nullptr) *deviceTypes = 0;
  return 0;
}
void SetTrackNamesFromPrograms() {}
