// The jukebox's tags and file information. id3lib reads ID3v1 and ID3v2
// up to 2.3; a 2.4 tag reads as empty and id3lib's Update would replace it
// with the little it read, so writes check the tag's version first.
#include "jukebox/jukebox_tags.h"

#include <id3/tag.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "audiofiles/audio_file_readers.h"
#include "audiofiles/conversions.h"
#include "audiofiles/flac_adapter.h"
#include "audiofiles/ogg_adapter.h"
#include "audiofiles/sample_formats.h"
#include "audiofiles/tag_texts.h"
#include "core/win32_helpers.h"
#include "docs/file_types.h"
#include "jukebox/jukebox_list.h"
#include "model/track_names.h"
#include "core/pascal_string_lists.h"
#include "ui/preference_settings.h"
#include "platform/bytes.h"
#include "platform/compression_names.h"
#include "platform/files.h"
#include "platform/media_reader.h"
#include "platform/movie_metadata.h"
#include "platform/text.h"

namespace {

// Reads and writes the title, artist, album and year of jukebox files, and works out the format
// and bit rate shown for them. Reading fills an entry from ID3 frames, then from movie metadata
// when the title is still empty, and last from the file and folder names. Editing changes a copy
// of the entry, writes the file by its player kind or type, and stores the copy in gJukeboxEntries
// only when that succeeded. Entry texts carry their length in the first byte, while the ID3
// helpers work on UTF-8 strings.
constexpr size_t kId3TextChars = 63;
// ID3v2 header and footer: "ID3" (footer "3DI"), major and minor version,
// flags, a 28-bit size in four 7-bit bytes.
constexpr int32_t kId3HeaderBytes = 10;
constexpr int32_t kId3VersionByte = 3;
constexpr int32_t kId3SizeByte = 6;
constexpr int32_t kId3V1Bytes = 128;
constexpr uint8_t kId3FooterFlag = 0x10;
// Version 1 holds 30 characters per text.
constexpr size_t kId3V1TextChars = 30;
constexpr char32_t kLatin1Last = 0xFF;

// Each Latin-1 byte is its own Unicode code point, so byte 0xE9 becomes the two bytes C3 A9.
std::string Latin1ToUtf8(const char* text) {
  std::string out;
  for (const char* p = text; *p != 0; ++p) TextAppendUtf8(char32_t(uint8_t(*p)), &out);
  return out;
}

// Stops at the count or at a zero, whichever comes first, so the text need not be terminated.
std::string Utf16ToUtf8(const unicode_t* text, size_t count) {
  std::string out;
  for (size_t i = 0; i < count && text[i] != 0; ++i) {
    char32_t c = text[i];
    // Joins a surrogate pair into one character: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
    // 0x1F600. The check of i + 1 keeps a high half at the very end from reading on.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < count && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00);
      ++i;
    }
    TextAppendUtf8(c, &out);
  }
  return out;
}

// id3lib hands out and takes the 16-bit characters in the byte order of
// the file's big-endian storage.
void SwapUnicodeText(unicode_t* text, size_t count) {
  // Zero is the same in both byte orders, so the end is found whichever way the text stands.
  for (size_t i = 0; i < count && text[i] != 0; ++i) text[i] = Swap16(text[i]);
}

// The frame's text as UTF-8, cut to what an entry holds.
std::string GetId3FieldText(const ID3_Frame* frame) {
  // Callers pass the result of Find directly, so a missing frame simply gives an empty text.
  if (frame == nullptr) return {};
  const ID3_Field* field = frame->GetField(ID3FN_TEXT);
  if (field == nullptr) return {};
  // The raw texts with their own length: id3lib's copying getters read
  // their whole destination's size from the frame, past a shorter text.
  std::string text;
  const size_t length = field->Size();
  if (ID3TE_IS_DOUBLE_BYTE_ENC(field->GetEncoding())) {
    const unicode_t* raw = field->GetRawUnicodeText();
    if (raw == nullptr) return {};
    // Size() counts bytes.
    std::vector<unicode_t> wide(raw, raw + length / sizeof(unicode_t));
    // Done on the copy; the raw text belongs to id3lib's field.
    SwapUnicodeText(wide.data(), wide.size());
    text = Utf16ToUtf8(wide.data(), wide.size());
  } else {
    const char* raw = field->GetRawText();
    if (raw == nullptr) return {};
    // Bounded by the field's size, since the raw text need not end in a zero.
    const std::string narrow(raw, strnlen(raw, length));
    // UTF-8 is taken as it is; other single-byte text is read as Latin-1.
    text = field->GetEncoding() == ID3TE_UTF8 ? narrow : Latin1ToUtf8(narrow.c_str());
  }
  uint8_t cut[kId3TextChars + 1];
  // Stored the way an entry stores it and read back, so the cut is the same one. The buffer holds
  // the length byte and 63 bytes of text.
  StoreTagText(text.data(), text.size(), cut);
  return std::string(reinterpret_cast<const char*>(cut + 1), cut[0]);
}

// A frame of the id holding the text: Latin-1 where every character is
// one, else UTF-16.
ID3_Frame* MakeTextFrame(ID3_FrameID id, const std::string& text) {
  auto frame = std::make_unique<ID3_Frame>(id);
  std::unique_ptr<char16_t[]> wide = AnsiToWideNew(text.c_str());
  size_t length = 0;
  bool latin1 = true;
  for (; wide != nullptr && wide[length] != 0; ++length)
    if (char32_t(wide[length]) > kLatin1Last) latin1 = false;
  ID3_Field* encoding = frame->GetField(ID3FN_TEXTENC);
  ID3_Field* field = frame->GetField(ID3FN_TEXT);
  // The frame is still owned by the unique_ptr here, so returning frees it.
  if (field == nullptr) return nullptr;
  if (latin1) {
    std::string narrow;
    // Loses nothing: this branch runs only when each unit is at most 0xFF.
    for (size_t i = 0; i < length; ++i) narrow.push_back(char(uint8_t(wide[i])));
    // The encoding is set twice: the frame's own encoding field tells readers of the file what
    // follows, and the text field must hold its characters in the same encoding.
    if (encoding != nullptr) encoding->Set(uint32(ID3TE_ISO8859_1));
    field->SetEncoding(ID3TE_ISO8859_1);
    field->Set(narrow.c_str());
  } else {
    std::vector<unicode_t> characters(wide.get(), wide.get() + length);
    // Set takes no length for wide text and needs the terminating zero.
    characters.push_back(0);
    SwapUnicodeText(characters.data(), characters.size());
    if (encoding != nullptr) encoding->Set(uint32(ID3TE_UTF16));
    field->SetEncoding(ID3TE_UTF16);
    field->Set(characters.data());
  }
  // The caller owns the frame from here on.
  return frame.release();
}

void ReplaceFrame(ID3_Tag* tag, ID3_FrameID id, const std::string& text) {
  // An empty text leaves the old frame in place, so clearing a field in the list does not remove
  // it from the file.
  if (text.empty()) return;
  // Made before the old frames go, so a failure keeps them.
  ID3_Frame* made = MakeTextFrame(id, text);
  if (made == nullptr) return;
  while (ID3_Frame* old = tag->Find(id)) delete tag->RemoveFrame(old);
  // The tag owns the attached frame and deletes it.
  tag->AttachFrame(made);
}

std::string EntryText(const uint8_t* text) { return std::string(reinterpret_cast<const char*>(text + 1), text[0]); }

// WAVE files of MPEG Layer III data: 'ms' and the format tag 0x0055.
constexpr OSType kWaveMp3Type = OSType('m') << 24 | OSType('s') << 16 | 0x0055;

// A title some programs put in files that have none: the program's own
// default name, or any holding "untitled" in whatever case.
bool IsPlaceholderTitle(const uint8_t* title) {
  std::string text = EntryText(title);
  // An empty title is already missing and needs no clearing.
  if (text.empty()) return false;
  const uint8_t* defaultName = GetDefaultName();
  if (text == std::string(reinterpret_cast<const char*>(defaultName + 1), defaultName[0])) return true;
  // Taken as unsigned char, because tolower is undefined for negative values other than EOF. Only
  // this search ignores case; the default name above must match exactly.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return text.find("untitled") != std::string::npos;
}

// Sync, version, layer and bit-rate fields of an MPEG audio frame header.
struct MpegHeader {
  int32_t version;  // 0 MPEG-2.5, 2 MPEG-2, 3 MPEG-1
  int32_t layer;    // 1 Layer III, 2 Layer II, 3 Layer I
  int32_t bitRate;  // kbit/s
  int32_t rate;
  bool mono;
};
constexpr int32_t kMpeg1 = 3, kMpegReservedVersion = 1;
constexpr int32_t kLayer3 = 1, kLayer1 = 3;
constexpr int32_t kFreeFormatIndex = 0, kBadBitRateIndex = 15, kReservedRateIndex = 3, kReservedEmphasis = 2;
constexpr int32_t kMonoMode = 3;
// kbit/s by [MPEG-1 ? 0 : 1][layer - 1][index].
constexpr int16_t kMpegBitRates[2][3][15] = {
    {{0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},
     {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
     {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448}},
    {{0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
     {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256}}};
// Hz by [version][index]; version 1 is reserved.
constexpr int32_t kMpegRates[4][3] = {{11025, 12000, 8000}, {0, 0, 0}, {22050, 24000, 16000}, {44100, 48000, 32000}};

// Needs four readable bytes and fills the header only when it returns true. FF FB 90 64 gives
// version 3 (MPEG-1), layer 1 (Layer III), index 9 for 128 kbit/s, rate index 0 for 44100 Hz, and
// a mode other than mono.
bool ParseMpegHeader(const uint8_t* bytes, MpegHeader* header) {
  const uint32_t word = ReadBE32(bytes);
  if (bytes[0] != 0xFF || (word >> 21 & 0x7FF) != 0x7FF) return false;
  const int32_t version = int32_t(word >> 19 & 3), layer = int32_t(word >> 17 & 3);
  const int32_t bitRateIndex = int32_t(word >> 12 & 15), rateIndex = int32_t(word >> 10 & 3);
  const int32_t emphasis = int32_t(word & 3);
  // Refusing these values also keeps the table lookups below in range: layer 0 would index row -1,
  // and bit-rate index 15 is past the 15 columns.
  if (version == kMpegReservedVersion || layer == 0 || bitRateIndex == kBadBitRateIndex) return false;
  // Free format states no bit rate, and rate index 3 has no column in the table. Being strict also
  // helps the byte-by-byte search pass over chance matches.
  if (bitRateIndex == kFreeFormatIndex || rateIndex == kReservedRateIndex || emphasis == kReservedEmphasis)
    return false;
  header->version = version;
  header->layer = layer;
  header->bitRate = kMpegBitRates[version == kMpeg1 ? 0 : 1][layer - 1][bitRateIndex];
  header->rate = kMpegRates[version][rateIndex];
  header->mono = int32_t(word >> 6 & 3) == kMonoMode;
  return true;
}

// Where the "Xing" header stands after the frame's start: past the side
// information.
int32_t XingOffset(const MpegHeader& header) {
  // Each offset is the 4-byte frame header plus the Layer III side information: 4 + 32, 4 + 17 and
  // 4 + 9.
  constexpr int32_t kMpeg1Stereo = 36, kMpeg1MonoOrMpeg2Stereo = 21, kMpeg2Mono = 13;
  if (header.version == kMpeg1) return header.mono ? kMpeg1MonoOrMpeg2Stereo : kMpeg1Stereo;
  return header.mono ? kMpeg2Mono : kMpeg1MonoOrMpeg2Stereo;
}

// Bytes per frame times this over the rate is the bit rate in kbit/s.
int32_t FrameSizeFactor(const MpegHeader& header) {
  // Samples per frame / 8 bits * 1000: 1152 samples give 144000, 576 give 72000 and 384 give
  // 48000. A frame of 417 bytes at 44100 Hz comes to 417 * 44100 / 144000, about 128 kbit/s.
  constexpr int32_t kLongFrames = 144000, kHalfFrames = 72000, kLayer1Frames = 48000;
  if (header.layer == kLayer1) return kLayer1Frames;
  // Layer III halves its frame to 576 samples below MPEG-1; Layer II keeps 1152.
  if (header.layer == kLayer3 && header.version != kMpeg1) return kHalfFrames;
  return kLongFrames;
}

// The bytes an ID3v2 tag at the start of the file takes (0 without one).
int64_t LeadingId3Bytes(const uint8_t* bytes, int64_t count) {
  if (count < kId3HeaderBytes || std::memcmp(bytes, "ID3", 3) != 0) return 0;
  const uint8_t* size = bytes + kId3SizeByte;
  // Size bytes use seven bits each; a set top bit means this is no valid tag header, and nothing
  // is skipped.
  if ((size[0] | size[1] | size[2] | size[3]) & 0x80) return 0;
  // Bytes 00 00 02 01 mean 2 * 128 + 1 = 257, not 513.
  const int64_t body = int64_t(size[0]) << 21 | int64_t(size[1]) << 14 | int64_t(size[2]) << 7 | size[3];
  const bool footer = (bytes[5] & kId3FooterFlag) != 0;
  // The stored size counts neither header nor footer, so 257 becomes 267, or 277 with a footer.
  return kId3HeaderBytes + body + (footer ? kId3HeaderBytes : 0);
}

// The sample size a sound of the format shows: its own for linear PCM,
// 16 for everything decoded.
int16_t SampleBitsOfCode(OSType code) {
  constexpr int16_t kWideBits = 32, kPackedBits = 24, kByteBits = 8, kWordBits = 16;
  if (code == kSampleFl32 || code == kSample23lf || code == kSampleIn32 || code == kSample23ni) return kWideBits;
  if (code == kSampleIn24 || code == kSample42ni) return kPackedBits;
  if (code == kSampleRaw) return kByteBits;
  return kWordBits;
}

}  // namespace

std::string FourCharCodeText(OSType code) {
  std::string text;
  // The highest byte comes first, so the text reads as the code is written, trailing spaces
  // included.
  for (int shift = 24; shift >= 0; shift -= 8) text += char((code >> shift) & 0xFF);
  return text;
}

bool IsUncompressedAudioType(OSType type) {
  return type == FourCC("AIFC") || type == FourCC("AIFF") || type == FourCC("CAF ") || type == FourCC("fl32") ||
         type == FourCC("in24") || type == FourCC("in32");
}

OSErr ReadId3TextFrames(const char* path, Id3Texts* texts) {
  *texts = Id3Texts{};
  // The texts were emptied first, so the caller finds no old values after this error.
  if (path == nullptr || path[0] == 0) return kErrFileNotFound;
  ID3_Tag tag;
  // A file without a tag simply has no frames: the four texts stay empty and the status is still
  // noErr.
  tag.Link(path, ID3TT_ID3V1 | ID3TT_ID3V2);
  texts->title = GetId3FieldText(tag.Find(ID3FID_TITLE));
  texts->artist = GetId3FieldText(tag.Find(ID3FID_LEADARTIST));
  texts->album = GetId3FieldText(tag.Find(ID3FID_ALBUM));
  texts->year = GetId3FieldText(tag.Find(ID3FID_YEAR));
  return noErr;
}

// Gives 0 both for a file without an ID3v2 tag and for one that cannot be opened, so 0 does not
// prove that the file is readable.
int32_t Id3TagMajorVersion(const char* path) {
  NativeFile file = kNoNativeFile;
  if (NativeFileOpen(path, FileAccess::Read, FileShare::ReadWrite, FileDisposition::OpenExisting, &file) != noErr)
    return 0;
  int64_t size = 0;
  NativeFileSize(file, &size);
  uint8_t bytes[kId3HeaderBytes] = {};
  int32_t got = 0;
  int32_t version = 0;
  if (NativeFileReadAt(file, 0, bytes, kId3HeaderBytes, &got) == noErr && got == kId3HeaderBytes &&
      std::memcmp(bytes, "ID3", 3) == 0) {
    // A version found at the start wins; the loop below then skips both places.
    version = bytes[kId3VersionByte];
  }
  // A tag appended at the end (2.4 only) ends in a footer, before an ID3v1
  // tag when the file has one too.
  for (const int64_t end : {size, size - kId3V1Bytes}) {
    // For a file of 1000 bytes the footer is looked for at 990 and, ahead of an ID3v1 tag, at 862.
    // Files too short for either place are passed over, which also avoids a negative offset.
    if (version != 0 || end < kId3HeaderBytes) continue;
    if (NativeFileReadAt(file, end - kId3HeaderBytes, bytes, kId3HeaderBytes, &got) == noErr &&
        got == kId3HeaderBytes && std::memcmp(bytes, "3DI", 3) == 0) {
      version = bytes[kId3VersionByte];
    }
  }
  NativeFileClose(file);
  return version;
}

// Empty texts and a year of 0 mean "leave what the file has". The checks come before id3lib opens
// the file, so a refused file is untouched.
OSErr WriteId3TextFrames(const char* path, const std::string& title, const std::string& artist,
                         const std::string& album, int32_t year) {
  constexpr int32_t kLastWritableVersion = 3;
  if (path == nullptr || path[0] == 0) return kErrFileNotFound;
  if (OSErr status = NativeFileExists(path); status != noErr) return status;
  if (Id3TagMajorVersion(path) > kLastWritableVersion) return kErrId3TagVersion;
  ID3_Tag tag;
  tag.Link(path, ID3TT_ALL);
  flags_t versions = 0;
  // Keeps to the kinds of tag the file already has; a file with none gets ID3v2.
  if (tag.HasTagType(ID3TT_ID3V1)) versions |= ID3TT_ID3V1;
  if (tag.HasTagType(ID3TT_ID3V2) || versions == 0) versions |= ID3TT_ID3V2;
  ReplaceFrame(&tag, ID3FID_LEADARTIST, artist);
  ReplaceFrame(&tag, ID3FID_ALBUM, album);
  ReplaceFrame(&tag, ID3FID_TITLE, title);
  if (year != 0) ReplaceFrame(&tag, ID3FID_YEAR, std::to_string(year));
  // Sizes are in UTF-8 bytes, so 20 accented letters of two bytes each count as 40 and as long.
  const bool longText =
      artist.size() > kId3V1TextChars || album.size() > kId3V1TextChars || title.size() > kId3V1TextChars;
  // A text too long for version 1 goes into a version 2 tag instead of being cut.
  if (longText && versions == ID3TT_ID3V1) versions = ID3TT_ID3V2;
  // Update returns the kinds of tag it wrote; 0 means that nothing was written.
  return tag.Update(versions) == 0 ? kErrPermission : noErr;
}

// The first match decides: FLAC by its player, then MP3 data by its type, then movies. Other
// entries report noErr with nothing written, so an edit of them lives in the list only.
OSErr WriteJukeboxEntryTags(const JukeboxEntry& entry) {
  const std::string path = SpecPath(&entry.file);
  if (entry.playerKind == kJukeboxPlayerFlac) {
    AudioFileMetadata tags = {};
    // Both sides hold a length byte followed by the text, so the fields are copied whole.
    std::memcpy(tags.title, entry.title, sizeof tags.title);
    std::memcpy(tags.artist, entry.artist, sizeof tags.artist);
    std::memcpy(tags.album, entry.album, sizeof tags.album);
    tags.year = entry.year;
    return WriteFlacTags(&entry.file, &tags);
  }
  // MP3 files, whatever reads them, by their type; WAVE files of MPEG
  // Layer III data too.
  const bool mp3 = (entry.fileType >> 24 & 0xDF) == 'M' && (entry.fileType >> 16 & 0xDF) == 'P';
  // Tested before the movie players, so an MP3 played through one of them still gets ID3 frames.
  // The mask 0xDF clears the case bit, 0x6D 'm' becoming 0x4D 'M', so types match in either case.
  if (mp3 || entry.fileType == kWaveMp3Type) return WriteJukeboxId3Tags(entry);
  if (entry.playerKind == kJukeboxPlayerMovie || entry.playerKind == kJukeboxPlayerMp3Movie)
    return WriteJukeboxMovieMetadata(entry);
  return noErr;
}

OSErr WriteJukeboxId3Tags(const JukeboxEntry& entry) {
  const std::string path = SpecPath(&entry.file);
  return WriteId3TextFrames(path.c_str(), EntryText(entry.title), EntryText(entry.artist), EntryText(entry.album),
                            entry.year);
}

// Only the title goes into the file here. Artist, album and year of such an entry are kept by the
// list alone.
OSErr WriteJukeboxMovieMetadata(const JukeboxEntry& entry) {
  TbMovieMetadata* metadata = nullptr;
  if (OSErr status = TbMovieMetadataCopy(SpecPath(&entry.file).c_str(), &metadata); status != noErr) return status;
  const std::string title = EntryText(entry.title);
  TbMetadataItem item = kMetadataNoItem;
  OSErr status = noErr;
  bool changed = false;
  if (TbMetadataItemNext(metadata, kMetadataKeyFormatCommon, kMetadataKeyTitle, kMetadataNoItem, &item) != noErr) {
    // A file without a title gets one in the system's text, in English.
    static constexpr char kLocale[] = "en";
    status = TbMetadataItemAdd(metadata, kMetadataStorageCommon, kMetadataKeyFormatCommon, kMetadataKeyTitle,
                               title.data(), int32_t(title.size()), kMetadataTypeSystemText, &item);
    // The locale's length leaves out the terminating zero: 2 for "en".
    if (status == noErr)
      status = TbMetadataItemPropertySet(metadata, item, kMetadataItemPropertyClass, kMetadataItemLocale, kLocale,
                                         int32_t(sizeof kLocale - 1));
    changed = status == noErr;
  } else {
    uint32_t dataType = 0;
    int32_t size = 0;
    TbMetadataItemPropertyGet(metadata, item, kMetadataItemPropertyClass, kMetadataItemDataType, &dataType,
                              int32_t(sizeof dataType), &size);
    std::string stored;
    // Asked twice: the first call, without a buffer, gives the size for the second.
    TbMetadataItemValueGet(metadata, item, nullptr, 0, &size);
    stored.resize(size_t(size));
    TbMetadataItemValueGet(metadata, item, stored.data(), size, &size);
    // Only a text item is replaced; the file is written whole, so only
    // when the title changed.
    if ((dataType == kMetadataTypeUtf8 || dataType == kMetadataTypeSystemText) && stored != title) {
      status = TbMetadataItemValueSet(metadata, item, title.data(), int32_t(title.size()));
      changed = status == noErr;
    }
  }
  // An item added or set is only in memory until this call writes the file.
  if (changed) status = TbMovieResourceUpdate(metadata);
  // Reached on every path once the metadata was obtained, failed ones included.
  TbMetadataRelease(metadata);
  return status;
}

void ReadMovieMetadataItem(uint8_t* text, const TbMovieMetadata* metadata, OSType key) {
  // Emptied first, so a missing or unreadable item leaves an empty field rather than the text that
  // stood there.
  text[0] = 0;
  TbMetadataItem item = kMetadataNoItem;
  if (TbMetadataItemNext(metadata, kMetadataKeyFormatCommon, key, kMetadataNoItem, &item) != noErr) return;
  int32_t size = 0;
  if (TbMetadataItemValueGet(metadata, item, nullptr, 0, &size) != noErr) return;
  std::string value(size_t(size), '\0');
  if (TbMetadataItemValueGet(metadata, item, value.data(), size, &size) != noErr) return;
  StoreTagText(value.data(), value.size(), text);
}

void ReadMovieMetadata(JukeboxEntry* entry) {
  TbMovieMetadata* metadata = nullptr;
  // Without metadata the entry keeps its texts.
  if (TbMovieMetadataCopy(SpecPath(&entry->file).c_str(), &metadata) != noErr) return;
  // Replaces all three fields, not just the empty title that brought the caller here; a missing
  // artist or album is left for the folder names.
  ReadMovieMetadataItem(entry->title, metadata, kMetadataKeyTitle);
  ReadMovieMetadataItem(entry->album, metadata, kMetadataKeyAlbum);
  ReadMovieMetadataItem(entry->artist, metadata, kMetadataKeyArtist);
  TbMetadataRelease(metadata);
}

OSErr EditJukeboxEntryField(int32_t entryIndex, int32_t column, const std::string& text) {
  if (entryIndex < 0 || entryIndex >= JukeboxEntryCount()) return kErrParam;
  // Worked on as a copy: the list must not show a text that the file refused.
  JukeboxEntry edited = gJukeboxEntries[size_t(entryIndex)];
  switch (column) {
    case kJukeboxColumnTitle: StoreTagText(text.data(), text.size(), edited.title); break;
    case kJukeboxColumnArtist: StoreTagText(text.data(), text.size(), edited.artist); break;
    case kJukeboxColumnAlbum: StoreTagText(text.data(), text.size(), edited.album); break;
    case kJukeboxColumnYear: edited.year = YearFromTagText(text.data(), text.size()); break;
    // Columns other than these four cannot be edited, and no file is touched.
    default: return kErrParam;
  }
  // The file comes first; when it fails the list keeps the old entry and the caller gets the
  // reason.
  if (OSErr status = WriteJukeboxEntryTags(edited); status != noErr) return status;
  gJukeboxEntries[size_t(entryIndex)] = edited;
  return noErr;
}

// Splits "/Music/Album/Song.mp3" into "Song.mp3" and "/Music/Album". Slashes at the end are
// dropped first, so a folder's path gives the folder's name.
bool TakeLastPathComponent(std::string* path, std::string* component) {
  while (path->size() > 1 && path->back() == '/') path->pop_back();
  const size_t slash = path->rfind('/');
  // Nothing is left to take: no slash at all, or only the root.
  if (slash == std::string::npos || slash + 1 >= path->size()) return false;
  *component = path->substr(slash + 1);
  // Cut before the slash, so the next call takes the folder above. After "/Music" the path is
  // empty and that call returns false.
  path->resize(slash);
  return true;
}

// For "/Music/Artist/Album/Song.mp3" the empty fields become title "Song.mp3", album "Album" and
// artist "Artist".
void FillTagFromFolderName(JukeboxEntry* entry) {
  std::string path = SpecPath(&entry->file);
  std::string component;
  // The file's name, the folder holding it, the folder above that.
  for (uint8_t* field : {entry->title, entry->album, entry->artist}) {
    // A component is taken even when its field is already filled, so that each field keeps to its
    // own level of the path.
    if (!TakeLastPathComponent(&path, &component)) return;
    if (field[0] == 0) StoreTagText(component.data(), component.size(), field);
  }
}

void GetJukeboxFileInfo(JukeboxEntry* entry) {
  FileInfo info = {};
  // On failure size and times stay as they were.
  if (TbFileInfoGet(&entry->file, &info) != noErr) return;
  constexpr int64_t kLargestStoredSize = INT32_MAX;
  // The entry holds the size in 32 bits; from 2147483648 bytes on it is stored as -1.
  entry->size = info.size > kLargestStoredSize ? -1 : int32_t(info.size);
  // The 64-bit time is split into two halves for the entry, low and high.
  const uint64_t modified = FileTimeFromUnix(info.modified, 0);
  entry->modifiedLow = uint32_t(modified);
  entry->modifiedHigh = uint32_t(modified >> 32);
  // The file system keeps no creation time the platform layer reports: the
  // last write stands for it.
  entry->createdLow = entry->modifiedLow;
  entry->createdHigh = entry->modifiedHigh;
}

// The sources are tried in a fixed order, and the names of the path come last because they fill
// only what is still empty.
OSErr ReadJukeboxFileTags(JukeboxEntry* entry) {
  const std::string path = SpecPath(&entry->file);
  if (path.empty()) return kErrFileNotFound;
  const bool throughMedia = entry->playerKind == kJukeboxPlayerMovie ||
                            entry->playerKind == kJukeboxPlayerMp3Movie ||
                            entry->playerKind == kJukeboxPlayerMediaReader;
  const OSType type = entry->fileType;
  // Files of these three types are not asked for ID3 frames.
  if (throughMedia && type != FourCC("raw ") && type != FourCC("WAV ") && type != FourCC("sowt")) {
    Id3Texts texts;
    ReadId3TextFrames(path.c_str(), &texts);
    // Stored even when empty, so texts of an earlier read do not linger and the later sources can
    // step in.
    StoreTagText(texts.title.data(), texts.title.size(), entry->title);
    StoreTagText(texts.artist.data(), texts.artist.size(), entry->artist);
    StoreTagText(texts.album.data(), texts.album.size(), entry->album);
    // A year text that does not begin with a digit leaves the entry's year alone.
    if (!texts.year.empty() && texts.year[0] >= '0' && texts.year[0] <= '9')
      entry->year = YearFromTagText(texts.year.data(), texts.year.size());
  }
  if ((entry->playerKind == kJukeboxPlayerMovie || entry->playerKind == kJukeboxPlayerMediaReader) &&
      entry->title[0] == 0) {
    ReadMovieMetadata(entry);
    // Cleared so that the file's name takes its place in the next step.
    if (IsPlaceholderTitle(entry->title)) entry->title[0] = 0;
  }
  FillTagFromFolderName(entry);
  // A modification time of 0 means that size and times were not looked up yet; a known one saves
  // asking the file system again.
  if (JukeboxEntryModified(*entry) == 0) GetJukeboxFileInfo(entry);
  return noErr;
}

// Returns the length in seconds, or 0 with *bitRate untouched when no usable header is found. The
// rate comes from the first frame, or as an average from a "Xing" header when the file has one.
double ReadMp3BitRateAndLength(const FileSpec* spec, int32_t* bitRate) {
  constexpr int32_t kScanBytes = 16384;
  constexpr int32_t kXingBytes = 16;
  constexpr uint8_t kFramesPresent = 0x01, kBytesPresent = 0x02;
  constexpr double kBitsPerByteInKilobits = 8 * 0.001;
  NativeFile file = kNoNativeFile;
  if (NativeFileOpen(SpecPath(spec).c_str(), FileAccess::Read, FileShare::ReadWrite, FileDisposition::OpenExisting,
                     &file) != noErr) {
    return 0;
  }
  int64_t size = 0;
  NativeFileSize(file, &size);
  // A leading ID3v2 tag (cover pictures make it long) is stepped over: its
  // bytes may look like frame headers and hide the first real one.
  uint8_t start[kId3HeaderBytes] = {};
  int32_t got = 0;
  // On a short read got is below ten, and LeadingId3Bytes then reports no tag.
  NativeFileReadAt(file, 0, start, kId3HeaderBytes, &got);
  // A tag that claims more than the file holds is cut to the file's size, which leaves an empty
  // buffer and a result of 0.
  const int64_t skipped = std::min(size, LeadingId3Bytes(start, got));
  std::vector<uint8_t> bytes(size_t(std::min<int64_t>(kScanBytes, size - skipped)));
  got = 0;
  if (!bytes.empty()) NativeFileReadAt(file, skipped, bytes.data(), int32_t(bytes.size()), &got);
  NativeFileClose(file);
  const int64_t read = got;

  // Tried at every byte, since junk may stand before the first frame. The bound of frame + 4 keeps
  // the four header bytes inside what was read.
  MpegHeader header = {};
  int64_t frame = 0;
  while (frame + 4 <= read && !ParseMpegHeader(bytes.data() + frame, &header)) ++frame;
  if (frame + 4 > read) return 0;
  // frame counts from the start of the buffer, frameOffset from the start of the file; the skipped
  // tag is the difference.
  const int64_t frameOffset = skipped + frame;
  int64_t dataBytes = size - frameOffset - 1;
  int32_t rate = header.bitRate;
  const int64_t xing = frame + XingOffset(header);
  // All 16 bytes used below must be in the buffer: the name, the flags, the frame count and the
  // byte count, four bytes each.
  if (skipped + xing + 12 < size && xing + kXingBytes <= read &&
      std::memcmp(bytes.data() + xing, "Xing", 4) == 0) {
    // The flags are a big-endian number, so the low bits stand in its last byte.
    const uint8_t flags = bytes[size_t(xing + 7)];
    // The file has varying frame sizes, and without their number no average can be formed.
    if (!(flags & kFramesPresent)) return 0;
    const int64_t frames = ReadBE32(bytes.data() + xing + 8);
    // Keeps the division below from dividing by zero.
    if (frames < 1) return 0;
    // Without a stated byte count, the one worked out from the file's size stays.
    if (flags & kBytesPresent) dataBytes = ReadBE32(bytes.data() + xing + 12);
    // 4170000 bytes in 10000 frames are 417 a frame, which at 44100 Hz in MPEG-1 Layer III rounds
    // to 128 kbit/s.
    rate = int32_t(std::lround(double(dataBytes / frames) * header.rate / FrameSizeFactor(header)));
  }
  // A tiny average can round to 0, and the rate divides below.
  if (rate <= 0) return 0;
  *bitRate = rate;
  // 3840000 bytes at 128 kbit/s give 30000 * 0.008 = 240 seconds. The division is in whole numbers
  // and drops the remainder.
  return double(dataBytes / rate) * kBitsPerByteInKilobits;
}

// FLAC and Ogg files are answered by their own readers. For the rest, the program's header reader
// supplies the figures where it can, and the media reader the format's name and bit rate.
OSErr ReadJukeboxFileFacts(const JukeboxEntry& entry, JukeboxFileFacts* facts) {
  constexpr int16_t kDecodedBits = 16;
  *facts = JukeboxFileFacts{};
  const std::string path = SpecPath(&entry.file);
  // A file that is gone is said to be so, whatever would have read it.
  if (OSErr missing = NativeFileExists(path.c_str()); missing != noErr) return missing;
  char name[64] = {};
  if (entry.playerKind == kJukeboxPlayerFlac || entry.playerKind == kJukeboxPlayerOgg) {
    AudioFileFacts read = {};
    const bool flac = entry.playerKind == kJukeboxPlayerFlac;
    if (OSErr status = flac ? ReadFlacFacts(&entry.file, &read) : ReadOggTags(&entry.file, &read); status != noErr)
      return status;
    facts->typeName = GetFileTypeName(flac ? kFileTypeFlac : kFileTypeOgg, name) != nullptr ? name : "";
    facts->rate = read.rate;
    // Ogg data has no sample size of its own, so the decoded one is shown.
    facts->bits = flac ? read.bits : kDecodedBits;
    facts->channels = read.channels;
    return noErr;
  }
  // Files of the program's own formats: their header's format.
  bool fromHeader = false;
  if (entry.playerKind == kJukeboxPlayerPlainAudio) {
    NativeFile file = kNoNativeFile;
    OSErr status =
        NativeFileOpen(path.c_str(), FileAccess::Read, FileShare::ReadWrite, FileDisposition::OpenExisting, &file);
    if (status != noErr) return status;
    SoundDescription description = {};
    int64_t frames = 0, dataOffset = 0;
    float rate = 0;
    status = OpenAudioForRead(file, &description, &frames, &dataOffset, &rate);
    // Closed before the media reader opens the same path.
    NativeFileClose(file);
    // Compressed data counts as well, because only the header's description is wanted here. The
    // checks on channels and rate keep a half-filled description from being shown.
    fromHeader = (status == noErr || status == kErrAudioCompressed) && description.channels > 0 && rate > 0;
    if (fromHeader) {
      facts->rate = rate;
      facts->bits = description.bits;
      facts->channels = description.channels;
    }
  }
  MediaSoundReader reader;
  if (OSErr status = reader.Open(path.c_str()); status != noErr) {
    // The media reader's failure matters only when the header gave nothing either.
    if (!fromHeader) return status;
    // A header the program reads, in a file FFmpeg does not: named by the
    // file's type.
    facts->typeName = GetFileTypeName(entry.fileType, name) != nullptr ? name : "";
  } else {
    facts->formatCode = reader.FormatCode();
    // Figures from the file's own header go before those of the media reader.
    if (!fromHeader) {
      facts->rate = reader.Rate();
      facts->channels = reader.Channels();
      facts->bits = entry.playerKind == kJukeboxPlayerMediaReader ? kDecodedBits : SampleBitsOfCode(facts->formatCode);
    }
    Str255 compression;
    // The name is looked up first; failing that, the code's four letters stand in for it.
    if (TbCompressionNameGet(facts->formatCode, compression) == noErr) {
      facts->typeName.assign(reinterpret_cast<const char*>(compression + 1), compression[0]);
    } else if (facts->formatCode != 0) {
      facts->typeName = FourCharCodeText(facts->formatCode);
    }
    facts->bitRate = ComputeMovieBitRate(entry, reader);
  }
  // The last resort is the entry's own type, so this path does not leave the name empty.
  if (facts->typeName.empty()) facts->typeName = FourCharCodeText(entry.fileType);
  return noErr;
}

// Tags a finished export from the stored defaults, and does nothing without error when there are
// none or the title entry is empty.
OSErr TagExportedFile(const FileSpec* spec) {
  const Handle defaults = GetTagDefaults(true);
  if (defaults == 0) return noErr;
  Str255 item;
  // The title from the file's name is what asks for tags at all.
  if (GetPStringListItem(defaults, item, kTagDefaultTitleEntry)[0] == 0) return noErr;
  // The lambda reuses the one item buffer, so each text is copied into a string before the next is
  // fetched.
  const auto text = [&](int32_t index) {
    GetPStringListItem(defaults, item, index);
    return std::string(reinterpret_cast<const char*>(item + 1), item[0]);
  };
  std::string title = SpecFileName(spec);
  // "Take 1.final.wav" becomes "Take 1.final". A name whose only dot comes first, such as ".wav",
  // is kept whole.
  if (const size_t dot = title.rfind('.'); dot != std::string::npos && dot > 0) title.resize(dot);
  const std::string artist = text(kTagDefaultArtistEntry), album = text(kTagDefaultAlbumEntry);
  const std::string yearText = text(kTagDefaultYearEntry);
  int32_t year = YearFromTagText(yearText.data(), yearText.size());
  // Only an empty year entry means the current year. A text that yields 0 leaves the year out,
  // since WriteId3TextFrames skips a year of 0.
  if (yearText.empty()) year = CurrentYear();
  return WriteId3TextFrames(SpecPath(spec).c_str(), title, artist, album, year);
}

// The entry is not used. The reader's stated rate is rounded to the nearest thousand, so 127600
// gives 128.
int32_t ComputeMovieBitRate(const JukeboxEntry&, const MediaSoundReader& movie) {
  constexpr double kBitsPerKilobit = 1000;
  return int32_t(std::lround(double(movie.StatedBitRate()) / kBitsPerKilobit));
}
