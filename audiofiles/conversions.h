// Turning files of other formats into files the engine plays, and files of
// the program's own kinds into the formats exports ask for: the dispatch by
// file type, the conversion of plain samples between layouts, and the
// decoders and encoders behind them. User-interface thread only.
#pragma once
#include <cstdint>

#include "audiofiles/audio_file_readers.h"
#include "core/ui_hooks.h"
#include "model/audio_records.h"
#include "platform/files.h"
#include "platform/types.h"

// File types of the formats conversions read and write beside the own ones.
constexpr OSType kFileTypeFlac = FourCC("FLAC");
constexpr OSType kFileTypeOgg = FourCC("OggV");
constexpr OSType kFileTypeMp3 = FourCC("MP3 ");
// Movies: only their sound is read, by the media reader.
constexpr OSType kFileTypeMovie = FourCC("MooV");
// The "Progress" list's messages of conversions.
constexpr int16_t kExtractingAudioMessage = 19;
constexpr int16_t kImportingAudioMessage = 24;
constexpr int16_t kExportingAudioMessage = 26;
constexpr int16_t kPreparingExportMessage = 27;
constexpr int16_t kConvertingAudioMessage = 33;

// What an export asks of a conversion (none for a plain import). Zero
// fields take the source's value; the conversion writes the source's bits
// and channel count back.
struct ExportSettings {
  int32_t sampleRate;
  OSType fileType;  // 'AIFF', 'caff', 'WAVE', 'FLAC' or 'OggV'
  OSType code;      // the sample-format code; its byte order counts
  int16_t bits;
  uint8_t channels;
  bool keepName;    // the destination is named after the source even when its name holds "Temp"
  const AudioFileMetadata* tags;  // the tags of FLAC and Ogg files, or none
  int32_t bitRate;  // kbit/s the Ogg encoder aims at; 0: the MP3 settings' (Mp3SettingsBitRate)
};

// The file type the conversions treat `type` as: 'AIF ', 'CAF ' and 'WAV '
// are 'AIFF', 'caff' and 'WAVE'.
OSType CanonicalAudioFileType(OSType type);
bool IsWaveType(OSType type);  // 'WAV ', 'WAVE'
bool IsFlacType(OSType type);  // 'FLAC', 'FLA '
bool IsOggType(OSType type);   // 'OGG ', 'OggV', 'UNKN' (tried as Ogg Vorbis)
bool IsMp3Type(OSType type);   // 'MP3 ', 'mp3 '

// Converts `source`, a file of `type`, into a new file of the export's type
// (without settings, the program's own type) and layout. *destination is
// the file to make when it holds a name, else it receives the file made: a
// free name in the media folder, after the source (or the current track
// when the source's name holds "Temp"). Compressed sources are decoded
// first (FLAC, Ogg Vorbis, MP3, and every other type through the platform's
// media reader); FLAC and Ogg targets are encoded last from a plain
// intermediate, made in the media folder or, with none set, beside the
// destination. Intermediate files are always deleted, and on failure no
// destination is left behind. `message` is the progress window's message.
// The name, in the destination's folder, a made file is written under
// until it is complete and replaces the destination (NativeFileReplace), so
// that a failure leaves a file that was there as it was. What a killed
// process left under such names there is cleared first.
OSErr UnfinishedConversionSpec(const FileSpec* destination, FileSpec* out);
OSErr ConvertAudioFile(const FileSpec* source, FileSpec* destination, OSType type, int16_t message,
                       ExportSettings* settings);

// Converts the plain samples of `source` into the open `destination` of
// `destinationType`: the layout the settings ask for (without settings,
// the source's, in the destination type's byte order), one channel
// doubled into two or two averaged into one. kErrAudioCompressed when the
// source's samples are not plain; kErrUnimplemented for a change of rate or
// of other channel counts.
OSErr ConvertAudioData(const FileSpec* source, NativeFile destination, OSType destinationType, int16_t message,
                       ExportSettings* settings);

// The conversion alert 561 offers: the file into a new AIFF file in the
// format record's rate, channels and size.
OSErr ConvertAudioToAiff(const FileSpec* source, FileReply* reply, const SoundDescription* format);
