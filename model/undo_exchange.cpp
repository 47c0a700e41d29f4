// The exchange of an undo record with the live song. Track records change
// sides by number; a record that is missing on one side is inserted where
// the other side's track order puts it, so undo and redo give back the
// track order as well as the tracks. Every resize that can fail is made
// before any bytes change sides, so a failure never leaves one block's
// data owned by both sides. The play-chain pointers of a section header
// stay where they are: they belong to the live block, not to its contents.
#include "model/undo_exchange.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/memory_helpers.h"
#include "core/ui_hooks.h"
#include "core/user_feedback.h"
#include "model/audiofiles_hooks.h"
#include "model/clipboard.h"
#include "model/conductor_list.h"
#include "model/current_state.h"
#include "model/document_header.h"
#include "model/editors_hooks.h"
#include "model/generators_hooks.h"
#include "model/midi_hooks.h"
#include "model/outputs_table_records.h"
#include "model/plugins_hooks.h"
#include "model/program_name_lists.h"
#include "model/section.h"
#include "model/section_blocks.h"
#include "model/section_lifecycle.h"
#include "model/section_slots.h"
#include "model/section_stack.h"
#include "model/selection.h"
#include "model/subsection_refs.h"
#include "model/track_end.h"
#include "model/track_numbers.h"
#include "model/track_outputs.h"
#include "model/track_outputs_audio.h"
#include "model/track_records.h"
#include "model/undo_menu.h"
#include "model/undo_snapshot.h"
#include "model/undo_wrappers.h"
#include "model/windows_hooks.h"
#include "platform/bytes.h"
#include "platform/memory.h"

namespace {

constexpr uint8_t kSectionChangedByUndo = 0x04;  // header byte 48, bit 2
constexpr int32_t kHighestSelectableTrack = 33;
constexpr size_t kHeaderTail = kSectionHeaderSize - sizeof(uint16_t);  // the bytes after the track count

// Track record `index` of the current section, after making `section`
// current (and locked); null when it has no such record.
Track* SelectRecord(Handle section, int32_t index) {
  SetCurrentSection(section);
  RelockCurrentSection();
  if (gCurrentSection == nullptr || index < 0 || index >= gCurrentSection->trackCount) return nullptr;
  SetCurrentTrackIndex(index);
  return gCurrentTrack == &gDummyTrack ? nullptr : gCurrentTrack;
}

// The track numbers of a section in record order.
std::vector<int32_t> NumbersInOrder(Handle section) {
  std::vector<int32_t> numbers;
  for (int32_t offset : TrackRecordOffsets(section)) numbers.push_back(TrackRecordAtOffset(section, offset)->number);
  return numbers;
}

int32_t IndexOfNumber(Handle section, int32_t number) {
  const std::vector<int32_t> numbers = NumbersInOrder(section);
  const auto found = std::find(numbers.begin(), numbers.end(), number);
  return found == numbers.end() ? -1 : int32_t(found - numbers.begin());
}

// Where number goes in `section` so that it keeps its place in `order`:
// before the first track that follows it there, else at the end.
int32_t InsertIndex(Handle section, int32_t number, const std::vector<int32_t>& order) {
  auto after = std::find(order.begin(), order.end(), number);
  if (after != order.end()) ++after;
  for (; after != order.end(); ++after) {
    const int32_t index = IndexOfNumber(section, *after);
    if (index >= 0) return index;
  }
  return int32_t(NumbersInOrder(section).size());
}

std::vector<uint8_t> RecordBytes(Handle section, int32_t index) {
  const Track* t = SelectRecord(section, index);
  if (t == nullptr) return {};
  const auto* bytes = reinterpret_cast<const uint8_t*>(t);
  return {bytes, bytes + t->recordSize};
}

bool ResizeRecord(Handle section, int32_t index, int32_t size) {
  if (SelectRecord(section, index) == nullptr) return false;
  ResizeCurrentTrack(size);
  return HasCurrentTrack() && gCurrentTrack->recordSize == size;
}

// Writes the bytes into a record that has room for `room` bytes; the rest
// of the room is zeroed and still counted in the record's size.
void WriteRecord(Handle section, int32_t index, const std::vector<uint8_t>& bytes, int32_t room) {
  Track* t = SelectRecord(section, index);
  auto* record = reinterpret_cast<uint8_t*>(t);
  std::memset(record, 0, size_t(room));
  std::memcpy(record, bytes.data(), bytes.size());
  t->recordSize = int16_t(room);
}

bool SwapRecords(Handle a, int32_t ai, Handle b, int32_t bi) {
  const std::vector<uint8_t> aBytes = RecordBytes(a, ai);
  const std::vector<uint8_t> bBytes = RecordBytes(b, bi);
  if (aBytes.empty() || bBytes.empty()) return true;
  const auto room = int32_t(std::max(aBytes.size(), bBytes.size()));
  if (!ResizeRecord(a, ai, room)) return false;
  if (!ResizeRecord(b, bi, room)) {
    ResizeRecord(a, ai, int32_t(aBytes.size()));
    return false;
  }
  WriteRecord(a, ai, bBytes, room);
  ResizeRecord(a, ai, int32_t(bBytes.size()));
  WriteRecord(b, bi, aBytes, room);
  ResizeRecord(b, bi, int32_t(aBytes.size()));
  return true;
}

bool InsertRecord(Handle section, int32_t index, const std::vector<uint8_t>& bytes) {
  SetCurrentSection(section);
  RelockCurrentSection();
  if (gCurrentSection == nullptr) return false;
  const int32_t oldSize = TbHandleSize(section);
  int32_t offset = kSectionHeaderSize;
  for (int32_t i = 0; i < index; ++i) {
    const Track* t = GetTrackByIndex(i);
    if (t == nullptr) break;
    offset += t->recordSize;
  }
  const auto size = int32_t(bytes.size());
  if (ResizeCurrentSection(oldSize + size, kResizeInPlayMode) != noErr) return false;
  auto* base = reinterpret_cast<uint8_t*>(gCurrentSection);
  std::memmove(base + offset + size, base + offset, size_t(oldSize - offset));
  std::memcpy(base + offset, bytes.data(), bytes.size());
  ++gCurrentSection->trackCount;
  RefreshCurrentTrack();
  return true;
}

bool MoveRecord(Handle from, int32_t fromIndex, Handle to, int32_t toIndex) {
  const std::vector<uint8_t> bytes = RecordBytes(from, fromIndex);
  if (bytes.empty()) return true;
  if (!InsertRecord(to, toIndex, bytes)) return false;
  if (SelectRecord(from, fromIndex) != nullptr) DeleteCurrentTrack();
  return true;
}

// The audio data blocks of a live track. Its plug-in rack changes sides
// with the block when the copy kept the rack of its step; otherwise the
// rack stays with the live track number across the exchange.
struct TrackRacks {
  Handle data[2] = {0, 0};
};

bool HasRack(Handle data) {
  if (data == 0 || TbHandleSize(data) < kAudioDataSize) return false;
  const auto* bytes = static_cast<const uint8_t*>(TbHandleDeref(data));
  static const uint8_t kNone[8] = {};
  return std::memcmp(bytes + kAudioDataRack, kNone, sizeof kNone) != 0;
}

bool HoldsKeptRack(Handle data) {
  return data != 0 && TbHandleSize(data) >= kAudioDataSize &&
         (static_cast<const uint8_t*>(TbHandleDeref(data))[kAudioDataFlags] & kAudioDataRackHandle) != 0;
}

// The block that comes in (`to`) kept the rack of its step: that rack plays
// again, and the live rack of the block that leaves (`from`) is kept with
// it for the way back.
bool SwapKeptRack(Handle from, Handle to) {
  auto* target = static_cast<uint8_t*>(TbHandleDeref(to));
  const Handle kept = LoadField<Handle>(target, kAudioDataRack);
  std::memset(target + kAudioDataRack, 0, 8);
  target[kAudioDataFlags] &= uint8_t(~kAudioDataRackBits);
  if (from != 0 && from != to && TbHandleSize(from) >= kAudioDataSize) {
    auto* source = static_cast<uint8_t*>(TbHandleDeref(from));
    void* chain = nullptr;
    if ((source[kAudioDataFlags] & kAudioDataRackBits) == 0) {
      std::memcpy(&chain, source + kAudioDataRack, sizeof chain);
      const Handle parked = gPluginHost.ParkRackForUndo(chain);
      source = static_cast<uint8_t*>(TbHandleDeref(from));
      std::memset(source + kAudioDataRack, 0, 8);
      if (parked != 0) {
        StoreField<Handle>(source, kAudioDataRack, parked);
        source[kAudioDataFlags] |= kAudioDataRackHandle;
      }
    }
  }
  void* chain = gPluginHost.RestoreRackFromUndo(kept, to);
  target = static_cast<uint8_t*>(TbHandleDeref(to));
  std::memcpy(target + kAudioDataRack, &chain, sizeof chain);
  return true;
}

// Moves the plug-in rack of one audio data block to another that has
// none, or swaps it with the rack the other kept; true when a rack moved.
bool MoveRack(Handle from, Handle to) {
  if (from != to && HoldsKeptRack(to)) return SwapKeptRack(from, to);
  // A block that had no data at the step's time leaves the rack out of play.
  if (to == 0 && from != 0) return HasRack(from);
  if (from == to || !HasRack(from) || to == 0 || TbHandleSize(to) < kAudioDataSize || HasRack(to)) return false;
  auto* source = static_cast<uint8_t*>(TbHandleDeref(from));
  auto* target = static_cast<uint8_t*>(TbHandleDeref(to));
  std::memcpy(target + kAudioDataRack, source + kAudioDataRack, 8);
  target[kAudioDataFlags] = uint8_t((target[kAudioDataFlags] & ~kAudioDataRackBits) |
                                    (source[kAudioDataFlags] & kAudioDataRackBits));
  std::memset(source + kAudioDataRack, 0, 8);
  source[kAudioDataFlags] &= uint8_t(~kAudioDataRackBits);
  return true;
}

// The audio data of track `number` of a section block (the current
// section is left alone).
TrackRacks RacksOfNumber(Handle section, int32_t number) {
  TrackRacks racks;
  for (int32_t offset : TrackRecordOffsets(section)) {
    const Track* t = TrackRecordAtOffset(section, offset);
    if (t->number != number) continue;
    racks.data[0] = t->audioData;
    racks.data[1] = t->audioData2;
    break;
  }
  return racks;
}

bool CarryRacks(const TrackRacks& from, const TrackRacks& to) {
  bool moved = false;
  for (int32_t slot = 0; slot < 2; ++slot) moved = MoveRack(from.data[slot], to.data[slot]) || moved;
  return moved;
}

// Every track of `to` takes the racks of the track of the same number in
// `from`.
bool CarrySectionRacks(Handle from, Handle to) {
  bool moved = false;
  for (int32_t number : NumbersInOrder(to)) {
    moved = CarryRacks(RacksOfNumber(from, number), RacksOfNumber(to, number)) || moved;
  }
  return moved;
}

int32_t CountChangedChannels(Handle a, Handle b) {
  const int32_t aCount = a ? TbHandleSize(a) / kOutputChannelSize : 0;
  const int32_t bCount = b ? TbHandleSize(b) / kOutputChannelSize : 0;
  int32_t changed = std::abs(aCount - bCount);
  for (int32_t i = 0; i < std::min(aCount, bCount); ++i) {
    const auto* x = static_cast<const uint8_t*>(TbHandleDeref(a)) + i * kOutputChannelSize;
    const auto* y = static_cast<const uint8_t*>(TbHandleDeref(b)) + i * kOutputChannelSize;
    if (std::memcmp(x, y, kOutputChannelSize) != 0) ++changed;
  }
  return changed;
}

void SwapHandles(Handle* a, Handle* b) {
  const Handle t = *a;
  *a = *b;
  *b = t;
}

// The whole song changes sides with the record's section array; the
// section the step was taken in becomes current and plays.
bool ExchangeSectionArrays(UndoRecord* record, int32_t* trackNumber, bool* racksMoved) {
  const Handle array = record->sectionArray;
  const uint32_t held = GetSectionPositionWord(record->snapshotSection);
  const uint32_t present = PackSectionPosition();
  const int32_t liveCount = SectionSlotCount();
  const int32_t heldCount = TbHandleSize(array) / int32_t(sizeof(Handle));
  const std::vector<Handle> live(gSectionHandles, gSectionHandles + liveCount);
  if (SetHandleSizeChecked(array, std::max(liveCount, heldCount) * int32_t(sizeof(Handle))) != noErr) return false;
  if (ResizeSectionArray(heldCount) != noErr) {
    TbHandleResize(array, heldCount * int32_t(sizeof(Handle)));
    return false;
  }
  std::memcpy(gSectionHandles, TbHandleDeref(array), size_t(heldCount) * sizeof(Handle));
  TbHandleResize(array, liveCount * int32_t(sizeof(Handle)));
  std::memcpy(TbHandleDeref(array), live.data(), live.size() * sizeof(Handle));
  SetSectionPositionWord(record->snapshotSection, present);
  for (int32_t i = 0; i < std::min(liveCount, heldCount); ++i) {
    if (live[size_t(i)] != 0 && CarrySectionRacks(live[size_t(i)], gSectionHandles[i])) *racksMoved = true;
  }

  int32_t slot = PositionSlot(held);
  if (slot >= heldCount || gSectionHandles[slot] == 0) slot = 0;
  SelectSectionByIndex(slot);
  RelockCurrentSection();
  SetPlaySection(gCurrentSectionHandle);
  RebuildTrackNumberMap();
  *trackNumber = PositionTrackNumber(held);
  return true;
}

// Makes the section the step was taken in current (creating it, or the
// subsection it was taken in, when missing); false when memory ran out.
bool SelectSnapshotSection(uint32_t position, bool* sectionChanged, int32_t* trackNumber) {
  const int32_t slot = PositionSlot(position);
  if (slot >= SectionSlotCount() && ResizeSectionArray(slot + 1) != noErr) return false;
  gEditors.StoreEditorTracksInSection();
  const Handle previous = gCurrentSectionHandle;
  SelectSectionByIndex(slot);
  if (gSectionHandles[slot] == 0) {
    if (CreateSection(kSectionHeaderSize) != noErr) return false;
    ResetSectionTracks(1);
  }
  RelockCurrentSection();
  if (gCurrentSectionHandle != previous) {
    // The audio thread reads the section's play flags while the song plays.
    __atomic_fetch_or(&gCurrentSection->playFlags, kSectionChangedByUndo, __ATOMIC_RELAXED);
    *sectionChanged = true;
  }
  RebuildTrackNumberMap();
  *trackNumber = PositionTrackNumber(position);
  SelectTrackNumber(*trackNumber);
  const int32_t ref = PositionSubsectionRef(position);
  if (ref >= kNoSubsectionRef || !HasCurrentTrack() || ref >= gCurrentTrack->subsectionRefCount) return true;
  SelectSubsectionRef(ref);
  if (gCurrentSection == nullptr && CreateSubsection(true) != noErr) return false;
  RelockCurrentSection();
  return true;
}

}  // namespace

void ApplyUndoRecord() {
  UndoRecord* record = GetCurrentUndoRecord();
  if (record == nullptr || record->kind < 0 || record->kind > kUndoKindHighest) return;
  gGenerators.ConfirmGeneratorTrackChange();
  gAudioFilesHooks.WaitForEngineIdle();
  if (record->kind == kUndoKindPassedOver) return;
  if (record->kind == kUndoKindProgramNames) {
    const Handle held = record->programNames;
    record->programNames = gProgramNameList;
    gProgramNameList = held;
    gEditors.InvalidateGraphicEditor();
    gWindows.InvalidateTracksWindow();
    return;
  }
  ExchangeUndoSnapshot(record);
}

void UndoLastStep() {
  if (!CanUndo()) return;
  ApplyUndoRecord();
  UndoStoreHeader& store = *gUndoStore;
  // A history cleared for lack of memory has no position to move.
  if (store.head == store.tail) return;
  store.current = (store.current == 0 ? gUndoLevels + 1 : store.current) - 1;
  UpdateUndoRedoMenus();
}

void RedoNextStep() {
  if (!CanRedo()) return;
  UndoStoreHeader& store = *gUndoStore;
  store.current = (store.current + 1) % (gUndoLevels + 1);
  ApplyUndoRecord();
  if (store.head == store.tail) return;
  UpdateUndoRedoMenus();
}

bool ExchangeUndoSnapshot(UndoRecord* record) {
  const uint8_t hold = gWindowRefreshHold;
  gWindowRefreshHold |= kRefreshHoldBit;
  gPlayEngine.StopPlaybackForEdit(0);

  Handle present = 0;
  gPluginHost.CapturePluginWindowPlacements(&present);
  Handle held = record->pluginPlacements;
  if (held != 0) {
    gPluginHost.CapturePluginWindowPlacements(&held);
    DisposeHandleAndClear(&held);
  }
  record->pluginPlacements = present;

  int16_t frame[4];
  int16_t shown[4];
  auto* recordFrame = reinterpret_cast<uint8_t*>(record) + offsetof(UndoRecord, effectsFrame);
  std::memcpy(frame, recordFrame, sizeof frame);
  gWindows.GetEffectsWindowFrame(shown);
  std::memcpy(recordFrame, shown, sizeof shown);
  gWindows.SetEffectsWindowFrame(frame);

  bool ok = true;
  bool sectionsChanged = false;
  bool racksMoved = false;
  int32_t outputsChanged = 0;
  int32_t trackNumber = gCurrentTrackNumber;
  if (record->sectionArray != 0) {
    ok = ExchangeSectionArrays(record, &trackNumber, &racksMoved);
    sectionsChanged = ok;
  } else {
    if (record->clipboardInfo != 0 || record->clipboardData != 0) {
      Handle info = record->clipboardInfo;
      Handle data = record->clipboardData;
      SwapHandles(&info, &gClipboardInfo);
      SwapHandles(&data, &gClipboardSection);
      record->clipboardInfo = info;
      record->clipboardData = data;
    }
    if (record->snapshotSection != 0) {
      const uint32_t position = GetSectionPositionWord(record->snapshotSection);
      ok = SelectSnapshotSection(position, &sectionsChanged, &trackNumber);
      if (ok) ok = ExchangeSelectedTracks(record, &racksMoved);
      if (ok) {
        ExchangeSectionHeader(record);
        const bool throughSlot = PositionSubsectionRef(position) >= kNoSubsectionRef;
        if (throughSlot && (sectionsChanged || gPlaySectionHandle == gCurrentSectionHandle)) {
          SetPlaySection(gCurrentSectionHandle);
        }
      }
    }
  }
  // A whole-song step taken with the outputs gives them back as well.
  if (ok && record->outputs != 0) outputsChanged = ExchangeOutputsSnapshot(record);
  if (!ok) {
    ClearUndoHistory();
    ReportAppMessage(kUndoMemoryMessage);
    gWindowRefreshHold = hold;
    return false;
  }

  // Any applied exchange changes the song, whichever path it took.
  gDocumentDirty = 1;
  if (sectionsChanged) UpdateSectionEndBar();
  if (outputsChanged > 0 || racksMoved) {
    gPluginHost.RebuildSynthPorts();
    if (outputsChanged > 1) gPlayEngine.RemoveVanishedSynthOutputs();
  }
  gPluginHost.RestorePluginStateFromUndo(record->pluginState);
  RebuildTrackNumberMap();
  CountRecordArmedTracks();
  gPlayEngine.ActivateCurrentSection(false);
  SelectTrackNumber(trackNumber);
  gEditors.MarkEditorSlotsDirty();
  gWindows.InvalidateTracksWindow();
  gEditors.InvalidateGraphicEditor();
  gWindowRefreshHold = hold;
  return sectionsChanged;
}

bool ExchangeSelectedTracks(UndoRecord* record, bool* racksMoved) {
  *racksMoved = false;
  const TrackSelection selection = record->selection;
  const Handle live = gCurrentSectionHandle;
  const Handle snapshot = record->snapshotSection;
  if (selection.last > kHighestSelectableTrack || live == 0 || snapshot == 0) return true;
  const std::vector<int32_t> liveOrder = NumbersInOrder(live);
  const std::vector<int32_t> snapshotOrder = NumbersInOrder(snapshot);
  PushCurrentSection();
  bool ok = true;
  for (int32_t n = selection.first; ok && n <= std::min<int32_t>(selection.last, kMaxTrackNumber); ++n) {
    if (!IsSelectionBitSet(&selection, n)) continue;
    const int32_t liveIndex = IndexOfNumber(live, n);
    const int32_t snapshotIndex = IndexOfNumber(snapshot, n);
    if (liveIndex < 0 && snapshotIndex < 0) continue;
    const TrackRacks racks = RacksOfNumber(live, n);
    if (liveIndex >= 0 && snapshotIndex >= 0) {
      ok = SwapRecords(live, liveIndex, snapshot, snapshotIndex);
    } else if (snapshotIndex >= 0) {
      ok = MoveRecord(snapshot, snapshotIndex, live, InsertIndex(live, n, snapshotOrder));
    } else {
      ok = MoveRecord(live, liveIndex, snapshot, InsertIndex(snapshot, n, liveOrder));
    }
    if (ok && CarryRacks(racks, RacksOfNumber(live, n))) *racksMoved = true;
  }
  PopCurrentSection();
  if (!ok) return false;
  const uint8_t lane = record->viewBytes[0];
  const uint8_t channel = record->viewBytes[1];
  record->viewBytes[0] = gLaneKind;
  record->viewBytes[1] = gCurrentChannel;
  gLaneKind = lane;
  gCurrentChannel = channel;
  return true;
}

int32_t ExchangeOutputsSnapshot(UndoRecord* record) {
  const Handle live = gOutputsHandle;
  const Handle held = record->outputs;
  const int32_t changed = CountChangedChannels(live, held);
  const int32_t common = std::min(live ? TbHandleSize(live) : 0, held ? TbHandleSize(held) : 0) / kOutputChannelSize;
  for (int32_t i = 0; i < common; ++i) {
    const Handle from = (static_cast<const OutputChannel*>(TbHandleDeref(live)) + i)->audioData;
    const Handle to = (static_cast<const OutputChannel*>(TbHandleDeref(held)) + i)->audioData;
    MoveRack(from, to);
  }
  if (live != 0) TbHandleUnlock(live);
  gOutputsHandle = held;
  record->outputs = live;
  gPlayEngine.RefreshOutputsPointer();
  return changed;
}

void ExchangeSectionHeader(UndoRecord* record) {
  StoreSelectionInSection();
  Section* live = gCurrentSection;
  auto* snapshot = static_cast<Section*>(record->snapshotSection ? TbHandleDeref(record->snapshotSection) : nullptr);
  if (live == nullptr || snapshot == nullptr) return;
  const uint32_t position = LoadField<uint32_t>(snapshot, kPositionWordOffset);
  Section kept;
  std::memcpy(&kept, live, kSectionHeaderSize);

  uint8_t bytes[kHeaderTail];
  auto* liveTail = reinterpret_cast<uint8_t*>(live) + sizeof(uint16_t);
  auto* snapshotTail = reinterpret_cast<uint8_t*>(snapshot) + sizeof(uint16_t);
  std::memcpy(bytes, liveTail, kHeaderTail);
  std::memcpy(liveTail, snapshotTail, kHeaderTail);
  std::memcpy(snapshotTail, bytes, kHeaderTail);

  StoreField<uint32_t>(snapshot, kPositionWordOffset, position);
  StoreField<uint32_t>(live, kPositionWordOffset, 0);
  std::memcpy(live->playChainNext, kept.playChainNext, sizeof kept.playChainNext);
  std::memcpy(live->conductorPosition, kept.conductorPosition, sizeof kept.conductorPosition);
  std::memcpy(live->subsectionPlayNext, kept.subsectionPlayNext, sizeof kept.subsectionPlayNext);
  ClearSectionRunTimePointers(snapshot);

  // A header without a conductor list (a subsection's) leaves each side
  // its own lists.
  if (live->conductorList == 0) {
    snapshot->conductorList = live->conductorList;
    snapshot->conductorBytesUsed = live->conductorBytesUsed;
    snapshot->markerList = live->markerList;
    snapshot->editorTrackRows = live->editorTrackRows;
    snapshot->secondEditorBlock = live->secondEditorBlock;
    live->conductorList = kept.conductorList;
    live->conductorBytesUsed = kept.conductorBytesUsed;
    live->markerList = kept.markerList;
    live->editorTrackRows = kept.editorTrackRows;
    live->secondEditorBlock = kept.secondEditorBlock;
  }
  NoteConductorListChanged();
  RefreshCurrentTrack();
}
