#include "windows/mixer_strip_moves.h"

#include <algorithm>

#include "core/engine_lock.h"
#include "core/user_feedback.h"
#include "midi/input/input_queues.h"
#include "midi/ports/outputs_table.h"
#include "model/audio_hooks.h"
#include "model/current_state.h"
#include "model/document_header.h"
#include "model/output_groups.h"
#include "model/outputs_table_records.h"
#include "model/windows_hooks.h"

namespace {

bool SongOrEnginePlays() { return gPlaying != 0 || gAudioEngine.AudioEngineMode() == kEngineStatePlaying; }

void SelectOnly(int32_t index) {
  for (int32_t i = 0; i < gMainOutputCount; ++i) {
    OutputChannel* record = GetOutputRecord(i);
    record->flags = uint8_t(i == index ? record->flags | kOutputSelected : record->flags & ~kOutputSelected);
  }
}

// The records rotate into place with the MIDI clock kept out, and the
// references follow; the song is changed.
void MoveRecord(int32_t from, int32_t to) {
  const uint8_t inputFlags = TakeFirstMidiInputFlags();
  {
    const EngineEditScope edit;
    RenumberOutputsForMove(from, to);
    OutputChannel* records = GetOutputRecord(0);
    if (from < to) std::rotate(records + from, records + from + 1, records + to + 1);
    else std::rotate(records + to, records + from, records + from + 1);
    // The numbers moved with their records; the chains follow table order.
    RebuildChannelGroups();
  }
  SetMidiInputFlags(0xFF, uint8_t(inputFlags & kInputFlagsOfEdits));
  gDocumentDirty = 1;
}

}  // namespace

bool MoveOutputRecord(int32_t from, int32_t to) {
  const bool inside = from >= 0 && from < gMainOutputCount && to >= 0 && to < gMainOutputCount;
  if (!inside || SongOrEnginePlays()) {
    SignalBeep(1);
    return false;
  }
  if (from != to) MoveRecord(from, to);
  // The strips' columns follow their records.
  RenumberMixerColumns();
  gCurrentOutputIndex = to;
  SelectOnly(to);
  gWindows.RefreshMixerLayout();
  return true;
}
