// The clipboard's blocks and their release.
#include "model/clipboard.h"

#include "model/section.h"
#include "model/section_lifecycle.h"
#include "model/track_outputs_audio.h"
#include "platform/memory.h"

Handle gClipboardInfo = 0;
Handle gClipboardSection = 0;
uint8_t gClipboardKind = 0;

void ReleaseClipboardSnapshot(Handle* info, Handle* data) {
  if (*data != 0) {
    ClearSection(*data);
    TbHandleDispose(*data);
    *data = 0;
  }
  if (*info != 0) {
    TbHandleDispose(*info);
    *info = 0;
  }
}

void ClearClipboardSection(int16_t) {
  ReleaseClipboardSnapshot(&gClipboardInfo, &gClipboardSection);
  gClipboardKind = 0;
}

void DropClipboardAudio() {
  // A clipboard of mixer channels holds no tracks.
  constexpr uint8_t kMixerClipboard = 3;
  if (gClipboardSection == 0 || gClipboardKind == kMixerClipboard) return;
  auto* section = static_cast<Section*>(TbHandleDeref(gClipboardSection));
  Track* t = SectionFirstTrack(section);
  for (int32_t i = 0; i < section->trackCount; ++i, t = NextTrackRecord(t)) {
    // The copies own no file references: releasing them deletes no file.
    ReleaseAudioData(&t->audioData);
    ReleaseAudioData(&t->audioData2);
  }
}
