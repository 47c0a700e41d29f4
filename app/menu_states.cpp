#include "app/menu_states.h"

void EnableMenuItemIf(bool, int16_t, HMENU) {}
void EnableMenuItemRange(int16_t, uint32_t, HMENU) {}
void EnableMenuItemList(const int16_t*, bool, HMENU) {}
bool SelectedTracksHaveAudio(int16_t) { return false; }
bool AnyTrackNeedsAudioEngine() { return false; }
void UpdateMenuStates() {}
void UpdateFileMenuStates() {}
void UpdateOptionsMenuStates() {}
void UpdateAudioMenusStates() {}
void UpdateWindowsMenuChecks() {}
void UpdateSwitchesMenu() {}
void MarkWindowsMenuItem(int16_t, int16_t) {}
