// Rack images: their byte order, their document form and the upgrades of
// older images. Whether a field is swapped depends on the field alone,
// never on its value: an image's version says which layout it has.
#include "docs/rack_image.h"

#include <cmath>
#include <cstring>

#include "platform/bytes.h"
#include "platform/memory.h"
#include "platform/status.h"

namespace {

// Header fields that are big-endian in documents.
constexpr int32_t kHeaderWords[] = {0, 4, 8, 12, 16, 20, 24, 28, 32, kRackVersion, kRackStereoMask};
constexpr int32_t kHeaderShorts[] = {kRackDry};
// Record fields that are big-endian in documents (the words at 12 and 36
// stay in host order, the handles are presence words).
constexpr int32_t kRecordWords[] = {kRecordUniqueId,  kRecordParameterCount, kRecordPage,
                                    kRecordOptions,   kRecordProgram,        kRecordChunkSize,
                                    kRecordOutputPort, kRecordVendorVersion, kRecordOutputKind,
                                    kRecordLaneParameter};
constexpr int32_t kRecordShorts[] = {kRecordEditorTopLeft, kRecordEditorTopLeft + 2, kRecordMidiOptions,
                                     kRecordEditorState,   kRecordTypeMask,          kRecordChannelMask,
                                     kRecordEditorBottomRight, kRecordEditorBottomRight + 2};

constexpr uint32_t kProgramNameMark = 1;

int64_t RecordSizeFrom(uint32_t parameters, uint32_t chunk, int64_t fixed) {
  return fixed + 4 * int64_t(parameters) + int64_t(chunk);
}

// The header and record layouts of a stored image of that version.
int32_t StoredHeaderSize(uint32_t version) { return version < 3 ? kRackOldHeaderSize : kRackHeaderSize; }
int32_t StoredRecordFixedSize(uint32_t version) { return version <= 1 ? kRecordOldestFixedSize : kRecordFixedSize; }

void SwapRecord(uint8_t* record, bool toDocument, uint16_t documentVersion) {
  // The parameter count is read in memory order: before a swap to the
  // document, after one from it.
  if (toDocument) {
    const uint32_t parameters = LoadField<uint32_t>(record, kRecordParameterCount);
    for (uint32_t p = 0; p < parameters; ++p) SwapField32(record, kRecordFixedSize + 4 * size_t(p));
  }
  for (int32_t at : kRecordWords) SwapField32(record, size_t(at));
  for (int32_t at : kRecordShorts) SwapField16(record, size_t(at));
  if (!toDocument) {
    const uint32_t parameters = LoadField<uint32_t>(record, kRecordParameterCount);
    for (uint32_t p = 0; p < parameters; ++p) SwapField32(record, kRecordFixedSize + 4 * size_t(p));
    uint32_t options = LoadField<uint32_t>(record, kRecordOptions);
    if (documentVersion <= kRackParametersTrustedFrom && documentVersion != 0) options |= kRecordOptionSkipParameters;
    else options &= ~kRecordOptionSkipParameters;
    StoreField<uint32_t>(record, kRecordOptions, options);
  }
}

// Inserts `count` zero bytes at `at` of the block.
void InsertZeros(std::vector<uint8_t>* bytes, size_t at, size_t count) {
  bytes->insert(bytes->begin() + std::ptrdiff_t(at), count, uint8_t(0));
}

// Brings a document-order image of an older version to the version 4
// layout (still in document order; the version word is left as stored).
void UpgradeStoredImage(std::vector<uint8_t>* image, uint32_t version) {
  if (version < 3) InsertZeros(image, kRackPinKinds, kRackRoutingBytes);
  const uint32_t records = ReadBE32(image->data() + kRackCount);
  size_t at = kRackHeaderSize;
  for (uint32_t r = 0; r < records; ++r) {
    if (version <= 1) InsertZeros(image, at + kRecordOldestFixedSize, kRecordMidiFilterBytes);
    uint8_t* record = image->data() + at;
    if (version < 4) {
      std::memcpy(record + kRecordAlias, record + kRecordOldAlias, 4);
      std::memcpy(record + kRecordOlderImage, record + kRecordOldOlderImage, 4);
      std::memset(record + kRecordOldAlias, 0, 4);
      std::memset(record + kRecordOldOlderImage, 0, 4);
    }
    at += size_t(RecordSizeFrom(ReadBE32(record + kRecordParameterCount), ReadBE32(record + kRecordChunkSize),
                                kRecordFixedSize));
  }
}

// What an image of an older version gets once it is in memory order: one
// pin carrying the old routing, and MIDI filters that let everything pass
// where the version had none.
void SettleUpgradedImage(uint8_t* image, const std::vector<int32_t>& records, uint32_t version) {
  if (version < 3) {
    image[kRackPinKinds] = image[kRackOldRouting];
    image[kRackPinChannels] = image[kRackOldRouting + 1];
    image[kRackPinExtras] = image[kRackOldRouting + 2];
    std::memset(image + kRackOldRouting, 0, 3);
    image[kRackPinCount] = 1;
    StoreField<uint32_t>(image, kRackStereoMask, 1);
  }
  for (int32_t at : records) {
    uint8_t* record = image + at;
    // No image before version 4 kept a lane's parameter.
    if (version < kRackImageVersion) StoreField<int32_t>(record, kRecordLaneParameter, 0);
    if (version < 1) StoreField<int16_t>(record, kRecordTypeMask, -1);
    if (version < 2) StoreField<int16_t>(record, kRecordChannelMask, -1);
    if (LoadField<int16_t>(record, kRecordTypeMask) == -1) {
      std::memset(record + kRecordControllerMask, 0xFF, kRecordControllerBytes);
      StoreField<int16_t>(record, kRecordChannelMask, -1);
    }
  }
  StoreField<uint32_t>(image, kRackVersion, kRackImageVersion);
}

// Parameter values a document stored unusably are left out of the image:
// the restore keeps the plug-in's own, and no later save writes them as if
// they were values.
void DropUntrustedParameters(std::vector<uint8_t>* image, std::vector<int32_t>* records) {
  for (size_t r = records->size(); r-- > 0;) {
    uint8_t* record = image->data() + (*records)[r];
    if ((LoadField<uint32_t>(record, kRecordOptions) & kRecordOptionSkipParameters) == 0) continue;
    const size_t bytes = 4 * size_t(LoadField<uint32_t>(record, kRecordParameterCount));
    StoreField<uint32_t>(record, kRecordParameterCount, 0);
    const auto from = image->begin() + std::ptrdiff_t((*records)[r] + kRecordFixedSize);
    image->erase(from, from + std::ptrdiff_t(bytes));
  }
  RackRecordOffsets(image->data(), int32_t(image->size()), records);
}

// The fields of a memory-order image that no rack can hold.
bool ImageFieldsHold(const uint8_t* image, const std::vector<int32_t>& records) {
  if (image[kRackPinCount] > kRackPins || LoadField<uint16_t>(image, kRackDry) > kRackDryUnity) return false;
  for (int32_t at : records) {
    const uint32_t parameters = LoadField<uint32_t>(image + at, kRecordParameterCount);
    for (uint32_t p = 0; p < parameters; ++p) {
      const float value = LoadField<float>(image + at, kRecordFixedSize + 4 * size_t(p));
      if (!(value >= 0.0f && value <= 1.0f)) return false;
    }
  }
  return true;
}

bool ProgramNameRecordHolds(const std::vector<uint8_t>& block) {
  return block.size() == size_t(kProgramNameRecordSize) && ReadBE32(block.data()) == kProgramNameMark &&
         block[kProgramNameAt] <= kLongestProgramName;
}

// A reader over the document form: framed blocks one after another.
struct FormReader {
  const uint8_t* bytes;
  int32_t size;
  int32_t at = 0;
  bool Block(std::vector<uint8_t>* block) {
    if (size - at < 4) return false;
    const uint32_t count = ReadBE32(bytes + at);
    if (count > uint32_t(size - at - 4)) return false;
    block->assign(bytes + at + 4, bytes + at + 4 + count);
    at += 4 + int32_t(count);
    return true;
  }
};

void AppendBlock(std::vector<uint8_t>* form, const uint8_t* bytes, int32_t count) {
  uint8_t word[4];
  WriteBE32(word, uint32_t(count));
  form->insert(form->end(), word, word + 4);
  if (count > 0) form->insert(form->end(), bytes, bytes + count);
}

void DisposeRecordHandles(uint8_t* image, const std::vector<int32_t>& records) {
  for (int32_t at : records) {
    for (int32_t field : kRecordHandles) {
      const Handle h = LoadField<Handle>(image + at, size_t(field));
      if (h != 0) TbHandleDispose(h);
      StoreField<Handle>(image + at, size_t(field), 0);
    }
  }
}

}  // namespace

int32_t LaneParameterToRecord(int32_t parameter) { return parameter >= 0 ? parameter + 1 : parameter; }

bool LaneParameterFromRecord(int32_t stored, int32_t* parameter) {
  if (stored == 0) return false;
  *parameter = stored > 0 ? stored - 1 : stored;
  return true;
}

int64_t RackRecordSize(const uint8_t* record) {
  return RecordSizeFrom(LoadField<uint32_t>(record, kRecordParameterCount), LoadField<uint32_t>(record, kRecordChunkSize),
                        kRecordFixedSize);
}

bool RackRecordOffsets(const uint8_t* image, int32_t size, std::vector<int32_t>* offsets) {
  offsets->clear();
  if (image == nullptr || size < kRackHeaderSize) return false;
  const uint32_t records = LoadField<uint32_t>(image, kRackCount);
  int64_t at = kRackHeaderSize;
  for (uint32_t r = 0; r < records; ++r) {
    if (at + kRecordFixedSize > size) return false;
    const int64_t recordSize = RackRecordSize(image + at);
    if (recordSize > size - at) return false;
    offsets->push_back(int32_t(at));
    at += recordSize;
  }
  return true;
}

void SwapRackImage(uint8_t* image, int32_t size, bool toDocument, uint16_t documentVersion) {
  std::vector<int32_t> records;
  // The walk reads sizes in memory order: before a swap to the document.
  if (toDocument) RackRecordOffsets(image, size, &records);
  for (int32_t at : kHeaderWords) SwapField32(image, size_t(at));
  for (int32_t at : kHeaderShorts) SwapField16(image, size_t(at));
  if (toDocument) {
    for (int32_t at : records) SwapRecord(image + at, true, documentVersion);
    return;
  }
  // From the document the count and each record's sizes become readable
  // one record at a time.
  const uint32_t count = LoadField<uint32_t>(image, kRackCount);
  int64_t at = kRackHeaderSize;
  for (uint32_t r = 0; r < count && at + kRecordFixedSize <= size; ++r) {
    SwapRecord(image + at, false, documentVersion);
    const int64_t recordSize = RackRecordSize(image + at);
    if (recordSize > size - at) break;
    at += recordSize;
  }
}

OSErr WalkStoredRackImage(const uint8_t* bytes, int32_t size, StoredRackImage* walk) {
  *walk = {};
  if (bytes == nullptr || size < kRackVersion + 4) return kErrRecordBadSize;
  walk->version = ReadBE32(bytes + kRackVersion);
  if (walk->version > kRackImageVersion) return kErrRecordBadSize;
  const int64_t fixed = StoredRecordFixedSize(walk->version);
  const uint32_t records = ReadBE32(bytes + kRackCount);
  int64_t at = StoredHeaderSize(walk->version);
  if (at > size) return kErrRecordBadSize;
  for (uint32_t r = 0; r < records; ++r) {
    if (at + fixed > size) return kErrRecordBadSize;
    const uint8_t* record = bytes + at;
    const int64_t recordSize =
        RecordSizeFrom(ReadBE32(record + kRecordParameterCount), ReadBE32(record + kRecordChunkSize), fixed);
    if (recordSize > size - at) return kErrRecordBadSize;
    const bool old = walk->version < 4;
    walk->presence.push_back(ReadBE32(record + (old ? kRecordOldAlias : kRecordAlias)));
    walk->presence.push_back(ReadBE32(record + (old ? kRecordOldOlderImage : kRecordOlderImage)));
    walk->presence.push_back(walk->version <= 1 ? 0 : ReadBE32(record + kRecordProgramName));
    at += recordSize;
  }
  return noErr;
}

OSErr WriteRackBlock(Handle image, std::vector<uint8_t>* form) {
  form->clear();
  int32_t size = 0;
  const auto* live = static_cast<const uint8_t*>(TbHandleDerefSized(image, &size));
  std::vector<int32_t> records;
  if (live == nullptr || !RackRecordOffsets(live, size, &records)) return kErrRecordBadSize;
  std::vector<uint8_t> stored(live, live + size);
  StoreField<uint32_t>(stored.data(), kRackVersion, kRackImageVersion);
  for (int32_t at : records) {
    for (int32_t field : kRecordHandles) {
      const Handle h = LoadField<Handle>(stored.data() + at, size_t(field));
      const bool written = h != 0 && field != kRecordOlderImage;
      StoreField<uint32_t>(stored.data() + at, size_t(field), 0);
      if (written) WriteBE32(stored.data() + at + field, 1);
    }
  }
  SwapRackImage(stored.data(), size, true, 0);
  AppendBlock(form, stored.data(), size);
  for (int32_t at : records) {
    for (int32_t field : kRecordHandles) {
      const Handle h = LoadField<Handle>(static_cast<const uint8_t*>(TbHandleDeref(image)) + at, size_t(field));
      if (h == 0 || field == kRecordOlderImage) continue;
      int32_t count = 0;
      const auto* bytes = static_cast<const uint8_t*>(TbHandleDerefSized(h, &count));
      if (bytes == nullptr) return kErrRecordBadSize;
      AppendBlock(form, bytes, count);
    }
  }
  return noErr;
}

OSErr ReadRackBlock(const uint8_t* form, int32_t size, uint16_t documentVersion, Handle* image) {
  *image = 0;
  FormReader reader{form, size};
  std::vector<uint8_t> stored;
  StoredRackImage walk;
  if (!reader.Block(&stored) || WalkStoredRackImage(stored.data(), int32_t(stored.size()), &walk) != noErr)
    return kErrRecordBadSize;
  std::vector<std::vector<uint8_t>> blocks(walk.presence.size());
  for (size_t i = 0; i < walk.presence.size(); ++i) {
    if (walk.presence[i] != 0 && !reader.Block(&blocks[i])) return kErrRecordBadSize;
  }
  if (reader.at != size) return kErrRecordBadSize;

  UpgradeStoredImage(&stored, walk.version);
  SwapRackImage(stored.data(), int32_t(stored.size()), false, documentVersion);
  std::vector<int32_t> records;
  if (!RackRecordOffsets(stored.data(), int32_t(stored.size()), &records) || records.size() * 3 != blocks.size())
    return kErrRecordBadSize;
  DropUntrustedParameters(&stored, &records);
  const int32_t imageSize = int32_t(stored.size());
  SettleUpgradedImage(stored.data(), records, walk.version);
  if (!ImageFieldsHold(stored.data(), records)) return kErrRecordBadSize;
  for (size_t r = 0; r < records.size(); ++r) {
    const std::vector<uint8_t>& name = blocks[r * 3 + 2];
    if (walk.presence[r * 3 + 2] != 0 && !ProgramNameRecordHolds(name)) return kErrRecordBadSize;
    for (int32_t field : kRecordHandles) StoreField<Handle>(stored.data() + records[r], size_t(field), 0);
  }

  // The image owns its handles from the moment each is made, so a memory
  // failure half way disposes what was made.
  Handle made = 0;
  OSErr status = TbHandleFromBytes(stored.data(), &made, imageSize);
  if (status != noErr) return status;
  for (size_t r = 0; r < records.size() && status == noErr; ++r) {
    for (size_t h = 0; h < 3 && status == noErr; ++h) {
      // An older image's handle is kept by no version this program writes.
      if (walk.presence[r * 3 + h] == 0 || kRecordHandles[h] == kRecordOlderImage) continue;
      const std::vector<uint8_t>& block = blocks[r * 3 + h];
      Handle copy = 0;
      status = TbHandleFromBytes(block.data(), &copy, int32_t(block.size()));
      if (status == noErr)
        StoreField<Handle>(static_cast<uint8_t*>(TbHandleDeref(made)) + records[r], size_t(kRecordHandles[h]), copy);
    }
  }
  if (status != noErr) {
    DisposeRackImage(&made);
    return status;
  }
  *image = made;
  return noErr;
}

Handle RackRecordHandle(const uint8_t* record, int32_t field) { return LoadField<Handle>(record, size_t(field)); }

void DisposeRackImage(Handle* image) {
  if (*image == 0) return;
  int32_t size = 0;
  auto* bytes = static_cast<uint8_t*>(TbHandleDerefSized(*image, &size));
  std::vector<int32_t> records;
  if (bytes != nullptr) {
    RackRecordOffsets(bytes, size, &records);
    DisposeRecordHandles(bytes, records);
  }
  TbHandleDispose(*image);
  *image = 0;
}
