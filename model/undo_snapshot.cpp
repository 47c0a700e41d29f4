// Snapshot copies for the undo store. Records are copied through byte
// buffers and every walk is bounded by its block, so a damaged section
// never makes a copy read past a block. A copied audio data block keeps
// the live rack of its step as a rack handle when a plug-in host runs (the
// exchange gives it back); without one it has no rack of its own and the
// exchange carries the live rack over.
#include "model/undo_snapshot.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <utility>
#include <vector>

#include "core/memory_helpers.h"
#include "core/ui_hooks.h"
#include "core/user_feedback.h"
#include "model/current_state.h"
#include "model/editors_hooks.h"
#include "model/iterators.h"
#include "model/outputs_table_records.h"
#include "model/region_table.h"
#include "model/section.h"
#include "model/section_blocks.h"
#include "model/section_lifecycle.h"
#include "model/section_stack.h"
#include "model/subsection_refs.h"
#include "model/plugins_hooks.h"
#include "model/track_outputs_audio.h"
#include "model/track_records.h"
#include "platform/bytes.h"
#include "platform/memory.h"

namespace {
constexpr int32_t kMaxCopyDepth = 4;  // subsection nesting kept in a copy

// Offset after the last whole track record of the block.
int32_t RecordsEnd(Handle section) {
  const std::vector<int32_t> offsets = TrackRecordOffsets(section);
  if (offsets.empty()) return kSectionHeaderSize;
  return offsets.back() + TrackRecordAtOffset(section, offsets.back())->recordSize;
}

// Track record `index` of a section block inside the block, or null.
Track* RecordAt(Handle section, int32_t index) {
  const std::vector<int32_t> offsets = TrackRecordOffsets(section);
  if (index < 0 || index >= int32_t(offsets.size())) return nullptr;
  return TrackRecordAtOffset(section, offsets[size_t(index)]);
}

// The four lists a section header owns, cloned in place.
void CloneSectionLists(Section* header, UndoCopyContext* context) {
  Handle lists[4] = {header->conductorList, header->markerList, header->editorTrackRows,
                     header->secondEditorBlock};
  for (Handle& h : lists) CloneHandleInPlace(&h, context);
  header->conductorList = lists[0];
  header->markerList = lists[1];
  header->editorTrackRows = lists[2];
  header->secondEditorBlock = lists[3];
}

Handle ClonedHandle(Handle h, UndoCopyContext* context) {
  CloneHandleInPlace(&h, context);
  return h;
}

// The file references of a copied region table: every region that owns
// its reference gets a copy; a piece shares its owner's reference, so it
// is pointed at the owner's copy.
void CloneRegionFileRefs(Handle table, UndoCopyContext* context) {
  std::vector<std::pair<Handle, Handle>> copied;
  const int32_t count = TbHandleSize(table) / kRegionSize;
  for (int32_t i = 0; i < count; ++i) {
    auto* region = static_cast<uint8_t*>(TbHandleDeref(table)) + i * kRegionSize;
    const Handle reference = LoadField<Handle>(region, kRegionFileRef);
    if (reference == 0) continue;
    if (LoadField<uint16_t>(region, kRegionFlags) & kRegionPiece) {
      for (const auto& [from, to] : copied) {
        if (from == reference) StoreField<Handle>(region, kRegionFileRef, to);
      }
      continue;
    }
    const Handle copy = ClonedHandle(reference, context);
    region = static_cast<uint8_t*>(TbHandleDeref(table)) + i * kRegionSize;
    StoreField<Handle>(region, kRegionFileRef, copy);
    if (copy != 0) copied.emplace_back(reference, copy);
  }
}

// A copy of an audio data block with copies of the blocks it owns, and the
// live rack kept as a rack handle (no rack when the host keeps none).
// keepReleaseFlag keeps flag bit 7 (released with its track).
Handle CloneAudioData(Handle data, UndoCopyContext* context, bool keepReleaseFlag) {
  const Handle copy = ClonedHandle(data, context);
  if (copy == 0 || TbHandleSize(copy) < kAudioDataSize) return copy;
  auto* bytes = static_cast<uint8_t*>(TbHandleDeref(copy));
  uint8_t flags = bytes[kAudioDataFlags];
  void* chain = nullptr;
  if ((flags & kAudioDataRackBits) == 0) std::memcpy(&chain, bytes + kAudioDataRack, sizeof chain);
  // A rack still stored as the document holds it (no plug-in plays it)
  // stays out of the copy: the exchange then moves it with the live track,
  // as it moves a rack that a copy does not keep.
  const bool stored = (flags & kAudioDataSavedRack) != 0;
  if (!keepReleaseFlag) flags &= uint8_t(~kAudioDataReleaseWithTrack);
  bytes[kAudioDataFlags] = uint8_t(flags & ~kAudioDataRackBits);
  std::memset(bytes + kAudioDataRack, 0, 8);
  const Handle kept = stored ? 0 : gPluginHost.KeepRackForUndo(chain);
  if (kept != 0) {
    bytes = static_cast<uint8_t*>(TbHandleDeref(copy));
    StoreField<Handle>(bytes, kAudioDataRack, kept);
    bytes[kAudioDataFlags] |= kAudioDataRackHandle;
  }
  for (int32_t offset : {kAudioDataRegions, kAudioDataAutomation, kAudioDataOverview, kAudioDataOverviewAlias}) {
    const Handle owned = ClonedHandle(LoadField<Handle>(TbHandleDeref(copy), size_t(offset)), context);
    StoreField<Handle>(TbHandleDeref(copy), size_t(offset), owned);
  }
  const Handle regions = LoadField<Handle>(TbHandleDeref(copy), kAudioDataRegions);
  if (regions != 0) CloneRegionFileRefs(regions, context);
  // A step taken while the song plays copies what the engine holds for the
  // run: its node and the preloaded blocks stay the played data's alone.
  StoreField<uint64_t>(TbHandleDeref(copy), offsetof(AudioChannelData, node), 0);
  ForgetRegionTableRunState(regions);
  return copy;
}

// Channel `index` of a copied outputs table gets copies of the blocks it
// owns: its audio data and its two stored SysEx records.
void CloneChannelForUndo(Handle table, int32_t index, UndoCopyContext* context) {
  auto channel = [&]() { return static_cast<OutputChannel*>(TbHandleDeref(table)) + index; };
  const Handle audio = CloneAudioData(channel()->audioData, context, true);
  channel()->audioData = audio;
  const Handle first = ClonedHandle(channel()->storedSysex, context);
  channel()->storedSysex = first;
  const Handle second = ClonedHandle(channel()->storedSysex2, context);
  channel()->storedSysex2 = second;
}

// A subsection block owns only the audio data its tracks release with it;
// everything else its tracks hold stays shared with what they link to.
Handle CloneSubsectionBlock(Handle source, UndoCopyContext* context) {
  const Handle copy = ClonedHandle(source, context);
  if (copy == 0) return 0;
  ClearSectionRunTimePointers(static_cast<Section*>(TbHandleDeref(copy)));
  for (int32_t i = 0;; ++i) {
    auto* t = RecordAt(copy, i);
    if (t == nullptr) break;
    std::memset(t->playPointer, 0, sizeof t->playPointer);
    std::memset(t->playPointer2, 0, sizeof t->playPointer2);
    std::memset(t->chaseState, 0, sizeof t->chaseState);
    for (int slot = 0; slot < 2; ++slot) {
      t = RecordAt(copy, i);
      const Handle data = slot == 0 ? t->audioData : t->audioData2;
      const auto* bytes = static_cast<const uint8_t*>(data ? TbHandleDeref(data) : nullptr);
      if (bytes == nullptr || TbHandleSize(data) < kAudioDataSize ||
          (bytes[kAudioDataFlags] & kAudioDataReleaseWithTrack) == 0) {
        continue;
      }
      const Handle owned = CloneAudioData(data, context, true);
      t = RecordAt(copy, i);
      if (slot == 0) {
        t->audioData = owned;
      } else {
        t->audioData2 = owned;
      }
    }
  }
  if (!context->failed) return copy;
  Handle failed = copy;
  FreeSectionBlock(&failed);
  return 0;
}

}  // namespace

std::vector<int32_t> TrackRecordOffsets(Handle section) {
  std::vector<int32_t> offsets;
  const int32_t size = section ? TbHandleSize(section) : 0;
  const auto* s = static_cast<const Section*>(section ? TbHandleDeref(section) : nullptr);
  if (s == nullptr || size < kSectionHeaderSize) return offsets;
  int32_t offset = kSectionHeaderSize;
  for (int32_t i = 0; i < s->trackCount && offset + kTrackRecordSize <= size; ++i) {
    int16_t recordSize = 0;
    std::memcpy(&recordSize, reinterpret_cast<const uint8_t*>(s) + offset, sizeof recordSize);
    if (recordSize < kTrackRecordSize || offset + recordSize > size) break;
    offsets.push_back(offset);
    offset += recordSize;
  }
  return offsets;
}

void ClearSectionRunTimePointers(Section* s) {
  std::memset(s->playChainNext, 0, sizeof s->playChainNext);
  std::memset(s->conductorPosition, 0, sizeof s->conductorPosition);
  std::memset(s->subsectionPlayNext, 0, sizeof s->subsectionPlayNext);
}

Track* TrackRecordAtOffset(Handle section, int32_t offset) {
  return reinterpret_cast<Track*>(static_cast<uint8_t*>(TbHandleDeref(section)) + offset);
}

uint32_t PackSectionPosition() {
  const int32_t slot = gCurrentSectionIndex;
  const bool throughRef = gCurrentSubsectionRef >= 0 && gCurrentSubsectionRef < kNoSubsectionRef;
  const uint32_t ref = throughRef ? uint32_t(gCurrentSubsectionRef) : 0xFFu;
  const uint32_t track = uint32_t(throughRef ? gSubsectionRefTrackNumber : gCurrentTrackNumber) & 0xFFu;
  return (uint32_t(slot) & 0xFFu) << 24 | track << 16 | ref << 8 | ((uint32_t(slot) >> 8) & 0xFFu);
}

int32_t PositionSlot(uint32_t position) { return int32_t((position & 0xFFu) << 8 | position >> 24); }
int32_t PositionTrackNumber(uint32_t position) { return int32_t((position >> 16) & 0xFFu); }
int32_t PositionSubsectionRef(uint32_t position) { return int32_t((position >> 8) & 0xFFu); }

uint32_t GetSectionPositionWord(Handle section) {
  if (section == 0 || TbHandleSize(section) < kSectionHeaderSize) return kEmptySnapshotPosition;
  return LoadField<uint32_t>(TbHandleDeref(section), kPositionWordOffset);
}

void SetSectionPositionWord(Handle section, uint32_t position) {
  if (section == 0 || TbHandleSize(section) < kSectionHeaderSize) return;
  StoreField<uint32_t>(TbHandleDeref(section), kPositionWordOffset, position);
}

void CloneHandleInPlace(Handle* slot, UndoCopyContext* context) {
  if (*slot == 0) return;
  if (context->failed) {
    *slot = 0;
    return;
  }
  Handle copy = 0;
  const OSErr status = CloneHandleChecked(*slot, &copy);
  *slot = copy;
  if (status == noErr) return;
  context->failed = 1;
  ReportError(status);
}

void CopyTrackToSection(UndoCopyContext* context) {
  if (context->failed) return;
  const Track* source = RecordAt(context->source, context->trackIndex);
  if (source == nullptr) return;
  const int32_t size = source->recordSize;
  const int32_t refs = std::min<int32_t>(source->subsectionRefCount, (size - kTrackRecordSize) / kSubsectionRefSize);
  const auto* sourceBytes = reinterpret_cast<const uint8_t*>(source);
  const std::vector<uint8_t> bytes(sourceBytes, sourceBytes + size);

  PushCurrentSection();
  SetCurrentSection(context->destination);
  RelockCurrentSection();
  if (gCurrentSection == nullptr) {
    PopCurrentSection();
    return;
  }
  const int32_t offset = RecordsEnd(gCurrentSectionHandle);
  if (ResizeCurrentSection(offset + size, 0) != noErr) {
    context->failed = 1;
    PopCurrentSection();
    return;
  }
  auto* record = reinterpret_cast<uint8_t*>(gCurrentSection) + offset;
  std::memset(record, 0, size_t(size));
  std::memcpy(record, bytes.data(), kTrackRecordSize);
  ++gCurrentSection->trackCount;
  const Handle destination = gCurrentSectionHandle;
  auto copyAt = [&]() {
    return reinterpret_cast<Track*>(static_cast<uint8_t*>(TbHandleDeref(destination)) + offset);
  };

  Track* t = copyAt();
  t->recordSize = int16_t(size);
  t->subsectionRefCount = uint8_t(refs);
  t->arpeggiator = 255;
  t->stateFlags &= uint8_t(~kTrackStateLoopPlays);
  std::memset(t->playPointer, 0, sizeof t->playPointer);
  std::memset(t->playPointer2, 0, sizeof t->playPointer2);
  std::memset(t->chaseState, 0, sizeof t->chaseState);
  t->generatorState = 0;
  t->eventSummary = 0;
  t->eventList = ClonedHandle(t->eventList, context);
  t->loopRecord = ClonedHandle(t->loopRecord, context);
  t->drumSet = ClonedHandle(t->drumSet, context);
  t = copyAt();
  // The track's generator settings are the bytes the file carried, their
  // nested blocks inline: a plain copy holds them all.
  t->generatorSettings = ClonedHandle(t->generatorSettings, context);
  t = copyAt();
  t->audioData = CloneAudioData(t->audioData, context, false);
  t = copyAt();
  t->audioData2 = CloneAudioData(t->audioData2, context, false);

  UndoCopyContext inner = *context;
  ++inner.depth;
  for (int32_t i = 0; i < refs; ++i) {
    SubsectionRefEntry entry;
    std::memcpy(&entry, bytes.data() + kTrackRecordSize + i * kSubsectionRefSize, sizeof entry);
    const Handle copy = inner.depth < kMaxCopyDepth ? CloneSectionForUndo(entry.section, &inner) : 0;
    TrackSubsectionRef(copyAt(), i)->section = copy;
  }
  context->failed = inner.failed;
  PopCurrentSection();
}

Handle CloneSectionForUndo(Handle source, UndoCopyContext* context) {
  if (context->failed || source == 0 || TbHandleSize(source) < kSectionHeaderSize) return 0;
  Section header;
  std::memcpy(&header, TbHandleDeref(source), kSectionHeaderSize);
  if (header.sectionFlags & kSectionIsSubsection) return CloneSubsectionBlock(source, context);

  Handle copy = NewHandleChecked(kSectionHeaderSize);
  if (copy == 0) {
    context->failed = 1;
    ReportError(gAllocStatus);
    return 0;
  }
  const int32_t count = header.trackCount;
  header.trackCount = 0;
  ClearSectionRunTimePointers(&header);
  CloneSectionLists(&header, context);
  std::memcpy(TbHandleDeref(copy), &header, kSectionHeaderSize);

  UndoCopyContext inner = *context;
  inner.source = source;
  inner.destination = copy;
  for (int32_t i = 0; i < count && !inner.failed; ++i) {
    inner.trackIndex = i;
    CopyTrackToSection(&inner);
  }
  context->failed = inner.failed;
  if (context->failed) FreeSectionBlock(&copy);
  return copy;
}

void SnapshotSectionForUndo(UndoRecord* record, UndoCopyContext* context) {
  const Handle snapshot = record->snapshotSection;
  if (snapshot == 0 || gCurrentSection == nullptr) {
    context->failed = 1;
    return;
  }
  PushCurrentSection();
  gEditors.StoreEditorTracksInSection();
  const Handle live = gCurrentSectionHandle;
  const uint32_t position = PackSectionPosition();
  ClearSection(snapshot);

  Section header;
  std::memcpy(&header, TbHandleDeref(live), kSectionHeaderSize);
  header.trackCount = 0;
  header.currentTrackIndex = 0;
  ClearSectionRunTimePointers(&header);
  CloneSectionLists(&header, context);
  std::memcpy(TbHandleDeref(snapshot), &header, kSectionHeaderSize);
  SetSectionPositionWord(snapshot, position);
  PopCurrentSection();
}

int32_t SnapshotTrackForUndo(void* data, Track*) {
  auto* context = static_cast<UndoCopyContext*>(data);
  context->source = gCurrentSectionHandle;
  context->trackIndex = GetCurrentTrackIndex();
  CopyTrackToSection(context);
  return context->failed;
}

void SnapshotOutputsForUndo(UndoCopyContext* context, Handle* slot) {
  if (slot == nullptr) {
    // Record fields are unaligned: the record's slot is filled by value.
    UndoRecord* record = GetCurrentUndoRecord();
    if (record == nullptr) return;
    Handle outputs = record->outputs;
    SnapshotOutputsForUndo(context, &outputs);
    record->outputs = outputs;
    return;
  }
  FreeOutputsSnapshot(slot);
  const Handle table = ClonedHandle(gOutputsHandle, context);
  if (table == 0) return;
  const int32_t count = TbHandleSize(table) / kOutputChannelSize;
  for (int32_t i = 0; i < count; ++i) CloneChannelForUndo(table, i, context);
  *slot = table;
  if (context->failed) FreeOutputsSnapshot(slot);
}

void FreeSectionBlock(Handle* section) {
  if (*section == 0) return;
  PushCurrentSection();
  SetCurrentSection(*section);
  RelockCurrentSection();
  if (gCurrentSection != nullptr && (gCurrentSection->sectionFlags & kSectionIsSubsection)) {
    for (int32_t i = 0; i < gCurrentSection->trackCount; ++i) {
      SetCurrentTrackIndex(i);
      if (HasCurrentTrack()) ReleaseTrackAudioIfFlagged();
    }
  } else if (gCurrentSection != nullptr) {
    gWalkAbort = 0;
    ForEachTrack(ClearTrackContents, nullptr);
    FreeSectionLists();
  }
  PopCurrentSection();
  ReleaseSectionHandle(section);
}

void FreeOutputsSnapshot(Handle* outputs) {
  if (*outputs == 0) return;
  const int32_t count = TbHandleSize(*outputs) / kOutputChannelSize;
  for (int32_t i = 0; i < count; ++i) {
    auto* channel = static_cast<OutputChannel*>(TbHandleDeref(*outputs)) + i;
    Handle audio = channel->audioData;
    ReleaseAudioData(&audio);
    channel = static_cast<OutputChannel*>(TbHandleDeref(*outputs)) + i;
    channel->audioData = 0;
    FreeChannelHandles(channel);
  }
  DisposeHandleAndClear(outputs);
}
