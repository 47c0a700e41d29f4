// Standard MIDI Files from arbitrary bytes. The first byte picks how the
// file is taken: a new song, new tracks merged into the song, or a drop at a
// start tick into the current track. Whatever the file claims, the import
// must end with a status, read nothing outside the bytes, and leave every
// track's event list valid and sorted, with at most 31 tracks made.
#include <cstdint>
#include <cstring>

#include "fuzz/event_list_checks.h"
#include "fuzz/fuzz_target.h"
#include "midi/files/smf_import.h"
#include "model/conductor_list.h"
#include "model/current_state.h"
#include "model/event_list.h"
#include "model/markers.h"
#include "model/resolution.h"
#include "model/section_lifecycle.h"
#include "model/section_slots.h"
#include "model/track_event.h"
#include "platform/layer.h"
#include "tests/support/song_support.h"

namespace {

void FreshSong() {
  static const bool started = [] {
    TbLayerInit(0x47);
    gDocClocksPerQuarter = 384;
    return true;
  }();
  (void)started;
  FreshDocumentSection();
}

}  // namespace

KESTEL_FUZZ_TARGET(smf_import_fuzz) {
  if (size < 1 || size > (1 << 20)) return 0;
  FreshSong();
  const uint8_t mode = data[0] % 3;
  ImportStandardMidiFile(data + 1, int32_t(size - 1), mode == 1, nullptr, mode == 2 ? 769 : 0, nullptr);
  FuzzCheck(gCurrentSection != nullptr);
  FuzzCheck(gCurrentSection->trackCount <= 33);
  for (int32_t n = 0; n < gCurrentSection->trackCount; ++n) {
    SetCurrentTrackIndex(n);
    CheckTrackSorted(gCurrentTrack);
  }
  return 0;
}
