// The clipboard's blocks and their release.
#include "model/clipboard.h"

#include "model/outputs_table_records.h"
#include "model/section.h"
#include "model/section_lifecycle.h"
#include "model/track_outputs_audio.h"
#include "platform/memory.h"

Handle gClipboardInfo = 0;
Handle gClipboardSection = 0;
uint8_t gClipboardKind = 0;

namespace {

// The copied mixer channels own their stored SysEx records.
void ReleaseChannelRecords(ClipboardInfo* info) {
  const Handle records = info->channelRecords;
  if (records == 0) return;
  auto* record = static_cast<OutputChannel*>(TbHandleDeref(records));
  const int32_t count = TbHandleSize(records) / int32_t(sizeof(OutputChannel));
  for (int32_t i = 0; i < count; ++i) FreeChannelHandles(&record[i]);
  TbHandleDispose(records);
  info->channelRecords = 0;
}

}  // namespace

void ReleaseClipboardSnapshot(Handle* info, Handle* data) {
  if (*data != 0) {
    ClearSection(*data);
    TbHandleDispose(*data);
    *data = 0;
  }
  if (*info != 0) {
    if (TbHandleSize(*info) >= int32_t(sizeof(ClipboardInfo)))
      ReleaseChannelRecords(static_cast<ClipboardInfo*>(TbHandleDeref(*info)));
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
  if (gClipboardSection == 0 || gClipboardKind == kClipboardMixer) return;
  auto* section = static_cast<Section*>(TbHandleDeref(gClipboardSection));
  Track* t = SectionFirstTrack(section);
  for (int32_t i = 0; i < section->trackCount; ++i, t = NextTrackRecord(t)) {
    // The copies own no file references: releasing them deletes no file.
    ReleaseAudioData(&t->audioData);
    ReleaseAudioData(&t->audioData2);
  }
}
