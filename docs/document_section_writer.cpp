// Section records on disk. Handles and pointers never reach the file: a
// handle word becomes 1 when its block follows and 0 otherwise, run-time
// pointers become 0.
#include "docs/document_section_writer.h"

#include <cstddef>
#include <cstring>
#include <vector>

#include "docs/document_read_bounds.h"
#include "docs/document_write_steps.h"
#include "docs/file_stream.h"
#include "docs/section_records.h"
#include "docs/song_handle_locks.h"
#include "docs/track_record_swap.h"
#include "docs/track_records_disk.h"
#include "docs/track_records_disk_audio.h"
#include "docs/track_records_disk_audio_form.h"
#include "model/conductor_list.h"
#include "model/current_state.h"
#include "model/document_header.h"
#include "model/event_list.h"
#include "model/generators_hooks.h"
#include "model/iterators.h"
#include "model/markers.h"
#include "model/markers_list.h"
#include "model/section_stack.h"
#include "model/track_generator_block.h"
#include "platform/bytes.h"
#include "platform/memory.h"

namespace {
// Stores the current section as its record, then for each track its data and the subsections it
// refers to, and last the section's lists and editor slots. WriteSection locks the song's blocks
// and calls WriteSectionContents, which sets the order. The helpers take their input from
// gCurrentSection and gCurrentTrack, so code that switches either must put it back before the next
// step. The presence words go out with the record, ahead of the blocks they announce, so both must
// follow the same handles.
constexpr int32_t kLargestSectionRecord = 0xFFFF;
// Run-time pointer slots are zero on disk; handle words become presence words.
constexpr size_t kPointerSlotSize = sizeof(Section::playChainNext);
// These slots and those of kTrackPointers are all cleared with kPointerSlotSize bytes, so a field
// added to either list must be as wide as playChainNext.
constexpr size_t kSectionPointers[] = {offsetof(Section, playChainNext), offsetof(Section, conductorPosition),
                                       offsetof(Section, subsectionPlayNext)};
// A handle field missing from this list or from kTrackHandles would go to disk as its raw run-time
// value.
constexpr size_t kSectionHandles[] = {offsetof(Section, conductorList), offsetof(Section, markerList),
                                      offsetof(Section, editorTrackRows), offsetof(Section, secondEditorBlock)};
constexpr size_t kTrackPointers[] = {offsetof(Track, playPointer), offsetof(Track, playPointer2),
                                     offsetof(Track, chaseState)};
constexpr size_t kTrackHandles[] = {offsetof(Track, eventList),    offsetof(Track, loopRecord),
                                    offsetof(Track, audioData),    offsetof(Track, drumSet),
                                    offsetof(Track, eventSummary), offsetof(Track, audioData2),
                                    offsetof(Track, generatorSettings)};

// Bytes of the current section block that are in use: the header and the
// track records the count names.
int32_t UsedSectionBytes() {
  int64_t used = kSectionHeaderSize;
  for (int32_t i = 0; i < gCurrentSection->trackCount; ++i) {
    const Track* t = GetTrackByIndex(i);
    if (t == nullptr) break;
    used += t->recordSize;
  }
  // Without the clamp a huge sum could turn negative in the cast and pass the size limit in
  // WriteSectionRecord.
  return used > INT32_MAX ? INT32_MAX : int32_t(used);
}

// The file form of a track record at `at` of a section copy (memory order).
void PrepareTrackRecord(std::vector<uint8_t>& block, int32_t at) {
  auto* t = reinterpret_cast<Track*>(block.data() + at);
  // Measured while eventList still holds the handle; the presence loop below replaces it with 1.
  t->eventBytes = t->eventList != 0 ? TbHandleSize(t->eventList) : 0;  // the reader's only length
  for (size_t offset : kTrackPointers) std::memset(block.data() + at + offset, 0, kPointerSlotSize);
  for (size_t offset : kTrackHandles) StorePresence(block, at + int32_t(offset));
  t->generatorState = 0;
  // The references lie right behind the fixed part of the record, so number 2 starts at
  // kTrackRecordSize + 2 * kSubsectionRefSize.
  for (int32_t i = 0; i < t->subsectionRefCount; ++i) {
    StorePresence(block, at + kTrackRecordSize + i * kSubsectionRefSize);
  }
  // Swapping comes last because the steps above read the handles and subsectionRefCount in memory
  // order.
  SwapTrackFields(block.data() + at);
}

// A missing block writes nothing, not even a count, since its presence word 0 already tells the
// reader; a block of no bytes still gets its count.
OSErr WriteHandleCopy(Handle block, void (*convert)(std::vector<uint8_t>&)) {
  if (block == 0) return WriteStatus();
  std::vector<uint8_t> bytes = HandleBytes(block);
  convert(bytes);
  return WriteBlockBytes(bytes);
}

// No count precedes the events: their length stands in the track record as eventBytes. A list that
// cannot be converted is reported before any of its bytes are written.
OSErr WriteEventList(Handle list) {
  if (list == 0) return WriteStatus();
  std::vector<uint8_t> bytes = HandleBytes(list);
  if (SwapEventList(bytes.data(), int32_t(bytes.size()), kToFile, int16_t(gDocHeader.versionWord)) != noErr) {
    return kMsgEventDataDamaged;
  }
  if (!bytes.empty()) WriteCurrentFile(bytes.data(), int32_t(bytes.size()));
  return WriteStatus();
}

// The length equals conductorBytesUsed in the section record, as both come from
// ConductorBytesInForce; the list must not change between the two writes.
OSErr WriteConductorList() {
  const Section* s = gCurrentSection;
  std::vector<uint8_t> bytes = HandleBytes(s->conductorList);
  // Only the records a walk sees, which is where a reader ends the list too:
  // a list made with a second end record stores the same bytes as the list
  // read back from it.
  bytes.resize(size_t(ConductorBytesInForce(s)));
  SwapConductorList(bytes.data(), int32_t(bytes.size()));
  return WriteBlockBytes(bytes);
}

// The marker list in file order; a section without one writes an empty list,
// since a reader always expects the block.
OSErr WriteMarkerList() {
  Handle copy = 0;
  const OSErr made = gCurrentSection->markerList != 0 ? TbHandleDuplicate(gCurrentSection->markerList, &copy)
                                                      : ((copy = NewMarkerList()) != 0 ? noErr : kErrMemFull);
  if (made != noErr || copy == 0) return made != noErr ? made : kErrMemFull;
  OSErr err = SwapMarkerList(copy, true);
  if (err == noErr) err = WriteHandleBlock(copy);
  // The copy belongs to this function, whether duplicated or newly made, and is released even when
  // the swap or the write failed.
  TbHandleDispose(copy);
  return err;
}

OSErr WriteSectionLists() {
  if (WriteConductorList() != noErr) return WriteStatus();
  if (OSErr err = WriteMarkerList(); err != noErr) return err;
  return WriteHandleBlock(gCurrentSection->secondEditorBlock);
}

OSErr WriteEditorTrackSlots() {
  return WriteHandleCopy(gCurrentSection->editorTrackRows, [](std::vector<uint8_t>& b) {
    SwapEditorTrackSlots(b.data(), int32_t(b.size()));
  });
}

// The current section's record, its tracks (with the subsection records they
// refer to when withSubsections), its lists and editor slots.
OSErr WriteSectionContents(bool withSubsections);

// Each referenced section becomes the current one while it is written. One flagged
// kSectionIsSubsection gives only its record; any other also gives its track data and lists, but
// with withSubsections false, so the nesting ends there. Empty references are skipped.
OSErr WriteSubsectionRecords() {
  OSErr err = noErr;
  const int32_t refs = gCurrentTrack->subsectionRefCount;
  for (int32_t i = 0; i < refs && err == noErr; ++i) {
    const Handle sub = TrackSubsectionRef(gCurrentTrack, i)->section;
    if (sub == 0) continue;
    // Kept because relocking may change the block's state, which is put back after the write,
    // failed or not.
    const uint8_t state = TbHandleStateGet(sub);
    PushCurrentSection();
    SetCurrentSection(sub);
    RelockCurrentSection();
    err = (gCurrentSection->sectionFlags & kSectionIsSubsection) ? WriteSectionRecord() : WriteSectionContents(false);
    PopCurrentSection();
    TbHandleStateSet(sub, state);
    // The next pass reads its reference through gCurrentTrack, which must point into the outer
    // section again.
    RefreshCurrentTrack();
  }
  return err;
}

OSErr WriteSectionContents(bool withSubsections) {
  // Checked before the record is written, because the record already stores the list's length.
  if (gCurrentSection->conductorList != 0 && !IsConductorListSound(gCurrentSection)) {
    ValidateConductorList(gCurrentSection);
  }
  OSErr err = WriteSectionRecord();
  const int32_t saved = GetCurrentTrackIndex();
  for (int32_t i = 0; i < gCurrentSection->trackCount && err == noErr; ++i) {
    SetCurrentTrackIndex(i);
    err = WriteTrackData();
    if (err == noErr && withSubsections) err = WriteSubsectionRecords();
  }
  // The track index is restored after a failure too.
  SetCurrentTrackIndex(saved);
  if (err == noErr) err = WriteSectionLists();
  if (err == noErr) err = WriteEditorTrackSlots();
  return err;
}
}  // namespace

OSErr WriteSectionRecord() {
  const int32_t used = UsedSectionBytes();
  // The count on disk is a u16: 65535 bytes still fit, 65536 are refused.
  if (used > kLargestSectionRecord) return kErrRecordBadSize;
  std::vector<uint8_t> block(reinterpret_cast<const uint8_t*>(gCurrentSection),
                             reinterpret_cast<const uint8_t*>(gCurrentSection) + used);
  for (size_t offset : kSectionPointers) std::memset(block.data() + offset, 0, kPointerSlotSize);
  for (size_t offset : kSectionHandles) StorePresence(block, int32_t(offset));
  // Taken from the live section, since the copy's conductorList is only a presence word by now.
  StoreField<int32_t>(block.data(), offsetof(Section, conductorBytesUsed), ConductorBytesInForce(gCurrentSection));
  int32_t at = kSectionHeaderSize;
  for (int32_t i = 0; i < gCurrentSection->trackCount; ++i) {
    // Sizes stay in memory order until SwapTrackSizeWords runs after this loop. If the first
    // record has 300 bytes, the second starts at kSectionHeaderSize + 300.
    const int32_t size = LoadField<int16_t>(block.data(), size_t(at));
    PrepareTrackRecord(block, at);
    at += size;
  }
  OSErr err = SwapTrackSizeWords(block.data(), used, kSectionHeaderSize, gCurrentSection->trackCount, true);
  if (err != noErr) return err;
  SwapSectionHeader(block.data());
  uint8_t count[2];
  WriteBE16(count, uint16_t(used));
  if (WriteCurrentFile(count, 2) == noErr) WriteCurrentFile(block.data(), used);
  return WriteStatus();
}

// The drum set goes out before audioData, unlike the order of the handle fields in the record.
// Absent blocks are skipped, and the first error stops the rest.
OSErr WriteTrackData() {
  Track* t = gCurrentTrack;
  OSErr err = WriteEventList(t->eventList);
  if (err == noErr) err = WriteHandleCopy(t->loopRecord, [](std::vector<uint8_t>& b) {
    SwapLoopRecord(b.data(), int32_t(b.size()));
  });
  if (err == noErr) err = WriteHandleCopy(gCurrentTrack->drumSet, [](std::vector<uint8_t>& b) {
    SwapDrumSetFields(b.data(), int32_t(b.size()), kDocumentWrittenVersion, true);
  });
  if (err == noErr && gCurrentTrack->audioData) err = WriteAudioChannelData(gCurrentTrack->audioData, kAudioRecordKindTrack);
  if (err == noErr) err = WriteHandleBlock(gCurrentTrack->eventSummary);
  if (err == noErr && gCurrentTrack->audioData2) err = WriteAudioChannelData(gCurrentTrack->audioData2, kAudioRecordKindTrack);
  if (err == noErr && gCurrentTrack->generatorSettings != 0) {
    // The file tells which generator list the track's events are.
    const std::vector<uint8_t> settings = TrackGeneratorBytesToWrite(
        gCurrentTrack->generatorSettings, gGenerators.FindGeneratorPartIndex(gCurrentTrack->eventList));
    if (!settings.empty()) WriteCurrentFile(settings.data(), int32_t(settings.size()));
    err = WriteStatus();
  }
  if (err != noErr) gWalkAbort = 1;
  return err;
}

void WriteSection(void* status) {
  LockSongHandles();
  const OSErr err = WriteSectionContents(true);
  // Unlocks before looking at the error, so a failed write leaves no locks behind. The status is
  // touched only on failure; the caller must start it at noErr.
  UnlockSongHandles(false);
  if (err != noErr) {
    *static_cast<OSErr*>(status) = err;
    gWalkAbort = 1;
  }
}
