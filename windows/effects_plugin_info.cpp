// Shown, never edited: the dialog reads the instance and its list entry
// when it opens.
#include "windows/effects_plugin_info.h"

#include "core/ui_hooks.h"
#include "platform/win/dialogs/dialog.h"
#include "platform/win/manager/window.h"
#include "plugins/plugin_instance.h"
#include "plugins/plugin_list.h"
#include "ui/modal_dialogs.h"
#include "ui/toolkit/dialog_context.h"
#include "ui/toolkit/screen_helpers.h"

namespace {

// Fills a modal dialog from a plug-in instance and its list entry: RunPluginInfoDialog puts the
// instance in a DialogContext on its own stack, and the dialog procedure reads it back from there
// at each message.
constexpr char kFirstShownCharacter = ' ';
constexpr int32_t kIdCharacters = 4, kBitsPerCharacter = 8;

intptr_t PluginInfoDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  DialogContext* context = GetDialogContext(dialog, message, wParam, lParam);
  auto* instance = context != nullptr ? static_cast<PluginInstance*>(context->data) : nullptr;
  // Without a context or an instance the message counts as not handled, and nothing is filled in.
  if (instance == nullptr) return 0;
  if (message == WM_INITDIALOG) {
    const PluginListEntry* entry = PluginEntryAt(instance->listIndex);
    if (entry != nullptr) {
      SetWindowTextFromPString(dialog, PluginListEntryName(entry));
      SetDlgItemText(dialog, kPluginInfoInstancesItem, std::to_string(entry->liveInstances).c_str());
      SetDlgItemText(dialog, kPluginInfoIdItem, UniqueIdText(entry->uniqueId).c_str());
    }
    // The latency is the instance's own, so it is set even when the plug-in list has no entry for
    // it.
    SetDlgItemText(dialog, kPluginInfoLatencyItem, std::to_string(instance->latency).c_str());
    return 1;
  }
  if (message == WM_COMMAND && (LOWORD(wParam) == kItemOk || LOWORD(wParam) == kItemCancel)) {
    EndDialog(dialog, LOWORD(wParam));
    return 1;
  }
  return 0;
}

}  // namespace

std::string UniqueIdText(uint32_t id) {
  std::string text;
  // The highest byte comes first: 0x41420043 gives "AB C", its zero byte turned into a blank.
  // Comparing as unsigned keeps bytes from 0x80 up from counting as negative and being blanked
  // too.
  for (int32_t i = kIdCharacters - 1; i >= 0; --i) {
    const char c = char((id >> (kBitsPerCharacter * i)) & 0xFF);
    text += uint8_t(c) < uint8_t(kFirstShownCharacter) ? kFirstShownCharacter : c;
  }
  return text;
}

void RunPluginInfoDialog(PluginInstance* instance) {
  if (instance == nullptr) return;
  DialogContext context{};
  context.data = instance;
  RunModalDialog(kPluginInfoDialog, PluginInfoDialogProc, &context);
}
