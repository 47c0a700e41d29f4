/*
 * Runs a modal dialog that edits the range and kind of one plug-in parameter, together with a
 * rounding choice that belongs to the whole instance. The caller's instance and parameter travel
 * to the dialog procedure through the dialog context. Opening fills the items from the instance;
 * OK writes them back before the dialog ends, while Cancel ends it with nothing stored.
 */
#include "windows/plugins/parameter_properties_dialog.h"

#include <cstdio>

#include "platform/win/dialogs/dialog.h"
#include "plugins/plugin_instance.h"
#include "plugins/plugin_parameters.h"
#include "ui/dialog_items.h"
#include "ui/modal_dialogs.h"
#include "ui/toolkit/dialog_context.h"

namespace {

constexpr int16_t kPropertiesDialog = 1583;
constexpr int32_t kMinimumItem = 3, kMaximumItem = 4, kKindItem = 5, kLabelItem = 7, kRoundItem = 8;
constexpr int32_t kFirstKindText = 332, kLastKindText = 334;

struct PropertiesDialog {
  PluginInstance* instance;
  int32_t parameter;
};

void FillPropertiesDialog(HWND dialog, const PropertiesDialog& edit) {
  char name[kParameterTextSize] = {};
  GetParameterName(edit.instance, edit.parameter, name);
  // The 16 extra bytes hold the longest 32-bit number (11 characters) and the ": " before the
  // name; parameter 3 named "Gain" reads "3: Gain".
  char label[kParameterTextSize + 16];
  std::snprintf(label, sizeof label, "%d: %s", edit.parameter, name);
  SetDlgItemText(dialog, kLabelItem, label);
  // These defaults are what the items show when there is no instance to ask.
  ParameterInfo info = {kParameterFloat, 0.0f, 1.0f, 0.5f, 0};
  if (edit.instance != nullptr) GetParameterInfo(edit.instance, edit.parameter, &info);
  SetDialogItemFloat(dialog, info.minimum, kMinimumItem);
  SetDialogItemFloat(dialog, info.maximum, kMaximumItem);
  FillPopupFromStringTable(GetDlgItem(dialog, kKindItem), kFirstKindText, kLastKindText, int32_t(info.kind));
  // The box is the inverse of the flag: checked means kHostIntegerParameters is clear.
  // StorePropertiesDialog must keep the same inversion.
  const bool rounded = edit.instance == nullptr || (edit.instance->hostFlags & kHostIntegerParameters) == 0;
  SetDialogCheck(dialog, kRoundItem, rounded ? 1 : 0);
}

void StorePropertiesDialog(HWND dialog, const PropertiesDialog& edit) {
  PluginInstance* instance = edit.instance;
  if (instance == nullptr) return;
  // Stored before the parameter's range is checked, because the flag concerns the instance and not
  // one parameter.
  if (GetDialogCheck(dialog, kRoundItem) != 0)
    instance->hostFlags &= uint8_t(~kHostIntegerParameters);
  else
    instance->hostFlags |= kHostIntegerParameters;
  if (edit.parameter < 0 || edit.parameter >= instance->parameters) return;
  // The three arrays are written below only once this succeeds; on failure the properties are
  // freed and the minimum, maximum and kind typed are dropped.
  if (!EnsureParameterProperties(instance)) {
    FreeParameterProperties(instance);
    return;
  }
  const int32_t kind = GetDialogPopupIndex(dialog, kKindItem);
  instance->parameterMinimums[edit.parameter] = float(GetDialogItemFloat(dialog, kMinimumItem));
  instance->parameterMaximums[edit.parameter] = float(GetDialogItemFloat(dialog, kMaximumItem));
  // The popup's index is itself the kind value, so the texts must keep the order of the kinds; an
  // index outside them becomes kParameterFloat.
  instance->parameterKinds[edit.parameter] =
      kind >= int32_t(kParameterFloat) && kind <= int32_t(kParameterBoolean) ? uint32_t(kind) : kParameterFloat;
  AccessParameterPropertyFile(instance, instance->parameters, true);
}

intptr_t PropertiesDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  DialogContext* context = GetDialogContext(dialog, message, wParam, lParam);
  auto* edit = context != nullptr ? static_cast<PropertiesDialog*>(context->data) : nullptr;
  // Messages that come without a context are left to default handling.
  if (edit == nullptr) return 0;
  if (message == WM_INITDIALOG) {
    FillPropertiesDialog(dialog, *edit);
    return 1;
  }
  if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
    if (LOWORD(wParam) == IDOK) StorePropertiesDialog(dialog, *edit);
    EndDialog(dialog, LOWORD(wParam));
    return 1;
  }
  return 0;
}

}  // namespace

// STAND-IN(plugins): no gesture of the lanes opens the dialog yet and the
// lanes keep no cached range to reset: the caller names the instance and
// the parameter the dialog edits.
int32_t RunParameterPropertiesDialog(PluginInstance* instance, int32_t parameter) {
  // Both records can live on the stack because the modal run ends before this function returns.
  PropertiesDialog edit = {instance, parameter};
  DialogContext context = {};
  context.data = &edit;
  return RunModalDialog(kPropertiesDialog, PropertiesDialogProc, &context);
}
