// STAND-IN(windows): the windows' defaults for a scheme change until the
// window layer fills gSchemeWindows at start-up. No window exists yet, so
// nothing is drawn; each request is only noted, in order. Highlighted text
// takes the system's selection colours until the windows give the scheme's.
#include "ui/colours.h"
#include "ui/popup_menu_hooks.h"
#include "ui/standin_windows.h"

namespace {

void ClipWindowToPortStandIn(SchemeWindow window) { SchemeWindowRequests().emplace_back(window, 'c'); }
void InvalidateWindowContentStandIn(SchemeWindow window) { SchemeWindowRequests().emplace_back(window, 'i'); }
void RedrawWindowWithScrollBarStandIn(SchemeWindow window) { SchemeWindowRequests().emplace_back(window, 'r'); }

}  // namespace

HighlightColourHooks gHighlightColours = {UseSystemHighlightColors};

SchemeWindowHooks gSchemeWindows = {
    ClipWindowToPortStandIn,
    InvalidateWindowContentStandIn,
    RedrawWindowWithScrollBarStandIn,
};

std::vector<std::pair<SchemeWindow, char>>& SchemeWindowRequests() {
  static auto* requests = new std::vector<std::pair<SchemeWindow, char>>;
  return *requests;
}
