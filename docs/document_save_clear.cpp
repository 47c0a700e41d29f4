// Emptying runs before every read and every new document, so it must leave
// a consistent empty song whatever state the previous one was in: every
// block it frees is also cleared where it was referenced.
#include "docs/document_save_clear.h"

#include "core/memory_helpers.h"
#include "model/audio_records.h"
#include "model/audiofiles_hooks.h"
#include "model/current_state.h"
#include "model/document_header.h"
#include "model/generators_hooks.h"
#include "model/outputs_table_records.h"
#include "model/section_lifecycle.h"
#include "platform/memory.h"

namespace {

void* FreeOutputBlocks(OutputChannel* record, void* /*data*/) {
  FreeChannelHandles(record);
  return nullptr;
}

void DisposeSlotBlock(DocumentBlockSlot* slot) {
  Handle block = slot->presence;
  if (block != 0 && TbHandleIsValid(block)) TbHandleDispose(block);
  slot->presence = 0;
  slot->alternate = 0;
}

}  // namespace

void ClearDocument() {
  gAudioFilesHooks.WaitForEngineIdle();
  for (int32_t slot = SectionSlotCount() - 1; slot >= 0; --slot) {
    if (gSectionHandles[slot] == 0) continue;
    SelectSectionByIndex(slot);
    DisposeCurrentSection(nullptr);
  }
  SelectSectionByIndex(0);
  gCurrentTrack = &gDummyTrack;
  if (gOutputs != nullptr) FindOutputIncludingAuxAndMaster(FreeOutputBlocks, nullptr);
  gGenerators.SetRealTimeArpeggiatorOn(0);
  gGenerators.DisposeAllArpeggiators();
  DisposeSlotBlock(&gDocHeader.remoteControlSlot);
  gGenerators.ReadDocumentRemoteList(&gDocHeader.remoteControlSlot.presence, 0);
  DisposeSlotBlock(&gDocHeader.opaqueSlotB);
  DisposeSlotBlock(&gDocHeader.missingFileSlot);
  DisposeSlotBlock(&gDocHeader.synthPortSlot);
  // The song no longer keeps its movie: the purge lets go of it, so that a
  // document opened next does not play beside the last one's picture.
  for (int32_t i = 0; i < gAudioFileCount; ++i) {
    AudioFileEntry* entry = AudioFileEntryAt(i);
    if (entry != nullptr && (entry->flags & kEntryMovie) != 0) entry->flags &= uint16_t(~kEntryKeepOpen);
  }
  gAudioFilesHooks.PurgeAudioFileTable();
}
