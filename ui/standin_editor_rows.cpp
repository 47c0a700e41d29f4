// STAND-IN(editor_rows): no button group has an action until the windows
// that own the groups (the Tracks window's zoom buttons, the Mixer's tool
// buttons, the Remote Control's buttons) fill gCustomButtons at start-up;
// a click on a custom-drawn button then only changes its look.
#include "ui/control_drawing_hooks.h"

namespace {

CustomButtonAction FindCustomButtonHandlerStandIn(HWND, int16_t* index) {
  if (index != nullptr) *index = 0;
  return nullptr;
}

}  // namespace

CustomButtonHooks gCustomButtons = {FindCustomButtonHandlerStandIn};
