// STAND-IN(windows): the plug-in host's screen until the windows fill
// gPluginScreen at start-up. No window opens: a warning is not shown, a
// question and the chooser answer as a cancel would (the reference stays,
// no plug-in is chosen), no progress shows (no list grows with a scan)
// and nothing cancels a scan or a search, no message runs and the option
// key reads as up.
#include "plugins/plugin_screen_hooks.h"

#include "core/hook_slots.h"
#include "platform/status.h"

namespace {

void OpenEditorWindowStandIn(PluginInstance*) {}

void ShowEditorWindowStandIn(PluginInstance*, bool) {}

void DestroyEditorWindowStandIn(PluginWindowPlacement*) {}

void WarnStandIn(const char*, PluginWarning) {}

bool AnswersNoStandIn(const char*) { return false; }

int32_t ChoosePluginStandIn(const char (*)[kPluginChooserNameLimit], int32_t) { return -1; }

bool BeginScanProgressStandIn() { return false; }

bool BeginPresetScanProgressStandIn() { return false; }

OSErr StepScanProgressStandIn(ConstStringPtr, int32_t) { return noErr; }

void EndScanProgressStandIn() {}

bool PluginsWindowMadeStandIn() { return false; }

void ShowListedCountStandIn(int32_t) {}

void BeginSearchProgressStandIn(int32_t) {}

void ShowSearchCandidateStandIn(ConstStringPtr, bool) {}

void StepSearchProgressStandIn(int32_t) {}

void EndSearchProgressStandIn() {}

void RunPendingMessagesStandIn() {}

bool OptionKeyDownStandIn() { return false; }

void HideSplashWindowStandIn() {}

constexpr auto kPluginScreenSlots = [](auto&& slot) {
  slot("OpenEditorWindow", &PluginScreenHooks::OpenEditorWindow, OpenEditorWindowStandIn);
  slot("ShowEditorWindow", &PluginScreenHooks::ShowEditorWindow, ShowEditorWindowStandIn);
  slot("DestroyEditorWindow", &PluginScreenHooks::DestroyEditorWindow, DestroyEditorWindowStandIn);
  slot("Warn", &PluginScreenHooks::Warn, WarnStandIn);
  slot("AnswersNo", &PluginScreenHooks::AnswersNo, AnswersNoStandIn);
  slot("ChoosePlugin", &PluginScreenHooks::ChoosePlugin, ChoosePluginStandIn);
  slot("BeginScanProgress", &PluginScreenHooks::BeginScanProgress, BeginScanProgressStandIn);
  slot("BeginPresetScanProgress", &PluginScreenHooks::BeginPresetScanProgress, BeginPresetScanProgressStandIn);
  slot("StepScanProgress", &PluginScreenHooks::StepScanProgress, StepScanProgressStandIn);
  slot("EndScanProgress", &PluginScreenHooks::EndScanProgress, EndScanProgressStandIn);
  slot("PluginsWindowMade", &PluginScreenHooks::PluginsWindowMade, PluginsWindowMadeStandIn);
  slot("ShowListedCount", &PluginScreenHooks::ShowListedCount, ShowListedCountStandIn);
  slot("BeginSearchProgress", &PluginScreenHooks::BeginSearchProgress, BeginSearchProgressStandIn);
  slot("ShowSearchCandidate", &PluginScreenHooks::ShowSearchCandidate, ShowSearchCandidateStandIn);
  slot("StepSearchProgress", &PluginScreenHooks::StepSearchProgress, StepSearchProgressStandIn);
  slot("EndSearchProgress", &PluginScreenHooks::EndSearchProgress, EndSearchProgressStandIn);
  slot("RunPendingMessages", &PluginScreenHooks::RunPendingMessages, RunPendingMessagesStandIn);
  slot("OptionKeyDown", &PluginScreenHooks::OptionKeyDown, OptionKeyDownStandIn);
  slot("HideSplashWindow", &PluginScreenHooks::HideSplashWindow, HideSplashWindowStandIn);
};

}  // namespace

KESTEL_RECORD_OF_STAND_INS(PluginScreenHooks, gPluginScreen, kPluginScreenSlots);
