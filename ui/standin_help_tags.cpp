// STAND-IN(help_tags): no tooltip exists until the help tags fill gHelpTags
// at start-up, so there is none to hide.
#include "ui/popup_menu_hooks.h"

namespace {

void HideToolTipStandIn(bool) {}

}  // namespace

HelpTagHooks gHelpTags = {HideToolTipStandIn};
