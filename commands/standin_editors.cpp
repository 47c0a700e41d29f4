// STAND-IN(editors): until the editors fill gEditFocusHooks, no pitch
// filter narrows the notes, the data lane shows nothing a filter accepts
// and no drum row is selected, so the walks act on the whole track; no
// event list has a value being typed or rows to refresh, and the Section
// Event Editor's Clear leaves its conductor events as they are; no
// automation lane's dialog opens (as if cancelled), and no automation lane
// is in front to cut, write or name the key of.
#include "commands/edit_focus_hooks.h"
#include "core/hook_slots.h"
#include "core/ui_hooks.h"
#include "platform/status.h"

namespace {

bool IsNoteFilterActiveStandIn() { return false; }
int16_t LaneValueIndexStandIn() { return -1; }
bool IsNoteInSelectedRowsStandIn() { return false; }
void NoEventListsStandIn() {}
int32_t NoAudioDataDialogStandIn() { return kItemCancel; }
OSErr NoAutomationLaneCutStandIn(int32_t, int32_t, bool) { return noErr; }
OSErr NoEffectLaneWriteStandIn(int32_t, float) { return noErr; }
OSErr NoLaneAutomationKeyStandIn(AutomationEvent*) { return kErrUnimplemented; }

constexpr auto kEditFocusSlots = [](auto&& slot) {
  slot("IsNoteFilterActive", &EditFocusHooks::IsNoteFilterActive, IsNoteFilterActiveStandIn);
  slot("LaneValueIndex", &EditFocusHooks::LaneValueIndex, LaneValueIndexStandIn);
  slot("IsNoteInSelectedRows", &EditFocusHooks::IsNoteInSelectedRows, IsNoteInSelectedRowsStandIn);
  slot("CommitEventListEdits", &EditFocusHooks::CommitEventListEdits, NoEventListsStandIn);
  slot("RefreshEventListsAfterEdit", &EditFocusHooks::RefreshEventListsAfterEdit, NoEventListsStandIn);
  slot("ClearSelectedConductorEvents", &EditFocusHooks::ClearSelectedConductorEvents, NoEventListsStandIn);
  slot("RunContinuousAudioDataDialog", &EditFocusHooks::RunContinuousAudioDataDialog, NoAudioDataDialogStandIn);
  slot("CutLaneAutomationTicks", &EditFocusHooks::CutLaneAutomationTicks, NoAutomationLaneCutStandIn);
  slot("WriteEffectLaneValue", &EditFocusHooks::WriteEffectLaneValue, NoEffectLaneWriteStandIn);
  slot("LaneAutomationKey", &EditFocusHooks::LaneAutomationKey, NoLaneAutomationKeyStandIn);
};

}  // namespace

KESTEL_RECORD_OF_STAND_INS(EditFocusHooks, gEditFocusHooks, kEditFocusSlots);
