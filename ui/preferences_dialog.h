// The Preferences dialog: a row of tabs over one page at a time, each page
// built from its own template. A page reads the settings when it is built
// and writes them back when the user leaves it, so the program may follow
// a change while the dialog is still open; Cancel puts back every value the
// pages edit, OK keeps them and Save also stores them in the preferences
// file and its resource part. User-interface thread only.
#pragma once
#include <cstdint>

#include "core/ui_hooks.h"
#include "platform/win/manager/win_types.h"

constexpr int16_t kPreferencesTemplate = 600;
constexpr int32_t kPreferencesSaveItem = 99;
constexpr int32_t kPreferencesPageCount = 7;

// What the dialog keeps while it runs: the tab control, the page shown and
// its rectangle in the dialog, the values applied only when the dialog
// ends, and the closing flag that stops a new page from being built.
struct PreferencesPageState {
  HWND tabControl = 0;
  HWND page = 0;
  int32_t pageRect[4] = {};  // left, top, right, bottom
  int32_t undoLevels = 0;
  int32_t tempoEventSpace = 0;
  uint8_t timerChoice = 0;  // 3 the multimedia timer, 1 the time manager
  uint8_t priorityIndex = 0;
  HFONT tabFont = 0;
  bool closing = false;
};
constexpr uint8_t kTimerMultimedia = 3, kTimerTimeManager = 1;

// The tab shown last; the dialog opens on it again while the program runs.
extern uint8_t gLastPreferencesPage;

// Runs the dialog on the page state and applies its result; returns the
// item that ended it (1 OK, 2 Cancel, 99 Save).
int32_t RunPreferencesDialog(PreferencesPageState* state);
// The File menu's Preferences command: the page state is made in the
// caller's zero-filled block of 66 bytes, which it frees afterwards.
constexpr int32_t kPreferencesPageStateRoom = 66;
void ShowPreferencesDialog(void* state);

intptr_t PreferencesDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
intptr_t PreferencesPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
// Reads the page being left into the settings and builds the tab's page
// (none once the dialog closes). The context's alertKind is the page shown
// (-1 none).
void SwitchPreferencesPage(HWND dialog, DialogContext* context);
// Sizes the tab control to hold the largest page, places the buttons below
// it and sizes the dialog round them.
void LayoutPreferencesDialog(HWND dialog, PreferencesPageState* state);
