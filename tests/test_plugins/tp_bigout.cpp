// tp_bigout.so: an effect with more outputs than a host keeps (129), or
// with the counts TP_BIGOUT_INPUTS and TP_BIGOUT_OUTPUTS give, negative
// ones included. Logs its effClose ("close" and its unique id).
#include "tests/test_plugins/tp_common.h"

namespace {

struct BigoutPlugin : tp::Plugin {
  explicit BigoutPlugin(audioMasterCallback hostCallback) : Plugin(hostCallback) {
    InitRecord(kTpBigoutId, tp::EnvInt(kTpBigoutInputsEnv, 2), tp::EnvInt(kTpBigoutOutputsEnv, 129));
  }
};

}  // namespace

AEffect* TpCreate(audioMasterCallback host) { return &(new BigoutPlugin(host))->effect; }
