/*
 * Turns a settings record and the bytes behind its two handles into one self-contained block, and
 * back again. Writing, for the working record as for a track's own copy, goes through
 * WriteSettingsBlock; reading goes through ReadGeneratorBlock, which parses the whole block before
 * it touches gGeneratorSettings. The order is fixed: record, lead data, music code, with the
 * record's handle words telling which of the last two are present. Tracks keep the same swapped
 * form in generatorSettings, so documents and tracks share one reader.
 */
#include "generators/generator_block.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

#include "generators/generator_settings.h"
#include "model/current_state.h"
#include "model/section.h"
#include "platform/bytes.h"
#include "platform/memory.h"
#include "platform/status.h"

namespace {

constexpr int32_t kBlockLengthBytes = 4;
constexpr Handle kNestedBlockFollows = 1;

// The highest byte goes first whatever the machine's own order: 328 comes out as 00 00 01 48.
void AppendBE32(std::vector<uint8_t>* out, uint32_t v) {
  for (int32_t shift = 24; shift >= 0; shift -= 8) out->push_back(uint8_t(v >> shift));
}

Handle LeadDataOf(const GeneratorSettings& s) { return LoadField<Handle>(&s, kGeneratorLeadDataOffset); }

}  // namespace

void AppendGeneratorHandleBlock(std::vector<uint8_t>* out, Handle h) {
  // A handle of 0 and an empty handle both come out as four zero bytes, and both are read back as
  // 0.
  const int32_t size = h != 0 ? TbHandleSize(h) : 0;
  AppendBE32(out, uint32_t(size));
  if (size > 0) {
    const auto* p = static_cast<const uint8_t*>(TbHandleDeref(h));
    out->insert(out->end(), p, p + size);
  }
}

// After a failure *at may already stand past the length word, so callers give up the whole parse
// instead of trying again from there.
bool TakeGeneratorNestedBlock(const uint8_t* bytes, int32_t size, int32_t* at, Handle* out) {
  *out = 0;
  if (size - *at < kBlockLengthBytes) return false;
  const uint32_t length = ReadBE32(bytes + *at);
  *at += kBlockLengthBytes;
  // At least zero bytes remain here, so the unsigned comparison also refuses a huge length such as
  // 0xFFFFFFFF, which as a signed number would be -1.
  if (length > uint32_t(size - *at)) return false;
  if (length > 0 && TbHandleFromBytes(bytes + *at, out, int32_t(length)) != noErr) return false;
  *at += int32_t(length);
  return true;
}

std::vector<uint8_t> GeneratorRecordBytes(GeneratorSettings record, bool swap) {
  // The record came by value, so the version and the handle words change in this copy alone and
  // the caller keeps its live handles.
  record.version = kGeneratorSettingsVersion;
  // The file holds no handle: a word of 1 says the block follows.
  StoreField<Handle>(&record, kGeneratorLeadDataOffset, Handle(LeadDataOf(record) != 0 ? kNestedBlockFollows : 0));
  record.musicCode = record.musicCode != 0 ? kNestedBlockFollows : 0;
  auto* bytes = reinterpret_cast<uint8_t*>(&record);
  // Swapping comes last: the lines above work on native fields, and the two handle words must be
  // swapped with the rest.
  if (swap) SwapGeneratorSettings(bytes, kGeneratorSettingsSize, true);
  return {bytes, bytes + kGeneratorSettingsSize};
}

namespace {

// A settings record as a block: the record, then the blocks its handles
// hold.
Handle WriteSettingsBlock(const GeneratorSettings& record, bool swap) {
  // The handles are taken from the record itself, since the bytes made below hold just 1 or 0 in
  // their place.
  const Handle leadData = LeadDataOf(record);
  const Handle musicCode = record.musicCode;
  const std::vector<uint8_t> fields = GeneratorRecordBytes(record, swap);
  std::vector<uint8_t> out;
  // This length covers the record alone. A reader adds it to its position to find the first nested
  // block.
  AppendBE32(&out, uint32_t(kGeneratorSettingsSize));
  out.insert(out.end(), fields.begin(), fields.end());
  // The record's handle words say which blocks follow.
  if (leadData != 0) AppendGeneratorHandleBlock(&out, leadData);
  if (musicCode != 0) AppendGeneratorHandleBlock(&out, musicCode);
  Handle h = 0;
  if (TbHandleFromBytes(out.data(), &h, int32_t(out.size())) != noErr) return 0;
  return h;
}

// The music-code block a track's carried settings hold (after the record
// and the lead-data block its word at 86 announces), as a new handle; 0 for
// none. False when a count runs past the bytes or memory fails.
bool TrackMusicCode(Handle carried, Handle* out) {
  *out = 0;
  const int32_t size = TbHandleSize(carried);
  const auto* bytes = static_cast<const uint8_t*>(TbHandleDeref(carried));
  if (size < kBlockLengthBytes) return false;
  const uint32_t length = ReadBE32(bytes);
  if (length > uint32_t(size - kBlockLengthBytes)) return false;
  const int32_t recordSize = int32_t(length);
  const uint8_t* record = bytes + kBlockLengthBytes;
  // A track's shorter record reads as if padded with zeros.
  auto wordAt = [&](int32_t offset) {
    // With the music-code word at 320, a record of 300 bytes gives 0 because 324 is past its end,
    // so it announces no music code.
    return offset + kBlockLengthBytes <= recordSize ? ReadBE32(record + offset) : 0u;
  };
  int32_t at = kBlockLengthBytes + recordSize;
  Handle lead = 0;
  if (wordAt(kGeneratorLeadDataOffset) != 0) {
    // The lead data is taken just to move at past it to the music code; the copy is thrown away.
    if (!TakeGeneratorNestedBlock(bytes, size, &at, &lead)) return false;
    if (lead != 0) TbHandleDispose(lead);
  }
  if (wordAt(int32_t(offsetof(GeneratorSettings, musicCode))) == 0) return true;
  return TakeGeneratorNestedBlock(bytes, size, &at, out);
}

}  // namespace

Handle WriteGeneratorBlock(bool swap) { return WriteSettingsBlock(gGeneratorSettings, swap); }

OSErr ReadGeneratorBlock(const uint8_t* bytes, int32_t size) {
  if (bytes == nullptr || size < kBlockLengthBytes) return kErrRecordBadSize;
  const uint32_t length = ReadBE32(bytes);
  int32_t at = kBlockLengthBytes;
  if (length > uint32_t(size - at) || length < sizeof(uint16_t)) return kErrRecordBadSize;
  // A shorter record (an older version) reads as if padded with zeros.
  std::vector<uint8_t> stored(bytes + at, bytes + at + length);
  at += int32_t(length);
  SwapGeneratorSettings(stored.data(), int32_t(stored.size()), false);
  // The zeroed struct supplies the missing tail of a shorter record, and the copy length drops the
  // tail of a longer one.
  GeneratorSettings record{};
  std::memcpy(&record, stored.data(), std::min<size_t>(stored.size(), sizeof record));
  const int32_t recordSize = int32_t(stored.size());
  Handle leadData = 0, musicCode = 0;
  bool ok = true;
  if (recordSize >= kGeneratorLeadDataFrom && LeadDataOf(record) != 0) {
    ok = TakeGeneratorNestedBlock(bytes, size, &at, &leadData);
  }
  if (ok && recordSize > int32_t(offsetof(GeneratorSettings, musicCode)) && record.musicCode != 0) {
    ok = TakeGeneratorNestedBlock(bytes, size, &at, &musicCode);
  }
  if (!ok) {
    // The lead data may have been taken before the music code failed, so whatever was built is
    // released here.
    if (leadData != 0) TbHandleDispose(leadData);
    if (musicCode != 0) TbHandleDispose(musicCode);
    return kErrRecordBadSize;
  }
  const uint16_t version = record.version;
  // No refusal follows this point, so the working record's old handles can go and the new ones
  // move in.
  if (LeadDataOf(gGeneratorSettings) != 0) TbHandleDispose(LeadDataOf(gGeneratorSettings));
  if (gGeneratorSettings.musicCode != 0) TbHandleDispose(gGeneratorSettings.musicCode);
  // The words from the file were mere flags; the handles just built replace them, and the working
  // record now owns both.
  StoreField<Handle>(&record, kGeneratorLeadDataOffset, leadData);
  record.musicCode = musicCode;
  gGeneratorSettings = record;
  UpgradeGeneratorSettings(version);
  return noErr;
}

OSErr BuildGeneratorBlock(Handle* out) {
  const Handle block = WriteGeneratorBlock(true);
  if (block == 0) return kErrMemFull;
  // The old block goes after the new one exists, so a failed build leaves *out as it was. *out
  // must start as 0 or a live handle.
  if (*out != 0) TbHandleDispose(*out);
  *out = block;
  return noErr;
}

OSErr TakeGeneratorBlock(Handle* block) {
  if (*block == 0) return noErr;
  const OSErr status =
      ReadGeneratorBlock(static_cast<const uint8_t*>(TbHandleDeref(*block)), TbHandleSize(*block));
  // The block is used up even when it was refused.
  TbHandleDispose(*block);
  *block = 0;
  return status;
}

OSErr SyncTrackGeneratorSettings(bool load) {
  Track* track = gCurrentTrack;
  // The stand-in track of a section without tracks keeps no settings.
  if (track == nullptr || track == &gDummyTrack) return noErr;
  const Handle own = track->generatorSettings;
  if (load) {
    if (own == 0) {
      gGeneratorSettings.linkFlag = 0;
      return noErr;
    }
    return ReadGeneratorBlock(static_cast<const uint8_t*>(TbHandleDeref(own)), TbHandleSize(own));
  }
  // This is a shallow copy: its lead-data handle still belongs to the working record and must not
  // be disposed here.
  GeneratorSettings record = gGeneratorSettings;
  Handle musicCode = 0;
  if (own == 0) {
    // A new record is the working one, not linked.
    record.linkFlag = 0;
  } else {
    // The track keeps its own music code.
    if (!TrackMusicCode(own, &musicCode)) return kErrRecordBadSize;
    record.musicCode = musicCode;
  }
  const Handle block = WriteSettingsBlock(record, true);
  // The music code was a temporary copy, and its bytes are in the new block by now.
  if (musicCode != 0) TbHandleDispose(musicCode);
  if (block == 0) return kErrMemFull;
  if (own != 0) TbHandleDispose(own);
  track->generatorSettings = block;
  return noErr;
}

OSErr GiveTrackGeneratorSettings(Track* track) {
  if (track == nullptr || track->generatorSettings != 0) return noErr;
  GeneratorSettings record = gGeneratorSettings;
  record.linkFlag = 0;
  // Cleared in the copy alone; the working record keeps its music code.
  record.musicCode = 0;
  const Handle block = WriteSettingsBlock(record, true);
  if (block == 0) return kErrMemFull;
  track->generatorSettings = block;
  return noErr;
}
