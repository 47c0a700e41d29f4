// The tempos heard while recording against an external clock. The sync
// input measures them on its input thread and queues each one, like any
// received event, on the first input destination; the pass's drain on the
// user-interface thread keeps them in the record buffer's tempo list, and
// the merge turns them into tempo events of the conductor list. So the list
// has one writer, and nothing the input thread touches is ever freed under
// it.
#include <cstring>

#include "midi/clock/midi_clock.h"
#include "midi/clock/tick_scheduler.h"
#include "midi/clock/tick_scheduler_fields.h"
#include "midi/clock/transport_state.h"
#include "midi/input/input_queues.h"
#include "midi/playback/edit_while_playing.h"
#include "midi/ports/midi_settings.h"
#include "midi/recording/recording.h"
#include "midi/sync/sync_input.h"
#include "model/conductor_edits.h"
#include "model/conductor_list.h"
#include "model/current_state.h"
#include "model/tempo_table.h"
#include "platform/memory.h"

namespace {

constexpr uint8_t kTempoStatus = 0xF4;

}  // namespace

OSErr RecordTempoChange(int32_t tick, uint16_t tempo) {
  MidiInputQueue* first = gMidiInputList;
  if (first == nullptr || first->ring.slots == nullptr) return noErr;
  InputEvent event = {};
  event.tick = tick;
  event.status = kTempoStatus;
  event.data1 = uint8_t(tempo & 0xFF);
  event.data2 = uint8_t(tempo >> 8);
  event.spare = kQueuedTempo;
  if (InputRingPush(&first->ring, event)) return noErr;
  first->flags.fetch_or(kQueueOverflowed);
  return kErrMemFull;
}

bool TakeRecordedTempo(MidiInputQueue* queue, const InputEvent& event) {
  if (event.status != kTempoStatus || event.spare != kQueuedTempo) return false;
  RecordPart& part = queue->record;
  if (part.tempoList != 0 && part.tempoCount < part.tempoCapacity) {
    auto* list = static_cast<RecordedTempo*>(TbHandleDeref(part.tempoList));
    list[part.tempoCount++] = {event.tick, uint16_t(event.data1 | event.data2 << 8)};
  }
  return true;
}

namespace {

// A loop recording merges while the song plays and the clock walks the
// conductor list: the list changes inside the conductor edit bracket, and
// the clock then seeks its place in it again from the punch-in.
void SetRecordedTempos(const RecordPart& part, int32_t punchIn) {
  gConductorEditStart = punchIn;
  gConductorEditEnd = gPunchOutLocator.tick - 1;
  DeleteTempoEventsInRange();
  if (punchIn <= 1) {
    gCurrentSection->defaultTempo = gPassTempo;
  } else {
    SetTempoAt(punchIn, gPassTempo);
  }
  if (part.tempoList == 0) return;
  const auto* list = static_cast<const RecordedTempo*>(TbHandleDeref(part.tempoList));
  uint16_t previous = gPassTempo;
  for (int32_t i = 0; i < part.tempoCount; ++i) {
    RecordedTempo entry;
    std::memcpy(&entry, &list[i], sizeof entry);
    const bool inside = entry.tick >= punchIn && entry.tick < gPunchOutLocator.tick;
    if (!inside || entry.tempo == previous || entry.tempo < kMinTempo || entry.tempo > kMaxTempo) continue;
    SetTempoAt(entry.tick, entry.tempo);
    previous = entry.tempo;
  }
}

}  // namespace

void MergeRecordedTempos(MidiInputQueue* queue) {
  if ((gRecordCriteria & kRecordTempo) == 0 || gExternalSync.load() == 0 || gCurrentSection == nullptr) return;
  const int32_t punchIn = gPunchInLocator.tick;
  BeginConductorEdit();
  SetRecordedTempos(queue->record, punchIn);
  EndConductorEdit(punchIn);
}
