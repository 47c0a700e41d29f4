/*
 * Runs the program's shared progress window for plug-in scans: a Begin call opens it, a step per
 * file updates it and reports cancelling, and the End call closes it.
 */
#include "windows/plugins/plugin_scan_progress.h"

#include "platform/status.h"
#include "platform/win/manager/window.h"
#include "ui/progress_window.h"
#include "ui/window_records.h"

namespace {

constexpr int16_t kScanProgressMessage = 36;

}  // namespace

bool BeginPluginScanProgress() {
  const HWND manager = gPluginsWindow != nullptr ? gPluginsWindow->window : 0;
  const HWND owner = manager != 0 && IsWindowVisible(manager) ? manager : 0;
  return BeginProgress(kScanProgressMessage, 0, 0, nullptr, kDefaultProgressInterval, 0, owner) == noErr;
}

bool BeginPresetScanProgress() {
  return BeginProgress(0, 0, 0, nullptr, kDefaultProgressInterval, 0, 0) == noErr;
}

OSErr StepPluginScanProgress(ConstStringPtr text, int32_t count) {
  SetProgressText(text, true);
  const OSErr status = UpdateProgress(count);
  // Whatever status means a user stop leaves here as kErrUserCanceled; other statuses pass
  // unchanged.
  return IsUserStop(status) ? kErrUserCanceled : status;
}

void EndPluginScanProgress() { EndProgress(); }
