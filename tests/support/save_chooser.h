// Plays the user in the program's save chooser: every chooser the code
// shows proposes a name (recorded) and is answered with the path set here,
// or cancelled while the path is empty, the save routine then running as
// after a real confirmation. InstallSaveChooser returns the hook it
// replaced, for the test to put back.
#pragma once
#include <string>
#include <vector>

#include "core/ui_hooks.h"
#include "platform/status.h"
#include "tests/support/test_env.h"

struct SaveChooserScript {
  std::string target;                  // empty: the user cancels
  std::vector<std::string> proposed;   // the names proposed, in order
  std::vector<int16_t> slots;          // the folder slots asked for
};
inline SaveChooserScript gSaveChooser;

inline OSErr ScriptedSaveChooser(const OSType*, int16_t, int16_t, ConstStringPtr name, FileReply* reply,
                                 const FileSpec*, int16_t slot, SaveRoutine save, uint8_t* context) {
  gSaveChooser.proposed.emplace_back(reinterpret_cast<const char*>(name + 1), name[0]);
  gSaveChooser.slots.push_back(slot);
  if (gSaveChooser.target.empty()) return kErrUserCanceled;
  reply->good = 1;
  reply->spec = SpecOfPath(gSaveChooser.target);
  return save(reply, context);
}

inline decltype(UserInterfaceHooks::ChooseFileToSave) InstallSaveChooser() {
  gSaveChooser = {};
  const auto saved = gUserInterface.ChooseFileToSave;
  gUserInterface.ChooseFileToSave = ScriptedSaveChooser;
  return saved;
}
