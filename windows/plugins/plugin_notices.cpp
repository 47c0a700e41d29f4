/*
 * Puts plug-in warnings and a yes-or-no question on screen as message boxes, with caption, icon,
 * owner and modality chosen by the kind of message.
 */
#include "windows/plugins/plugin_notices.h"

#include "core/ui_hooks.h"
#include "docs/companion_files.h"
#include "platform/win/dialogs/dialog.h"
#include "platform/win/manager/activation.h"

namespace {

constexpr char kErrorCaption[] = "Warning";

}  // namespace

void ShowPluginWarning(const char* text, PluginWarning how) {
  switch (how) {
    case PluginWarning::kNotice:
      MessageBox(0, text, gAppName, MB_OK | MB_ICONWARNING);
      return;
    case PluginWarning::kUrgent:
      MessageBox(0, text, gAppName, MB_OK | MB_ICONWARNING | MB_SYSTEMMODAL);
      return;
    case PluginWarning::kError:
      MessageBox(GetActiveWindow(), text, kErrorCaption, MB_OK | MB_ICONERROR);
      return;
  }
}

bool AnswerPluginQuestionNo(const char* question) {
  // A box that cannot be shown returns 0, not IDNO, so a failure counts as Yes.
  return MessageBox(gProgram.GetFrameWindow(), question, nullptr, MB_YESNO | MB_ICONWARNING | MB_SYSTEMMODAL) ==
         IDNO;
}
