// Extension types are ASCII upper-cased; other bytes pass as they are.
#include "docs/file_types.h"

#include <cstring>

OSType GetExtensionType(const FileSpec* spec, FinderInfo* info) {
  if (info != nullptr) std::memset(info, 0, sizeof *info);
  const uint8_t* name = spec->name + 1;
  int length = spec->name[0];
  int dot = -1;
  for (int i = length - 1; i >= 0 && name[i] != '/'; --i) {
    if (name[i] == '.') {
      dot = i;
      break;
    }
  }
  if (dot < 0) return kNoExtensionType;
  uint8_t code[4] = {' ', ' ', ' ', ' '};
  for (int i = 0; i < 4 && dot + 1 + i < length; ++i) {
    uint8_t c = name[dot + 1 + i];
    code[i] = (c >= 'a' && c <= 'z') ? uint8_t(c - 'a' + 'A') : c;
  }
  return FourCC(code[0], code[1], code[2], code[3]);
}

namespace {
struct TypeName {
  OSType type;
  const char* name;
};
constexpr TypeName kTypeNames[] = {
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
    {FourCC("WMFT"), "Windows Media Foundation"},      {FourCC("fxb "), "EFX Bank"},
    {FourCC("fxp "), "EFX Preset"},                    {FourCC("kPiP"), "Kestel EFX Preset"},
};
}  // namespace

const char* GetFileTypeName(OSType type, char* name) {
  for (const TypeName& entry : kTypeNames) {
    if (entry.type != type) continue;
    std::strncpy(name, entry.name, 63);
    name[63] = '\0';
    return name;
  }
  return nullptr;
}
