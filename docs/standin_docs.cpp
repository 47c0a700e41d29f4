// STAND-IN(docs): classifying files by their contents comes with the
// file-type table and the importers; until then a file's stored type or,
// without one, its extension decides its class.
#include "docs/file_types.h"
#include "platform/files.h"

namespace {
struct ExtensionType {
  OSType extension;
  OSType type;
};
constexpr ExtensionType kExtensionTypes[] = {
    {FourCC("AIF "), FourCC("AIFF")}, {FourCC("AIFF"), FourCC("AIFF")}, {FourCC("CAF "), FourCC("AIFF")}, {FourCC("FRZ "), FourCC("AIFF")},
    {FourCC("MID "), FourCC("Midi")}, {FourCC("KAR "), FourCC("Midi")}, {FourCC("WAV "), FourCC("WAVE")}, {FourCC("BNDL"), FourCC("BNDL")},
    {FourCC("BND "), FourCC("BNDL")}, {FourCC("KSD "), FourCC("BYSQ")}, {FourCC("BYSQ"), FourCC("BYSQ")},
};
struct TypeClass {
  OSType type;
  int16_t documentClass;
};
constexpr TypeClass kTypeClasses[] = {
    {FourCC("KCA "), 0}, {FourCC("KRC "), 0}, {FourCC("KRT "), 0}, {FourCC("BSEQ"), 1}, {FourCC("BYS "), 1},
    {FourCC("BYSQ"), 1}, {FourCC("KSD "), 1}, {FourCC("BNDL"), 2}, {FourCC("AIFF"), 4}, {FourCC("FLAC"), 4},
    {FourCC("OggV"), 4}, {FourCC("OGG "), 4}, {FourCC("TEXT"), 4}, {FourCC("UNKN"), 4}, {FourCC("WAVE"), 4},
    {FourCC("caff"), 4}, {FourCC("KJP "), 5}, {FourCC("KDAV"), 6}, {FourCC("MooV"), 7},
};
constexpr int16_t kOtherFilesClass = 3;
}  // namespace

int16_t ClassifyFile(const FileSpec* spec, OSType* outType) {
  FileInfo info{};
  if (OSErr status = TbFileInfoGet(spec, &info); status != noErr) return status;
  OSType type = info.type;
  const OSType extension = GetExtensionType(spec, nullptr);
  for (const ExtensionType& entry : kExtensionTypes) {
    if (extension == entry.extension) type = entry.type;
  }
  *outType = type;
  for (const TypeClass& entry : kTypeClasses)
    if (entry.type == type) return entry.documentClass;
  return kOtherFilesClass;
}
