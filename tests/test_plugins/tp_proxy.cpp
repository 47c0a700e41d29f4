// tp_proxy.so: a stand-in for a bridge proxy. BridgeMain makes an effect of
// 2 inputs and 2 outputs (or as many outputs as the environment says) for
// the library path it is given (logged), or none
// when the environment says so; its own VST 2 entry answers no effect, as a
// proxy is no plug-in by itself.
#define TP_OWN_ENTRY
#include "tests/test_plugins/tp_common.h"

namespace {

struct ProxyEffect : tp::Plugin {
  explicit ProxyEffect(audioMasterCallback hostCallback) : Plugin(hostCallback) {
    InitRecord(kTpProxyId, 2, tp::EnvInt(kTpProxyOutputsEnv, 2));
  }
};

}  // namespace

AEffect* TpCreate(audioMasterCallback host) { return &(new ProxyEffect(host))->effect; }

TP_EXPORT AEffect* BridgeMain(audioMasterCallback host, const char* libraryPath) {
  tp::Log("bridge %s", libraryPath != nullptr ? libraryPath : "");
  if (host == nullptr || tp::EnvFlag(kTpProxyRefuseEnv)) return nullptr;
  return TpCreate(host);
}

TP_EXPORT AEffect* VSTPluginMain(audioMasterCallback) {
  tp::Log("proxy entry");
  return nullptr;
}
