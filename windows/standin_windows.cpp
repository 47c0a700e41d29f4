// The stand-ins in windows/ for the routines and slots windows/ will own; each
// part says what it answers until then.
#include "windows/jukebox_window.h"
#include "windows/main_windows.h"
#include "windows/mixer_window_layout.h"
#include "windows/standin_transport_calls.h"

bool HandleMainFloatingMessage(HWND, int16_t, UINT, WPARAM, LPARAM) { return false; }

// STAND-IN(windows): the thru port and channel popup is not built yet; its
// item opens nothing and changes no setting.
void RunThruPopup() {}

// STAND-IN(windows): the drag and the popup that change the stored tempo
// and meter from the Transport window do not exist yet; a click on their
// items changes nothing.
void DragTransportTempo(Point, bool) {}
void RunTimeSignaturePresetPopup(const Rect*) {}

// STAND-IN(windows): the Mixer has no contents to drop on yet: it shows
// no drop place.
void ShowMixerDropFeedback() {}

