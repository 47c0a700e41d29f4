// Nothing is shown before the dialog layer exists, and nothing cancels.
#include "ui/progress_window.h"

OSErr BeginProgressDefault(int16_t, int32_t, int64_t, int16_t) { return noErr; }
OSErr UpdateProgress(int64_t) { return noErr; }
void EndProgress() {}
