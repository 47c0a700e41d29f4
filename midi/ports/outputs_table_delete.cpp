// Deleting main outputs and keeping every reference to the outputs table in
// step: the output entries of every track of every section (subsections
// included) and the output index of every audio channel node. Each section
// block is renumbered once, however many references lead to it, and an
// entry that names no output (0xFFFF) is left as it is.
#include <algorithm>
#include <cstring>

#include "core/memory_helpers.h"
#include "midi/ports/midi_settings.h"
#include "midi/ports/outputs_table.h"
#include "model/current_state.h"
#include "model/iterators.h"
#include "model/outputs_table_records.h"
#include "model/plugins_hooks.h"
#include "model/track_outputs.h"
#include "model/track_records.h"
#include "model/windows_hooks.h"
#include "platform/memory.h"

namespace {

// Deletes flagged main outputs and renumbers the references to outputs when some are deleted,
// inserted or moved. Each renumbering call packs its numbers into a struct on the stack and passes
// it as untyped data to two walks, one over the song's tracks and one over the audio channel
// nodes, so a callback must cast to the struct its caller filled. Deletion has a fixed order:
// records are flagged, references are renumbered from those flags, and after that the records are
// closed up. A track entry holds its output index in the high byte.
constexpr uint8_t kDeletionBit = 4;

void StopUsingTable(Track* track) {
  track->playFlags &= uint8_t(~kTrackMultiOutput);
  track->audioFlags &= uint8_t(~kTrackAudioUsesTable);
}

struct DeleteRenumber {
  // Negative: a track on a deleted output stops using the table and keeps a lowered entry. Zero or
  // above: references to a deleted output are cut to "no output".
  int32_t mode;
  bool deleted[kMaxMainOutputs];
  int32_t mainCount;
};

// An index outside the counted outputs reads as not deleted, which also keeps a high byte of up to
// 255 inside the array.
bool IsDeleted(const DeleteRenumber* r, int32_t index) {
  return index >= 0 && index < r->mainCount && r->deleted[index];
}

void RenumberTrackForDelete(Track* track, void* data) {
  auto* r = static_cast<DeleteRenumber*>(data);
  if (!TrackUsesOutputsTable(track)) return;
  ForEachTrackOutputEntry(track, [r](Track* t, int32_t i) {
    const uint16_t value = t->outputs[i];
    if (value == kNoOutputEntry) return;
    const int32_t index = value >> 8;
    int32_t lowered = value;
    for (int32_t k = 0; k < index; ++k) {
      // One index step is 256, so the low byte survives. With outputs 1 and 3 deleted, 0x0503
      // becomes 0x0303.
      if (IsDeleted(r, k)) lowered = std::max(lowered - 256, 0);
    }
    if (!IsDeleted(r, index)) {
      t->outputs[i] = uint16_t(lowered);
    } else if (r->mode < 0) {
      StopUsingTable(t);
      t->outputs[i] = uint16_t(lowered);
    } else {
      t->outputs[i] = kNoOutputEntry;
    }
  });
}

int32_t RenumberNodeForDelete(AudioChannelNode* node, void* data) {
  const auto* r = static_cast<const DeleteRenumber*>(data);
  const int16_t index = gPluginHost.GetAudioNodeOutputIndex(node);
  if (index < 0) return 0;
  if (r->mode >= 0 && IsDeleted(r, index)) {
    gPluginHost.SetAudioNodeOutputIndex(node, -1);
    return 0;
  }
  int32_t lowered = index;
  // The loop includes the node's own index, which matters only when that output is deleted: with 1
  // and 3 deleted, 4 becomes 2 and 3 becomes 1.
  for (int32_t k = 0; k <= index; ++k) {
    if (IsDeleted(r, k)) lowered = std::max(lowered - 1, 0);
  }
  gPluginHost.SetAudioNodeOutputIndex(node, int16_t(lowered));
  return 0;
}

struct InsertRenumber {
  int32_t first;
  int32_t count;
  int32_t newIndex;
};

int32_t Inserted(const InsertRenumber* r, int32_t index) {
  // A reference without an output takes newIndex, so a negative newIndex leaves it unassigned.
  if (index < 0) return r->newIndex;
  // With first 2 and count 3, index 1 stays and 2 becomes 5; results stop at the last permitted
  // index.
  return index >= r->first ? std::min(index + r->count, kMaxMainOutputs - 1) : index;
}

void RenumberTrackForInsert(Track* track, void* data) {
  const auto* r = static_cast<const InsertRenumber*>(data);
  if (!TrackUsesOutputsTable(track)) return;
  ForEachTrackOutputEntry(track, [r](Track* t, int32_t i) {
    const int32_t index = t->outputs[i] == kNoOutputEntry ? -1 : t->outputs[i] >> 8;
    const int32_t moved = Inserted(r, index);
    t->outputs[i] = moved < 0 ? kNoOutputEntry : uint16_t(moved << 8);
  });
}

int32_t RenumberNodeForInsert(AudioChannelNode* node, void* data) {
  const auto* r = static_cast<const InsertRenumber*>(data);
  gPluginHost.SetAudioNodeOutputIndex(node, int16_t(Inserted(r, gPluginHost.GetAudioNodeOutputIndex(node))));
  return 0;
}

struct MoveRenumber {
  int32_t from;
  int32_t to;
};

// Where an index lands when the record at `from` moves to `to`: the moved
// one at `to`, those it passed one step towards its old place.
int32_t Moved(const MoveRenumber* r, int32_t index) {
  if (index == r->from) return r->to;
  // Moving 1 to 4 turns 2, 3, 4 into 1, 2, 3; moving 4 to 1 turns 1, 2, 3 into 2, 3, 4.
  if (r->from < r->to && index > r->from && index <= r->to) return index - 1;
  if (r->to < r->from && index >= r->to && index < r->from) return index + 1;
  return index;
}

void RenumberTrackForMove(Track* track, void* data) {
  const auto* r = static_cast<const MoveRenumber*>(data);
  if (!TrackUsesOutputsTable(track)) return;
  ForEachTrackOutputEntry(track, [r](Track* t, int32_t i) {
    if (t->outputs[i] == kNoOutputEntry) return;
    t->outputs[i] = uint16_t(Moved(r, t->outputs[i] >> 8) << 8);
  });
}

int32_t RenumberNodeForMove(AudioChannelNode* node, void* data) {
  const auto* r = static_cast<const MoveRenumber*>(data);
  const int16_t index = gPluginHost.GetAudioNodeOutputIndex(node);
  if (index >= 0) gPluginHost.SetAudioNodeOutputIndex(node, int16_t(Moved(r, index)));
  return 0;
}

bool HasVanishedSynth(int32_t type, int32_t port) {
  // The type is tested first, so the host is asked only about soft synths and other devices never
  // count as vanished.
  return type == kDeviceTypeSoftSynth && gPluginHost.FindSynthPortById(port, 0) == nullptr;
}

void MoveTrackOffVanishedSynth(Track* track, void*) {
  int32_t port = 0;
  int32_t type = 0;
  int32_t channel = 0;
  GetTrackOutput(0, &port, &type, &channel, track);
  if (!HasVanishedSynth(type, port)) return;
  if (IsTrackAudioCapable()) {
    gWindows.AssignOutputToTrack(track, gDefaultDeviceType, 0, false);
  } else {
    StopUsingTable(track);
    track->deviceType = kDeviceTypeOff;
  }
}

}  // namespace

int32_t CountFlaggedOutputs(int32_t n) {
  int32_t count = 0;
  for (int32_t i = 0; i < gMainOutputCount; ++i) {
    const OutputChannel* record = GetOutputRecord(i);
    // The argument is a bit number, not a mask: 4 tests 0x10.
    if (record != nullptr && (record->flags & (1u << n))) ++count;
  }
  return count;
}

void RenumberOutputsForDelete(int32_t mode, int32_t bit) {
  DeleteRenumber r{};
  r.mode = mode;
  // Capped at the size of the deleted array, which the loop below fills.
  r.mainCount = std::min(gMainOutputCount, kMaxMainOutputs);
  for (int32_t i = 0; i < r.mainCount; ++i) {
    const OutputChannel* record = GetOutputRecord(i);
    // The flags are copied before either walk, so both work from the same picture of the table.
    // The records must still be in their old places here.
    r.deleted[i] = record != nullptr && (record->flags & (1u << bit));
  }
  ForEachSongTrack(RenumberTrackForDelete, &r);
  gPluginHost.ForEachAudioChannelNode(RenumberNodeForDelete, &r);
}

void RenumberOutputsForInsert(int32_t first, int32_t count, int32_t newIndex) {
  InsertRenumber r{first, count, newIndex};
  ForEachSongTrack(RenumberTrackForInsert, &r);
  gPluginHost.ForEachAudioChannelNode(RenumberNodeForInsert, &r);
}

void RenumberOutputsForMove(int32_t from, int32_t to) {
  MoveRenumber r{from, to};
  ForEachSongTrack(RenumberTrackForMove, &r);
  gPluginHost.ForEachAudioChannelNode(RenumberNodeForMove, &r);
  // The group links hold index + 1.
  for (int32_t i = 0; i < gMainOutputCount; ++i) {
    OutputChannel* record = GetOutputRecord(i);
    if (record == nullptr) break;
    for (uint8_t* link : {&record->groupPrevious, &record->groupNext}) {
      // A link of 0 means none and is kept. When output 1 moves to 4, a link of 2 becomes 5.
      if (*link != 0 && *link <= gMainOutputCount) *link = uint8_t(Moved(&r, *link - 1) + 1);
    }
  }
}

void DeleteFlaggedOutputs(int32_t bit) {
  if (CountFlaggedOutputs(bit) == 0) return;
  // Must come before the records are closed up, since it reads the flags at their old indexes.
  RenumberOutputsForDelete(-1, bit);
  const int32_t records = OutputRecordCount();
  const uint8_t mask = uint8_t(1u << bit);
  int32_t kept = 0;
  for (int32_t i = 0; i < records; ++i) {
    OutputChannel* record = &gOutputs[i];
    // Only main outputs can be dropped; records after them are kept and slide down. With four main
    // outputs, 1 and 3 flagged, and six records, the order left is 0, 2, 4, 5.
    if (i < gMainOutputCount && (record->flags & mask)) {
      // The record's handles are freed while it is still intact, because a later record may be
      // copied over it.
      FreeChannelHandles(record);
      continue;
    }
    if (kept != i) std::memmove(&gOutputs[kept], record, sizeof(OutputChannel));
    ++kept;
  }
  TbHandleUnlock(gOutputsHandle);
  SetHandleSizeChecked(gOutputsHandle, kept * kOutputChannelSize);
  // Resizing can move the block, so the pointer to the records has to be fetched again before
  // further use.
  RefreshOutputsPointer();
  if (gCurrentOutputIndex >= gMainOutputCount) gCurrentOutputIndex = 0;
  gWindows.RefreshMixerLayout();
}

void MarkSynthOutputs(int32_t port) {
  for (int32_t i = 0; i < gMainOutputCount; ++i) {
    OutputChannel* record = GetOutputRecord(i);
    if (record == nullptr) break;
    // Port 0 selects every soft synth output. Only slot 0 of the record is examined.
    const bool marked = record->slotType[0] == kDeviceTypeSoftSynth && (port == 0 || record->slotPort[0] == port);
    // Outputs that don't match lose the mark, so one left from an earlier call cannot get them
    // deleted.
    record->flags = uint8_t(marked ? record->flags | kOutputMarkedForDeletion
                                   : record->flags & ~kOutputMarkedForDeletion);
  }
}

void RemoveVanishedSynthOutputs() {
  // Tracks are moved first, while the records their outputs may resolve through still exist.
  ForEachSongTrack(MoveTrackOffVanishedSynth, nullptr);
  for (int32_t i = 0; i < gMainOutputCount; ++i) {
    OutputChannel* record = GetOutputRecord(i);
    if (record == nullptr) break;
    const bool vanished = HasVanishedSynth(record->slotType[0], record->slotPort[0]);
    record->flags = uint8_t(vanished ? record->flags | kOutputMarkedForDeletion
                                     : record->flags & ~kOutputMarkedForDeletion);
  }
  // Deletes by bit number what the loop marked by mask, so kDeletionBit and
  // kOutputMarkedForDeletion must name the same bit.
  DeleteFlaggedOutputs(kDeletionBit);
  // Needed even after the call above, which returns before its own refresh when nothing is
  // flagged.
  gWindows.RefreshMixerLayout();
}
