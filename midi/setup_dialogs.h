// The set-up dialogs that the Setup and Special menus open and the checks
// that follow them.
#pragma once
#include <cstdint>

#include "platform/status.h"

void EditRecordCriteria();
void RunRecordPlaySetup();
void RunMidiSetupFromMenu();
void EditChaseOptions();
void RunChangePortsDialog(int16_t flags);
void RunProgramNamesDialog();
void RunFavoriteControllersDialog();
void RunModifyOutputsDialog(int16_t flags);
// The "Group Outputs" dialog (138).
void RunGroupOutputsDialog();
// Outputs whose tracks are gone are removed (0) or kept.
void ApplyModifiedOutputs(int16_t keep);
// The count of tracks and outputs that name a destination that is gone;
// *deviceTypes receives the device-type bits of the first.
int32_t HasMissingDestinations(uint32_t* deviceTypes);
void ClearMidiInputFlags();
void RebuildVibratoNodes();
// Names every track after the program its first events select.
void SetTrackNamesFromPrograms();
