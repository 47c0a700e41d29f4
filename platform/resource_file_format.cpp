// Reading and writing the classic resource-fork layout. The reader trusts no
// field: every offset is checked in 64-bit arithmetic against the fork, and
// the number of references is bounded by the map's size, so a damaged fork
// can neither make us read outside it nor allocate without limit.
#include "platform/resource_file_format.h"

#include <cstring>
#include <map>

#include "platform/bytes.h"

namespace {

// Translates between a fork's raw bytes and a list of resources, and marks where a fork begins
// inside a larger file. ResourceForkParse checks the header, then the type list, then each
// reference with its name and data, and returns offsets into the fork, so the caller must keep
// those bytes. ResourceForkBuild goes the other way in two passes: it first adds up the sizes to
// place each section, then fills one buffer. The big-endian helpers here serve the trailer and the
// 24-bit data offsets.
void WriteBE64(uint8_t* p, uint64_t v) {
  WriteBE32(p, uint32_t(v >> 32));
  WriteBE32(p + 4, uint32_t(v));
}

uint64_t ReadBE64(const uint8_t* p) { return uint64_t(ReadBE32(p)) << 32 | ReadBE32(p + 4); }

uint32_t ReadBE24(const uint8_t* p) { return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]; }

}  // namespace

void AppendedForkTrailerMake(uint64_t forkStart, uint8_t out[kAppendedForkTrailerSize]) {
  std::memcpy(out, kAppendedForkMagic, sizeof kAppendedForkMagic);
  WriteBE64(out + sizeof kAppendedForkMagic, forkStart);
}

bool AppendedForkTrailerParse(const uint8_t trailer[kAppendedForkTrailerSize], uint64_t fileSize,
                              uint64_t* forkStart, uint64_t* forkLength) {
  // Has to come first, or the subtraction below would wrap for a short file.
  if (fileSize < kAppendedForkTrailerSize) return false;
  if (std::memcmp(trailer, kAppendedForkMagic, sizeof kAppendedForkMagic) != 0) return false;
  uint64_t start = ReadBE64(trailer + sizeof kAppendedForkMagic);
  uint64_t end = fileSize - kAppendedForkTrailerSize;
  // In a file of 1000 bytes the fork must end at 984, so a start of 600 gives a length of 384. A
  // start of 984 is accepted as an empty fork.
  if (start > end) return false;
  *forkStart = start;
  *forkLength = end - start;
  return true;
}

OSErr ResourceForkParse(const uint8_t* fork, size_t size, ResourceForkMap* out) {
  out->attributes = 0;
  out->entries.clear();
  if (size < kForkHeaderSize) return kErrEndOfFile;
  const uint64_t dataOffset = ReadBE32(fork + kHeaderDataOffset);
  const uint64_t mapOffset = ReadBE32(fork + kHeaderMapOffset);
  const uint64_t dataLength = ReadBE32(fork + kHeaderDataLength);
  const uint64_t mapLength = ReadBE32(fork + kHeaderMapLength);
  // The fields were widened first because a 32-bit sum could wrap: 0xFFFFFFF0 + 0x20 would become
  // 0x10 and pass.
  if (dataOffset + dataLength > size || mapOffset + mapLength > size) return kErrEndOfFile;
  // The minimum map length makes the fixed map fields read below lie inside the map.
  if (dataOffset < kForkHeaderSize || mapOffset < kForkHeaderSize || mapLength < kMapEmptySize)
    return kErrMapRead;

  const uint8_t* map = fork + mapOffset;
  const uint64_t typeList = ReadBE16(map + kMapTypeList);
  const uint64_t nameList = ReadBE16(map + kMapNameList);
  if (typeList + 2 > mapLength || nameList > mapLength) return kErrMapRead;
  // The stored value is the count less one. The cast back to 16 bits turns 0xFFFF + 1 into 0,
  // while a stored 0 means one type.
  const uint64_t typeCount = uint16_t(ReadBE16(map + typeList) + 1);  // 0xFFFF: none
  if (typeList + 2 + typeCount * kTypeEntrySize > mapLength) return kErrMapRead;

  // Filled separately, so that an error return part way leaves *out empty, as it was cleared
  // above.
  ResourceForkMap result;
  result.attributes = ReadBE16(map + kMapAttributes);
  uint64_t referenceCount = 0;
  for (uint64_t t = 0; t < typeCount; ++t) {
    const uint8_t* typeEntry = map + typeList + 2 + t * kTypeEntrySize;
    const ResType type = ReadBE32(typeEntry);
    const uint64_t count = uint64_t(ReadBE16(typeEntry + 4)) + 1;
    const uint64_t references = typeList + ReadBE16(typeEntry + 6);
    if (references + count * kReferenceEntrySize > mapLength) return kErrMapRead;
    // Reference lists may not overlap into more entries than the map holds.
    referenceCount += count;
    // Each list may fit alone while several share the same bytes. A map of 130 bytes has room for
    // 10 references; two types with 6 each would need 144 bytes and are refused.
    if (referenceCount * kReferenceEntrySize > mapLength) return kErrMapRead;
    for (uint64_t r = 0; r < count; ++r) {
      const uint8_t* reference = map + references + r * kReferenceEntrySize;
      ResourceMapEntry entry;
      entry.type = type;
      entry.id = int16_t(ReadBE16(reference));
      entry.attributes = reference[4];
      const uint16_t nameOffset = ReadBE16(reference + 2);
      entry.named = nameOffset != kNoNameOffset;
      if (entry.named) {
        const uint64_t at = nameList + nameOffset;
        // The first test makes the length byte readable before the second one uses it.
        if (at + 1 > mapLength || at + 1 + map[at] > mapLength) return kErrMapRead;
        entry.name.assign(reinterpret_cast<const char*>(map + at + 1), map[at]);
      }
      const uint64_t lengthWord = ReadBE24(reference + 5);
      // Checks that the length word itself is inside the data before it is read; the next check
      // covers the bytes after it.
      if (lengthWord + 4 > dataLength) return kErrEndOfFile;
      const uint64_t dataSize = ReadBE32(fork + dataOffset + lengthWord);
      if (lengthWord + 4 + dataSize > dataLength) return kErrEndOfFile;
      // Counted from the fork's start and past the length word: a data offset of 256 and a
      // reference offset of 10 give 270.
      entry.dataStart = dataOffset + lengthWord + 4;
      entry.dataSize = uint32_t(dataSize);
      result.entries.push_back(std::move(entry));
    }
  }
  *out = std::move(result);
  return noErr;
}

OSErr ResourceForkBuild(uint16_t mapAttributes, const std::vector<ResourceForkItem>& items,
                        std::vector<uint8_t>* out) {
  // Types in order of first appearance, each with its resources in order.
  std::vector<ResType> typeOrder;
  std::map<ResType, std::vector<const ResourceForkItem*>> byType;
  uint64_t dataLength = 0;
  uint64_t namesLength = 0;
  for (const ResourceForkItem& item : items) {
    // A name's length is stored in one byte.
    if (item.named && item.name.size() > 255) return kErrAddResFailed;
    auto& list = byType[item.type];
    if (list.empty()) typeOrder.push_back(item.type);
    list.push_back(&item);
    dataLength += 4 + uint64_t(item.size);
    if (item.named) namesLength += 1 + item.name.size();
  }
  for (const auto& [type, list] : byType)
    if (list.size() > 0x10000) return kErrAddResFailed;
  if (typeOrder.size() > 0x10000) return kErrAddResFailed;

  const uint64_t typeListSize = 2 + typeOrder.size() * kTypeEntrySize;
  // Counted from the map start. One type with two resources gives a type list of 2 + 8 = 10 bytes
  // and a name list at 28 + 10 + 24 = 62.
  const uint64_t nameList = kMapTypeListOffset + typeListSize + items.size() * kReferenceEntrySize;
  const uint64_t mapLength = nameList + namesLength;
  const uint64_t mapOffset = kForkDataStart + dataLength;
  // Reference-list offsets count from the type list; the name list is
  // addressed from the map start; both are 16-bit.
  if (nameList > 0xFFFF || mapOffset + mapLength > 0xFFFFFFFFull) return kErrAddResFailed;

  // Zero-filled, so the reserved bytes and the handle fields need no writes of their own.
  std::vector<uint8_t> fork(mapOffset + mapLength, 0);
  uint8_t* header = fork.data();
  WriteBE32(header + kHeaderDataOffset, kForkDataStart);
  WriteBE32(header + kHeaderMapOffset, uint32_t(mapOffset));
  WriteBE32(header + kHeaderDataLength, uint32_t(dataLength));
  WriteBE32(header + kHeaderMapLength, uint32_t(mapLength));

  uint8_t* map = fork.data() + mapOffset;
  // The header must be complete by now, since the map begins with a copy of it.
  std::memcpy(map, header, kForkHeaderSize);
  WriteBE16(map + kMapAttributes, mapAttributes & ~(kMapAttrChanged | kMapAttrCompact));
  WriteBE16(map + kMapTypeList, uint16_t(kMapTypeListOffset));
  WriteBE16(map + kMapNameList, uint16_t(nameList));
  // With no types, 0 - 1 becomes 0xFFFF, which ResourceForkParse reads back as none.
  WriteBE16(map + kMapTypeListOffset, uint16_t(typeOrder.size() - 1));  // none: 0xFFFF

  uint64_t dataAt = 0;                  // from the data start
  uint64_t nameAt = 0;                  // from the name-list start
  uint64_t referenceAt = typeListSize;  // from the type-list start
  for (size_t t = 0; t < typeOrder.size(); ++t) {
    const auto& list = byType[typeOrder[t]];
    uint8_t* typeEntry = map + kMapTypeListOffset + 2 + t * kTypeEntrySize;
    WriteBE32(typeEntry, typeOrder[t]);
    WriteBE16(typeEntry + 4, uint16_t(list.size() - 1));
    // Fits in 16 bits because the reference lists end where the name list begins, and that was
    // limited to 0xFFFF above.
    WriteBE16(typeEntry + 6, uint16_t(referenceAt));
    for (const ResourceForkItem* item : list) {
      // Only the start of a resource has to fit in 24 bits, so the last one may extend beyond that
      // limit.
      if (dataAt > kMaxDataOffset) return kErrAddResFailed;
      uint8_t* reference = map + kMapTypeListOffset + referenceAt;
      WriteBE16(reference, uint16_t(item->id));
      if (item->named) {
        if (nameAt > kMaxNameOffset) return kErrAddResFailed;
        WriteBE16(reference + 2, uint16_t(nameAt));
        uint8_t* name = map + nameList + nameAt;
        name[0] = uint8_t(item->name.size());
        std::memcpy(name + 1, item->name.data(), item->name.size());
        nameAt += 1 + item->name.size();
      } else {
        WriteBE16(reference + 2, kNoNameOffset);
      }
      WriteBE32(reference + 4, uint32_t(dataAt));  // low 24 bits: the offset
      // Must follow the 32-bit write, whose top byte lands here and is 0 because of the limit on
      // dataAt. Offset 0x123 with attributes 0x22 ends up as bytes 20 00 01 23.
      reference[4] = uint8_t(item->attributes & ~kResAttrChanged);
      uint8_t* data = fork.data() + kForkDataStart + dataAt;
      WriteBE32(data, item->size);
      // An empty resource may come with a null pointer, which must not be passed to memcpy.
      if (item->size > 0) std::memcpy(data + 4, item->data, item->size);
      dataAt += 4 + uint64_t(item->size);
      referenceAt += kReferenceEntrySize;
    }
  }
  *out = std::move(fork);
  return noErr;
}
