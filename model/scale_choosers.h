// The chord and scale choosers: which chord or scale table is current and
// the popup menu that picks one. The generators build the menus and load
// the tables (model/generators_hooks.h); the dialogs that show a key read
// and set the current choice here.
#pragma once
#include <cstdint>

#include "platform/types.h"
#include "platform/win/manager/menu.h"

constexpr int32_t kChooserTableSize = 34;
constexpr int32_t kChooserMaxItems = 63;

struct TableChooser {
  ResType resourceType;  // 'CHRD' or 'SCAL' in the preferences file
  int16_t menuId;        // 998 chords, 999 scales
  int32_t currentId;     // the current table; chords: 255 for the extra last item
  HMENU menu;            // 0 until the generators build it
  uint16_t stepCursor;   // the current scale degree
  uint8_t table[kChooserTableSize];
  // itemIds[0] is the number of menu items + 1; itemIds[i] the id of the
  // table that menu item i shows.
  uint8_t itemIds[kChooserMaxItems + 1];
};

// The scale chooser, whose ids 1 and 2 are the default major and minor
// scales, and the chooser the scale operations use (the scale chooser
// except while a chord operation runs).
extern TableChooser gScaleChooser;
extern TableChooser* gCurrentScale;
// The chord chooser: the chord type the chord marker and the chord tools
// offer (menu 998); its id 255 names the extra last item a dialog may add.
extern TableChooser gChordChooser;
constexpr int32_t kChordChooserExtraId = 255;
constexpr int32_t kScaleMajor = 1;
constexpr int32_t kScaleMinor = 2;
constexpr int32_t kScaleChromatic = 3;

// How scales are shown; bit 7 once a key has been shown by name.
extern uint8_t gScaleDisplayFlags;
constexpr uint8_t kScaleDisplayKeyNames = 0x80;

// The table id of menu item `position` (from 1); 0 for a position past the
// chooser's items.
int32_t ChooserIdAt(const TableChooser& chooser, int32_t position);
// The menu item (from 1) that shows the table id; 0 when none does.
int32_t ChooserPositionOf(const TableChooser& chooser, int32_t id);
