// The windows' side of the plug-in host's record (gPluginScreen): its
// editor windows, message boxes, chooser, scan and search progress, the
// pending messages, the option key and the splash window.
#pragma once

// Fills gPluginScreen, slot by slot; WireWindows calls it at start-up.
void WirePluginScreen();
