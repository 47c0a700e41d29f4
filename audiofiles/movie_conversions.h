// Conversions through the movie services: a file FFmpeg reads (a movie's
// sound, any compressed audio file) taken whole into a file of an
// exporter's type.
#pragma once
#include <cstdint>

#include "platform/types.h"

// The exporters' file extensions, three letters each: MP3, AIF, WAV, MOV,
// OGG, FLA, in the order of kExporterTypes.
inline constexpr char kExportExtensions[] = "MP3AIFWAVMOVOGGFLA";
constexpr int32_t kExportExtensionLength = 3;
// The exporters' file types, the AIFF exporter the one used when none is
// named.
inline constexpr OSType kExporterTypes[] = {FourCC("MP3 "), FourCC("AIFF"), FourCC("WAVE"),
                                            FourCC("MooV"), FourCC("OggV"), FourCC("FLAC")};
constexpr OSType kDefaultExporterType = FourCC("AIFF");

// The options of a conversion: replace a file that is there, export only.
constexpr uint32_t kConvertReplaceExport = 0x80000004;

// The extension of the exporter's files (".AIF" for the AIFF exporter) into
// `extension` (a length-prefixed string of 4 characters); false for a type
// no exporter writes.
bool ExportExtensionOf(OSType exporterType, uint8_t extension[5]);

// Opens the source as a movie and converts its whole sound into the
// destination, a file of the exporter's type (0: the AIFF exporter) at the
// source's rate and channels, samples of at most 16 bits. The destination
// is replaced only once complete: a failure leaves what was there. The
// movie services' status: kErrAudioStreamDamaged for a file that is no
// media file, kMsgMovieNothingUsable for one without sound, kMsgNoConverter
// for a type no exporter here writes (MP3 and movies go their own ways).
OSErr ConvertFileThroughMovie(const FileSpec* source, const FileSpec* destination, uint32_t options,
                              OSType exporterType);
