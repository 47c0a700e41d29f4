// STAND-IN(windows): until the windows fill gAudioDialogs, no dialog opens:
// the audio set-up stays as it is (unchanged), a driver's setup changes
// nothing, and the report of the plug-ins' times is not shown. Until they
// fill gRenderProgress, a render shows no progress and is never stopped, no
// key is held, and there are no messages to handle and no idle updates to
// run.
#include "audio/audio_dialog_hooks.h"
#include "audio/render/render_progress.h"
#include "core/hook_slots.h"
#include "platform/status.h"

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

OSErr BeginProgressStandIn(int16_t, int64_t) { return noErr; }
OSErr UpdateProgressStandIn(int64_t) { return noErr; }
void EndProgressStandIn() {}
bool IdleKeyDownStandIn() { return false; }
void PumpMessagesStandIn() {}
void RunIdleUpdatesStandIn() {}

constexpr auto kRenderProgressSlots = [](auto&& slot) {
  slot("BeginProgress", &RenderProgressHooks::BeginProgress, BeginProgressStandIn);
  slot("UpdateProgress", &RenderProgressHooks::UpdateProgress, UpdateProgressStandIn);
  slot("EndProgress", &RenderProgressHooks::EndProgress, EndProgressStandIn);
  slot("IdleKeyDown", &RenderProgressHooks::IdleKeyDown, IdleKeyDownStandIn);
  slot("PumpMessages", &RenderProgressHooks::PumpMessages, PumpMessagesStandIn);
  slot("RunIdleUpdates", &RenderProgressHooks::RunIdleUpdates, RunIdleUpdatesStandIn);
};

}  // namespace

KESTEL_RECORD_OF_STAND_INS(AudioDialogHooks, gAudioDialogs, kAudioDialogSlots);
KESTEL_RECORD_OF_STAND_INS(RenderProgressHooks, gRenderProgress, kRenderProgressSlots);
