// The document reader: the header and the blocks its slots announce, the
// section-slot array, the outputs table, the audio file links and the
// sections. Every slot word of the header is a presence word only: the words
// are taken aside before any block is read, so the header never holds a
// handle that was not read. The first failure stops the read; the failure
// path then disposes everything half read and builds an empty song.
#include "docs/document_reader.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/memory_helpers.h"
#include "core/ui_hooks.h"
#include "core/user_feedback.h"
#include "docs/audio_links.h"
#include "docs/bundles.h"
#include "docs/document_note_pad.h"
#include "docs/document_open_finish.h"
#include "docs/document_read_bounds.h"
#include "docs/document_save_clear.h"
#include "docs/document_save_state.h"
#include "docs/document_section_reader.h"
#include "docs/file_layer.h"
#include "docs/file_stream.h"
#include "docs/file_types.h"
#include "docs/header_swap.h"
#include "docs/opaque_blocks.h"
#include "docs/output_name_list.h"
#include "docs/output_records.h"
#include "docs/recent_files.h"
#include "model/audiofiles_hooks.h"
#include "model/current_state.h"
#include "model/document_header.h"
#include "model/generators_hooks.h"
#include "model/iterators.h"
#include "model/midi_hooks.h"
#include "model/outputs_table_records.h"
#include "model/plugins_hooks.h"
#include "model/port_table_records.h"
#include "model/region_table.h"
#include "model/resolution.h"
#include "model/resolution_convert.h"
#include "model/section_lifecycle.h"
#include "model/section_slots.h"
#include "model/section_stack.h"
#include "model/time_code.h"
#include "model/track_numbers.h"
#include "model/track_outputs.h"
#include "model/track_outputs_audio.h"
#include "model/track_records.h"
#include "model/undo_store.h"
#include "platform/bytes.h"
#include "platform/memory.h"

namespace {
constexpr uint16_t kVersionReadAsOlder = 0x777;
constexpr uint16_t kOlderVersion = 0x737;
constexpr uint16_t kHeaderFontFrom = 833;
constexpr uint16_t kHeaderSettingsFrom = 1552;
constexpr uint16_t kStyleBlockFrom = 1376;
constexpr uint16_t kLayoutCarriedFrom = 1408;
constexpr uint16_t kNotePadRtfAfter = 1617;
constexpr int32_t kMinimumSlotCount = 32;
constexpr int32_t kDefaultGridDivision = 4;

struct HeaderPiece {
  int32_t from;
  int32_t to;
  uint16_t sinceVersion;
};
constexpr HeaderPiece kHeaderPieces[] = {
    {20, 36, 0}, {36, 118, kHeaderFontFrom}, {118, 256, kHeaderSettingsFrom}, {256, 352, kSlotAreaVersion}};

// Where files before 1617 kept the presence words of the twelve slots.
struct OldSlot {
  DocumentBlockSlot DocumentHeader::*slot;
  int32_t offset;
};
constexpr OldSlot kOldSlots[] = {
    {&DocumentHeader::notePadSlot, 4},       {&DocumentHeader::remoteControlSlot, 14},
    {&DocumentHeader::opaqueSlotA, 20},      {&DocumentHeader::midiPortSlot, 24},
    {&DocumentHeader::opaqueSlotB, 28},      {&DocumentHeader::windowLayoutSlot, 32},
    {&DocumentHeader::missingFileSlot, 106}, {&DocumentHeader::audioLinksSlot, 110},
    {&DocumentHeader::synthPortSlot, 114},   {&DocumentHeader::discardedSlot, 120},
    {&DocumentHeader::deviceNameSlot, 124},  {&DocumentHeader::arpeggiatorSlot, 132},
};

void DisposeAllSlots() {
  for (DocumentBlockSlot DocumentHeader::*slot : kDocumentBlockSlots) {
    DisposeHandleAndClear(&(gDocHeader.*slot).presence);
    (gDocHeader.*slot).alternate = 0;
  }
}

// Empties the song (ClearDocument) and what a read replaces besides: the
// output channels' audio data, the Note Pad and every block the header's
// slots hold.
void EmptyDocumentContent() {
  if (gSectionHandles == nullptr || gSectionHandles[0] == 0) NewDocumentSections();
  ClearDocument();
  RelockCurrentSection();
  ReleaseOutputsAudioData();
  EmptyNotePad();
  DisposeAllSlots();
  ClearAudioFileTable();
}

// The outputs' audio data is read before the audio file table its regions
// name; their file indexes are checked once the table is there.
void CheckOutputsAudioData() {
  for (int32_t i = 0; i < OutputRecordCount(); ++i) {
    if (CheckAudioChannelData(GetOutputRecord(i)->audioData, gAudioFileCount) != RegionFault::kNone) {
      NoteDocumentDamage(kErrRecordBadSize);
      return;
    }
  }
}

// Reads the block a header slot announces into it (its words as the file
// stored them in `stored`).
Handle ReadSlot(DocumentBlockSlot DocumentHeader::*slot, const DocumentHeader& stored) {
  DocumentBlockSlot words = stored.*slot;
  if (!IsFileIoOk()) return 0;
  ReadHandleBlock(&words, true);
  (gDocHeader.*slot).presence = words.presence;
  return words.presence;
}

bool Announced(DocumentBlockSlot DocumentHeader::*slot, const DocumentHeader& stored) {
  return (stored.*slot).presence != 0 || (stored.*slot).alternate != 0;
}

void CarrySlot(DocumentBlockSlot DocumentHeader::*slot, const DocumentHeader& stored,
               OSErr (*carry)(Handle*)) {
  if (!Announced(slot, stored) || !IsFileIoOk()) return;
  Handle carried = 0;
  if (carry(&carried) != noErr || !IsFileIoOk()) {
    if (carried) TbHandleDispose(carried);
    return;
  }
  (gDocHeader.*slot).presence = carried;
}

// The MIDI port table: whole 64-byte records, at most 128, padded to 128.
void ReadMidiPortTable(const DocumentHeader& stored) {
  const Handle table = ReadSlot(&DocumentHeader::midiPortSlot, stored);
  if (table == 0) return;
  const int32_t size = TbHandleSize(table);
  if (size % kPortRecordSize != 0 || size / kPortRecordSize > kPortTableCapacity) {
    DisposeHandleAndClear(&gMidiPorts);
    NoteDocumentDamage(kErrRecordBadSize);
    return;
  }
  SwapMidiPortTable(TbHandleDeref(table), size);
  int32_t records = size / kPortRecordSize;
  if (records < kPortTableCapacity) {
    if (InsertZeroedBytes(table, size, (kPortTableCapacity - records) * kPortRecordSize) == noErr) {
      records = kPortTableCapacity;
    } else {
      gMemoryErrorPending = kErrMemFull;
    }
  }
  gMidiPortCount = uint8_t(records);
  LockHandleHigh(table);
}

// The header: the first 20 bytes, the version checks, then the pieces the
// file's version has. The slot words the file stored go to *stored.
// The header is read into a copy; only once all of it is read does it
// replace the open header, its slot words cleared (they go to *stored) and
// its slot count kept: that count is the length of the section-slot array,
// and the slot words of a file must never stand where handles are expected.
void ReadHeader(DocumentHeader* stored) {
  DocumentHeader file = {};
  ReadCurrentFile(&file, 20);
  if (!IsFileIoOk()) return;
  SwapHeaderStart(&file);
  uint16_t version = file.versionWord;
  if (version == kVersionReadAsOlder) version = kOlderVersion;
  file.versionWord = version;
  if (version > gProgramVersionWord) {
    NoteDocumentDamage(kMsgDocumentTooNew);
    return;
  }
  if (file.clocksPerQuarter == 0 || file.clocksPerQuarter > kLargestResolution) {
    NoteDocumentDamage(kErrRecordBadSize);
    return;
  }
  auto* bytes = reinterpret_cast<uint8_t*>(&file);
  for (const HeaderPiece& piece : kHeaderPieces) {
    if (version >= piece.sinceVersion && IsFileIoOk()) ReadCurrentFile(bytes + piece.from, piece.to - piece.from);
  }
  if (!IsFileIoOk()) return;
  if (version < kSlotAreaVersion) {
    for (const OldSlot& old : kOldSlots) {
      std::memcpy(&(file.*old.slot).presence, bytes + old.offset, 4);
      std::memset(bytes + old.offset, 0, 4);
    }
  }
  SwapHeaderRest(&file, false);
  *stored = file;
  stored->sectionSlotCount = uint16_t(std::max<int32_t>(file.sectionSlotCount, kMinimumSlotCount));
  for (DocumentBlockSlot DocumentHeader::*slot : kDocumentBlockSlots) file.*slot = {};
  file.sectionSlotCount = gDocHeader.sectionSlotCount;
  gDocHeader = file;
}

// The blocks of the header's slots, in the file's order.
void ReadSlotBlocks(const DocumentHeader& stored, uint16_t version) {
  if (Announced(&DocumentHeader::windowLayoutSlot, stored)) {
    Handle layout = 0;
    CarryWindowLayout(&layout);
    // Older layout records are read and dropped: their forms do not match
    // the version the writer stores.
    if (version >= kLayoutCarriedFrom && IsFileIoOk()) {
      gDocHeader.windowLayoutSlot.presence = layout;
    } else if (layout != 0) {
      TbHandleDispose(layout);
    }
  }
  if (const Handle arpeggiators = ReadSlot(&DocumentHeader::arpeggiatorSlot, stored)) {
    if (CheckArpeggiatorBlock(arpeggiators) != noErr) DisposeHandleAndClear(&gDocHeader.arpeggiatorSlot.presence);
  }
  if (IsFileIoOk()) {
    if (const OSErr taken = gGenerators.TakeArpeggiatorBlock(&gDocHeader.arpeggiatorSlot.presence); taken != noErr)
      NoteDocumentDamage(taken);
  }
  ReadSlot(&DocumentHeader::opaqueSlotA, stored);
  if (IsFileIoOk()) ReadMidiPortTable(stored);
  ReadSlot(&DocumentHeader::discardedSlot, stored);
  DisposeHandleAndClear(&gDocHeader.discardedSlot.presence);
  if (const Handle names = ReadSlot(&DocumentHeader::deviceNameSlot, stored)) {
    // Only names that fit their block are kept; the song plays the same
    // without them.
    SwapDeviceNameListCount(names);
    if (!OutputNameListFits(names)) DisposeHandleAndClear(&gDocHeader.deviceNameSlot.presence);
  }
  if (!IsFileIoOk()) return;
  if (gMidiPorts == 0) gPlayEngine.ReconcilePortTable(false);
  CarrySlot(&DocumentHeader::generatorSlot, stored, [](Handle* carried) { return CarryGeneratorBlock(carried, false); });
  if (IsFileIoOk()) {
    if (const OSErr taken = gGenerators.TakeGeneratorBlock(&gDocHeader.generatorSlot.presence); taken != noErr)
      NoteDocumentDamage(taken);
  }
  if (const Handle text = ReadSlot(&DocumentHeader::notePadSlot, stored)) {
    const bool rtf = (gDocHeader.documentFlags & kDocFlagNotePadRtf) || version > kNotePadRtfAfter;
    gDocHeader.notePadSlot.presence = 0;
    SetNotePadText(text, rtf);
  }
  if (version >= kStyleBlockFrom && IsFileIoOk()) {
    // The text style table is not used: read past it.
    DocumentBlockSlot styles = {1, 0};
    ReadHandleBlock(&styles, false);
    DisposeHandleAndClear(&styles.presence);
  }
  ReadSlot(&DocumentHeader::remoteControlSlot, stored);
  if (IsFileIoOk()) {
    if (const OSErr taken = gGenerators.ReadDocumentRemoteList(&gDocHeader.remoteControlSlot.presence, version);
        taken != noErr)
      NoteDocumentDamage(taken);
  }
  ReadSlot(&DocumentHeader::opaqueSlotB, stored);
  ReadSlot(&DocumentHeader::missingFileSlot, stored);
  if (const Handle ports = ReadSlot(&DocumentHeader::synthPortSlot, stored)) {
    // The port table owns the block from here on.
    gDocHeader.synthPortSlot.presence = 0;
    if (gPluginHost.ReadSynthPorts(ports, version) == kErrRecordBadSize) NoteDocumentDamage(kErrRecordBadSize);
  }
}

// Slot 0 keeps the section that always exists even when the file stores
// none there; it, like every section read, needs both lists to be edited.
// Where the file has none they are empty, as an empty stored list reads.
void GiveEverySectionItsLists() {
  for (int32_t i = 0; i < SectionSlotCount() && IsFileIoOk(); ++i) {
    if (gSectionHandles[i] == 0) continue;
    SelectSectionByIndex(i);
    RelockCurrentSection();
    CreateMissingSectionLists();
  }
}

void ReadSections(const DocumentHeader& stored, uint16_t version) {
  const int32_t count = stored.sectionSlotCount;
  SelectSectionByIndex(0);
  RelockCurrentSection();
  FreeSectionLists();
  if (ResizeSectionArray(count) != noErr) {
    gMemoryErrorPending = kErrMemFull;
    gWalkAbort = 1;
    return;
  }
  std::vector<uint8_t> words(size_t(count) * 4, 0);
  ReadCurrentFile(words.data(), int32_t(words.size()));
  if (!IsFileIoOk()) return;
  if (version < kOldestReadableVersion) {
    NoteDocumentDamage(kMsgDocumentTooOld);
    return;
  }
  ReadOutputTable(version);
  if (IsFileIoOk() && Announced(&DocumentHeader::audioLinksSlot, stored)) {
    bool linksChanged = false;
    ReadAudioLinks(version, &linksChanged, true);
  }
  if (IsFileIoOk()) CheckOutputsAudioData();
  PushCurrentSection();
  for (int32_t i = 0; i < count && IsFileIoOk(); ++i) {
    SelectSectionByIndex(i);
    if (LoadField<uint32_t>(words.data(), size_t(i) * 4) != 0) ReadSection();
  }
  MoveTracksOffDroppedOutputs();
  if (IsFileIoOk()) GiveEverySectionItsLists();
  gDocHeader.documentFlags |= kDocFlagSectionsRead;
  PopCurrentSection();
}

// A read must account for the whole file: it ends where the last section
// ends, a bundle's media aside. Bytes left over mean a count read from the
// file was wrong and the reader lost its place (a zeroed count turns every
// later one into 0 and the read would claim an empty song).
void CheckReadEndsAtFileEnd(bool bundle) {
  if (bundle || !IsFileIoOk()) return;
  if (BytesLeftInCurrentFile() != 0) NoteDocumentDamage(kErrRecordBadSize);
}

// The status the read ended with: a stopped walk without a file status is
// a memory failure (or damage already noted).
OSErr ReadStatus(OSErr closeStatus) {
  if (closeStatus != noErr) return closeStatus;
  if (gFileError != noErr) return gFileError;
  if (gMemoryErrorPending != 0 || gWalkAbort) return kErrMemFull;
  return noErr;
}

bool IsLockedForWriting(const FileSpec* spec) {
  NativeFile probe = kNoNativeFile;
  const OSErr status = OpenFileSpec(spec, kOpenReadWrite, &probe);
  if (status == noErr) CloseFile(probe);
  return status == kErrSoftwareLock || status == kErrPermission;
}

// Tracks sharing a number get free numbers in every section as the song is
// read, not first when a section is made current: otherwise merely viewing a
// section changed the song, and two saves of it without an edit differed.
// Numbering takes the next free number through the current track number;
// which track is current after the read does not depend on it.
void SettleTrackNumbers() {
  const int32_t currentNumber = gCurrentTrackNumber;
  for (int32_t i = 0; i < SectionSlotCount(); ++i) {
    if (gSectionHandles[i] == 0) continue;
    SelectSectionByIndex(i);
    RelockCurrentSection();
    RebuildTrackNumberMap();
  }
  gCurrentTrackNumber = currentNumber;
}

// What a successful read finishes with.
void FinishRead(const FileSpec* spec, bool addToRecent) {
  SettleTrackNumbers();
  int32_t index = gDocHeader.currentSectionIndex;
  if (index >= SectionSlotCount() || gSectionHandles[index] == 0) index = 0;
  SelectSectionByIndex(index);
  RelockCurrentSection();
  RebuildTrackNumberMap();
  uint8_t changed = 0;
  ConvertDocumentResolution(&changed);
  ReportPendingMemoryError();
  RemoveUnusedTracks();
  // The racks are played again once every track and channel is in place.
  FinishDocumentOpen(gDocHeader.versionWord);
  gAudioFilesHooks.LoadOverviewFiles();
  if (addToRecent) AddRecentFile(kRecentDocuments, spec, 0);
}

// What every read finishes with, whatever happened.
void FinishAnyRead(bool documentHadPorts) {
  if (gDocHeader.editorNoteValue <= 0.0f) {
    gDocHeader.editorNoteValue = float(gDocHeader.clocksPerQuarter);
    gDocHeader.gridDivision = kDefaultGridDivision;
  }
  PropagateTrackFlag(1);
  // The ids the file held may be another table's: the slots' indexes into
  // this song's table are what they play through.
  RefreshOutputPortMasks();
  gDocHeader.versionWord = gProgramVersionWord;
  if (gDocHeader.smpteFormat != gSmpteFormat) {
    gSmpteFormat = gDocHeader.smpteFormat;
    InitTimeBase();
  }
  if (documentHadPorts || gMidiPorts == 0) gPlayEngine.ReconcilePortTable(false);
  gDocumentDirty = 0;
}
}  // namespace

OSErr gDocumentReadStatus = noErr;

void ReadDocument(const FileSpec* spec, bool isBundle, bool addToRecent) {
  FinderInfo info;
  const OSType extension = GetExtensionType(spec, &info);
  const bool bundle = isBundle || extension == kBundleType;
  gUserFeedback.AdvanceBusyCursor();
  gDocumentReading = 1;
  gFileFullError = noErr;
  EmptyDocumentContent();
  ClearUndoHistory();
  gMemoryErrorPending = 0;
  gWalkAbort = 0;
  gSaveSpec = *spec;
  gDocumentSpec = *spec;
  const bool untitled = extension == FourCC("KSD ") || IsLockedForWriting(spec);

  // No input reaches the song while it is replaced.
  gPlayEngine.SuspendSourceStreams();
  gPlayEngine.ReleaseAllHeldNotes();
  bool documentHadPorts = false;
  OSErr closeStatus = noErr;
  gFileError = OpenFileSpec(spec, kOpenRead, &gCurrentFile);
  if (gFileError == noErr) {
    gFileBytesRead = 0;
    DocumentHeader stored = {};
    ReadHeader(&stored);
    const uint16_t version = gDocHeader.versionWord;
    if (IsFileIoOk()) ReadSlotBlocks(stored, version);
    documentHadPorts = Announced(&DocumentHeader::midiPortSlot, stored) && gMidiPorts != 0;
    if (IsFileIoOk()) ReadSections(stored, version);
    CheckReadEndsAtFileEnd(bundle);
    // A bundle's media follow its song. The extraction shows its own failure
    // and leaves the song read.
    if (bundle && IsFileIoOk() && ReadBundleMedia() != noErr) gFileError = noErr;
    closeStatus = CloseFile(gCurrentFile);
    gCurrentFile = kNoNativeFile;
  }
  OSErr status = ReadStatus(closeStatus);
  // A file that holds no section is no song, whatever else it held.
  if (status == noErr && (gSectionHandles == nullptr || gSectionHandles[0] == 0)) status = kErrRecordBadSize;
  gDocumentReadStatus = status;
  if (status == noErr) {
    FinishRead(spec, addToRecent);
    // A bundle has named the document already, from its own record.
    if (!bundle) NameDocumentAfterFile(spec);
    if (untitled) ResetToUntitledDocument();
  } else {
    EmptyDocumentContent();
    NewDocumentSections();
    ResetToUntitledDocument();
    gMemoryErrorPending = 0;
    gWalkAbort = 0;
    ReportFileError(spec, status);
    gFileError = noErr;
    documentHadPorts = false;
  }
  FinishAnyRead(documentHadPorts);
  gDocumentReading = 0;
}

namespace {
int32_t MarkTrackToUnmute(void*, Track* track) {
  if (track->audioFlags & kTrackAudioMuteAtEnd) track->audioFlags |= kTrackAudioUnmuteOnActivate;
  return 0;
}

void MarkSectionTracksToUnmute(DeepWalkContext* context) {
  const Handle skipped = *static_cast<const Handle*>(context->data);
  if (gCurrentSectionHandle != 0 && gCurrentSectionHandle == skipped) return;
  ForEachTrackRecord(MarkTrackToUnmute, nullptr, false);
}
}  // namespace

void PropagateTrackFlag(uint8_t includeCurrent) {
  Handle skipped = includeCurrent ? 0 : gCurrentSectionHandle;
  DeepWalkContext context = {nullptr, &skipped};
  ForEachSectionDeep(&context, MarkSectionTracksToUnmute, kKeptUndoSnapshots | kKeptClipboard, true);
  gWalkAbort = 0;
}
