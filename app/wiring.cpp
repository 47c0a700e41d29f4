// Every slot the shell fills, by name, and the order in which the owners
// fill theirs.
#include "app/wiring.h"

#include "app/document_commands.h"
#include "app/file_opening.h"
#include "app/frame_window.h"
#include "app/help_pages.h"
#include "app/help_tags.h"
#include "app/main_loop.h"
#include "app/menu_bar.h"
#include "app/menu_commands.h"
#include "app/menu_states.h"
#include "app/midi_input_buffer.h"
#include "app/program_shell.h"
#include "app/service_pass.h"
#include "app/user_feedback_wiring.h"
#include "app/window_kinds.h"
#include "app/window_procedures.h"
#include "audio/render/render_progress.h"
#include "audio/rewire_interface.h"
#include "audio/wiring.h"
#include "audiofiles/sync_movie.h"
#include "audiofiles/wiring.h"
#include "core/ui_hooks.h"
#include "editors/wiring.h"
#include "generators/wiring.h"
#include "jukebox/wiring.h"
#include "midi/recording/recording_hooks.h"
#include "midi/files/wiring.h"
#include "midi/wiring.h"
#include "plugins/synth_ports.h"
#include "model/audio_hooks.h"
#include "model/windows_hooks.h"
#include "platform/shell.h"
#include "plugins/wiring.h"
#include "platform/win/manager/window_ports.h"
#include "ui/colour_hooks.h"
#include "ui/control_drawing_hooks.h"
#include "ui/dialog_hooks.h"
#include "ui/popup_menu_hooks.h"
#include "ui/alerts.h"
#include "ui/toolkit/menu_helpers.h"
#include "ui/toolkit/screen_helpers.h"
#include "ui/window_hooks.h"
#include "ui/window_layout.h"
#include "ui/window_layout_hooks.h"
#include "ui/window_records.h"
#include "ui/wiring.h"
#include "windows/about_window.h"
#include "windows/record_loop_window.h"
#include "windows/remote_control_commands.h"
#include "windows/wiring.h"

namespace {

// The beep of a ReWire command given while another runs (16 ms units).
constexpr int16_t kReWireBusyBeep = 5;

// The kind of the front document window, 0 when there is none.
int16_t FrontWindowKind() {
  TbPort* const port = GetFrontWindowPort(false);
  return port != nullptr ? GetWindowKindProp(TbHwndFromPort(port)) : int16_t(0);
}

}  // namespace

void WireApp() {
  WireUserFeedback();
  gReWireInterface.SetReWireDeviceItems = SetRewireDeviceItems;
  gReWireInterface.ShowErrorAlert = [](int16_t message) { ShowErrorAlert(message); };
  gReWireInterface.PlayBeep = [] { PlayBeep(kReWireBusyBeep); };
  gProgram.QuitProgram = QuitProgram;
  gProgram.GetFrameWindow = [] { return gFrameWindow; };
  gProgram.TranslateAndDispatchMessage = TranslateAndDispatchMessage;
  gProgram.OpenOrDeferFile = OpenOrDeferFile;
  gProgram.DoFileMenuCommand = DoFileMenuCommand;
  gProgram.ReallocateMidiInputBuffer = ReallocateMidiInputBuffer;
  gProgram.GetMainAccelerators = [] { return gAccelTable; };
  gWindowProcedures.DocumentWindowProc = ChildWindowProc;
  gWindowProcedures.FloatingWindowProc = FloatingWindowProc;
  gWindowProcedures.ChildWindowMessage = ChildWindowMessage;
  gWindowProcedures.IsSmoothScrollingEditor = IsSmoothScrollingEditor;
  gCustomButtons.FindCustomButtonHandler = FindCustomButtonHandler;
  gWindowLayoutHooks.CloseWindowOfKind = [](TbPort* port, int16_t all) { CloseWindowOfKind(port, all != 0); };
  gDialogShell.HideAboutWindow = HideAboutWindow;
  gDialogShell.IsProgramInBackground = [] { return gInBackground != 0; };
  gDialogShell.ShowHideFloatingWindows = ShowHideFloatingWindows;
  gDialogShell.ClearPendingActivity = [] { gFrameStateChangeTick = 0; };
  gDialogShell.OpenAddress = [](const char* address) { OpenWithDesktop(address); };
  gUserInterface.OpenHelpPage = OpenHelpPage;
  gUserInterface.OpenHelpForFrontWindow = OpenHelpForFrontWindow;
  gUserInterface.GetFrontWindowKind = [] { return FrontWindowKind(); };
  gUserInterface.RefreshFrontWindow = [] {
    if (const int16_t kind = FrontWindowKind()) RefreshWindowKind(GetFrontWindowPort(false), kind);
  };
  gUserInterface.RefreshFrontScrollBars = [] {
    if (WindowRecord* front = GetWindowByKind(FrontWindowKind())) gWindowLayoutHooks.UpdateScrollBarsByKind(front);
  };
  gUserInterface.SetMenuItemPString = [](uint32_t menu, int16_t item, ConstStringPtr text) {
    if (const HMENU handle = GetMenuHandle(int16_t(menu))) SetMenuItemPString(handle, item, text);
  };
  gDialogShell.HideTooltip = [] { HideToolTip(false); };
  gHelpTags.HideToolTip = HideToolTip;
  gHelpTags.ToolTipWindow = ToolTipWindow;
  gSchemeLayout.RefreshMenusAndWindows = RefreshMenusAndWindows;
  gWindows.SetSectionsWindowTitle = SetSectionsWindowTitle;
  gAudioEngine.AnyTrackNeedsAudioEngine = AnyTrackNeedsAudioEngine;
  gRenderProgress.RunIdleUpdates = RunIdleUpdates;
  // The Window menu's "Record Loop" can be chosen only while the window is
  // in use.
  gRecordingHooks.ShowRecordLoopWindow = [] {
    if (const HMENU windows = GetMenuHandle(kMenuWindows)) EnableMenuItemAt(windows, kWindowsMenuRecordLoopItem);
    ShowRecordLoopWindow();
  };
  gRecordingHooks.HideRecordLoopWindow = [] {
    if (const HMENU windows = GetMenuHandle(kMenuWindows)) DisableMenuItemAt(windows, kWindowsMenuRecordLoopItem);
    HideRecordLoopWindow();
  };
  gRecordingHooks.UpdateRecordLoopCount = UpdateRecordLoopCount;
  // What was played before the record button goes to the front editor
  // that reads input, not into the take.
  gRecordingHooks.ProcessEditorInputQueues = ProcessEditorInputQueues;
}

void WireProgram() {
  WireMidi();
  WireMidiFiles();
  WireUi();
  WireAudioFiles();
  // The song's movie shows the frame of the song's position, or, while it
  // plays and the song follows it, of its own time.
  WireSyncMovieClock();
  AddFrameTickTask(FollowSongWithSyncMovie);
  // Remote-control commands wait in a ring of their own: they run on every
  // tick whether or not anything reads the inputs.
  AddFrameTickTask(RunRemoteCommands);
  WireSynthPorts();
  WirePluginHost();
  WireAudioEngine();
  WireJukebox();
  WireGenerators();
  WireEditors();
  WireWindows();
  WireApp();
}
