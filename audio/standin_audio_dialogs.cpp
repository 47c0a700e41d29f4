// STAND-IN(windows): until the windows fill gAudioDialogs, no dialog opens:
// the audio set-up stays as it is (unchanged), a driver's setup changes
// nothing, and the report of the plug-ins' times is not shown.
#include "audio/audio_dialog_hooks.h"
#include "core/hook_slots.h"

namespace {

bool RunAudioSetupDialogStandIn() { return false; }
void RunWinAudioSetupDialogStandIn(DialogContext*) {}
void RunAsioSetupDialogStandIn(DialogContext*) {}
void ShowProfileReportStandIn(Handle) {}

constexpr auto kAudioDialogSlots = [](auto&& slot) {
  slot("RunAudioSetupDialog", &AudioDialogHooks::RunAudioSetupDialog, RunAudioSetupDialogStandIn);
  slot("RunWinAudioSetupDialog", &AudioDialogHooks::RunWinAudioSetupDialog, RunWinAudioSetupDialogStandIn);
  slot("RunAsioSetupDialog", &AudioDialogHooks::RunAsioSetupDialog, RunAsioSetupDialogStandIn);
  slot("ShowProfileReport", &AudioDialogHooks::ShowProfileReport, ShowProfileReportStandIn);
};

}  // namespace

KESTEL_RECORD_OF_STAND_INS(AudioDialogHooks, gAudioDialogs, kAudioDialogSlots);
