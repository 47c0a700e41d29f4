// The menu is built afresh for every press, its items enabled by what the
// strip and the selection allow, and answered at once.
#include "windows/mixer_context_menu.h"

#include <iterator>

#include "core/engine_lock.h"
#include "core/user_feedback.h"
#include "midi/playback/edit_while_playing.h"
#include "midi/ports/output_edits.h"
#include "midi/ports/outputs_table.h"
#include "model/current_state.h"
#include "model/document_header.h"
#include "model/output_channel.h"
#include "model/outputs_table_records.h"
#include "model/selection_range.h"
#include "model/undo_menu.h"
#include "model/undo_wrappers.h"
#include "model/windows_hooks.h"
#include "platform/win/manager/input.h"
#include "platform/win/manager/menu.h"
#include "platform/win/manager/window.h"
#include "ui/window_records.h"
#include "windows/mixer_menu.h"
#include "windows/mixer_window_layout.h"
#include "windows/output_dialogs.h"

namespace {

// The selection bit of an output's flags, by its number.
constexpr int32_t kSelectedBit = 7;

struct MixerMenuItem {
  uint32_t id;
  const char* text;
};
constexpr MixerMenuItem kMixerMenuItems[] = {
    {kMixerMenuFadeout, "Add Fadeout Automation"},
    {kMixerMenuStoreAtStart, "Store Automation at Start"},
    {kMixerMenuStore, "Store Automation"},
    {kMixerMenuReplaceAtStart, "Replace Automation at Start"},
    {kMixerMenuReplace, "Replace Automation"},
    {kMixerMenuGroup, "Group"},
    {kMixerMenuUngroup, "Ungroup"},
    {kMixerMenuClear, "Clear"},
    {kMixerMenuEdit, "Edit"},
};

int32_t SelectedMainStrips() {
  int32_t selected = 0;
  for (int32_t index = 0; index < gMainOutputCount; ++index)
    if ((GetOutputRecord(index)->flags & kOutputSelected) != 0) ++selected;
  return selected;
}

// A strip not selected is then the only one selected.
void SelectForMenu(int32_t index) {
  OutputChannel* pressed = GetOutputRecord(index);
  if ((pressed->flags & kOutputSelected) != 0) return;
  for (int32_t other = 0; other <= MixerMasterIndex(); ++other)
    GetOutputRecord(other)->flags &= uint8_t(~kOutputSelected);
  pressed->flags |= kOutputSelected;
}

bool ItemEnabled(uint32_t id, int32_t index) {
  const bool main = index < gMainOutputCount;
  const bool bus = !main && index != MixerMasterIndex();
  switch (id) {
    // The fade-out writes a bus's own level automation.
    case kMixerMenuFadeout: return bus && IsSelectionNonEmpty();
    case kMixerMenuGroup: return main && SelectedMainStrips() > 1;
    case kMixerMenuUngroup: return main;
    case kMixerMenuClear: return gMainOutputCount >= 2 && index != MixerMasterIndex();
    case kMixerMenuEdit: return main;
    default: return false;
  }
}

// The clock and the engine read the records: they are kept out while the
// table changes.
void DeleteSelectedOutputs() {
  SetCurrentUndoKind(kUndoKindClear);
  const EngineEditScope edit;
  DeleteFlaggedOutputs(kSelectedBit);
}

void ClearStrips(int32_t index) {
  if (index >= gMainOutputCount) {
    // A bus is taken away in the outputs dialog.
    RunModifyOutputsDialog(kOutputsDialogPage);
    return;
  }
  // At least one main output stays.
  if (SelectedMainStrips() >= gMainOutputCount) {
    SignalBeep(1);
    return;
  }
  StopPlaybackForEdit(1);
  if (RunUndoableKeepLocators(DeleteSelectedOutputs) == 0) {
    SignalBeep(1);
    return;
  }
  gCurrentOutputIndex = 0;
  gDocumentDirty = 1;
  gWindows.RefreshMixerLayout();
}

}  // namespace

void RunMixerContextMenu(int32_t index) {
  if (GetOutputRecord(index) == nullptr) return;
  SelectForMenu(index);
  const HMENU menu = CreatePopupMenu();
  for (const MixerMenuItem& item : kMixerMenuItems)
    AppendMenu(menu, ItemEnabled(item.id, index) ? MF_STRING : MF_GRAYED, item.id, item.text);
  POINT at{};
  GetCursorPos(&at);
  const HWND owner = gMixerWindow != nullptr ? gMixerWindow->window : 0;
  const auto chosen =
      uint32_t(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, at.x, at.y, 0, owner, nullptr));
  DestroyMenu(menu);
  // An item shown greyed is not run, whatever answered the menu.
  if (chosen == 0 || !ItemEnabled(chosen, index)) return;
  const int32_t saved = gCurrentOutputIndex;
  gCurrentOutputIndex = index;
  switch (chosen) {
    case kMixerMenuFadeout: AddMixerFadeout(); break;
    case kMixerMenuGroup: GroupSelectedOutputs(); break;
    case kMixerMenuUngroup: UngroupSelectedOutputs(); break;
    case kMixerMenuClear: ClearStrips(index); return;
    case kMixerMenuEdit: RunDefineOutputDialog(index, false); break;
    default: break;
  }
  gCurrentOutputIndex = saved;
  gWindows.InvalidateMixerWindow();
}
