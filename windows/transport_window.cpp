// The Transport window's clicks and buttons.
#include "windows/transport_window.h"

int32_t ClickTransportWindow(Point where) {
  HandleTransportClick(where);
  return 1;
}
void HandleTransportClick(Point) {}
void PressTransportButton(int32_t, int32_t) {}
void FastForward(int32_t) {}
void StepForwardByBars() {}
void ToggleTransportLoopSwitch(int32_t) {}
void SetOrRestoreCue(int32_t) {}
void ToggleSetCueMode() {}
void RunTransportSyncPopup() {}
void RunCountOffPopup() {}
bool HelpTagForTransport(Point, Str255 title, Str255 text) {
  title[0] = 0;
  text[0] = 0;
  return false;
}
