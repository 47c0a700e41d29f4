// Every slot the windows fill, by name.
#include "windows/wiring.h"

#include "model/windows_hooks.h"
#include "ui/colour_hooks.h"
#include "ui/window_layout_hooks.h"
#include "windows/keyboard_focus.h"
#include "windows/markers_window.h"
#include "windows/transport_backdrop.h"
#include "windows/transport_counters.h"
#include "windows/transport_painting.h"
#include "windows/transport_size.h"
#include "windows/transport_tempo.h"

void WireWindows() {
  gWindows.UpdateTransportStatus = UpdateTransportStatus;
  gWindows.RedrawTransportLocators = RedrawTransportLocators;
  gWindows.RedrawTransportSyncField = RedrawTransportSyncField;
  gWindows.UpdateTempoSlider = UpdateTempoSlider;
  gWindows.RedrawMarkersWindow = RedrawMarkersWindow;
  gWindowLayoutHooks.UpdateKeyboardFocusFlag = UpdateKeyboardFocusFlag;
  gWindowLayoutHooks.SetTransportSize = SetTransportSize;
  gSchemeLayout.ClearTransportCache = ReleaseCounterDrawing;
  gSchemeLayout.LayoutToolBar = LayoutToolBar;
}
