// tp_bootstrap.so: a library a bridge made for a plug-in of another
// system: a VST 2 effect of 2 inputs and 2 outputs that also exports the
// bridge's bootstrap, so that no host hands it to the bridge again.
#include "tests/test_plugins/tp_common.h"

namespace {

struct BootstrapEffect : tp::Plugin {
  explicit BootstrapEffect(audioMasterCallback hostCallback) : Plugin(hostCallback) {
    InitRecord(kTpBootstrapId, 2, 2);
  }
};

}  // namespace

AEffect* TpCreate(audioMasterCallback host) { return &(new BootstrapEffect(host))->effect; }

TP_EXPORT int JBridgeBootstrap() { return 1; }
