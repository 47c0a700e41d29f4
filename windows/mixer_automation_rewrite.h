// Edits of an automation list the engine may be playing: the list is never
// changed in place; a copy is edited and handed over whole.
// User-interface thread only.
#pragma once
#include <cstdint>

#include "audio/streams/stream_positions.h"
#include "core/memory_helpers.h"
#include "docs/automation_list.h"
#include "model/audio_records.h"
#include "platform/memory.h"
#include "platform/types.h"

// Runs `keep` over a copy of every event of the owner's list (the
// terminator aside; the owner a handle to an AudioChannelData): false drops
// the event, and changes made to it stay. The copy replaces the list only
// when something changed. False when the copy could not be made or the
// engine kept playing the old list: the owner keeps what it had. An owner
// that is gone or has no list changes nothing.
template <typename Keep>
bool RewriteChannelAutomation(Handle owner, Keep keep) {
  const AudioChannelData* record = owner != 0 && TbHandleIsValid(owner) ? AudioChannelDataOf(owner) : nullptr;
  if (record == nullptr || record->automation == 0) return true;
  Handle list = 0;
  if (CloneHandleChecked(record->automation, &list) != noErr) return false;
  int32_t size = 0;
  auto* events = static_cast<AutomationEvent*>(TbHandleDerefSized(list, &size));
  const int32_t records = events != nullptr ? size / kAutomationEventSize : 0;
  int32_t kept = 0;
  bool changed = false;
  for (int32_t i = 0; i < records; ++i) {
    AutomationEvent e = events[i];
    if (e.time < kAutomationScanLimit) {
      const uint8_t flags = e.flags;
      if (!keep(e)) {
        changed = true;
        continue;
      }
      changed = changed || e.flags != flags;
    }
    events[kept++] = e;
  }
  if (!changed) {
    TbHandleDispose(list);
    return true;
  }
  if (kept != records) TbHandleResize(list, kept * kAutomationEventSize);
  return ReplaceChannelAutomation(owner, list) == noErr;
}
