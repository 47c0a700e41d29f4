// The automation list's search and insertion, shared by the editors, the
// mixer's recording and the engine's start-up.
#include "docs/automation_list.h"

#include "core/memory_helpers.h"
#include "docs/file_layer.h"
#include "platform/memory.h"
#include "platform/status.h"

AutomationEvent* SearchTimeIndex(Handle list, int64_t position) {
  int32_t size = 0;
  auto* events = static_cast<AutomationEvent*>(TbHandleDerefSized(list, &size));
  if (events == nullptr) return nullptr;
  const int64_t count = size / kAutomationEventSize;
  if (position < 0) return events;
  if (position > int64_t(UINT32_MAX)) return events + count;
  // Lower bound: every record below `low` is earlier, none from `high` on is.
  int64_t low = 0, high = count;
  while (low < high) {
    const int64_t middle = low + (high - low) / 2;
    if (int64_t(events[middle].time) < position) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return events + low;
}

OSErr InsertTimeRecord(Handle* list, AutomationEvent** record, int32_t* offset) {
  if (*list == 0) {
    Handle made = NewHandleChecked(kAutomationEventSize);
    if (made == 0) return gAllocStatus != noErr ? gAllocStatus : kErrMemFull;
    static_cast<AutomationEvent*>(TbHandleDeref(made))->time = kAutomationEnd;
    *list = made;
  }
  if (record == nullptr) return noErr;
  const int32_t terminatorAt = TbHandleSize(*list) - kAutomationEventSize;
  int32_t at = *offset < 0 ? terminatorAt : *offset;
  if (terminatorAt < 0 || at > terminatorAt || at % kAutomationEventSize != 0) return kErrParam;
  if (OSErr status = InsertZeroedBytes(*list, at, kAutomationEventSize); status != noErr) return status;
  *record = reinterpret_cast<AutomationEvent*>(static_cast<uint8_t*>(TbHandleDeref(*list)) + at);
  *offset = at + kAutomationEventSize;
  return noErr;
}
