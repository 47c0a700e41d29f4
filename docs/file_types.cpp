// Extension types are ASCII upper-cased; other bytes pass as they are. The
// class of a file follows from the type finally decided; a name's extension
// outranks the type stored with the file (a ".MID" saved as text is still a
// MIDI file), and FLAC contents outrank both.
#include "docs/file_types.h"

#include <cstring>
#include <string>
#include <strings.h>

#include "docs/file_layer.h"
#include "model/audiofiles_hooks.h"
#include "platform/bytes.h"
#include "platform/files.h"

namespace {

// The buffer size GetFileTypeName relies on; its callers must supply at least this many bytes.
constexpr int32_t kTypeNameSize = 64;
// Enough for a dot and four letters, as in ".aiff" or ".webm"; a longer extension in
// kExtensionTypes would never match.
constexpr int32_t kLongestExtension = 5;  // the dot included

struct FileTypeEntry {
  OSType type;
  const char* name;
};
// Types are compared as exact four-byte codes, so case and trailing spaces count, and "MP3 " and
// "mp3 " need an entry each.
constexpr FileTypeEntry kTypeNames[] = {
    {FourCC("AIF "), "Audio Interchange File Format"}, {FourCC("AIFF"), "Audio Interchange File Format"},
    {FourCC("BNDL"), "Kestel Bundle File"},            {FourCC("BSEQ"), "Kestel File"},
    {FourCC("BYSQ"), "Kestel File"},                   {FourCC("CAF "), "Core Audio File Format"},
    {FourCC("caff"), "Core Audio File Format"},        {FourCC("DLL "), "Dynamic Library"},
    {FourCC("FLA "), "Free Lossless Audio Codec"},     {FourCC("FLAC"), "Free Lossless Audio Codec"},
    {FourCC("KDRM"), "Kestel Drum Set"},               {FourCC("KJP "), "Jukebox File"},
    {FourCC("MP3 "), "MP3 Audio File"},                {FourCC("mp3 "), "MP3 Audio File"},
    {FourCC("KRC "), "Remote Control File"},           {FourCC("KCA "), "Cadrille File"},
    {FourCC("KRT "), "Arpeggiator File"},              {FourCC("Midi"), "Kestel MIDI File"},
    {FourCC("MooV"), "QuickTime Movie"},               {FourCC("mov "), "QuickTime Movie"},
    {FourCC("WAV "), "Wave Audio File"},               {FourCC("WAVE"), "Wave Audio File"},
    {FourCC("WMFT"), "FFmpeg Media File"},             {FourCC("fxb "), "EFX Bank"},
    {FourCC("fxp "), "EFX Preset"},                    {FourCC("kPiP"), "Kestel EFX Preset"},
};

struct ExtensionType {
  const char* extension;
  OSType type;
};
// Matched without regard to letter case, so the mixed spelling here has no effect. Several
// extensions may share one type.
constexpr ExtensionType kExtensionTypes[] = {
    {".AIF", FourCC("AIFF")}, {".AIFF", FourCC("AIFF")}, {".AIFC", FourCC("AIFF")}, {".caf", FourCC("AIFF")},
    {".FRZ", FourCC("AIFF")},
    {".MID", FourCC("Midi")}, {".MIDI", FourCC("Midi")}, {".kar", FourCC("Midi")},  {".WAV", FourCC("WAVE")}, {".BNDL", FourCC("BNDL")},
    {".BND", FourCC("BNDL")}, {".ksd", FourCC("BYSQ")},  {".BYSQ", FourCC("BYSQ")},
    {".mp3", FourCC("MP3 ")}, {".ogg", FourCC("OggV")},  {".oga", FourCC("OggV")},
    {".m4a", FourCC("WMFT")}, {".aac", FourCC("WMFT")},  {".opus", FourCC("WMFT")},  {".wma", FourCC("WMFT")},
    // Movies go to the movie import, which takes their sound.
    {".mov", FourCC("MooV")}, {".mp4", FourCC("MooV")},  {".m4v", FourCC("MooV")},   {".mkv", FourCC("MooV")},
    {".avi", FourCC("MooV")}, {".webm", FourCC("MooV")}, {".mpg", FourCC("MooV")},
};

struct TypeClass {
  OSType type;
  FileClass fileClass;
};
// A type left out, such as "Midi", has no class here; ClassifyFile then falls back to the MIDI
// class.
constexpr TypeClass kTypeClasses[] = {
    {FourCC("KCA "), kFileClassPreset},    {FourCC("KRC "), kFileClassPreset},
    {FourCC("KRT "), kFileClassPreset},    {FourCC("BSEQ"), kFileClassDocument},
    {FourCC("BYS "), kFileClassDocument},  {FourCC("BYSQ"), kFileClassDocument},
    {FourCC("KSD "), kFileClassDocument},  {FourCC("BNDL"), kFileClassBundle},
    {FourCC("AIFF"), kFileClassAudioFile}, {FourCC("FLAC"), kFileClassAudioFile},
    {FourCC("OggV"), kFileClassAudioFile}, {FourCC("OGG "), kFileClassAudioFile},
    {FourCC("TEXT"), kFileClassAudioFile}, {FourCC("UNKN"), kFileClassAudioFile},
    {FourCC("WAVE"), kFileClassAudioFile}, {FourCC("caff"), kFileClassAudioFile},
    {FourCC("KJP "), kFileClassJukebox},   {FourCC("KDAV"), kFileClassNothing},
    {FourCC("MP3 "), kFileClassAudioFile}, {FourCC("mp3 "), kFileClassAudioFile},
    {FourCC("WMFT"), kFileClassAudioFile},
    {FourCC("MooV"), kFileClassMovie},
};

// The class of files of the type, or -1 when the table names no class.
int16_t ClassOfType(OSType type) {
  for (const TypeClass& c : kTypeClasses) {
    if (c.type == type) return c.fileClass;
  }
  return -1;
}

// The type of an audio file of the program's own kinds that its first
// bytes name, or 0: for a file whose name and stored type say nothing.
// The open never waits (a pipe is no file and is refused by the open).
OSType TypeOfContents(const FileSpec* spec) {
  NativeFile file = kNoNativeFile;
  // A file that cannot be opened gives 0, and ClassifyFile keeps the type it had.
  if (OpenFileSpec(spec, kOpenRead, &file) != noErr) return 0;
  uint8_t head[12] = {};
  int32_t count = sizeof head;
  // Reads from offset 0 whatever the file's position.
  const OSErr status = ReadFileAtLocked(file, 0, &count, head);
  CloseFile(file);
  // A file shorter than 12 bytes cannot hold both codes tested below.
  if (status != noErr || count < int32_t(sizeof head)) return 0;
  // Bytes 0 to 3 name the container and bytes 8 to 11 its content; the chunk size between them is
  // ignored.
  const uint32_t form = ReadBE32(head), kind = ReadBE32(head + 8);
  if (form == FourCC("RIFF") && kind == FourCC("WAVE")) return FourCC("WAVE");
  if (form == FourCC("FORM") && (kind == FourCC("AIFF") || kind == FourCC("AIFC"))) return FourCC("AIFF");
  // Core Audio files carry no content code at byte 8, so the first four bytes decide alone.
  if (form == FourCC("caff")) return FourCC("caff");
  return 0;
}

// The type the name's extension gives, or 0.
OSType TypeOfExtension(const FileSpec* spec) {
  const int32_t length = spec->name[0];
  const char* name = reinterpret_cast<const char*>(spec->name + 1);
  // For "song.aiff" (length 9) the offsets run from 8 down to 4, where the dot is.
  for (int32_t dot = length - 1; dot >= 0 && dot >= length - kLongestExtension; --dot) {
    if (name[dot] == '/') return 0;
    if (name[dot] != '.') continue;
    // The length-prefixed name has no terminating zero, which strcasecmp needs, so the extension
    // is copied.
    const std::string extension(name + dot, size_t(length - dot));
    for (const ExtensionType& e : kExtensionTypes) {
      if (strcasecmp(extension.c_str(), e.extension) == 0) return e.type;
    }
    // Only the last dot counts: "a.mid.x" is looked up as ".x" and gives 0, without going back to
    // ".mid".
    return 0;
  }
  return 0;
}

}  // namespace

char* GetFileTypeName(OSType type, char* buffer) {
  const char* name = nullptr;
  for (const FileTypeEntry& t : kTypeNames) {
    if (t.type == type) name = t.name;
  }
  // The table has no Ogg entry; the hook decides which types count as Ogg.
  if (name == nullptr && gAudioFilesHooks.IsOggFile(type)) name = "Ogg Vorbis Audio File";
  // An unknown type leaves the buffer untouched, so test the result before using the buffer.
  if (name == nullptr) return nullptr;
  std::strncpy(buffer, name, kTypeNameSize - 1);
  // strncpy adds no terminator when the name fills its limit, so the last byte is set explicitly.
  buffer[kTypeNameSize - 1] = 0;
  return buffer;
}

int16_t ClassifyFile(const FileSpec* spec, OSType* outType) {
  FileInfo info{};
  const OSErr status = TbFileInfoGet(spec, &info);
  // The status takes the place of the class, and *outType is not written.
  if (status != noErr) return status;
  OSType type = info.type;
  const OSType byExtension = TypeOfExtension(spec);
  // Applied before the FLAC test, so FLAC contents win even over a name ending in ".wav".
  if (byExtension != 0) type = byExtension;
  if (gAudioFilesHooks.IsFlacFile(spec)) type = FourCC("FLAC");
  // The contents are consulted last, only for a non-folder whose name gives no type and whose type
  // has no class. A file "take1" of unknown type that starts with RIFF and WAVE becomes "WAVE", an
  // audio file. A stored "Midi" is examined too, and stays if the bytes name nothing.
  if (byExtension == 0 && !info.folder && ClassOfType(type) < 0) {
    if (const OSType byContents = TypeOfContents(spec); byContents != 0) type = byContents;
  }
  if (outType != nullptr) *outType = type;
  const int16_t fileClass = ClassOfType(type);
  return fileClass >= 0 ? fileClass : int16_t(kFileClassMidiFile);
}

OSType GetExtensionType(const FileSpec* spec, FinderInfo* info) {
  // Cleared before the search, so the caller gets zeroed info even when there is no extension.
  if (info != nullptr) std::memset(info, 0, sizeof *info);
  const uint8_t* name = spec->name + 1;
  int length = spec->name[0];
  int dot = -1;
  // Unlike TypeOfExtension, the search reaches back to the last '/' however long the extension is,
  // and the result is not checked against a table.
  for (int i = length - 1; i >= 0 && name[i] != '/'; --i) {
    if (name[i] == '.') {
      dot = i;
      break;
    }
  }
  if (dot < 0) return kNoExtensionType;
  // Short extensions are padded and long ones cut: "song.mid" gives "MID ", "x.jpeg2" gives
  // "JPEG", and a name ending in a dot gives four spaces rather than kNoExtensionType.
  uint8_t code[4] = {' ', ' ', ' ', ' '};
  for (int i = 0; i < 4 && dot + 1 + i < length; ++i) {
    uint8_t c = name[dot + 1 + i];
    code[i] = (c >= 'a' && c <= 'z') ? uint8_t(c - 'a' + 'A') : c;
  }
  return FourCC(code[0], code[1], code[2], code[3]);
}
