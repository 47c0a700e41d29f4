// tp_shell.so: a shell container (category 10) of 3 members, which
// effShellGetNextPlugin names in turn; with TP_SHELL_EMPTY=1 it has none.
// The entry makes the member whose id audioMasterCurrentId answers (a
// stereo pass-through with that unique id), else the container. Logs the
// entries' choice and each effClose with the unique id closed.
#include "tests/test_plugins/tp_common.h"

namespace {

struct ShellPlugin : tp::Plugin {
  int32_t nextMember = 0;
  bool empty = false;

  explicit ShellPlugin(audioMasterCallback hostCallback, int32_t uniqueId) : Plugin(hostCallback) {
    InitRecord(uniqueId, 2, 2);
    empty = tp::EnvFlag(kTpShellEmptyEnv);
  }
  bool IsContainer() const { return effect.uniqueID == kTpShellId; }

  intptr_t Dispatch(int32_t opcode, int32_t, intptr_t, void* ptr, float, bool* handled) override {
    *handled = true;
    switch (opcode) {
      case effGetPlugCategory: return IsContainer() ? kPlugCategShell : kPlugCategEffect;
      case effShellGetNextPlugin:
        if (!IsContainer() || empty || nextMember >= 3) return 0;
        tp::CopyText(ptr, kTpShellMemberNames[nextMember], 64);
        return kTpShellMemberIds[nextMember++];
      default: break;
    }
    *handled = false;
    return 0;
  }

  void Process(float** inputs, float** outputs, int32_t frames) override {
    for (int32_t channel = 0; channel < 2; ++channel)
      if (outputs[channel] != inputs[channel]) memcpy(outputs[channel], inputs[channel], sizeof(float) * size_t(frames));
  }
};

}  // namespace

AEffect* TpCreate(audioMasterCallback host) {
  const intptr_t wanted = host(nullptr, audioMasterCurrentId, 0, 0, nullptr, 0);
  for (const int32_t member : kTpShellMemberIds) {
    if (wanted == member) {
      tp::Log("made member %d", member);
      return &(new ShellPlugin(host, member))->effect;
    }
  }
  tp::Log("made container");
  return &(new ShellPlugin(host, kTpShellId))->effect;
}
