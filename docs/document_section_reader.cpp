// Sections, tracks and subsections read from a document. The stored block
// is checked and brought to the current layout before it becomes a section
// (see section_records_convert); its handle words are then taken aside, so
// each block is attached only once it has been read whole.
#include "docs/document_section_reader.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/memory_helpers.h"
#include "core/pascal_strings.h"
#include "core/ui_hooks.h"
#include "core/user_feedback.h"
#include "docs/document_read_bounds.h"
#include "docs/file_layer.h"
#include "docs/file_stream.h"
#include "docs/opaque_blocks.h"
#include "docs/section_records.h"
#include "docs/section_records_convert.h"
#include "docs/song_handle_locks.h"
#include "docs/track_record_swap.h"
#include "docs/track_records_disk.h"
#include "docs/track_records_disk_audio.h"
#include "docs/track_records_disk_audio_form.h"
#include "model/audio_records.h"
#include "model/conductor_list.h"
#include "model/current_state.h"
#include "model/document_header.h"
#include "model/event_list.h"
#include "model/markers.h"
#include "model/section.h"
#include "model/section_blocks.h"
#include "model/section_lifecycle.h"
#include "model/section_stack.h"
#include "model/sysex_records.h"
#include "model/track_names.h"
#include "model/track_outputs.h"
#include "platform/bytes.h"
#include "platform/memory.h"

namespace {
// Marks the end by its time field; ReadConductorList stops at this or at an event of type
// kConductorEnd, whichever comes first.
constexpr uint32_t kOldConductorEnd = 0xFFFFFFFF;
// In bytes: the least a conductor list is given, however few events it holds.
constexpr int32_t kSmallestConductorList = 200;
constexpr uint8_t kSectionViewChanged = 0x02;  // byte 48
// Version bounds. "From" is the first version already in the current form, "Before" the first that
// no longer needs the step: a loop record of version 1616 is widened, one of 1617 is not.
constexpr uint16_t kCurrentLoopsFrom = 1617;
constexpr uint16_t kBendRangeBefore = 1846;
constexpr uint16_t kBankNumberBefore = 1543;
constexpr uint16_t kFlagCheckBefore = 899;
constexpr uint16_t kWorkFlagsBefore = 896;
constexpr int32_t kSummaryLeadingZeros = 8;
constexpr int32_t kSummaryRemoved = 4;
constexpr int16_t kBadEventDataAlert = 520;
constexpr size_t kAlertTextSize = 160;

// The handle and pointer slots of the header and of each track, cleared
// once their presence has been taken.
constexpr size_t kHeaderRunTimeFrom = offsetof(Section, playChainNext);
constexpr size_t kTrackRunTimeFrom = offsetof(Track, playPointer);
constexpr size_t kTrackRunTimeEnd = offsetof(Track, reserved276);

// The handle words as stored, where nonzero only means that a block follows in the file. They are
// never used as handles of this run. refs[i][j] belongs to reference j of track i, so tracks and
// refs have equal length.
struct SectionPresence {
  uint32_t editorSlots = 0;
  uint32_t secondEditor = 0;
  std::vector<TrackPresence> tracks;
  std::vector<std::vector<uint32_t>> refs;
};

uint32_t WordIn(const std::vector<uint8_t>& b, size_t at) { return LoadField<uint32_t>(b.data(), at); }

// Takes the presence words of a converted block (current layout, memory
// order) aside and clears every handle and pointer word. Tracks of a
// subsection carry no subsection records, so their references read as absent.
SectionPresence TakePresence(std::vector<uint8_t>& b, bool subsection) {
  // Both words are read before the memset below, which wipes the run-time part of the header. The
  // conductor and marker lists need no word here, because the reader expects them in every
  // section.
  SectionPresence p;
  p.editorSlots = WordIn(b, offsetof(Section, editorTrackRows));
  p.secondEditor = WordIn(b, offsetof(Section, secondEditorBlock));
  std::memset(b.data() + kHeaderRunTimeFrom, 0, kSectionHeaderSize - kHeaderRunTimeFrom);
  const int32_t count = LoadField<uint16_t>(b.data(), offsetof(Section, trackCount));
  size_t at = kSectionHeaderSize;
  // Steps from track to track by each record's own size, with no bounds test here: the block must
  // already have passed ConvertSectionFromFile.
  for (int32_t i = 0; i < count; ++i) {
    // Filled by position, so the order must match the fields of TrackPresence. The event list is
    // missing because its presence is a nonzero eventBytes, which stays in the record.
    p.tracks.push_back({WordIn(b, at + offsetof(Track, loopRecord)), WordIn(b, at + offsetof(Track, audioData)),
                        WordIn(b, at + offsetof(Track, drumSet)), WordIn(b, at + offsetof(Track, eventSummary)),
                        WordIn(b, at + offsetof(Track, audioData2)),
                        WordIn(b, at + offsetof(Track, generatorSettings))});
    std::memset(b.data() + at + kTrackRunTimeFrom, 0, kTrackRunTimeEnd - kTrackRunTimeFrom);
    std::vector<uint32_t> refs(b[at + offsetof(Track, subsectionRefCount)]);
    for (size_t j = 0; j < refs.size(); ++j) {
      const size_t entry = at + kTrackRecordSize + j * kSubsectionRefSize;
      refs[j] = subsection ? 0 : WordIn(b, entry);
      // Cleared even when the word was taken, so that a stored value can't later pass for a
      // section handle; ReadSubsection fills the entry in.
      StoreField<uint32_t>(b.data(), entry, 0);
    }
    p.refs.push_back(std::move(refs));
    at += size_t(LoadField<int16_t>(b.data(), at + offsetof(Track, recordSize)));
  }
  return p;
}

// The u16 count and the stored block, checked and converted.
OSErr ReadSectionBlock(int32_t minimum, std::vector<uint8_t>* block) {
  const int32_t count = ReadDocumentWord();
  if (!IsFileIoOk()) return gFileError;
  // Refused before anything is allocated or read: a block below the minimum for its version can't
  // hold the fields the conversion needs.
  if (count < minimum) return NoteDocumentDamage(kErrRecordBadSize);
  block->assign(size_t(count), 0);
  ReadCurrentFile(block->data(), count);
  if (!IsFileIoOk()) return gFileError;
  // The conversion may resize the block, so callers use block->size() and not the stored count.
  // The track count is tested only afterwards, when it is in memory order.
  if (ConvertSectionFromFile(block, gDocHeader.versionWord) != noErr ||
      reinterpret_cast<const Section*>(block->data())->trackCount > kMaxTracksPerSection) {
    return NoteDocumentDamage(kErrRecordBadSize);
  }
  return noErr;
}

// An event list read whole but damaged. Files before 899 may hold events of
// kinds no later program knows: that track alone loses its events, the user
// is told which one, and the read goes on. In later files it is damage.
void DropDamagedEventList(uint16_t version) {
  // The caller has already disposed the list and eventBytes is 0, so in an older file the track
  // simply stays empty.
  if (version >= kFlagCheckBefore) {
    NoteDocumentDamage(kMsgEventDataDamaged);
    return;
  }
  const StringPtr name = GetTrackNamePString();
  char text[kAlertTextSize];
  // Indexes count from 0 and are shown from 1: section index 0 and track number 3 read "Section 1,
  // Track 4". The name is a Pascal string, so its length comes from byte 0.
  std::snprintf(text, sizeof text, "Bad MIDI data found and removed from:\r\rSection %d, Track %d \"%.*s\"",
                int(gCurrentSectionIndex + 1), int(gCurrentTrack->number + 1), int(name[0]), name + 1);
  gUserFeedback.SetAskParams(CStringToPascal(text), nullptr, nullptr, nullptr);
  AskUser(kBadEventDataAlert);
}

void ReadEventList(uint16_t version) {
  Track* t = gCurrentTrack;
  const int32_t count = t->eventBytes;
  // Zeroed until a list is attached, so that every early return leaves a track without events and
  // a count that agrees.
  t->eventBytes = 0;
  // A negative count must stop here; cast to unsigned below, -1 would ask for 4294967295 bytes.
  if (count < 0) {
    NoteDocumentDamage(kMsgEventDataDamaged);
    return;
  }
  Handle list = 0;
  if (ReadBytesIntoNewBlock(uint32_t(count), &list) != noErr) return;
  auto* bytes = static_cast<uint8_t*>(TbHandleDeref(list));
  int32_t endOffset = 0;
  if (ConvertEventListFromFile(bytes, count, int16_t(version), &endOffset) != noErr) {
    TbHandleDispose(list);
    DropDamagedEventList(version);
    return;
  }
  // A list that does not close with an end record gets one.
  if (count < kEventEndRecordSize || LoadField<uint32_t>(bytes, size_t(count - 8)) != 0) {
    // The insertion may move the block, so `bytes` is not used after this point; the block's
    // bounds are taken afresh from the handle.
    if (InsertZeroedBytes(list, count, kEventEndRecordSize) != noErr) {
      TbHandleDispose(list);
      gMemoryErrorPending = kErrMemFull;
      gWalkAbort = 1;
      return;
    }
  }
  // The conversion checked every record up to an end record it found whole.
  const EventBlock block = EventBlockOf(list);
  // With count 100 and endOffset 100 the difference is 0, no whole end record was met, and the
  // full list is checked. When the end record fits, the second check is skipped.
  if (count - endOffset < kEventEndRecordSize && CheckEventList(block.start, block.end, nullptr) != noErr) {
    TbHandleDispose(list);
    DropDamagedEventList(version);
    return;
  }
  // Earlier documents keep the 0xF0 of every SysEx message in its record.
  if (const int32_t shrunk = DropStoredSysexStarts(block.start, block.end); shrunk > 0) {
    TbHandleResize(list, TbHandleSize(list) - shrunk);
  }
  gCurrentTrack->eventList = list;
  // Taken from the handle, since an added end record or removed SysEx starts make the size differ
  // from the stored count.
  gCurrentTrack->eventBytes = TbHandleSize(list);
}

void ReadLoopRecord(uint32_t presence, uint16_t version) {
  if (presence == 0) return;
  const Handle record = ReadPresentBlock(presence);
  if (record == 0) return;
  if (version < kCurrentLoopsFrom && WidenLoopRecord(record) != noErr) {
    TbHandleDispose(record);
    NoteDocumentDamage(kErrRecordBadSize);
    return;
  }
  // Swapped after widening, with the size asked for again, because the record may have grown.
  SwapLoopRecord(TbHandleDeref(record), TbHandleSize(record));
  gCurrentTrack->loopRecord = record;
}

void ReadDrumSet(uint32_t presence, uint16_t version) {
  if (presence == 0) return;
  const Handle drums = ReadPresentBlock(presence);
  if (drums == 0) return;
  if (OSErr err = WidenDrumSet(drums, version); err != noErr) {
    TbHandleDispose(drums);
    // Running out of memory keeps its own status; other failures are reported as a damaged record.
    NoteDocumentDamage(err == kErrMemFull ? err : kErrRecordBadSize);
    return;
  }
  SwapDrumSetFields(TbHandleDeref(drums), TbHandleSize(drums), version, false);
  gCurrentTrack->drumSet = drums;
  // Reached only by tracks that have a drum set; others keep their bend range here.
  if (version < kBendRangeBefore) gCurrentTrack->bendRange = kDefaultBendRange;
}

void ReadEventSummary(uint32_t presence) {
  if (presence == 0) return;
  const Handle summary = ReadPresentBlock(presence);
  if (summary == 0) return;
  const auto* bytes = static_cast<const uint8_t*>(TbHandleDeref(summary));
  const uint8_t zeros[kSummaryLeadingZeros] = {};
  // The size test comes first so the comparison stays inside the block. A 20-byte summary that
  // opens with eight zeros becomes 16 bytes and still opens with four.
  if (TbHandleSize(summary) >= kSummaryLeadingZeros && std::memcmp(bytes, zeros, sizeof zeros) == 0) {
    HandleDeleteBytes(summary, 0, kSummaryRemoved);
  }
  gCurrentTrack->eventSummary = summary;
}

void ReadGeneratorSettings(uint32_t presence) {
  if (presence == 0) return;
  Handle carried = 0;
  // A failed carry may still hand over a block, which has no owner yet and is freed here.
  if (CarryGeneratorBlock(&carried, true) != noErr || !IsFileIoOk()) {
    if (carried) TbHandleDispose(carried);
    return;
  }
  gCurrentTrack->generatorSettings = carried;
}

// The conductor list: a u32 byte count of whole records, then the records.
void ReadConductorList() {
  const uint32_t count = ReadDocumentLong();
  if (!IsFileIoOk()) return;
  // Both tests come before the allocation, so a damaged count can't ask for more memory than the
  // file has bytes left.
  if (count % kConductorEventSize != 0 || uint64_t(count) > BytesLeftInCurrentFile()) {
    NoteDocumentDamage(kErrRecordBadSize);
    return;
  }
  // One record more than stored leaves room for a terminator. The sum is 64-bit so a large count
  // doesn't wrap, and a size above INT32_MAX is handled as lack of memory.
  const int64_t size = std::max<int64_t>(int64_t(count) + kConductorEventSize, kSmallestConductorList);
  const Handle list = size <= INT32_MAX ? NewHandleChecked(int32_t(size)) : 0;
  if (list == 0) {
    // No room for it: the section goes on with a default list.
    SeekFile(gCurrentFile, kSeekSkip, count);
    // Counted by hand because the records were skipped, not read; the marker list follows right
    // after them.
    gFileBytesRead += count;
    CreateConductorList();
    return;
  }
  auto* bytes = static_cast<uint8_t*>(TbHandleLock(list));
  ReadCurrentFile(bytes, int32_t(count));
  if (gFileError != noErr) {
    TbHandleDispose(list);
    return;
  }
  SwapConductorList(bytes, int32_t(count));
  // Finds the offset of the first end event; records stored after it are ignored. Without one,
  // `end` reaches count.
  int32_t end = 0;
  while (end < int32_t(count)) {
    const auto* e = reinterpret_cast<const ConductorEvent*>(bytes + end);
    if (e->type == kConductorEnd || uint32_t(e->time) == kOldConductorEnd) break;
    end += kConductorEventSize;
  }
  TbHandleUnlock(list);
  gCurrentSection->conductorList = list;
  gCurrentSection->conductorBytesUsed = end;
  // Dereferenced again because the list was unlocked. Even when `end` equals count, the spare
  // record allocated above holds the terminator.
  TerminateConductorList(reinterpret_cast<ConductorEvent*>(static_cast<uint8_t*>(TbHandleDeref(list)) + end));
  ValidateConductorList(gCurrentSection);  // puts events stored out of order back in order
  NoteConductorListChanged();
}

void ReadMarkerList() {
  Handle list = ReadPresentBlock(1);
  if (list == 0) return;
  // Takes the handle's address because the conversion may change it, and on failure it may be 0.
  // Bad contents count as document damage, other errors as a memory failure that stops the read.
  if (OSErr err = ConvertMarkerList(&list); err != noErr) {
    if (list != 0) TbHandleDispose(list);
    if (err == kErrRecordBadSize || err == kErrParam) {
      NoteDocumentDamage(kErrRecordBadSize);
    } else {
      gMemoryErrorPending = err;
      gWalkAbort = 1;
    }
    return;
  }
  gCurrentSection->markerList = list;
}

void ReadSectionLists(const SectionPresence& presence) {
  // Frees the lists the section already has, which the ones read now replace. The reads below
  // follow the file's order and can't be exchanged.
  FreeSectionLists();
  UnlockSongHandles(false);
  ReadConductorList();
  if (IsFileIoOk()) ReadMarkerList();
  if (IsFileIoOk()) gCurrentSection->secondEditorBlock = presence.secondEditor ? ReadPresentBlock(1) : 0;
}

void ReadEditorSlots(const SectionPresence& presence) {
  if (presence.editorSlots != 0) {
    const Handle slots = ReadPresentBlock(1);
    if (slots == 0) return;
    SwapEditorTrackSlots(TbHandleDeref(slots), TbHandleSize(slots));
    gCurrentSection->editorTrackRows = slots;
  }
  gCurrentSection->playFlags &= uint8_t(~kSectionViewChanged);
}

// Tracks (and, for a section, the subsection records of each track), then
// the lists and the editor slots.
void ReadSectionBody(const SectionPresence& presence, bool subsection) {
  const int32_t saved = GetCurrentTrackIndex();
  // Results of the calls inside are not looked at; each failure shows in IsFileIoOk, which ends
  // both loops.
  for (size_t i = 0; i < presence.tracks.size() && IsFileIoOk(); ++i) {
    SetCurrentTrackIndex(int32_t(i));
    ReadTrackData(presence.tracks[i]);
    for (size_t j = 0; j < presence.refs[i].size() && IsFileIoOk(); ++j) {
      // An absent subsection has no bytes in the file, so reading one here would take the next
      // block for it.
      if (!subsection && presence.refs[i][j] != 0) ReadSubsection(int32_t(j));
    }
  }
  // Restored before the error test, so the caller's current track survives a failed read too.
  SetCurrentTrackIndex(saved);
  if (!IsFileIoOk()) return;
  ReadSectionLists(presence);
  if (IsFileIoOk()) ReadEditorSlots(presence);
  ConvertSectionMeter(gCurrentSection);
}

// Copies a converted block over the current section (already of its size),
// keeping the section's own lists.
void InstallSectionBlock(const std::vector<uint8_t>& block) {
  // TakePresence zeroed these words in the block; copying it without saving them would lose the
  // lists the new section owns.
  const Handle conductor = gCurrentSection->conductorList;
  const Handle markers = gCurrentSection->markerList;
  std::memcpy(gCurrentSection, block.data(), block.size());
  gCurrentSection->conductorList = conductor;
  gCurrentSection->markerList = markers;
  RelockCurrentSection();
}
}  // namespace

void ReadSection() {
  std::vector<uint8_t> block;
  if (ReadSectionBlock(MinimumSectionSize(gDocHeader.versionWord), &block) != noErr) {
    gWalkAbort = 1;
    return;
  }
  // Must come before the block is installed, since it also clears the stored handle words.
  const SectionPresence presence = TakePresence(block, false);
  // The exact size is checked because InstallSectionBlock copies the whole block over the section.
  if (CreateSection(int32_t(block.size())) != noErr || gCurrentSection == nullptr ||
      TbHandleSize(gCurrentSectionHandle) != int32_t(block.size())) {
    gMemoryErrorPending = kErrMemFull;
    gWalkAbort = 1;
    return;
  }
  InstallSectionBlock(block);
  ReadSectionBody(presence, false);
}

void CreateMissingSectionLists() {
  OSErr status = noErr;
  if (gCurrentSection->conductorList == 0) status = CreateConductorListHandle(kSmallestConductorList);
  // Lists that exist are kept, and a failure with the first list skips the second so its status is
  // the one reported.
  if (status == noErr && gCurrentSection->markerList == 0) status = CreateMarkerList();
  if (status != noErr) {
    gMemoryErrorPending = status;
    gWalkAbort = 1;
  }
}

OSErr ReadSubsection(int32_t index) {
  const uint16_t version = gDocHeader.versionWord;
  std::vector<uint8_t> block;
  if (ReadSectionBlock(MinimumSubsectionSize(version), &block) != noErr) return gFileError;
  const SectionPresence presence = TakePresence(block, true);
  Handle sub = 0;
  if (TbHandleFromBytes(block.data(), &sub, int32_t(block.size())) != noErr) {
    gMemoryErrorPending = kErrMemFull;
    gWalkAbort = 1;
    return kErrMemFull;
  }
  // Attached before its contents are read, so after a failure midway the reference still owns the
  // handle.
  TrackSubsectionRef(gCurrentTrack, index)->section = sub;
  // With this flag set, no track data or lists are read for the block.
  if (block[offsetof(Section, sectionFlags)] & kSectionIsSubsection) return noErr;
  PushCurrentSection();
  SetCurrentSection(sub);
  RelockCurrentSection();
  // Passing true keeps ReadSectionBody from reading further subsections, so the nesting ends at
  // one level.
  ReadSectionBody(presence, true);
  PopCurrentSection();
  TbHandleUnlock(sub);
  RefreshCurrentTrack();
  return gFileError;
}

OSErr ReadTrackData(const TrackPresence& presence) {
  const uint16_t version = gDocHeader.versionWord;
  // The order of reads from here on is the order of the blocks in the file; leaving one out would
  // shift all that follow.
  if (gCurrentTrack->eventBytes != 0) ReadEventList(version);
  if (!IsFileIoOk()) return gFileError;
  // No program stores a number above 31: the file is damaged, not newer.
  if (gCurrentTrack->number > kMaxTrackNumber) return NoteDocumentDamage(kErrRecordBadSize);
  ReadLoopRecord(presence.loopRecord, version);
  if (IsFileIoOk()) ReadDrumSet(presence.drumSet, version);
  if (!IsFileIoOk()) return gFileError;
  ConvertTrackFields(version);
  // Goes in as the stored presence word and comes back as the handle to attach; audioData2 below
  // works the same way.
  Handle data = presence.audioData;
  ReadAudioChannelData(version, &data, kAudioRecordKindTrack, true, gAudioFileCount);
  gCurrentTrack->audioData = data;
  if (IsFileIoOk()) ReadEventSummary(presence.eventSummary);
  if (!IsFileIoOk()) return gFileError;
  CheckTrackEvents(version);
  if (version < kBankNumberBefore) gCurrentTrack->bankNumber = -1;
  data = presence.audioData2;
  ReadAudioChannelData(version, &data, kAudioRecordKindTrack, false, gAudioFileCount);
  gCurrentTrack->audioData2 = data;
  if (IsFileIoOk()) ReadGeneratorSettings(presence.generatorSettings);
  if (!IsFileIoOk()) return gFileError;
  UpdateTrackKind();
  return noErr;
}

void CheckTrackEvents(uint16_t version) {
  if (version >= kFlagCheckBefore) return;
  const EventBlock block = CurrentTrackEventBlock();
  auto* e = reinterpret_cast<TrackEvent*>(block.start);
  // Before version 896, events at the start keep only their work marks until the first event
  // without any; from there on only kEventSelected is kept. If the first two of five events are
  // marked, the last three get the second mask, even if the fourth is marked. Versions 896 to 898
  // use the second mask throughout.
  bool leadingRun = version < kWorkFlagsBefore;
  while (e != nullptr && EventHeadInBlock(e, block.end) && e->time != 0) {
    const int32_t length = CheckedEventLength(e, block.end);
    // An event whose length can't be determined ends the walk, as a step of 0 would never advance.
    if (length == 0) break;
    if (leadingRun && (e->flags & kEventWorkMarks) == 0) leadingRun = false;
    e->flags &= leadingRun ? kEventWorkMarks : kEventSelected;
    e = EventAfter(e, length);
  }
}
