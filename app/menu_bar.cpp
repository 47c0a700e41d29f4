#include "app/menu_bar.h"

bool gOpeningFromRecent = false;

HMENU GetMenuHandle(int16_t) { return 0; }
void SetMenuHandle(int16_t, HMENU) {}
HMENU LoadMenuBar(OSErr* status) {
  if (status) *status = kErrResNotFound;
  return 0;
}
HACCEL LoadMenuAccelerators(OSErr* status) {
  if (status) *status = kErrResNotFound;
  return 0;
}
void BuildMenuHandleTable() {}
void BuildColorSchemesMenu() {}
OSErr AppendRewireDevice(ConstStringPtr) { return kErrParam; }
OSErr GetHelpMenu(HMENU* out) {
  *out = 0;
  return kErrParam;
}
int16_t DispatchMenuItemRange(int16_t, UINT, HMENU, UINT) { return 0; }
bool DispatchMenuCommandId(UINT) { return false; }
