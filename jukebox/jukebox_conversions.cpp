// MP3 goes through a plain AIFF made beside the destination, since the
// encoder takes only samples the program reads itself; the intermediate
// file is always removed.
#include "jukebox/jukebox_conversions.h"

#include <string>

#include "audiofiles/movie_conversions.h"
#include "audiofiles/mp3_encoder.h"
#include "platform/files.h"
#include "platform/status.h"

namespace {

constexpr OSType kConversionTypes[kJukeboxConversionCount] = {FourCC("MP3 "), FourCC("AIFF"), FourCC("WAVE"), 0,
                                                              FourCC("FLAC"), FourCC("OggV"), 0};
constexpr char kIntermediateSuffix[] = ".intermediate.aif";

}  // namespace

OSType JukeboxConversionType(int32_t conversion) {
  return conversion >= 0 && conversion < kJukeboxConversionCount ? kConversionTypes[conversion] : 0;
}

bool JukeboxConversionAvailable(int32_t conversion) {
  if (JukeboxConversionType(conversion) == 0) return false;
  return conversion != kJukeboxToMp3 || LoadMp3Encoder();
}

OSErr JukeboxConversionDestination(const FileSpec* source, int32_t conversion, FileSpec* destination) {
  uint8_t extension[5];
  if (!ExportExtensionOf(JukeboxConversionType(conversion), extension)) return kMsgNoConverter;
  std::string path = SpecPath(source);
  const size_t slash = path.rfind('/');
  const size_t dot = path.rfind('.');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash + 1)) path.erase(dot);
  return TbPathToFileSpec((path + std::string(reinterpret_cast<const char*>(extension + 1), extension[0])).c_str(),
                          destination);
}

OSErr ConvertJukeboxFile(const FileSpec* source, int32_t conversion, const FileSpec* destination) {
  if (!JukeboxConversionAvailable(conversion)) return kMsgNoConverter;
  if (SpecPath(source) == SpecPath(destination)) return kErrDuplicateFile;
  if (conversion != kJukeboxToMp3)
    return ConvertFileThroughMovie(source, destination, kConvertReplaceExport, JukeboxConversionType(conversion));
  FileSpec plain = {};
  if (OSErr status = TbPathToFileSpec((SpecPath(destination) + kIntermediateSuffix).c_str(), &plain); status != noErr)
    return status;
  OSErr status = ConvertFileThroughMovie(source, &plain, kConvertReplaceExport, FourCC("AIFF"));
  if (status == noErr) {
    FileSpec made = *destination;
    status = ExportMp3(&plain, &made, kMp3DefaultBitRate);
  }
  NativeFileDelete(SpecPath(&plain).c_str());
  return status;
}
