// Turning files of other formats into files the engine plays: decoders of
// Ogg Vorbis and FLAC, and the movie services' converters.
#pragma once
#include <cstdint>

#include "core/ui_hooks.h"
#include "model/audio_records.h"
#include "platform/types.h"

// Options of the movie services' conversion to a file: replace an existing
// file, export only, and show the exporter's settings first.
constexpr uint32_t kConvertShowingSettings = 0x80000006;

// Decodes an Ogg Vorbis file into a new derived file (its spec in *reply).
OSErr DecodeOggFile(const FileSpec* source, FileReply* reply);
// Decodes a FLAC file into a new file with samples of `sampleSize` bits.
OSErr DecodeFlacFile(const FileSpec* source, FileReply* reply, int16_t sampleSize);
// The conversion alert 561 offers: the file into a new AIFF file in the
// format record's rate, channels and size.
OSErr ConvertAudioToAiff(const FileSpec* source, FileReply* reply, const SoundDescription* format);
// Opens the source as a movie and converts it whole into `destination`.
OSErr ConvertFileThroughMovie(const FileSpec* source, const FileSpec* destination, uint32_t options,
                              void* exporter);
