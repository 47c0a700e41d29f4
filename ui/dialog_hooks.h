// What the modal dialogs and alerts need of parts of the shell that come
// after them: the floating tool windows, the About window, help tags, the
// frame window's state, the shell's "open" of an address and the record
// input selection. Their owners fill the record at start-up; until then the
// defaults answer (ui/standin_app.cpp).
#pragma once
#include <cstdint>

struct DialogShellHooks {
  // Shows (1) or hides (0) the floating tool windows the options allow.
  void (*ShowHideFloatingWindows)(int16_t show);
  // Hides the About window when it is up.
  void (*HideAboutWindow)();
  // Hides the help tag.
  void (*HideTooltip)();
  // True while another program is in front of this one.
  bool (*IsProgramInBackground)();
  // Forgets the frame window's stamp of pending activity.
  void (*ClearPendingActivity)();
  // Opens an address (UTF-8) the way the desktop opens it.
  void (*OpenAddress)(const char* address);
  // Puts the record input selection back to the default input saved in the
  // settings.
  void (*ResetRecordInputSelection)();
};
extern DialogShellHooks gDialogShell;
