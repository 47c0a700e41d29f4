// Conversions through the movie services.
#include "audiofiles/movie_conversions.h"

#include <cstring>
#include <iterator>

#include "audiofiles/conversions.h"
#include "audiofiles/sample_formats.h"
#include "platform/files.h"
#include "platform/movie_audio.h"
#include "platform/status.h"

namespace {

// The exporter's samples are at most 16 bits, as the movie services' sound
// description allows.
constexpr int16_t kExportBits = 16;

int32_t ExporterIndex(OSType exporterType) {
  for (size_t i = 0; i < std::size(kExporterTypes); ++i) {
    if (kExporterTypes[i] == exporterType) return int32_t(i);
  }
  return -1;
}

}  // namespace

bool ExportExtensionOf(OSType exporterType, uint8_t extension[5]) {
  const int32_t index = ExporterIndex(exporterType);
  if (index < 0) return false;
  extension[0] = 4;
  extension[1] = '.';
  std::memcpy(extension + 2, kExportExtensions + index * kExportExtensionLength, kExportExtensionLength);
  return true;
}

OSErr ConvertFileThroughMovie(const FileSpec* source, const FileSpec* destination, uint32_t options,
                              OSType exporterType) {
  (void)options;  // every conversion replaces what is there, once complete
  const OSType type = exporterType != 0 ? exporterType : kDefaultExporterType;
  if (type == FourCC("MP3 ") || type == kFileTypeMovie || ExporterIndex(type) < 0) return kMsgNoConverter;
  TbMovie* movie = nullptr;
  if (OSErr status = TbMovieFileOpenSound(SpecPath(source).c_str(), &movie); status != noErr) return status;
  ExportSettings settings = {};
  settings.sampleRate = TbMovieSoundRate(movie);
  settings.channels = uint8_t(TbMovieSoundChannels(movie));
  TbMovieDispose(movie);
  settings.fileType = type;
  settings.bits = kExportBits;
  // Each type's own byte order.
  settings.code = type == FourCC("WAVE") ? kSampleSowt : kSampleTwos;
  settings.keepName = true;
  FileSpec made = *destination;
  return ConvertAudioFile(source, &made, kFileTypeMovie, kExportingAudioMessage, &settings);
}
