// The stand-ins in audiofiles/ for the missing-file dialog; each part says
// what it answers until then.
#include "audiofiles/missing_files.h"

// STAND-IN(audiofiles): there is no missing-file dialog yet: every missing
// file is ignored, its link kept and marked broken, as the dialog's
// "Ignore" does.
OSErr AskForMissingFile(const char*, Handle*, ConstStringPtr, ConstStringPtr, uint8_t*) { return kErrFileNotFound; }
