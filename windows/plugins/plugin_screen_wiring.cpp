#include "windows/plugins/plugin_screen_wiring.h"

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
  gPluginScreen.OpenEditorWindow = [](PluginInstance* instance) { OpenPluginEditorWindow(instance); };
  gPluginScreen.ShowEditorWindow = [](PluginInstance* instance, bool show) { ShowPluginEditor(instance, show); };
  gPluginScreen.DestroyEditorWindow = DestroyPluginEditorWindow;
  gPluginScreen.Warn = ShowPluginWarning;
  gPluginScreen.AnswersNo = AnswerPluginQuestionNo;
  gPluginScreen.ChoosePlugin = RunPluginChooser;
  gPluginScreen.BeginScanProgress = BeginPluginScanProgress;
  gPluginScreen.StepScanProgress = StepPluginScanProgress;
  gPluginScreen.EndScanProgress = EndPluginScanProgress;
  gPluginScreen.PluginsWindowMade = [] { return gPluginsWindow != nullptr; };
  gPluginScreen.BeginSearchProgress = BeginPluginSearchWindow;
  gPluginScreen.ShowSearchCandidate = ShowPluginSearchCandidate;
  gPluginScreen.StepSearchProgress = StepPluginSearchWindow;
  gPluginScreen.EndSearchProgress = EndPluginSearchWindow;
  gPluginScreen.RunPendingMessages = [] {
    if (!IsMouseButtonStillDown()) PumpMessages(kPumpEverything);
  };
  gPluginScreen.OptionKeyDown = [] { return IsKeyDown(kKeyCodeOption); };
  gPluginScreen.HideSplashWindow = HideAboutWindow;
  gPluginWindows.CreatePluginList = CreatePluginManagerControls;
  gPluginWindows.PluginSearchPlaceholder = ShownSearchPlaceholder;
}
