// The owner's list is never edited in place (RewriteChannelAutomation), so a
// playing node never walks a list that moves.
#include "windows/mixer_parameter_edits.h"

#include <algorithm>
#include <cstdint>

#include "docs/automation_list.h"
#include "model/audio_records.h"
#include "platform/memory.h"
#include "platform/types.h"
#include "plugins/parameter_automation.h"
#include "windows/mixer_automation_rewrite.h"

namespace {

// The parameters one edit switched points off for (an edit moves one or a
// few; a parameter beyond the last place is recorded without switching
// anything off, so nothing can stay off unnoticed).
constexpr int32_t kMostEditedParameters = 32;
struct EditedParameters {
  AutomationEvent keys[kMostEditedParameters];
  int32_t count;
};
EditedParameters gEditedParameters{};

bool IsEditedParameter(const AutomationEvent& e) {
  if (e.kind != kAutomationEffect) return false;
  const AutomationEvent* first = gEditedParameters.keys;
  return std::any_of(first, first + gEditedParameters.count,
                     [&](const AutomationEvent& key) { return AutomationEventsMatch(key, e); });
}

bool RememberEditedParameter(const AutomationEvent& key) {
  if (IsEditedParameter(key)) return true;
  if (gEditedParameters.count >= kMostEditedParameters) return false;
  gEditedParameters.keys[gEditedParameters.count++] = key;
  return true;
}

// The channel record of the edit's owner, or null when the owner is gone.
const AudioChannelData* OwnerRecord(Handle owner) {
  return owner != 0 && TbHandleIsValid(owner) ? AudioChannelDataOf(owner) : nullptr;
}

// The time the edit has recorded so far, [first, last]; none while no
// change has been recorded.
struct RecordedSpan {
  bool any;
  int64_t first, last;
  bool Holds(uint32_t time) const { return any && int64_t(time) >= first && int64_t(time) <= last; }
};
RecordedSpan SpanOf(const PendingParameterEdit& edit) {
  const bool any = edit.rangeStart != kNoPendingRangeStart && int64_t(edit.latestTime) >= edit.rangeStart;
  return {any, edit.rangeStart, int64_t(edit.latestTime)};
}

// Ends the edit: the switched-off points of its parameters inside the
// recorded span go when `replace`, every other one is switched on.
void EndEdit(bool replace) {
  PendingParameterEdit& edit = gPendingParameterEdit;
  const RecordedSpan span = SpanOf(edit);
  if (gEditedParameters.count > 0) {
    RewriteChannelAutomation(edit.owner, [&](AutomationEvent& e) {
      if ((e.flags & kAutomationEventOff) == 0 || !IsEditedParameter(e)) return true;
      if (replace && span.Holds(e.time)) return false;
      e.flags = uint8_t(e.flags & ~kAutomationEventOff);
      return true;
    });
  }
  gEditedParameters.count = 0;
  const AutomationEvent none{};
  edit = {INT32_MAX, INT32_MIN, kNoPendingRangeStart, kNoPendingRangeEnd, 0, 0, none};
}

}  // namespace

void WritePendingAutomationRange() {
  PendingParameterEdit& edit = gPendingParameterEdit;
  if (OwnerRecord(edit.owner) == nullptr) return;
  const bool switchOff = edit.event.kind == kAutomationEffect && RememberEditedParameter(edit.event);
  const RecordedSpan span = SpanOf(edit);
  const uint32_t from = edit.event.time;
  RewriteChannelAutomation(edit.owner, [&](AutomationEvent& e) {
    if (!IsEditedParameter(e)) return true;
    const bool off = (e.flags & kAutomationEventOff) != 0;
    if (off && span.Holds(e.time)) return false;  // the recorded points take their place
    // Ahead of the move: switched off until the move passes or ends.
    if (switchOff && AutomationEventsMatch(e, edit.event) && e.time >= from && !span.Holds(e.time))
      e.flags = uint8_t(e.flags | kAutomationEventOff);
    return true;
  });
}

void FlushParameterEditRecording() { EndEdit(true); }

void ResetParameterEditRecording() { EndEdit(false); }
