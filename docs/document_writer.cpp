// The document writer. The header is written from a file-order copy whose
// slot words are presence words (1 or 0); the header in memory keeps its
// handles and the program's own version word.
#include "docs/document_writer.h"

#include <cstddef>
#include <vector>

#include "core/memory_helpers.h"
#include "docs/audio_links.h"
#include "docs/document_note_pad.h"
#include "docs/document_section_writer.h"
#include "docs/document_write_steps.h"
#include "docs/file_stream.h"
#include "docs/header_swap.h"
#include "docs/opaque_blocks.h"
#include "docs/output_name_list.h"
#include "docs/output_records.h"
#include "model/current_state.h"
#include "model/document_header.h"
#include "model/generators_hooks.h"
#include "model/iterators.h"
#include "model/plugins_hooks.h"
#include "model/port_table_records.h"
#include "model/resolution.h"
#include "model/section.h"
#include "model/time_code.h"
#include "model/track_outputs.h"
#include "platform/bytes.h"
#include "platform/memory.h"

namespace {
OSErr WriteHeader() {
  DocumentHeader file = gDocHeader;
  file.versionWord = kDocumentWrittenVersion;
  // The resolution the written ticks are counted in.
  file.clocksPerQuarter = uint32_t(gDocClocksPerQuarter);
  // Whether the sections were read is the open document's state, not the file's.
  file.documentFlags &= uint8_t(~kDocFlagSectionsRead);
  for (DocumentBlockSlot DocumentHeader::*slot : kDocumentBlockSlots) {
    (file.*slot).presence = PresenceWord((gDocHeader.*slot).presence);
    (file.*slot).alternate = 0;
  }
  file.audioLinksSlot.presence = HasAudioLinks() ? 1 : 0;
  SwapHeaderStart(&file);
  SwapHeaderRest(&file, true);
  WriteCurrentFile(&file, kDocumentHeaderSize);
  return WriteStatus();
}

OSErr WriteMidiPortTable() {
  if (gMidiPorts == 0) return WriteStatus();
  std::vector<uint8_t> table = HandleBytes(gMidiPorts);
  // An open port's device handle means nothing outside this run.
  for (size_t at = 0; at + sizeof(MidiPort) <= table.size(); at += sizeof(MidiPort)) {
    StoreField<uint32_t>(table.data(), at + offsetof(MidiPort, outputHandle), kPortClosed);
  }
  SwapMidiPortTable(table.data(), int32_t(table.size()));
  return WriteBlockBytes(table);
}

// The blocks of the header's slots, in the file's order.
OSErr WriteSlotBlocks() {
  if (WriteCarriedBytes(gDocHeader.windowLayoutSlot.presence) != noErr) return WriteStatus();
  if (WriteHandleBlock(gDocHeader.arpeggiatorSlot.presence) != noErr) return WriteStatus();
  if (WriteHandleBlock(gDocHeader.opaqueSlotA.presence) != noErr) return WriteStatus();
  if (WriteMidiPortTable() != noErr) return WriteStatus();
  if (WriteHandleBlock(gDocHeader.deviceNameSlot.presence) != noErr) return WriteStatus();
  if (WriteCarriedBytes(gDocHeader.generatorSlot.presence) != noErr) return WriteStatus();
  if (WriteHandleBlock(gDocHeader.notePadSlot.presence) != noErr) return WriteStatus();
  // The text style table that follows the Note Pad is always written empty.
  if (WriteBlockBytes({}) != noErr) return WriteStatus();
  if (WriteHandleBlock(gDocHeader.remoteControlSlot.presence) != noErr) return WriteStatus();
  if (WriteHandleBlock(gDocHeader.opaqueSlotB.presence) != noErr) return WriteStatus();
  if (WriteHandleBlock(gDocHeader.missingFileSlot.presence) != noErr) return WriteStatus();
  return WriteHandleBlock(gDocHeader.synthPortSlot.presence);
}

// Whether the tracks of a section block fit what a document stores: at most
// 32 tracks, each with its own number 0 to 31 (the reader refuses others).
bool TracksFitTheFormat(Handle block) {
  auto* section = static_cast<Section*>(TbHandleDeref(block));
  if (section->trackCount > kMaxTracksPerSection) return false;
  Track* t = SectionFirstTrack(section);
  for (int32_t i = 0; i < section->trackCount; ++i, t = NextTrackRecord(t)) {
    if (t->number > kMaxTrackNumber) return false;
  }
  return true;
}

// Every section and every section its tracks refer to. A song that does not
// fit is not written at all: a file that cannot be read back is no save.
OSErr CheckSongFitsTheFormat() {
  for (int32_t slot = 0; slot < SectionSlotCount(); ++slot) {
    const Handle block = gSectionHandles[slot];
    if (block == 0) continue;
    if (!TracksFitTheFormat(block)) return kMsgTooManyTracks;
    auto* section = static_cast<Section*>(TbHandleDeref(block));
    Track* t = SectionFirstTrack(section);
    for (int32_t i = 0; i < section->trackCount; ++i, t = NextTrackRecord(t)) {
      for (int32_t r = 0; r < t->subsectionRefCount; ++r) {
        const Handle sub = TrackSubsectionRef(t, r)->section;
        if (sub != 0 && !TracksFitTheFormat(sub)) return kMsgTooManyTracks;
      }
    }
  }
  return noErr;
}

OSErr WriteSectionSlots() {
  const int32_t count = SectionSlotCount();
  std::vector<uint8_t> words(size_t(count) * 4, 0);
  for (int32_t i = 0; i < count; ++i) WriteBE32(words.data() + i * 4, PresenceWord(gSectionHandles[i]));
  if (!words.empty()) WriteCurrentFile(words.data(), int32_t(words.size()));
  return WriteStatus();
}
}  // namespace

OSErr WriteDocument() {
  gWalkAbort = 0;
  // A file without a resolution could never be read back: nothing is
  // written.
  if (gDocClocksPerQuarter <= 0 || gDocClocksPerQuarter > kLargestResolution) return kErrParam;
  if (OSErr fits = CheckSongFitsTheFormat(); fits != noErr) return fits;
  gDocHeader.currentSectionIndex = uint16_t(gCurrentSectionIndex);
  gDocHeader.smpteFormat = uint8_t(gSmpteFormat);
  gDocHeader.documentFlags =
      uint8_t((gDocHeader.documentFlags | kDocFlagNotePadRtf | kDocFlagSizedLayoutRects) & ~kDocFlagClearedOnWrite);
  DisposeHandleAndClear(&gDocHeader.discardedSlot.presence);
  gDocHeader.notePadSlot.presence = StreamNotePadOut();
  OSErr status = noErr;
  DisposeHandleAndClear(&gDocHeader.synthPortSlot.presence);
  gDocHeader.synthPortSlot.presence = gPluginHost.CopySynthPortsForDocument(&status);

  // The arpeggiators as they are now; a block that cannot be built fails
  // the save rather than leaving the song without them.
  if (status == noErr) status = gGenerators.BuildArpeggiatorBlock(&gDocHeader.arpeggiatorSlot.presence);
  if (status == noErr) status = gGenerators.WriteDocumentRemoteList(&gDocHeader.remoteControlSlot.presence);
  if (status == noErr) status = gGenerators.BuildGeneratorBlock(&gDocHeader.generatorSlot.presence);
  // The names of the outputs of the device the song plays on now.
  BuildDriverOutputNameList(FindOutputDriver(gAudioDeviceType), &gDocHeader.deviceNameSlot.presence);
  if (status == noErr) status = WriteHeader();
  if (status == noErr) {
    SwapDeviceNameListCount(gDocHeader.deviceNameSlot.presence);
    status = WriteSlotBlocks();
    SwapDeviceNameListCount(gDocHeader.deviceNameSlot.presence);
  }
  if (status == noErr) status = WriteSectionSlots();
  if (status == noErr) {
    status = WriteOutputTable(true);
    if (gMemoryErrorPending != 0) status = kErrMemFull;
  }
  if (status == noErr) status = WriteAudioLinks();
  if (status == noErr) {
    OSErr sectionStatus = noErr;
    ForEachSection(WriteSection, &sectionStatus);
    status = sectionStatus != noErr ? sectionStatus : WriteStatus();
  }
  DisposeHandleAndClear(&gDocHeader.notePadSlot.presence);
  DisposeHandleAndClear(&gDocHeader.synthPortSlot.presence);
  return status;
}
