// Until the window layer exists the dialog is its answer routine; without
// one it is a cancel. The modal flag still frames it, so code that checks
// gModalActive during a dialog sees what it will see on screen.
#include "docs/file_dialogs.h"

#include <cstring>

#include "core/pascal_strings.h"
#include "core/ui_hooks.h"

namespace {
constexpr int16_t kChooserTitleList = 149;
FileDialogAnswer gFileDialogAnswer = nullptr;
}

void SetFileDialogAnswer(FileDialogAnswer answer) { gFileDialogAnswer = answer; }

OSErr RunFileDialog(const OSType* types, int16_t typeCount, ConstStringPtr title, ConstStringPtr defaultName,
                    FileReply* reply, const FileSpec* /*initialFolder*/, uint8_t save) {
  reply->good = 0;
  int32_t modal = gModalActive;
  gModalActive = 1;
  OSErr status = gFileDialogAnswer != nullptr
                     ? gFileDialogAnswer(types, typeCount, title, defaultName, reply, save)
                     : kErrUserCanceled;
  gModalActive = modal;
  return status;
}

OSErr ChooseFileToSave(const OSType* types, int16_t typeCount, int16_t titleIndex, ConstStringPtr defaultName,
                       FileReply* reply, const FileSpec* startSpec, int16_t /*slot*/, SaveRoutine save,
                       uint8_t* context) {
  Str255 title;
  title[0] = 0;
  if (titleIndex > 0) GetMiscString(titleIndex, title);
  if (titleIndex < 0) AppendIndexedString(kChooserTitleList, int16_t(-titleIndex - 1), title);
  OSErr status = RunFileDialog(types, typeCount, title, defaultName, reply, startSpec, 1);
  if (reply->good == 0) return status != noErr ? status : kErrUserCanceled;
  context[0] = reply->filterIndex == 0 ? 1 : 0;
  return save(reply, context);
}
