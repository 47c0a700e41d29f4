// STAND-IN(help_tags): no tooltip exists until the help tags fill gHelpTags
// at start-up, so none is made and there is none to hide or to relay the
// mouse to.
#include "ui/popup_menu_hooks.h"
#include "ui/help_tags.h"

// No tip to time either.
void UpdateHelpTag(uint32_t) {}
void CreateToolTipWindow() {}

namespace {

void HideToolTipStandIn(bool) {}
HWND ToolTipWindowStandIn() { return 0; }

}  // namespace

HelpTagHooks gHelpTags = {HideToolTipStandIn, ToolTipWindowStandIn};
