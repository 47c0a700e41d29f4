// Song documents from arbitrary bytes. Whatever the file holds, the reader
// must leave a complete song (section 0 present, every section's track
// records inside its block, every track's event list well formed), and the
// song it leaves must write out again and read back without an error.
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "core/memory_helpers.h"
#include "core/message_journal.h"
#include "docs/document_note_pad.h"
#include "docs/document_reader.h"
#include "docs/document_writer.h"
#include "docs/file_layer.h"
#include "docs/file_stream.h"
#include "fuzz/fuzz_files.h"
#include "fuzz/fuzz_target.h"
#include "midi/ports/outputs_table.h"
#include "midi/wiring.h"
#include "model/current_state.h"
#include "model/document_header.h"
#include "model/event_list.h"
#include "model/outputs_table_records.h"
#include "model/region_table.h"
#include "model/section_lifecycle.h"
#include "model/section_slots.h"
#include "model/track_outputs_audio.h"
#include "model/undo_store.h"
#include "platform/files.h"
#include "platform/layer.h"
#include "platform/memory.h"
#include "tests/support/song_support.h"

namespace {

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

const std::string& Folder() {
  static const std::string folder = [] {
    TbLayerInit(0x47);
    WireMidi();
    return MakeFuzzFolder("kestel_document_fuzz_");
  }();
  return folder;
}

FileSpec SpecOf(const std::string& path) {
  FileSpec spec = {};
  TbPathToFileSpec(path.c_str(), &spec);
  return spec;
}

// Every present section holds its tracks inside its block, and every
// track's event list and audio data (with its region table) check out.
void CheckSong() {
  Check(gSectionHandles != nullptr && gSectionHandles[0] != 0);
  for (int32_t s = 0; s < SectionSlotCount(); ++s) {
    if (gSectionHandles[s] == 0) continue;
    SelectSectionByIndex(s);
    RelockCurrentSection();
    const int32_t blockSize = TbHandleSize(gCurrentSectionHandle);
    int64_t used = kSectionHeaderSize;
    for (int32_t i = 0; i < gCurrentSection->trackCount; ++i) {
      Track* t = GetTrackByIndex(i);
      Check(t != nullptr);
      used += t->recordSize;
      Check(CheckAudioChannelData(t->audioData, gAudioFileCount) == RegionFault::kNone);
      Check(CheckAudioChannelData(t->audioData2, gAudioFileCount) == RegionFault::kNone);
      if (t->eventList == 0) continue;
      const EventBlock block = EventBlockOf(t->eventList);
      Check(CheckEventList(block.start, block.end, nullptr) == noErr);
    }
    Check(used == blockSize);
  }
  SelectSectionByIndex(0);
  RelockCurrentSection();
}

// Releases everything the input left: the song, the outputs table, the
// header's blocks, the Note Pad and the undo history that reading starts.
// The next read builds a fresh song, and nothing stays held between inputs.
void ReleaseSong() {
  DisposeEverySection();
  for (int32_t i = 0; i < OutputRecordCount(); ++i) {
    FreeChannelHandles(GetOutputRecord(i));
    ReleaseAudioData(&GetOutputRecord(i)->audioData);
  }
  DisposeHandleAndClear(&gOutputsHandle);
  RefreshOutputsPointer();
  for (DocumentBlockSlot DocumentHeader::*slot : kDocumentBlockSlots) DisposeHandleAndClear(&(gDocHeader.*slot).presence);
  EmptyNotePad();
  DropUndoRecords(1, false);
  for (int32_t slot = 0; slot <= gUndoLevels; ++slot) FreeUndoRecord(UndoSlot(slot));
}

}  // namespace

KESTEL_FUZZ_TARGET(document_reader_fuzz) {
  const std::string path = Folder() + "/input.bysq";
  const std::string again = Folder() + "/again.bysq";
  PutFile(path, data, size);
  const FileSpec spec = SpecOf(path);
  ReadDocument(&spec, false, false);
  CheckSong();

  // What was read (or the empty song) writes out and reads back cleanly.
  PutFile(again, nullptr, 0);
  const FileSpec againSpec = SpecOf(again);
  Check(OpenSpecAsCurrentFile(&againSpec) == noErr);
  const OSErr written = WriteDocument();
  CloseFile(gCurrentFile);
  gCurrentFile = kNoNativeFile;
  // A section of an older layout may widen past what its size field holds:
  // the writer refuses it rather than store a wrong size.
  Check(written == noErr || written == kErrRecordBadSize);
  if (written != noErr) {
    ReleaseSong();
    return 0;
  }
  MessageJournalClear();
  ReadDocument(&againSpec, false, false);
  Check(MessageJournalEntries().empty());
  CheckSong();
  ReleaseSong();
  return 0;
}
