// The pages of the Preferences dialog: which template and label each tab
// has, the classes of the items the template format cannot name, and for
// each page how its controls are filled from the settings and read back.
// Used by ui/preferences_dialog.cpp alone.
#pragma once
#include <cstdint>

#include "platform/win/dialogs/dialog.h"
#include "ui/preferences_dialog.h"

enum PreferencesPage : int32_t {
  kPageGeneral,
  kPageTimer,
  kPageBuffers,
  kPageJukebox,
  kPageMp3,
  kPageVstPaths,
  kPageVodaMouse,
};

// The page's template id and the string-table id of its tab's label.
int16_t PreferencesPageTemplate(int32_t page);
int16_t PreferencesPageLabel(int32_t page);
// The page's template as a child dialog, its items given their classes.
bool LoadPreferencesPageRecord(int32_t page, DialogRecord* out);

void FillPreferencesPage(HWND window, int32_t page, const PreferencesPageState* state);
void ReadPreferencesPage(HWND window, int32_t page, PreferencesPageState* state);
// A click on a page's own button or swatch (the dialog is disabled while a
// chooser runs); true when it was one.
bool HandlePreferencesPageClick(HWND window, int32_t page, int32_t item);
// Draws a colour swatch of the General page.
void DrawPreferencesSwatch(const DRAWITEMSTRUCT* item);
// The up-down control that the page's spin steps go to.
int32_t PreferencesPageUpDown(int32_t page);
