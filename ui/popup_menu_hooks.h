// What the popup menus need of subsystems that come after them: the help
// tags' tooltip, hidden before a popup shows (and fed the mouse messages by
// the main loop), and the highlight colours of the main windows' scheme.
// Their owners fill these records at start-up; until then the defaults
// answer (ui/standin_ui.cpp, ui/standin_windows.cpp).
#pragma once
#include "platform/win/manager/win_types.h"

struct HelpTagHooks {
  // Ends the tooltip's tracking; with update, the tooltip is asked to
  // update too.
  void (*HideToolTip)(bool update);
  // The program's one tooltip window, which the main loop relays the mouse
  // messages to; 0 while there is none.
  HWND (*ToolTipWindow)();
};
extern HelpTagHooks gHelpTags;

struct HighlightColourHooks {
  // The current port's colours for text on a highlighted background.
  void (*PaintHighlightTextColor)();
};
extern HighlightColourHooks gHighlightColours;
