// Creating, clearing and disposing sections and subsections.
#include "model/section_lifecycle.h"

#include <algorithm>
#include <cstring>

#include "core/engine_lock.h"
#include "core/memory_helpers.h"
#include "core/user_feedback.h"
#include "model/audio_hooks.h"
#include "model/conductor_event.h"
#include "model/conductor_list.h"
#include "model/current_state.h"
#include "model/document_header.h"
#include "model/iterators.h"
#include "model/list_columns.h"
#include "model/resolution.h"
#include "model/section_blocks.h"
#include "model/section_slots.h"
#include "model/section_stack.h"
#include "model/subsection_refs.h"
#include "model/time_code.h"
#include "model/track_outputs_audio.h"
#include "model/track_records.h"
#include "model/undo_store.h"
#include "platform/memory.h"

// Builds, empties and frees section blocks, working mostly through the current-section globals: a
// block is made current and relocked, then its header is written, then its tracks and lists. The
// order matters because InitSectionHeader zeroes the whole header, list handles included, so new
// lists are attached after it. Slot sections live in gSectionHandles, while a subsection's block
// belongs to the current reference entry. Blocks are freed through ReleaseSectionHandle, which
// takes them out of playback first.
uint16_t gNewSectionNumber = 1;

namespace {

constexpr int32_t kOneTrackSectionSize = kSectionHeaderSize + kTrackRecordSize;
constexpr int32_t kMarkerListSize = 42;
constexpr int32_t kMarkerListEndField = 4;  // offset of the second 32-bit field
constexpr int32_t kDocHeaderClearedBytes = 118;
constexpr int32_t kDefaultSlotCount = 32;
constexpr uint16_t kListRowSetting = 5;
constexpr int32_t kFatalMemoryCode = 4;

void FreeTrackDataOfTrack(void*) { FreeTrackData(); }
void ReleaseFlaggedAudio(void*) { ReleaseTrackAudioIfFlagged(); }

// The current section was made current through its slot, not through a
// subsection reference.
bool CurrentThroughSlot() { return gCurrentSubsectionRef < 0 || gCurrentSubsectionRef >= 64; }

}  // namespace

// Stores the new handle in the current section without freeing an earlier list, so that list has
// to be gone already. When memory fails the field becomes 0 and gAllocStatus is returned.
OSErr CreateMarkerList() {
  const Handle h = NewHandleChecked(kMarkerListSize);
  if (h == 0) {
    ReportOutOfMemory(gAllocStatus);
  } else {
    // The largest 32-bit value stands for "no end", so no real position lies beyond it.
    const int32_t noEnd = 0x7FFFFFFF;
    std::memcpy(static_cast<uint8_t*>(TbHandleDeref(h)) + kMarkerListEndField, &noEnd, sizeof noEnd);
  }
  if (gCurrentSection) gCurrentSection->markerList = h;
  return h ? noErr : gAllocStatus;
}

// Rebuilds the header from program state: tempo and metre from gConductorState, the number from
// gNewSectionNumber. Run FindFreeSectionNumber first when the section needs a number of its own.
void InitSectionHeader() {
  Section* s = gCurrentSection;
  if (s == nullptr) return;
  // Drops the list handles without disposing them, so FreeSectionLists has to run first on a
  // section that owns lists. The track count goes to 0 as well, until ResetSectionTracks sets it.
  std::memset(s, 0, kSectionHeaderSize);
  s->listRowSetting = kListRowSetting;
  s->defaultTempo = uint16_t(gConductorState.tempo);
  s->lastBarLow = 1;
  s->defaultBeatsPerBar = uint8_t(gConductorState.beatsPerBar);
  s->defaultClocksPerBeat = uint16_t(gConductorState.clocksPerBeat);
  s->clocksPerQuarter = uint16_t(gDocClocksPerQuarter);
  s->sectionNumber = gNewSectionNumber;
  std::memcpy(s->listColumns, gListColumnPositions, sizeof s->listColumns);
  s->sectionLength = 1;
}

bool UndoHoldsSongData() { return UndoRecordsReferClipboard() || UndoRecordsReferSection(); }

// Fills the slot named by gCurrentSectionIndex, which the caller sets beforehand. A size below the
// header's is raised to it, so 0 gives a bare header without tracks.
OSErr CreateSection(int32_t minimumSize) {
  const int32_t size = std::max(minimumSize, kSectionHeaderSize);
  const int32_t slot = gCurrentSectionIndex;
  if (slot < 0 || slot >= SectionSlotCount()) return kErrParam;
  OSErr status = noErr;
  // Slot 0 keeps its block once it has one and is only resized. In a higher slot the new handle
  // overwrites the old one, so that slot must be empty.
  if (slot > 0 || gSectionHandles[0] == 0) {
    const Handle h = TbHandleNewZeroed(size);
    if (h == 0) {
      ReportMemoryError();
      return gAllocStatus != noErr ? gAllocStatus : kErrMemFull;
    }
    gSectionHandles[slot] = h;
    SetCurrentSection(h);
  } else {
    SetCurrentSection(gSectionHandles[0]);
    // A failed resize does not stop the work: the header and lists are still renewed, and the
    // error is returned at the end.
    status = ResizeCurrentSection(size, kResizeInPlayMode);
    gMemoryErrorPending = status;
  }
  // A reference outside 0..63 tells CurrentThroughSlot that the section was reached through its
  // slot.
  gCurrentSubsectionRef = -1;
  RelockCurrentSection();
  InitSectionHeader();
  CreateMarkerList();
  CreateConductorList();
  RefreshCurrentTrack();
  return status;
}

// Gives the current reference entry a new one-track block. A marked subsection gets no marker or
// conductor list of its own, which is why DisposeReferencedSection frees lists only for unmarked
// ones.
OSErr CreateSubsection(bool markSubsection) {
  SubsectionRefEntry* entry = gCurrentSubsectionRefEntry;
  if (entry == nullptr) return kErrParam;
  const Handle h = NewHandleChecked(kOneTrackSectionSize);
  if (h == 0) {
    // On failure the entry is emptied and slot 0 becomes current, so the globals still name an
    // existing section.
    entry->section = 0;
    SelectSectionByIndex(0);
    RefreshCurrentTrack();
    return gAllocStatus;
  }
  entry->section = h;
  SetCurrentSection(h);
  RelockCurrentSection();
  InitSectionHeader();
  // The block holds one track: give it the matching header.
  ResetSectionTracks(1);
  if (markSubsection) {
    gCurrentSection->sectionFlags |= kSectionIsSubsection;
  } else {
    CreateMarkerList();
    CreateConductorList();
  }
  return noErr;
}

// Replaces the current section's tracks with count default ones. Data the old tracks own is not
// freed here, so ClearTrackContents has to have run on them. If the resize fails, the track count
// and records stay as they were.
void ResetSectionTracks(int32_t count) {
  if (gCurrentSection == nullptr) return;
  SetCurrentTrackIndex(0);
  if (ResizeCurrentSection(kSectionHeaderSize + count * kTrackRecordSize, kResizeInPlayMode) != noErr) {
    return;
  }
  gCurrentSection->trackCount = uint16_t(count);
  // Taken from gCurrentSection only after the resize, because resizing can move the block.
  Track* t = SectionFirstTrack(gCurrentSection);
  // A track not yet reached by the walk below holds whatever the block held
  // before (a reused section keeps its old tracks' bytes). Arming the record
  // track counts every armed track of the section, so the tracks still to be
  // made read as blank ones until InitDefaultTrack fills them.
  for (int32_t i = 0; i < count; ++i) {
    std::memset(t, 0, kTrackRecordSize);
    t->recordSize = kTrackRecordSize;
    t = NextTrackRecord(t);
  }
  // Bytes 0 and 1 hold the first and last selected number, so byte 2 is the first byte of the bit
  // set, and value 1 is bit 0.
  gCurrentSection->trackSelection[2] = 1;  // track 0 selected
  gWalkAbort = 0;
  ForEachTrack(InitDefaultTrack, nullptr);
}

// Meant for a block that owns nothing yet: list and track handles in it are overwritten, not
// disposed. The lists stay 0 until the caller makes them.
void ReinitSection(Handle section) {
  SetCurrentSection(section);
  RelockCurrentSection();
  InitSectionHeader();
  ResetSectionTracks(1);
}

// The block comes back without a header or tracks; NewDocumentSections passes it to ReinitSection
// for that.
OSErr NewOneTrackSectionBlock(Handle* out) {
  *out = NewHandleChecked(kOneTrackSectionSize);
  return gAllocStatus;
}

// Reduces the document to one blank section in slot 0. The slot 0 block is reused if present;
// otherwise it is made here, and failing to get it is reported as fatal.
void NewDocumentSections() {
  if (gSectionHandles == nullptr && ResizeSectionArray(kDefaultSlotCount) != noErr) return;
  if (gSectionHandles[0] != 0) {
    SelectSectionByIndex(0);
    RelockCurrentSection();
  } else {
    PrepareUndoRecordSection();
    Handle h = 0;
    if (NewOneTrackSectionBlock(&h) != noErr) {
      ReportFatalMemoryError(kFatalMemoryCode);
      return;
    }
    gSectionHandles[0] = h;
    gCurrentSectionIndex = 0;
    ReinitSection(h);
    SelectSectionByIndex(0);
    RelockCurrentSection();
    InitDummyTrack();
  }
  // Has to come before InitSectionHeader below, which would wipe the handles of slot 0's lists.
  FreeSectionLists();
  // The MIDI port table and opaque block A survive a new document.
  const DocumentBlockSlot portTable = gDocHeader.midiPortSlot;
  const DocumentBlockSlot opaqueA = gDocHeader.opaqueSlotA;
  // The slot count is carried over the clearing because the slot array still has that length until
  // ResizeSectionArray runs.
  const uint16_t slots = gDocHeader.sectionSlotCount;
  std::memset(&gDocHeader, 0, kDocHeaderClearedBytes);
  gDocHeader.sectionSlotCount = slots;
  gDocHeader.synthPortSlot = {};
  gDocHeader.notePadSlot = {};
  gDocHeader.windowLayoutSlot = {};
  gDocHeader.missingFileSlot = {};
  InitSectionHeader();
  ResizeSectionArray(kDefaultSlotCount);
  gDocHeader.smpteFormat = uint8_t(gSmpteFormat);
  gDocHeader.clocksPerQuarter = uint32_t(gDocClocksPerQuarter);
  gDocHeader.midiPortSlot = portTable;
  gDocHeader.opaqueSlotA = opaqueA;
  gDocHeader.documentFlags = uint8_t((gDocHeader.documentFlags | kDocFlagCurrentFormat | kDocFlagSizedLayoutRects) & ~kDocFlagClearedOnWrite);
  // The slots are only emptied, not disposed, so the blocks in slots 1 and up must have been
  // released before a new document is started.
  for (int32_t i = 1; i < SectionSlotCount(); ++i) gSectionHandles[i] = 0;
  ResetSectionTracks(1);
  CreateMarkerList();
  CreateConductorList();
}

// Leaves the section as a bare header with no tracks or lists; its handle stays valid. The push
// and pop give the caller back its own current section and track.
void ClearSection(Handle section) {
  PushCurrentSection();
  SetCurrentSection(section);
  RelockCurrentSection();
  gWalkAbort = 0;
  ForEachTrack(ClearTrackContents, nullptr);
  // Track contents and lists go first, while the header and track records that hold their handles
  // still exist.
  FreeSectionLists();
  InitSectionHeader();
  ResizeCurrentSection(kSectionHeaderSize, kResizeInPlayMode);
  PopCurrentSection();
}

// Slot 0 is not freed unless forced, and a null context counts as not forced. It is turned into a
// blank one-track section instead, so the document keeps a section to work on.
void DisposeCurrentSection(const DisposeSectionContext* context) {
  if (gCurrentSection == nullptr) return;
  gWalkAbort = 0;
  ForEachTrack(ClearTrackContents, nullptr);
  FreeSectionLists();
  const int32_t slot = gCurrentSectionIndex;
  if (slot == 0 && !(context && context->force)) {
    InitSectionHeader();
    ResetSectionTracks(1);
    CreateMarkerList();
    CreateConductorList();
    return;
  }
  // The index alone is not enough: the current section may be a block outside the slots while the
  // index still names one. Then only a local copy of the handle is cleared and the slot keeps its
  // section.
  if (slot >= 0 && slot < SectionSlotCount() && gSectionHandles[slot] == gCurrentSectionHandle) {
    ReleaseSectionHandle(&gSectionHandles[slot]);
  } else {
    Handle h = gCurrentSectionHandle;
    ReleaseSectionHandle(&h);
  }
  gCurrentSectionHandle = 0;
  gCurrentSection = nullptr;
  // The old track pointer led into the freed block, so it moves to the dummy track.
  gCurrentTrack = &gDummyTrack;
}

void ReleaseSectionHandle(Handle* section) {
  if (*section == 0) return;
  // The clock follows the play chain under the engine lock, so the chain is cut there before the
  // memory goes. Disposing first would leave it reading freed events.
  if (*section == gPlaySectionHandle) {
    AcquireSpinLock(&gEngineLock, kEngineOwnerEdit, kSpinNoLimit);
    gPlayChainStart.store(nullptr);
    gPlaySectionHandle = 0;
    ReleaseSpinLock(&gEngineLock);
  }
  gAudioEngine.ForgetSectionInAudioNodes(*section);
  DisposeHandleAndClear(section);
}

// Frees the block held by the current reference entry and empties the entry. Afterwards no section
// is current, so the caller has to select one.
void DisposeReferencedSection(void*) {
  SubsectionRefEntry* entry = gCurrentSubsectionRefEntry;
  if (entry == nullptr || entry->section == 0) return;
  // The block the reference owns, not a linked section it may have led to.
  SetCurrentSection(entry->section);
  RefreshCurrentTrack();
  gWalkAbort = 0;
  // A marked subsection only releases flagged audio, while an unmarked one owns its track data and
  // lists and frees them too.
  if (gCurrentSection != nullptr && (gCurrentSection->sectionFlags & kSectionIsSubsection)) {
    ForEachTrack(ReleaseFlaggedAudio, nullptr);
  } else if (gCurrentSection != nullptr) {
    ForEachTrack(FreeTrackDataOfTrack, nullptr);
    FreeSectionLists();
  }
  Handle h = entry->section;
  ReleaseSectionHandle(&h);
  entry->section = 0;
  gCurrentSectionHandle = 0;
  gCurrentSection = nullptr;
  gCurrentTrack = &gDummyTrack;
}

void FreeSectionLists() {
  Section* s = gCurrentSection;
  if (s == nullptr) return;
  // Playback may be reading this conductor list, so the chain start is cleared under the lock
  // first. gPlaySectionHandle stays, since the section itself lives on.
  if (s->conductorList && gCurrentSectionHandle == gPlaySectionHandle) {
    AcquireSpinLock(&gEngineLock, kEngineOwnerEdit, kSpinNoLimit);
    gPlayChainStart.store(nullptr);
    ReleaseSpinLock(&gEngineLock);
  }
  s->conductorList = Disposed(s->conductorList);
  s->markerList = Disposed(s->markerList);
  s->editorTrackRows = Disposed(s->editorTrackRows);
  s->secondEditorBlock = Disposed(s->secondEditorBlock);
}

// The lowest matching slot wins. outSlot may be null and is left unwritten when nothing matches.
Handle FindSectionByNumber(uint16_t number, int32_t* outSlot, bool /*fromPlayList*/) {
  for (int32_t i = 0; i < SectionSlotCount(); ++i) {
    const Handle h = gSectionHandles[i];
    const auto* s = h ? static_cast<const Section*>(TbHandleDeref(h)) : nullptr;
    // The size check keeps a block shorter than a header from being read as a section.
    if (s != nullptr && TbHandleSize(h) >= kSectionHeaderSize && s->sectionNumber == number) {
      if (outSlot) *outSlot = i;
      return h;
    }
  }
  return 0;
}

// A linked copy is tied to its original only by carrying the same section number.
Handle FindLinkedSection(int32_t* outSlot) {
  if (gCurrentSection == nullptr) return 0;
  return FindSectionByNumber(gCurrentSection->sectionNumber, outSlot, true);
}

void MakeLinkedOriginalCurrent() {
  const bool linkedCopy = gCurrentSection != nullptr && (gCurrentSection->sectionFlags & kSectionIsSubsection) != 0;
  if (!linkedCopy || !CurrentThroughSlot()) return;
  const Handle linked = FindLinkedSection(nullptr);
  // Without an original in the slots, the copy itself stays current.
  if (linked == 0) return;
  SetCurrentSection(linked);
  RefreshCurrentTrack();
}

namespace {
// One bit for each 16-bit section number, 8192 bytes in all.
uint8_t gNumbersInUse[65536 / 8];

void NoteSectionNumber(DeepWalkContext*) {
  if (gCurrentSection == nullptr) return;
  const uint16_t n = gCurrentSection->sectionNumber;
  // Number 10 sets bit 2 of byte 1, since 10 >> 3 is 1 and 10 & 7 is 2.
  gNumbersInUse[n >> 3] = uint8_t(gNumbersInUse[n >> 3] | (1u << (n & 7)));
}
}  // namespace

// Puts the lowest unused number in gNewSectionNumber for the next InitSectionHeader. Undo
// snapshots and the clipboard are counted too, so a section restored from them does not meet a new
// one with its number.
void FindFreeSectionNumber() {
  std::memset(gNumbersInUse, 0, sizeof gNumbersInUse);
  DeepWalkContext context = {nullptr, nullptr};
  ForEachSectionDeep(&context, NoteSectionNumber, kKeptUndoSnapshots | kKeptClipboard, false);
  gWalkAbort = 0;
  // The search starts at 1, so 0 is not handed out. With 1, 2 and 4 in use the result is 3.
  uint32_t n = 1;
  while (n < 65535 && (gNumbersInUse[n >> 3] & (1u << (n & 7)))) ++n;
  gNewSectionNumber = uint16_t(n);
}

// Returns null and changes nothing unless the song plays and the section was reached through its
// slot.
Section* MarkSectionEdited() {
  if (!gPlaying || !CurrentThroughSlot() || gCurrentSection == nullptr) return nullptr;
  // The clock rewrites the same flag byte as it plays the chain.
  const EngineEditScope edit;
  gCurrentSection->sectionFlags |= kSectionEditedWhilePlaying;
  gDocumentDirty = 1;
  return gCurrentSection;
}
