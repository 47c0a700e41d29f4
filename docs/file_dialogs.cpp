/*
 * Runs the program's save dialog under a title taken from the resources and, once the user
 * confirms, hands the reply to the caller's save routine, whose status becomes the result.
 */
#include "docs/file_dialogs.h"

#include "core/pascal_strings.h"
#include "core/ui_hooks.h"

namespace {
constexpr int16_t kChooserTitleList = 149;
}

OSErr ChooseFileToSave(const OSType* types, int16_t typeCount, int16_t titleIndex, ConstStringPtr defaultName,
                       FileReply* reply, const FileSpec* startSpec, int16_t /*slot*/, SaveRoutine save,
                       uint8_t* context) {
  Str255 title;
  title[0] = 0;
  if (titleIndex > 0) GetMiscString(titleIndex, title);
  // An index of -3 passes 2 here.
  if (titleIndex < 0) AppendIndexedString(kChooserTitleList, int16_t(-titleIndex - 1), title);
  OSErr status = gUserInterface.RunFileDialog(types, typeCount, title, defaultName, reply, startSpec, 1);
  // A dialog that failed keeps its own status.
  if (reply->good == 0) return status != noErr ? status : kErrUserCanceled;
  context[0] = reply->filterIndex == 0 ? 1 : 0;
  return save(reply, context);
}
