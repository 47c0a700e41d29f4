#include "generators/chord_chooser.h"

#include <algorithm>

#include "generators/chord_scale_tables.h"
#include "generators/scale_steps.h"
#include "platform/win/manager/menu.h"
#include "ui/toolkit/menu_helpers.h"

namespace {

// Loads the chooser's current table through the current-chooser routine,
// whichever chooser is current around it.
void LoadChooserTable(TableChooser* chooser) {
  TableChooser* const kept = gCurrentScale;
  gCurrentScale = chooser;
  LoadCurrentScale();
  gCurrentScale = kept;
}

void FillChooserMenu(TableChooser* chooser, const NamedIntervalTable* tables, int32_t count) {
  if (chooser->menu == 0 || !IsMenu(chooser->menu)) chooser->menu = CreatePopupMenu();
  if (chooser->menu == 0) return;
  while (GetMenuItemCount(chooser->menu) > 0) DeleteMenu(chooser->menu, 0, MF_BYPOSITION);
  const int32_t items = std::min(count, kChooserMaxItems);
  int32_t listed = 0;
  for (int32_t i = 0; i < items; ++i) {
    if (!AppendMenu(chooser->menu, MF_STRING, uintptr_t(listed + 1), tables[i].name)) break;
    chooser->itemIds[++listed] = uint8_t(tables[i].id);
  }
  chooser->itemIds[0] = uint8_t(listed + 1);
  if (ChooserPositionOf(*chooser, chooser->currentId) == 0 && listed > 0) chooser->currentId = chooser->itemIds[1];
  CheckChooserItem(*chooser);
  LoadChooserTable(chooser);
}

}  // namespace

void BuildChordScaleMenu(int16_t) {
  int32_t count = 0;
  const NamedIntervalTable* chords = BuiltInChordTables(&count);
  FillChooserMenu(&gChordChooser, chords, count);
  const NamedIntervalTable* scales = BuiltInScaleTables(&count);
  FillChooserMenu(&gScaleChooser, scales, count);
}

void CheckChooserItem(const TableChooser& chooser) {
  if (chooser.menu == 0) return;
  const int32_t current = ChooserPositionOf(chooser, chooser.currentId);
  for (int32_t item = 1; item <= GetMenuItemCount(chooser.menu); ++item)
    CheckMenuItemAt(chooser.menu, int16_t(item), item == current);
}

bool SelectChooserId(TableChooser* chooser, int32_t id) {
  if (ChooserPositionOf(*chooser, id) == 0) return false;
  chooser->currentId = id;
  CheckChooserItem(*chooser);
  LoadChooserTable(chooser);
  return true;
}

int32_t RunChooserPopup(TableChooser* chooser, HWND owner, int32_t x, int32_t y) {
  if (chooser->menu == 0) return 0;
  CheckChooserItem(*chooser);
  const auto chosen = int32_t(TrackPopupMenu(chooser->menu, TPM_RETURNCMD | TPM_NONOTIFY, x, y, 0, owner, nullptr));
  const int32_t id = ChooserIdAt(*chooser, chosen);
  if (id == 0 || !SelectChooserId(chooser, id)) return 0;
  return id;
}
