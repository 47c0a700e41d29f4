// The output dialogs of the Special menu: "Modify Outputs and Aux Busses"
// (dialog 137), which builds outputs in bulk and sets the number of aux
// busses, and "Group Outputs" (dialog 138), which groups the strips
// selected in the mixer or sets their fader polarity. User-interface
// thread only.
#pragma once
#include <cstdint>

#include "core/ui_hooks.h"

constexpr int16_t kModifyOutputsDialog = 137, kGroupOutputsDialog = 138;
// Modify Outputs: each row's port list, box, count, name and first channel
// (rows 1-3: items 3/9/12/13/14, 4/10/15/16/17, 5/11/18/19/20); "Add" and
// "Make outputs reflect current MIDI setup"; "Replace Exisiting"; the aux
// busses' count and device.
constexpr int32_t kFirstRowPortItem = 3, kFirstRowBoxItem = 9, kFirstRowCountItem = 12;
constexpr int32_t kAddOutputsItem = 7, kReflectPortsItem = 8, kReplaceOutputsItem = 32;
constexpr int32_t kAuxCountItem = 33, kAuxDeviceItem = 6;
// Group Outputs: the action, the kind of group, the polarity.
constexpr int32_t kGroupItem = 3, kUngroupItem = 4, kPolarityItem = 5, kFadeItem = 6, kCrossFadeItem = 7;
constexpr int32_t kPositiveItem = 8, kNegativeItem = 9;

// Define Output (dialog 508): its name, port list, channel, program,
// "Programs start at 1", bend range, "Lock notes", the play-reset list, the
// vibrato box and its depth, duration, controller and duration delta.
constexpr int16_t kDefineOutputDialog = 508;
constexpr int32_t kOutputNameItem = 5, kOutputPortItem = 7, kOutputChannelItem = 10, kOutputProgramItem = 11;
constexpr int32_t kLockNotesItem = 12, kProgramsFromOneItem = 13, kBendRangeItem = 16, kPlayResetItem = 23;
constexpr int32_t kVibratoDepthItem = 25, kVibratoDurationItem = 26, kVibratoItem = 27;
constexpr int32_t kVibratoControllerItem = 28, kVibratoDeltaItem = 29;

// The dialog of Outputs and Aux Busses opens on its outputs page: the
// Outputs command and the Mixer's two "Add" tool buttons open it so.
constexpr int16_t kOutputsDialogPage = 11;
void RunModifyOutputsDialog(int16_t flags);
// "Edit Port" (dialog 529): opens on the device type and port given; on OK
// they hold the chosen ones and the answer is true. Cancel leaves them and
// answers false.
constexpr int16_t kEditPortDialog = 529;
bool RunEditPortDialog(uint8_t* deviceType, uint8_t* port);
// Edits output `index` in place on OK; a multichannel output is titled
// "Define Multichannel Output". The item that ended the dialog.
int32_t RunDefineOutputDialog(int32_t index, bool multichannel);
intptr_t DefineOutputDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
void RunGroupOutputsDialog();
intptr_t ModifyOutputsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
intptr_t GroupOutputsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
