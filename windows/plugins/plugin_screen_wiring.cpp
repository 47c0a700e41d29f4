/*
 * Connects the plug-in host to the user interface by filling the slots of two shared records,
 * gPluginScreen and gPluginWindows. Wiring opens no window; the functions run when a slot is
 * called, so the slots must be filled before that. Lambdas stand where a call needs a fixed
 * argument, a choice or a value read at that moment.
 */
#include "windows/plugins/plugin_screen_wiring.h"

#include "plugins/plugin_editor_windows.h"
#include "plugins/plugin_instance.h"
#include "plugins/plugin_screen_hooks.h"
#include "ui/toolkit/key_map.h"
#include "ui/toolkit/modal_loops.h"
#include "ui/toolkit/screen_helpers.h"
#include "ui/window_hooks.h"
#include "ui/window_records.h"
#include "windows/about_window.h"
#include "windows/plugins/plugin_chooser_dialog.h"
#include "windows/plugins/plugin_manager_window.h"
#include "windows/plugins/plugin_menus.h"
#include "windows/plugins/plugin_notices.h"
#include "windows/plugins/plugin_scan_progress.h"
#include "windows/plugins/plugin_search_window.h"

void WirePluginScreen() {
  // The host's own openings and hidings: nobody asked for the editor, so a
  // display that is missing goes unsaid.
  gPluginScreen.OpenEditorWindow = [](PluginInstance* instance) { OpenPluginEditorWindow(instance, 0); };
  // One slot serves both directions, and the status ShowPluginEditor returns is dropped.
  gPluginScreen.ShowEditorWindow = [](PluginInstance* instance, bool show) {
    if (show) ShowPluginEditor(instance);
    else HidePluginEditorWindow(instance);
  };
  gPluginScreen.DestroyEditorWindow = DestroyPluginEditorWindow;
  gPluginScreen.Warn = ShowPluginWarning;
  gPluginScreen.AnswersNo = AnswerPluginQuestionNo;
  gPluginScreen.ChoosePlugin = RunPluginChooser;
  gPluginScreen.BeginScanProgress = BeginPluginScanProgress;
  gPluginScreen.BeginPresetScanProgress = BeginPresetScanProgress;
  gPluginScreen.StepScanProgress = StepPluginScanProgress;
  gPluginScreen.EndScanProgress = EndPluginScanProgress;
  // Reads the pointer at each call, so the answer follows the window as it comes and goes. A
  // window that is made but hidden still counts.
  gPluginScreen.PluginsWindowMade = [] { return gPluginsWindow != nullptr; };
  gPluginScreen.ShowListedCount = ShowPluginScanRows;
  gPluginScreen.BeginSearchProgress = BeginPluginSearchWindow;
  gPluginScreen.ShowSearchCandidate = ShowPluginSearchCandidate;
  gPluginScreen.StepSearchProgress = StepPluginSearchWindow;
  gPluginScreen.EndSearchProgress = EndPluginSearchWindow;
  // While the mouse button is held nothing is pumped; the messages stay queued for a later call.
  gPluginScreen.RunPendingMessages = [] {
    if (!IsMouseButtonStillDown()) PumpMessages(kPumpEverything);
  };
  gPluginScreen.OptionKeyDown = [] { return IsKeyDown(kKeyCodeOption); };
  gPluginScreen.HideSplashWindow = HideAboutWindow;
  gPluginWindows.CreatePluginList = CreatePluginManagerControls;
  gPluginWindows.IsReleasingPluginInstance = PluginInstanceBeingReleased;
  gPluginWindows.PluginSearchPlaceholder = ShownSearchPlaceholder;
}
