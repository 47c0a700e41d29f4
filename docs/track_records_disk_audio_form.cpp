// AudioChannelData in its document record form. While a record is read its
// handle words hold only blocks already read (presence words from the file
// are taken aside first), so releasing a half-read record is always safe.
#include "docs/track_records_disk_audio_form.h"

#include <cstring>

#include "docs/document_read_bounds.h"
#include "docs/document_write_steps.h"
#include "docs/file_layer.h"
#include "docs/file_stream.h"
#include "docs/opaque_blocks.h"
#include "docs/track_records_disk_audio.h"
#include "model/document_header.h"
#include "model/plugins_hooks.h"
#include "model/region_table.h"
#include "model/track_outputs_audio.h"
#include "platform/bytes.h"
#include "platform/memory.h"

namespace {
// Saves and loads one audio channel record together with the blocks it owns. The writer works on a
// byte copy in which handles become presence words, then sends the record, the overview alias
// block, the region table, the rack and the automation list. The reader takes the blocks in that
// same order, guided by the presence words, so a change of order must be made on both sides. It
// also brings older versions to the current form, and hands the record to the caller's slot only
// after the final check.
constexpr int32_t kFixedRate = 82;       // 16.16 sample rate of kind 1
constexpr int32_t kOverviewLink = 142;   // run time: the engine node
constexpr float kDefaultSampleRate = 44100.0f;
constexpr uint8_t kFlagRunTime = 0x40;
constexpr uint8_t kFlagsRack = 0x70;
constexpr uint16_t kRacksFrom = 887;
constexpr uint16_t kFixedRateTrustedFrom = 1344;
constexpr uint16_t kAutomationStoredAfter = 888;
constexpr uint16_t kInsertedBytesFrom = 880;
constexpr int32_t kInsertedBytesAt = 48;
constexpr int32_t kInsertedBytes = 22;

// A damaged rate must not reach an out-of-range float conversion.
uint32_t FixedFromRate(float rate) {
  // Zero, negative and NaN rates and those of 65536 or more give 0; NaN fails both comparisons.
  // 44100 gives 2890137600 (0xAC440000), which still fits 32 unsigned bits.
  return rate > 0.0f && rate < 65536.0f ? uint32_t(rate * 65536.0f) : 0;
}

Handle HandleAt(const uint8_t* data, int32_t offset) { return LoadField<Handle>(data, size_t(offset)); }
// Dereferences the record on each call, so a caller needs no pointer held across the read that
// produced the value.
void SetHandleAt(Handle data, int32_t offset, Handle value) {
  StoreField<Handle>(TbHandleDeref(data), size_t(offset), value);
}

// The document form of a live rack, made for one write.
struct LiveRackForm {
  Handle form = 0;
  LiveRackForm() = default;
  LiveRackForm(const LiveRackForm&) = delete;
  LiveRackForm& operator=(const LiveRackForm&) = delete;
  // Frees the form on each way out of the writer, early error returns included. Copying is deleted
  // because two owners would dispose of the same handle.
  ~LiveRackForm() {
    if (form != 0) TbHandleDispose(form);
  }
};

// Only for a record whose handle words are zero or blocks already attached, since the release
// follows them. A block read but not yet attached must be disposed of by the caller first.
OSErr Fail(Handle* data, OSErr code) {
  ReleaseAudioData(data);
  return NoteDocumentDamage(code);
}
}  // namespace

OSErr WriteAudioChannelData(Handle data, int32_t kind) {
  std::vector<uint8_t> record = HandleBytes(data);
  if (record.size() != size_t(kAudioDataSize)) return kErrRecordBadSize;
  // A live rack is written in the form a stored one keeps.
  LiveRackForm liveRack;
  // No rack bit set and a nonzero slot means a live rack, which the plug-in host must first turn
  // into a block.
  if ((record[kAudioDataFlags] & kAudioDataRackBits) == 0 && LoadField<uint64_t>(record.data(), kAudioDataRack) != 0) {
    // A rack that cannot be written fails the save: the song on disk stays
    // as it was rather than lose the rack.
    const OSErr status = gPluginHost.SaveRackForDocument(data, &liveRack.form);
    if (status != noErr) {
      // An earlier file error is kept; the rack's status is recorded only when there is none.
      if (gFileError == noErr) gFileError = status;
      return status;
    }
  }
  // Taken before the slot and the flag bits are cleared below, as both are needed to tell a stored
  // rack from a live one.
  const Handle rack =
      (record[kAudioDataFlags] & kAudioDataSavedRack) ? HandleAt(record.data(), kAudioDataRack) : liveRack.form;
  for (int32_t offset : {kAudioDataOverviewAlias, kAudioDataRegions, kAudioDataAutomation}) StorePresence(record, offset);
  std::memset(record.data() + kAudioDataOverview, 0, 8);
  std::memset(record.data() + kAudioDataRack, 0, 16);  // the rack slot and the engine link
  // Whether a rack is live or still stored is this run's state: the file
  // holds every rack in one form.
  record[kAudioDataFlags] &= uint8_t(~kAudioDataRackBits);
  StoreField<uint32_t>(record.data(), kAudioDataRack, PresenceWord(rack));
  SwapAudioChannelData(record.data(), kind);
  if (WriteBlockBytes(record) != noErr) return WriteStatus();

  // The copy now holds presence words in file order, so the handles of the blocks to write come
  // from the live record.
  const uint8_t* live = static_cast<const uint8_t*>(TbHandleDeref(data));
  if (WriteHandleBlock(HandleAt(live, kAudioDataOverviewAlias)) != noErr) return WriteStatus();
  if (const Handle table = HandleAt(live, kAudioDataRegions)) {
    std::vector<uint8_t> regions = HandleBytes(table);
    // Run-time state is cleared in the copied table only; the regions in memory keep their file
    // references.
    for (size_t at = 0; at + kRegionSize <= regions.size(); at += kRegionSize) {
      StoreField<uint32_t>(regions.data(), at + kRegionFileRef, 0);  // a run-time reference
      ForgetRegionRunState(regions.data() + at);
    }
    SwapAudioRegions(regions.data(), int32_t(regions.size()));
    if (WriteBlockBytes(regions) != noErr) return WriteStatus();
  }
  if (WriteCarriedBytes(rack) != noErr) return WriteStatus();
  live = static_cast<const uint8_t*>(TbHandleDeref(data));
  if (const Handle automation = HandleAt(live, kAudioDataAutomation)) {
    std::vector<uint8_t> list = HandleBytes(automation);
    SwapAutomationList(list.data(), int32_t(list.size()));
    WriteBlockBytes(list);
  }
  return WriteStatus();
}

OSErr ReadAudioChannelData(uint16_t version, Handle* slot, int32_t kind, bool firstTrackSlot, int32_t fileCount) {
  // The slot is emptied at once, so each failure below leaves the caller with 0 and not with a
  // presence word that looks like a handle.
  const uint32_t presence = *slot;
  *slot = 0;
  if (presence == 0) return noErr;
  Handle data = ReadPresentBlock(presence);
  if (data == 0) return gFileError;
  // The gap is filled before widening, which accepts only 68, 70 or 158 bytes: a stored record of
  // 48 bytes becomes 70, one of 136 becomes 158.
  if (firstTrackSlot && version < kInsertedBytesFrom) {
    if (TbHandleSize(data) < kInsertedBytesAt ||
        InsertZeroedBytes(data, kInsertedBytesAt, kInsertedBytes) != noErr) {
      TbHandleDispose(data);
      return NoteDocumentDamage(kErrAudioDataSize);
    }
  }
  const OSErr widened = WidenAudioChannelData(data, kind);
  if (widened != noErr) {
    // Disposed of directly and not through Fail: the handle words still hold the file's presence
    // words, which a release would take for handles.
    TbHandleDispose(data);
    return NoteDocumentDamage(widened);
  }
  auto* bytes = static_cast<uint8_t*>(TbHandleDeref(data));
  SwapAudioChannelData(bytes, kind);
  // These four words are flags from the file, not handles. They are read after the swap and kept
  // in locals while the fields themselves are zeroed.
  const uint32_t overviewAlias = HandleAt(bytes, kAudioDataOverviewAlias);
  const uint32_t regions = HandleAt(bytes, kAudioDataRegions);
  const uint32_t rack = HandleAt(bytes, kAudioDataRack);
  const uint32_t automation = HandleAt(bytes, kAudioDataAutomation);
  for (int32_t offset : {kAudioDataOverviewAlias, kAudioDataOverview, kAudioDataRegions, kAudioDataAutomation}) {
    StoreField<Handle>(bytes, size_t(offset), 0);
  }
  std::memset(bytes + kAudioDataRack, 0, 8);
  StoreField<uint32_t>(bytes, kOverviewLink, 0);
  // The mask comes to 0x70, so bits 4 to 6 from the file are dropped. The saved-rack flag is set
  // further down, once a rack has been read and attached.
  bytes[kAudioDataFlags] &= uint8_t(~(kFlagRunTime | kFlagsRack));
  if (LoadField<float>(bytes, kAudioDataSampleRate) == 0.0f) {
    StoreField<float>(bytes, kAudioDataSampleRate, kDefaultSampleRate);
  }

  if (overviewAlias != 0) {
    const Handle block = ReadPresentBlock(overviewAlias);
    if (block == 0) return Fail(&data, gFileError);
    SetHandleAt(data, kAudioDataOverviewAlias, block);
  }
  if (regions != 0) {
    // The table joins the record only once its file references are
    // cleared: releasing a record walks its regions' references.
    const Handle table = ReadPresentBlock(regions);
    if (table == 0) return Fail(&data, gFileError);
    if (WidenAudioRegions(table, version) != noErr) {
      // The table is not yet part of the record, so Fail would not release it.
      TbHandleDispose(table);
      return Fail(&data, kErrRecordBadSize);
    }
    auto* r = static_cast<uint8_t*>(TbHandleDeref(table));
    const int32_t size = TbHandleSize(table);
    SwapAudioRegions(r, size);
    for (int32_t at = 0; at + kRegionSize <= size; at += kRegionSize) {
      StoreField<Handle>(r, size_t(at + kRegionFileRef), 0);
      ForgetRegionRunState(r + at);
    }
    SetHandleAt(data, kAudioDataRegions, table);
  }
  // In files before 887 a nonzero rack word is ignored and nothing is read for it.
  if (rack != 0 && version >= kRacksFrom) {
    Handle carried = 0;
    if (CarrySavedRack(&carried) != noErr) {
      if (carried) TbHandleDispose(carried);
      return Fail(&data, gFileError);
    }
    SetHandleAt(data, kAudioDataRack, carried);
    // Marks the slot as holding the stored form, which the writer then passes on without asking
    // the plug-in host.
    static_cast<uint8_t*>(TbHandleDeref(data))[kAudioDataFlags] |= kAudioDataSavedRack;
  }
  bytes = static_cast<uint8_t*>(TbHandleDeref(data));
  float rate = LoadField<float>(bytes, kAudioDataSampleRate);
  // A track without a fixed-point rate gets one from the float rate. This must come before the
  // next step, which may derive the float from this field.
  if (kind == kAudioRecordKindTrack && LoadField<uint32_t>(bytes, kFixedRate) == 0) {
    StoreField<uint32_t>(bytes, kFixedRate, FixedFromRate(rate));
  }
  // Before 1344 the fixed-point field decides: 0xAC440000 at 82 gives 44100.0, whatever the float
  // said. From 1344 on a nonzero float stands.
  if (version < kFixedRateTrustedFrom || rate == 0.0f) {
    rate = float(LoadField<uint32_t>(bytes, kFixedRate)) / 65536.0f;
    StoreField<float>(bytes, kAudioDataSampleRate, rate);
  }
  if (version > kAutomationStoredAfter) {
    if (automation != 0) {
      const Handle list = ReadPresentBlock(automation);
      if (list == 0) return Fail(&data, gFileError);
      // Attached before it is checked, unlike the region table, so a failed trim releases the list
      // along with the record. The swap comes first, so the trim sees memory order.
      SetHandleAt(data, kAudioDataAutomation, list);
      SwapAutomationList(TbHandleDeref(list), TbHandleSize(list));
      if (TrimAutomationList(list) != noErr) return Fail(&data, kErrRecordBadSize);
    }
  } else {
    // The presence word is not consulted for these versions. A result of 0 simply leaves the
    // record without automation.
    SetHandleAt(data, kAudioDataAutomation, BuildAutomationFromControllers());
  }
  if (kind == kKindWithShortFields) {
    bytes = static_cast<uint8_t*>(TbHandleDeref(data));
    // Kind 2 has its 16-bit fields at 82 and 84, so the word at 86 lies beyond them; it and the
    // word at 94 are zeroed, not kept from the file.
    StoreField<uint32_t>(bytes, 86, 0);
    StoreField<uint32_t>(bytes, 94, 0);
  }
  // Runs last, on the finished record with its blocks attached, so older files are judged in their
  // converted form.
  if (CheckAudioChannelData(data, fileCount) != RegionFault::kNone) return Fail(&data, kErrRecordBadSize);
  *slot = data;
  return noErr;
}
