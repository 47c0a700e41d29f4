// Every slot the shell fills, by name, and the order in which the owners
// fill theirs.
#include "app/wiring.h"

#include "windows/about_window.h"
#include "app/document_commands.h"
#include "app/file_opening.h"
#include "app/help_pages.h"
#include "app/help_tags.h"
#include "app/main_loop.h"
#include "app/menu_commands.h"
#include "app/program_shell.h"
#include "app/user_feedback_wiring.h"
#include "app/window_kinds.h"
#include "app/window_procedures.h"
#include "core/ui_hooks.h"
#include "editors/wiring.h"
#include "midi/wiring.h"
#include "model/windows_hooks.h"
#include "platform/shell.h"
#include "ui/colour_hooks.h"
#include "ui/dialog_hooks.h"
#include "ui/popup_menu_hooks.h"
#include "ui/window_hooks.h"
#include "ui/window_layout_hooks.h"
#include "ui/wiring.h"
#include "windows/wiring.h"

void WireApp() {
  WireUserFeedback();
  gProgram.QuitProgram = QuitProgram;
  gProgram.GetFrameWindow = [] { return gFrameWindow; };
  gProgram.TranslateAndDispatchMessage = TranslateAndDispatchMessage;
  gProgram.OpenOrDeferFile = OpenOrDeferFile;
  gProgram.DoFileMenuCommand = DoFileMenuCommand;
  gWindowProcedures.DocumentWindowProc = ChildWindowProc;
  gWindowProcedures.FloatingWindowProc = FloatingWindowProc;
  gWindowProcedures.ChildWindowMessage = ChildWindowMessage;
  gWindowLayoutHooks.CloseWindowOfKind = [](TbPort* port, int16_t all) { CloseWindowOfKind(port, all != 0); };
  gDialogShell.HideAboutWindow = HideAboutWindow;
  gDialogShell.IsProgramInBackground = [] { return gInBackground != 0; };
  gDialogShell.ShowHideFloatingWindows = ShowHideFloatingWindows;
  gDialogShell.OpenAddress = [](const char* address) { OpenWithDesktop(address); };
  gUserInterface.OpenHelpPage = OpenHelpPage;
  gDialogShell.HideTooltip = [] { HideToolTip(false); };
  gHelpTags.HideToolTip = HideToolTip;
  gHelpTags.ToolTipWindow = ToolTipWindow;
  gSchemeLayout.RefreshMenusAndWindows = RefreshMenusAndWindows;
  gWindows.SetSectionsWindowTitle = SetSectionsWindowTitle;
}

void WireProgram() {
  WireMidi();
  WireUi();
  WireEditors();
  WireWindows();
  WireApp();
}
