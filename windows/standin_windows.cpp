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

// STAND-IN(windows): the popup that changes the meter from the Transport
// window does not exist yet; a click on its item changes nothing.
void RunTimeSignaturePresetPopup(const Rect*) {}

// STAND-IN(windows): the Mixer has no contents to drop on yet: it shows
// no drop place.
void ShowMixerDropFeedback() {}

