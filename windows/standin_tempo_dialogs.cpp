// STAND-IN(tempo dialogs): the Tempo and Time & Key Signatures dialogs and
// the drags and popups that change the stored tempo and meter do not exist
// yet; a click on their items changes nothing.
#include "windows/standin_transport_calls.h"

void RunTempoDialog() {}
void DragTransportTempo(Point, bool) {}
void RunTimeKeySignatureDialog() {}
void RunTimeSignaturePresetPopup(const Rect*) {}
