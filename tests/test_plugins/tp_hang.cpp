// tp_hang.so: a library whose VST 2 entry never returns, as a plug-in that
// waits for a licence server or a device does.
#include <unistd.h>

#include "tests/test_plugins/tp_common.h"

AEffect* TpCreate(audioMasterCallback) {
  for (;;) pause();
}
