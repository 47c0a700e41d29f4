// Media counts come from the file and are never trusted: a count beyond the
// end of the bundle stops the extraction before any file is made.
#include "docs/bundles.h"

#include <algorithm>
#include <cstring>

#include "core/memory_helpers.h"
#include "core/pascal_strings.h"
#include "core/ui_hooks.h"
#include "core/user_feedback.h"
#include "docs/document_save_state.h"
#include "docs/file_layer.h"
#include "docs/file_stream.h"
#include "model/audiofiles_hooks.h"
#include "platform/bytes.h"
#include "platform/memory.h"

namespace {
constexpr uint32_t kNewestBundleVersion = 2;
constexpr int32_t kBundleNameBytes = 64;
constexpr int32_t kFormatRecordBytes = 28;
constexpr int16_t kExtractingMessage = 21;  // "Extracting Media From Bundle File"
constexpr int64_t kBufferHeadroom = 98304;
constexpr int32_t kMinimumBuffer = 256;
// More than this buys no speed and only takes memory from the song.
constexpr int32_t kMaximumBuffer = 1 << 20;

const uint8_t kAiffExtension[] = "\x04.aif";
const uint8_t kCafExtension[] = "\x04.caf";
const uint8_t kMovieExtension[] = "\x04.mov";

struct CopyBuffer {
  uint8_t* bytes = nullptr;
  int32_t size = 0;
  ~CopyBuffer() {
    if (bytes != nullptr) TbPointerDispose(bytes);
  }
};

// The largest buffer free memory allows, in multiples of 512, halved until
// it can be had.
bool MakeCopyBuffer(CopyBuffer* buffer) {
  int64_t wanted = std::min<int64_t>(GetFreeMemory() - kBufferHeadroom, kMaximumBuffer) / 512 * 512;
  int32_t size = int32_t(std::max<int64_t>(wanted, kMinimumBuffer));
  while (size >= kMinimumBuffer) {
    buffer->bytes = static_cast<uint8_t*>(TbPointerNew(size));
    if (buffer->bytes != nullptr) {
      buffer->size = size;
      return true;
    }
    size /= 2;
  }
  return false;
}

OSErr ReadBigEndian32(uint32_t* value) {
  uint8_t bytes[4];
  ReadCurrentFile(bytes, 4);
  *value = ReadBE32(bytes);
  return gFileError;
}

OSErr BytesLeft(uint64_t* left) {
  uint64_t position = 0;
  uint64_t size = 0;
  if (OSErr status = GetFilePosition64(gCurrentFile, &position); status != noErr) return status;
  if (OSErr status = GetFileSize64(gCurrentFile, &size); status != noErr) return status;
  *left = size > position ? size - position : 0;
  return noErr;
}

// Copies `count` bytes of the bundle into the open file.
OSErr CopyMedia(NativeFile file, uint32_t count, CopyBuffer* buffer, int64_t* done) {
  while (count > 0) {
    int32_t chunk = int32_t(std::min<uint32_t>(count, uint32_t(buffer->size)));
    ReadCurrentFile(buffer->bytes, chunk);
    if (gFileError != noErr) return gFileError;
    int32_t written = chunk;
    if (OSErr status = WriteFileBytes(file, &written, buffer->bytes); status != noErr) return status;
    count -= uint32_t(chunk);
    *done += chunk;
    if (OSErr status = gUserInterface.UpdateProgress(*done); status != noErr) return status;
  }
  return noErr;
}

// Writes one entry's media into a new derived file and points the entry at it.
OSErr ExtractEntry(int32_t index, uint32_t count, uint32_t version, CopyBuffer* buffer, int64_t* done) {
  bool movie = gAudioFilesHooks.IsMovieAudioFileEntry(index);
  uint8_t format[kFormatRecordBytes];
  uint32_t media = count;
  bool caf = false;
  if (!movie && version >= 2) {
    if (count < uint32_t(kFormatRecordBytes)) return kErrEndOfFile;
    ReadCurrentFile(format, kFormatRecordBytes);
    if (gFileError != noErr) return gFileError;
    media -= kFormatRecordBytes;
    *done += kFormatRecordBytes;
  } else if (!movie && count >= 4) {
    // The stream's own first bytes tell AIFF from CAF; they are copied too.
    uint64_t at = 0;
    if (OSErr status = GetFilePosition64(gCurrentFile, &at); status != noErr) return status;
    uint8_t magic[4];
    int32_t got = 4;
    if (OSErr status = ReadFileBytes(gCurrentFile, &got, magic); status != noErr) return status;
    if (OSErr status = SeekFile(gCurrentFile, kSeekFromStart, int64_t(at)); status != noErr) return status;
    caf = ReadBE32(magic) == FourCC("caff");
  }
  FileReply reply{};
  ConstStringPtr extension = movie ? kMovieExtension : (caf ? kCafExtension : kAiffExtension);
  if (gAudioFilesHooks.MakeDerivedFileSpec(&reply, extension, gDocumentName, 1) == 0) return kErrUnimplemented;
  OSType type = movie ? FourCC("MooV") : (caf ? FourCC("caff") : FourCC("AIFF"));
  // A file that exists is never written over, nor deleted on failure.
  if (OSErr status = TbFileCreate(&reply.spec, kKestelCreator, type); status != noErr) return status;
  NativeFile file = kNoNativeFile;
  OSErr status = OpenFileSpec(&reply.spec, kOpenWrite, &file);
  if (status == noErr && !movie && version >= 2) {
    status = gAudioFilesHooks.WriteAudioFileHeader(file, format, media, caf ? 1 : 0);
  }
  if (status == noErr) status = CopyMedia(file, media, buffer, done);
  if (file != kNoNativeFile) {
    OSErr closed = CloseFile(file);
    if (status == noErr) status = closed;
  }
  if (status == noErr) status = gAudioFilesHooks.PointAudioFileEntryAt(index, &reply.spec);
  if (status != noErr) TbFileDelete(&reply.spec);
  return status;
}

}  // namespace

OSErr ReadBundleMedia() {
  uint64_t total = 0;
  BytesLeft(&total);
  gUserInterface.BeginProgressDefault(kExtractingMessage, 0, int64_t(total), 0);
  CopyBuffer buffer;
  OSErr status = MakeCopyBuffer(&buffer) ? noErr : kErrMemFull;
  uint32_t version = 0;
  if (status == noErr) status = ReadBigEndian32(&version);
  if (status == noErr && version > kNewestBundleVersion) status = kErrUnimplemented;
  if (status == noErr && version >= 1) {
    uint8_t name[kBundleNameBytes];
    ReadCurrentFile(name, kBundleNameBytes);
    status = gFileError;
    if (status == noErr) SetDocumentName(name);
  } else if (status == noErr) {
    NameDocumentAfterFile(&gDocumentSpec);
  }
  int64_t done = 0;
  int32_t entries = gAudioFilesHooks.AudioFileEntryCount();
  int32_t index = 0;
  for (; status == noErr && index < entries; ++index) {
    uint32_t count = 0;
    uint64_t left = 0;
    status = ReadBigEndian32(&count);
    if (status == noErr) status = BytesLeft(&left);
    if (status == noErr && count > left) status = kErrEndOfFile;
    if (status == noErr && count > 0) status = ExtractEntry(index, count, version, &buffer, &done);
  }
  if (status != noErr) {
    // The entry that failed and every later one stay without a file.
    for (int32_t rest = std::max(index - 1, 0); rest < entries; ++rest) gAudioFilesHooks.ClearAudioFileEntry(rest);
  }
  gUserInterface.EndProgress();
  gSaveSpec.name[0] = 0;
  if (status != noErr) {
    // The song itself was read whole: it stays, the media failure is told once.
    ReportError(status);
    gFileError = noErr;
  }
  return status;
}
