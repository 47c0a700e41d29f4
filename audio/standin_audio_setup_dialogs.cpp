// STAND-IN(audio setup dialogs): "Windows Audio Setup" comes with the
// audio setup dialogs; until then it shows nothing and changes nothing.
#include "audio/audio_setup_dialogs.h"

void RunWinAudioSetupDialog(DialogContext*) {}
