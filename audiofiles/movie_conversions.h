// Conversions through the movie services: a file FFmpeg reads (a movie's
// sound, any compressed audio file, a render) taken whole into a file of an
// exporter's type, and a finished render handed on to the format the user
// chooses.
#pragma once
#include <cstdint>

#include "core/ui_hooks.h"
#include "platform/movie_audio.h"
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
// The types the exporters here write, in the order the exporter's dialog
// offers them (MP3 goes its own way, movies are asked for by their type).
inline constexpr OSType kExporterDialogTypes[] = {FourCC("AIFF"), FourCC("WAVE"), FourCC("FLAC"), FourCC("OggV")};

// The options of a conversion: replace a file that is there, export only;
// with kConvertShowSettings the exporter's dialog is shown first (the user
// chooses the type and the file) and the program is modal meanwhile.
constexpr uint32_t kConvertReplaceExport = 0x80000004;
constexpr uint32_t kConvertShowSettings = 0x2;
constexpr uint32_t kConvertReplaceExportAsking = kConvertReplaceExport | kConvertShowSettings;

// An exporter of the movie services: the type of file it writes (0 until
// it is set up) and whether its dialog has been answered this run.
struct MovieExporter {
  OSType subtype;
  bool settingsSaved;
};

// The extension of the exporter's files (".AIF" for the AIFF exporter) into
// `extension` (a length-prefixed string of 4 characters); false for a type
// no exporter writes.
bool ExportExtensionOf(OSType exporterType, uint8_t extension[5]);

// The exporter's dialog: the save chooser offering the exporter types, the
// destination's name proposed. The type chosen becomes the exporter's;
// with `destination`, the file chosen becomes it, its extension the
// type's when it had none or another of the offered types'.
// kErrUserCanceled when the user cancels.
OSErr RunExporterDialog(MovieExporter* exporter, FileSpec* destination);

// Converts the movie's sound (`track`: null for the whole movie, else one
// of its sound tracks, into an AIFF alone) into *destination, a file of
// `fileType` (0: the exporter's, else AIFF) with `creator` (0: the
// program's), at the movie's rate and channels, samples of at most 16
// bits, its progress window showing the movie's progress message (see
// SetMovieProgress); a QuickTime movie ('MooV') holds
// one sound track of 16-bit big-endian samples. With kConvertShowSettings the
// exporter's dialog comes first and may change the type and the
// destination; gModalActive is 1 meanwhile and takes back its value. The
// destination is replaced only once complete. An exception raised inside
// ends the conversion with kErrMovieConversionRaised and closes its
// progress window. kMsgNoConverter for a type no exporter here writes;
// kErrDuplicateFile for a destination that is the movie's own file.
OSErr ConvertMovieToFileGuarded(TbMovie* movie, TbTrack* track, FileSpec* destination, OSType fileType,
                                OSType creator, uint32_t options, MovieExporter* exporter);

// Opens the source as a movie and converts its whole sound into
// *destination through ConvertMovieToFileGuarded with the exporter (none:
// the AIFF exporter). The movie services' status: kErrAudioStreamDamaged
// for a file that is no media file, kMsgMovieNothingUsable for one
// without sound.
OSErr ConvertFileThroughMovie(const FileSpec* source, FileSpec* destination, uint32_t options,
                              MovieExporter* exporter);

// Exports the source through the exporter kept for the run, asking for its
// settings the first time and whenever *settingsFailed is set (which is
// then cleared, and set again when the kept settings could not be
// applied). A source the movie services do not read is first converted
// into an intermediate file of the program's own kind, deleted afterwards.
// out->spec receives the file made, named after the source with the
// exporter's extension in the media folder.
OSErr ExportThroughMovieExporter(const FileSpec* source, bool* settingsFailed, FileReply* out);

// Hands a finished render on to its destination. To MP3: encoded (and
// tagged) into an MP3 file named after it. Otherwise through the exporter
// (with `settings`, the byte that asks for its settings again) or the
// exporter's dialog, into a file named after the render without a trailing
// "Mix". The render's own file is deleted once the result is complete; a
// failure or a cancel keeps it. With check, the result must be a file the
// engine plays (kMsgMixNotNative otherwise) and source->spec becomes it.
OSErr ConvertRenderedFile(FileReply* source, FileReply* out, bool check, bool toMp3, uint8_t* settings);

// The exporter kept for the run, whose settings later exports reuse.
extern MovieExporter gMovieExporter;
