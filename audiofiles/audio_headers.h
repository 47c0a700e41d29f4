// The headers of the audio files the program writes: WAVE, AIFF (AIFC for
// little-endian and float data) and CAF. Each is written whole at the file's
// current position, first with a provisional data size and again with the
// final one once the samples are in. Sizes come from the arguments, never
// from the file, so a header is right whatever the file held before.
// Results: 0 or a file status; -50 for a format with no channels or no bits
// (no header could describe its frames). User-interface thread only.
#pragma once
#include <cstdint>

#include "platform/files.h"
#include "platform/types.h"

constexpr OSType kFileTypeWave = FourCC("WAVE");
constexpr OSType kFileTypeAiff = FourCC("AIFF");
constexpr OSType kFileTypeCaf = FourCC("caff");

constexpr int32_t kWaveHeaderBytes = 44;
constexpr int32_t kAiffHeaderBytes = 54;
constexpr int32_t kCafHeaderBytes = 68;
// The format flags of CAF's linear PCM ('lpcm'): samples are big-endian
// integers unless these say otherwise.
constexpr uint32_t kCafFlagFloat = 0x1;
constexpr uint32_t kCafFlagLittleEndian = 0x2;

// The program's own file type for new audio files: 'AIFF' when the AIFF
// option (bit 7 of gNoteNameOptions) is set, else 'caff'.
OSType OwnAudioFileType();

// A WAVE header for 'WAVE', else WriteHeaderByType.
OSErr WriteAudioFileHeader(NativeFile file, int16_t channels, double rate, int16_t bits, OSType code,
                           uint32_t dataBytes, OSType fileType);
// 'AIFF' writes WriteAiffHeaderChecked, 'caff' WriteCafHeader; any other
// type answers -4 and writes nothing.
OSErr WriteHeaderByType(OSType fileType, int16_t channels, NativeFile file, double rate, int16_t bits, OSType code,
                        int64_t dataBytes);
OSErr WriteOwnHeader(int16_t channels, NativeFile file, double rate, int16_t bits, OSType code, int64_t dataBytes);
// 'in24' is written as 24-bit 'NONE'; for rates of 65536 Hz or more the
// rate is written again through PatchAiffSampleRate and the position
// restored to the end of the header.
OSErr WriteAiffHeaderChecked(int16_t channels, NativeFile file, double rate, int16_t bits, OSType code,
                             int64_t dataBytes);
// Plain AIFF (54 bytes) for big-endian integer data; AIFC with the code as
// compression type for little-endian data ("little endian", 84 bytes) and
// big-endian float ("32-bit Floating Point", 92 bytes). 'sowt' and 'fl32'
// are AIFC's own names; little-endian 24-bit, 32-bit and float samples have
// none there, and keep the program's code. Sizes that 32 bits cannot hold
// are stored as the largest they can.
OSErr WriteAiffHeader(NativeFile file, int16_t channels, double rate, int16_t bits, OSType code, int64_t dataBytes);
// Finds 'COMM' from the start of the file (chunk by chunk, bodies padded to
// even, never past the file's end) and writes it again with the rate
// replaced. -39 when the file has no 'COMM'.
OSErr PatchAiffSampleRate(NativeFile file, double rate);
// The 68-byte CAF header; a data size of 0 is written as all ones (size
// not yet known), any other as data bytes + 4 (the edit count). Integer and
// float samples are 'lpcm' with their flags, whatever their code.
OSErr WriteCafHeader(NativeFile file, int16_t channels, double rate, int16_t bits, OSType code, int64_t dataBytes);

// The header for the 28-byte format record a bundle stores before an
// entry's samples (big-endian, as documents store it: code at 4, channels
// at 8, bits at 10, 16.16 rate at 12): CAF when `caf`, else AIFF.
OSErr WriteHeaderForFormatRecord(NativeFile file, const uint8_t* format, uint32_t dataBytes, uint8_t caf);
