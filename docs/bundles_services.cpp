// An empty audio file table has no entries to point anywhere; files that
// nothing can describe are refused rather than written wrongly.
#include "docs/bundles_services.h"

namespace {
}

int32_t AudioFileEntryCount() { return 0; }

bool IsMovieAudioFileEntry(int32_t /*index*/) { return false; }

OSErr PointAudioFileEntryAt(int32_t /*index*/, const FileSpec* /*spec*/) { return kErrUnimplemented; }

void ClearAudioFileEntry(int32_t /*index*/) {}

uint8_t MakeDerivedFileSpec(FileReply* reply, ConstStringPtr /*extension*/, ConstStringPtr /*source*/,
                            uint8_t /*strip*/) {
  reply->good = 0;
  return 0;
}

OSErr WriteAudioFileHeader(NativeFile /*file*/, const uint8_t* /*format*/, uint32_t /*dataBytes*/, uint8_t /*caf*/) {
  return kErrUnimplemented;
}
