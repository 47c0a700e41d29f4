// Learning the format of an audio file of the program's own kinds: AIFF and
// AIFC, CAF, and WAVE with plain PCM or float samples. Every length and
// count a file states is bounded by the file: a reader that answers 0 hands
// over a format the sample layer reads as stored, with frames that lie
// whole inside the file. Reads go through pread at explicit offsets, so
// several readers may share one open file. Any thread.
#pragma once
#include <cstdint>

#include "model/audio_records.h"
#include "platform/files.h"
#include "platform/types.h"

// What ReadAiffChunks takes from an 'ID3 ' chunk: length-prefixed strings
// of at most 63 characters, and the year as a number (0 when none).
struct AudioFileMetadata {
  uint8_t title[64];
  uint8_t artist[64];
  uint8_t album[64];
  int32_t year;
};

// The format of an open audio file: tries the CAF reader, then the AIFF
// reader, then the WAVE reader; the first that succeeds answers. When none
// does, the reader of the kind the file's first bytes name ('caff', 'FORM',
// else WAVE) gives the status and the description. kErrAudioCompressed
// (with the description of what the file holds, and 0 frames) when the
// samples are compressed or of a size or channel count the sample layer
// does not play; the caller may offer a conversion. kErrAudioRateRange for
// a rate outside kLowestFileRate..kHighestFileRate. With statedFrames, the
// frames the header states (at least *frames): more than *frames when the
// file was cut short after its header was written.
OSErr OpenAudioForRead(NativeFile file, SoundDescription* description, int64_t* frames, int64_t* dataOffset,
                       float* rate, int64_t* statedFrames = nullptr);

// The AIFF and AIFC reader, walking the chunks from the start of the file:
// 0 once 'COMM' and 'SSND' were both found. With metadata, also the 'ID3 '
// chunk's title, artist, album and year. An AIFC 'in24' is reported as
// 24-bit 'NONE', 'FL32' as 'fl32'. A file without 'SSND' gives
// kErrEndOfFile; a 'COMM' too short for its fields kErrRecordBadSize.
// With statedFrames, the frame count 'COMM' states.
OSErr ReadAiffChunks(SoundDescription* format, NativeFile file, int64_t* frames, int64_t* dataOffset, float* rate,
                     AudioFileMetadata* metadata, int64_t* statedFrames = nullptr);

// The CAF reader: 'desc' (exactly 32 bytes) and 'data', and with needInfo
// also 'info' before it stops. Linear PCM is reported under the codes of
// the sample layer: 'NONE' big-endian, 'sowt', '42ni', '23ni' little-endian,
// 'fl32' and '23lf' float. CAF files of the program's earlier versions name
// little-endian and 8-bit data by its code ('sowt', '23lf', 'NONE' ...) in
// place of 'lpcm'; they read as they are. With
// statedFrames, the whole frames the 'data' chunk's stated size holds.
OSErr ReadCafHeader(NativeFile file, SoundDescription* description, int64_t* frames, int64_t* dataOffset,
                    float* rate, bool needInfo, int64_t* statedFrames = nullptr);

// What the WAVE reader learns: where the sample data starts, how many
// bytes of it the file holds and how many its chunk states, and the format.
struct WaveReaderState {
  int64_t dataOffset;
  int64_t dataBytes;
  int64_t statedDataBytes;
  float rate;
  int16_t channels;
  int16_t bits;  // rounded up to whole bytes
  OSType code;
};
OSErr ReadWaveHeader(NativeFile file, WaveReaderState* state);

// The RIFF walk behind ReadWaveHeader. Format tag 1 (and EXTENSIBLE with
// the PCM sub-format) gives 'raw ', 'sowt', '42ni' or '23ni' by size, tag 3
// '23lf' (or 'fl64'), and every other tag a code the sample layer does not
// read ('alaw', 'ulaw', '.mp3', 'unkn'): the walk itself answers 0 for
// them, with the data's place, so that a converter can find it. With
// formatCopy, the first 18 bytes of 'fmt ' (zero-filled when shorter).
// kErrUnreadableSamples without 'RIFF', 'WAVE' or 'fmt '.
OSErr ParseWaveChunks(int64_t* dataPosition, int64_t* dataBytes, float* rate, NativeFile file,
                      SoundDescription* description, uint8_t* formatCopy);

// One RIFF chunk at `position`: its id and stated size, and up to
// kRiffBodyBytes of its body (zero-filled past the chunk or the file).
// For the 'RIFF' header itself the body holds the form type, which must be
// 'WAVE' (kErrUnreadableSamples otherwise).
constexpr int32_t kRiffBodyBytes = 40;
// The size a writer that could not go back to its header leaves in it.
constexpr uint32_t kUnknownRiffSize = 0xFFFFFFFF;
struct RiffChunk {
  uint32_t id;
  uint32_t size;
  uint8_t body[kRiffBodyBytes];
};
OSErr ReadRiffChunk(NativeFile file, int64_t position, RiffChunk* chunk, bool readBody);
