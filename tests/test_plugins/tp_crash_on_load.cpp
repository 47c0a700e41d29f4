// tp_crash_on_load.so: a library whose VST 2 entry crashes, as a damaged
// plug-in does while it is made.
#include <csignal>

#include "tests/test_plugins/tp_common.h"

AEffect* TpCreate(audioMasterCallback) {
  std::raise(SIGSEGV);
  return nullptr;
}
