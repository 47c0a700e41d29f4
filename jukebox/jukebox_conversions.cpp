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

// Through the exporter, the type is the one its dialog chooses: the
// exporter's, AIFF until one is chosen.
constexpr OSType kConversionTypes[kJukeboxConversionCount] = {
    FourCC("MP3 "), FourCC("AIFF"), FourCC("WAVE"), FourCC("MooV"), FourCC("FLAC"), FourCC("OggV"), 0};
constexpr char kIntermediateSuffix[] = ".intermediate.aif";

}  // namespace

OSType JukeboxConversionType(int32_t conversion) {
  if (conversion == kJukeboxViaQuickTime) {
    return gMovieExporter.subtype != 0 ? gMovieExporter.subtype : kDefaultExporterType;
  }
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
  if (conversion == kJukeboxViaQuickTime) {
    // The exporter's dialog chooses the type and the file, the proposed
    // one first; the exporter of the run remembers the type.
    FileSpec made = *destination;
    return ConvertFileThroughMovie(source, &made, kConvertReplaceExportAsking, &gMovieExporter);
  }
  if (conversion != kJukeboxToMp3) {
    MovieExporter exporter = {JukeboxConversionType(conversion), false};
    FileSpec made = *destination;
    return ConvertFileThroughMovie(source, &made, kConvertReplaceExport, &exporter);
  }
  FileSpec plain = {};
  if (OSErr status = TbPathToFileSpec((SpecPath(destination) + kIntermediateSuffix).c_str(), &plain); status != noErr)
    return status;
  MovieExporter aiff = {FourCC("AIFF"), false};
  OSErr status = ConvertFileThroughMovie(source, &plain, kConvertReplaceExport, &aiff);
  if (status == noErr) {
    FileSpec made = *destination;
    status = ExportMp3(&plain, &made);
  }
  NativeFileDelete(SpecPath(&plain).c_str());
  return status;
}
