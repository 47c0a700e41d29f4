// MP3 export through the LAME encoder library, which is looked for at run
// time: by the system's own search first, then where the preferences say
// the user put it. User-interface thread only.
#pragma once
#include <cstdint>

#include "platform/types.h"

// The encoder library's file name.
constexpr const char* kMp3EncoderLibrary = "libmp3lame.so.0";
// The bit rate, in kbit/s, of exports when the user set none.
constexpr int32_t kMp3DefaultBitRate = 128;
// Every MP3 export is at this rate; the encoder resamples other sources.
constexpr int32_t kMp3ExportRate = 44100;

// The audio drivers keep their settings blocks beside the MP3 settings in
// the preferences, as 'BMID' records numbered from kPrefsBlockRecordBase.
constexpr int16_t kPrefsBlockRecordBase = 3000;
// Saves the `bytes` bytes of `block` as 'BMID' kPrefsBlockRecordBase +
// `number`, without a name. The status (a failure is shown naming the
// preferences file).
OSErr SavePrefsBlockRecord(const void* block, int32_t bytes, int16_t number);

// The bit rate of the MP3 encoder settings (kbit/s), which the Ogg Vorbis
// export also aims at; kMp3DefaultBitRate when they hold none.
int32_t Mp3SettingsBitRate();

// Whether the encoder library can be loaded and has every entry the export
// calls.
bool LoadMp3Encoder();

// Encodes the plain samples of `source` (one or two channels) into the MP3
// file `destination` (when it holds no name: a free ".mp3" name after the
// source in the media folder, given back) as the MP3 encoder settings say:
// their bit rate, constant or variable (and by which method), their
// quality preset, original flag and bit reservoir. A source of other
// channel counts gives kErrParam, a missing library kMsgNoConverter. On
// failure no destination is left behind.
OSErr ExportMp3(const FileSpec* source, FileSpec* destination);
