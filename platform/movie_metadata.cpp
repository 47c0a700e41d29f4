/*
 * Reads the title, artist and album of a media file through FFmpeg, lets the caller change them in
 * memory, and writes them back by copying the file's packets without decoding them.
 * TbMovieMetadataCopy fills a list of items, which the item calls find and edit by number; nothing
 * reaches the disk before TbMovieResourceUpdate. That opens the file anew, writes a second file
 * beside it with the changed texts, and puts this in its place. The metadata object keeps the path
 * but no open file.
 */
#include "platform/movie_metadata.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/ffmpeg_calls.h"
#include "platform/files.h"
#include "platform/text.h"

// Items are added and changed but never removed, so a number handed out stays valid as long as the
// object does. Adding may move them in memory, so a pointer from MetadataItemAt must not be kept
// across an add.
struct TbMovieMetadata {
  struct Item {
    OSType keyFormat;
    OSType key;
    std::string value;
    uint32_t dataType;
    std::string locale;
  };
  std::string path;
  std::vector<Item> items;  // item n is items[n - 1]
};

namespace {

// The common keys and FFmpeg's names for them.
struct MetadataKeyName {
  OSType key;
  const char* name;
};
constexpr MetadataKeyName kMetadataKeyNames[] = {
    {kMetadataKeyTitle, "title"}, {kMetadataKeyArtist, "artist"}, {kMetadataKeyAlbum, "album"}};

const char* FfmpegKeyName(OSType keyFormat, OSType key) {
  if (keyFormat != kMetadataKeyFormatCommon) return nullptr;
  for (const MetadataKeyName& known : kMetadataKeyNames) {
    if (known.key == key) return known.name;
  }
  return nullptr;
}

constexpr size_t kLongestLocale = 15;

// Numbers start at 1: with three items, 3 gives items[2], while 4 and kMetadataNoItem give null.
TbMovieMetadata::Item* MetadataItemAt(TbMovieMetadata* metadata, TbMetadataItem item) {
  if (item == kMetadataNoItem || item > metadata->items.size()) return nullptr;
  return &metadata->items[item - 1];
}

const TbMovieMetadata::Item* MetadataItemAt(const TbMovieMetadata* metadata, TbMetadataItem item) {
  return MetadataItemAt(const_cast<TbMovieMetadata*>(metadata), item);
}

bool IsTextType(uint32_t dataType) { return dataType == kMetadataTypeUtf8 || dataType == kMetadataTypeSystemText; }

// The item's text as FFmpeg keeps it: UTF-8.
std::string ItemTextUtf8(const TbMovieMetadata::Item& item) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(item.value.data());
  // Bytes that are not valid UTF-8 are read as Latin-1, one character each: a lone 0xE9 becomes
  // U+00E9, stored as C3 A9. The item's data type is not asked.
  if (TextIsValidUtf8(bytes, int32_t(item.value.size()))) return item.value;
  std::string text;
  for (const uint8_t byte : item.value) TextAppendUtf8(char32_t(byte), &text);
  return text;
}

// Copies what fits of `bytes` into the caller's buffer.
void CopyItemBytes(const std::string& bytes, void* buffer, int32_t capacity, int32_t* size) {
  *size = int32_t(bytes.size());
  // *size is the full length even if less is copied: 20 bytes into a buffer of 8 give 8 bytes and
  // a size of 20. A null buffer thus asks for the length alone. No terminator is added.
  if (buffer != nullptr && capacity > 0)
    std::memcpy(buffer, bytes.data(), std::min(bytes.size(), size_t(capacity)));
}

// The copy of the file the changed texts are written into, beside it so
// that the last step is a rename.
constexpr char kUpdateSuffix[] = ".kestel-tags";
constexpr mode_t kPermissionBits = 07777;

struct OpenInput {
  const FfmpegCalls* av;
  AVFormatContext* context = nullptr;
  ~OpenInput() {
    if (context != nullptr) av->avformat_close_input(&context);
  }
};

// Releases whatever was reached when a step fails. The file is closed before the context is freed,
// since its handle sits in the context and freeing that does not close it.
struct OpenOutput {
  const FfmpegCalls* av;
  AVFormatContext* context = nullptr;
  AVPacket* packet = nullptr;
  bool fileOpen = false;
  ~OpenOutput() {
    if (packet != nullptr) av->av_packet_free(&packet);
    if (context == nullptr) return;
    if (fileOpen) av->avio_closep(&context->pb);
    av->avformat_free_context(context);
  }
};

// Copies every stream of `input` into the file at `copyPath` with the
// texts changed; kErrIo when anything of it is not written.
OSErr WriteCopyWithTexts(const FfmpegCalls* av, AVFormatContext* input, const TbMovieMetadata& metadata,
                         const char* copyPath) {
  // The kind of file by the file's own name, else by what FFmpeg read it as.
  const AVOutputFormat* format = av->av_guess_format(nullptr, metadata.path.c_str(), nullptr);
  if (format == nullptr) {
    std::string readAs = input->iformat->name;
    // FFmpeg may name a reader by a list, such as one starting "mov,mp4,m4a"; the first name is
    // used to find a writer.
    readAs = readAs.substr(0, readAs.find(','));
    format = av->av_guess_format(readAs.c_str(), nullptr, nullptr);
  }
  if (format == nullptr) return kMsgNoConverter;
  OpenOutput output{av};
  if (av->avformat_alloc_output_context2(&output.context, format, nullptr, copyPath) < 0 || output.context == nullptr)
    return kMsgNoConverter;
  // Output streams are made in input order, so a packet's stream index means the same stream on
  // both sides of the copy loop.
  for (unsigned i = 0; i < input->nb_streams; ++i) {
    const AVStream* from = input->streams[i];
    AVStream* to = av->avformat_new_stream(output.context, nullptr);
    if (to == nullptr) return kErrMemFull;
    if (av->avcodec_parameters_copy(to->codecpar, from->codecpar) < 0) return kErrMemFull;
    // The new file's kind chooses its own code for each stream's codec.
    to->codecpar->codec_tag = 0;
    to->time_base = from->time_base;
    to->disposition = from->disposition;
    if (av->av_dict_copy(&to->metadata, from->metadata, 0) < 0) return kErrMemFull;
  }
  // All texts are carried over first, so that keys outside the table survive and only the known
  // ones are changed after.
  if (av->av_dict_copy(&output.context->metadata, input->metadata, 0) < 0) return kErrMemFull;
  for (const MetadataKeyName& known : kMetadataKeyNames) {
    TbMetadataItem item = kMetadataNoItem;
    // Takes the first item of the key; a second one of the same key is not written. A key without
    // an item keeps the text copied above.
    if (TbMetadataItemNext(&metadata, kMetadataKeyFormatCommon, known.key, kMetadataNoItem, &item) != noErr) continue;
    const std::string text = ItemTextUtf8(*MetadataItemAt(&metadata, item));
    const char* name = known.name;
    // An empty text removes the key. A stream that keeps the key itself
    // (Ogg, Opus) gets the text too, or its old one would be read.
    const char* value = text.empty() ? nullptr : text.c_str();
    if (av->av_dict_set(&output.context->metadata, name, value, 0) < 0) return kErrMemFull;
    for (unsigned i = 0; i < output.context->nb_streams; ++i) {
      AVDictionary** streamTexts = &output.context->streams[i]->metadata;
      if (av->av_dict_get(*streamTexts, name, nullptr, 0) != nullptr && av->av_dict_set(streamTexts, name, value, 0) < 0)
        return kErrMemFull;
    }
  }
  if (av->avio_open(&output.context->pb, copyPath, AVIO_FLAG_WRITE) < 0) return kErrIo;
  output.fileOpen = true;
  // A stream this kind of file cannot hold is refused here.
  if (av->avformat_write_header(output.context, nullptr) < 0) return kMsgNoConverter;
  output.packet = av->av_packet_alloc();
  if (output.packet == nullptr) return kErrMemFull;
  for (;;) {
    // The packet needs no release in the loop: av_interleaved_write_frame takes over its data and
    // leaves it blank for the next read.
    const int read = av->av_read_frame(input, output.packet);
    if (read == AVERROR_EOF) break;
    if (read < 0) return kErrAudioStreamDamaged;
    const int index = output.packet->stream_index;
    // Writing the header may have changed the output's time base, so times are converted: 22050 in
    // units of 1/44100 becomes 500 in units of 1/1000.
    av->av_packet_rescale_ts(output.packet, input->streams[index]->time_base,
                             output.context->streams[index]->time_base);
    output.packet->pos = -1;
    const int written = av->av_interleaved_write_frame(output.context, output.packet);
    // Output is buffered, so a full disk may show only in the I/O context's error and not in the
    // result of the write.
    if (written < 0 || output.context->pb->error < 0) return kErrIo;
  }
  if (av->av_write_trailer(output.context) < 0 || output.context->pb->error < 0) return kErrIo;
  // Cleared before the close so that the destructor does not try it again, whatever the close
  // returns.
  output.fileOpen = false;
  if (av->avio_closep(&output.context->pb) < 0) return kErrIo;
  // On the disk before it replaces the file.
  NativeFile copy = kNoNativeFile;
  if (OSErr status = NativeFileOpen(copyPath, FileAccess::ReadWrite, FileShare::ReadWrite,
                                    FileDisposition::OpenExisting, &copy);
      status != noErr) {
    return status;
  }
  const OSErr flushed = NativeFileFlush(copy);
  NativeFileClose(copy);
  return flushed;
}

}  // namespace

// Texts of the file as a whole come first, then those of its best sound stream. A key found in
// neither makes no item, so the caller must add one to set it. The values are copied, as FFmpeg's
// own go when the input closes on return.
OSErr TbMovieMetadataCopy(const char* path, TbMovieMetadata** metadata) {
  *metadata = nullptr;
  const FfmpegCalls* av = Ffmpeg();
  if (av == nullptr) return kMsgNoConverter;
  OpenInput input{av};
  if (av->avformat_open_input(&input.context, path, nullptr, nullptr) < 0) return kErrAudioStreamDamaged;
  if (av->avformat_find_stream_info(input.context, nullptr) < 0) return kErrAudioStreamDamaged;
  const int sound = av->av_find_best_stream(input.context, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  auto made = std::make_unique<TbMovieMetadata>();
  made->path = path;
  for (const MetadataKeyName& known : kMetadataKeyNames) {
    const AVDictionaryEntry* found = av->av_dict_get(input.context->metadata, known.name, nullptr, 0);
    if (found == nullptr && sound >= 0)
      found = av->av_dict_get(input.context->streams[sound]->metadata, known.name, nullptr, 0);
    if (found != nullptr)
      made->items.push_back({kMetadataKeyFormatCommon, known.key, found->value, kMetadataTypeUtf8, {}});
  }
  *metadata = made.release();
  return noErr;
}

// Item n lies at index n - 1, so starting at index `after` begins with the item behind it: after
// item 2 the search starts at items[2], which is item 3. Passing each result back in lists all
// items of a key until kErrResNotFound.
OSErr TbMetadataItemNext(const TbMovieMetadata* metadata, OSType keyFormat, OSType key, TbMetadataItem after,
                         TbMetadataItem* next) {
  *next = kMetadataNoItem;
  for (size_t i = after; i < metadata->items.size(); ++i) {
    if (metadata->items[i].keyFormat == keyFormat && metadata->items[i].key == key) {
      *next = TbMetadataItem(i + 1);
      return noErr;
    }
  }
  return kErrResNotFound;
}

OSErr TbMetadataItemValueGet(const TbMovieMetadata* metadata, TbMetadataItem item, void* buffer, int32_t capacity,
                             int32_t* size) {
  *size = 0;
  const TbMovieMetadata::Item* found = MetadataItemAt(metadata, item);
  if (found == nullptr) return kErrParam;
  CopyItemBytes(found->value, buffer, capacity, size);
  return noErr;
}

// Changes memory only and keeps the item's data type. An empty value in the key's first item makes
// the update remove the key from the file.
OSErr TbMetadataItemValueSet(TbMovieMetadata* metadata, TbMetadataItem item, const void* value, int32_t size) {
  TbMovieMetadata::Item* found = MetadataItemAt(metadata, item);
  if (found == nullptr || size < 0 || (value == nullptr && size > 0)) return kErrParam;
  found->value.assign(static_cast<const char*>(value), size_t(size));
  return noErr;
}

// Does not look for an item of the same key. As the update writes the first one, an existing text
// is changed with TbMetadataItemValueSet instead.
OSErr TbMetadataItemAdd(TbMovieMetadata* metadata, OSType storage, OSType keyFormat, OSType key, const void* value,
                        int32_t size, uint32_t dataType, TbMetadataItem* added) {
  *added = kMetadataNoItem;
  if (storage != kMetadataStorageCommon || FfmpegKeyName(keyFormat, key) == nullptr || !IsTextType(dataType) ||
      size < 0 || (value == nullptr && size > 0)) {
    return kErrParam;
  }
  metadata->items.push_back(
      {keyFormat, key, std::string(static_cast<const char*>(value), size_t(size)), dataType, {}});
  *added = TbMetadataItem(metadata->items.size());
  return noErr;
}

OSErr TbMetadataItemPropertyGet(const TbMovieMetadata* metadata, TbMetadataItem item, OSType propertyClass,
                                OSType id, void* buffer, int32_t capacity, int32_t* size) {
  *size = 0;
  const TbMovieMetadata::Item* found = MetadataItemAt(metadata, item);
  if (found == nullptr) return kErrParam;
  if (propertyClass != kMetadataItemPropertyClass) return kErrResNotFound;
  if (id == kMetadataItemDataType) {
    const std::string bytes(reinterpret_cast<const char*>(&found->dataType), sizeof found->dataType);
    CopyItemBytes(bytes, buffer, capacity, size);
    return noErr;
  }
  if (id == kMetadataItemLocale) {
    CopyItemBytes(found->locale, buffer, capacity, size);
    return noErr;
  }
  return kErrResNotFound;
}

// The type and locale set here stay in memory for callers to read back; the update writes only the
// text.
OSErr TbMetadataItemPropertySet(TbMovieMetadata* metadata, TbMetadataItem item, OSType propertyClass, OSType id,
                                const void* value, int32_t size) {
  TbMovieMetadata::Item* found = MetadataItemAt(metadata, item);
  if (found == nullptr || value == nullptr || size < 0) return kErrParam;
  if (propertyClass != kMetadataItemPropertyClass) return kErrResNotFound;
  if (id == kMetadataItemDataType) {
    uint32_t dataType = 0;
    if (size != int32_t(sizeof dataType)) return kErrParam;
    std::memcpy(&dataType, value, sizeof dataType);
    if (!IsTextType(dataType)) return kErrParam;
    found->dataType = dataType;
    return noErr;
  }
  if (id == kMetadataItemLocale) {
    const std::string locale(static_cast<const char*>(value), size_t(size));
    const bool letters = std::all_of(locale.begin(), locale.end(), [](char c) {
      return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    });
    // At most 15 ASCII letters: "en" passes, "en_US" fails on the underscore, and an empty locale
    // clears the old one.
    if (locale.size() > kLongestLocale || !letters) return kErrParam;
    found->locale = locale;
    return noErr;
  }
  return kErrResNotFound;
}

// The texts go into a copy of the file as it is now, not as it was when the metadata was read.
// Until the final replace the file itself is only read, so a failure before it costs no more than
// the copy, which is deleted.
OSErr TbMovieResourceUpdate(const TbMovieMetadata* metadata) {
  const FfmpegCalls* av = Ffmpeg();
  if (av == nullptr) return kMsgNoConverter;
  // A linked file is changed where it lies; the link stays.
  std::string path;
  if (OSErr status = NativeFollowLinks(metadata->path.c_str(), &path); status != noErr) return status;
  OpenInput input{av};
  if (av->avformat_open_input(&input.context, path.c_str(), nullptr, nullptr) < 0) return kErrAudioStreamDamaged;
  if (av->avformat_find_stream_info(input.context, nullptr) < 0) return kErrAudioStreamDamaged;
  // A file its owner protected from writing stays as it is; the copy takes
  // the file's permissions.
  struct stat facts = {};
  if (stat(path.c_str(), &facts) != 0) return StatusFromErrno(errno);
  // Replacing a file asks for write access to its folder, not to the file, so without this test a
  // read-only file would be replaced.
  if (access(path.c_str(), W_OK) != 0) return kErrPermission;
  const std::string copyPath = path + kUpdateSuffix;
  OSErr status = WriteCopyWithTexts(av, input.context, *metadata, copyPath.c_str());
  // Done before the replace, so the new file does not stand under the old name with other
  // permissions.
  if (status == noErr && chmod(copyPath.c_str(), facts.st_mode & kPermissionBits) != 0) status = StatusFromErrno(errno);
  if (status != noErr) {
    NativeFileDelete(copyPath.c_str());
    return status;
  }
  if (OSErr replaced = NativeFileReplace(copyPath.c_str(), path.c_str()); replaced != noErr) {
    NativeFileDelete(copyPath.c_str());
    return replaced;
  }
  return noErr;
}

// Changes not yet written by TbMovieResourceUpdate are lost; null does nothing.
void TbMetadataRelease(TbMovieMetadata* metadata) { delete metadata; }
