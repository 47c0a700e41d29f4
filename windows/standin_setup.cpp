// STAND-IN(setup): the metronome and record-play-setup dialogs and the thru
// popup are not built yet; their items open nothing and change no setting.
#include "windows/standin_transport_calls.h"

void RunMetronomeDialog() {}
void RunRecordPlaySetupDialog() {}
void RunThruPopup() {}
