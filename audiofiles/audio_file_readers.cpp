// The readers of the program's own audio file kinds. A header is input like
// any other: chunk walks use 64-bit positions that only move forward and
// stop at the file's end, every body read is bounded by its chunk, and the
// frames reported never reach past the bytes the file holds. Whatever the
// sample layer cannot read as stored (compressed data, 0 or more than two
// channels, sizes of 0 or above 32 bits, floats of other than 32) is
// reported as kErrAudioCompressed, and a rate outside the ones the program
// plays as kErrAudioRateRange, never as a format that would divide by zero,
// overflow the rate arithmetic or read beyond the file.
#include "audiofiles/audio_file_readers.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <vector>

#include "audiofiles/audio_headers.h"
#include "audiofiles/sample_formats.h"
#include "docs/file_layer.h"
#include "platform/bytes.h"
#include "platform/status.h"
#include "platform/text.h"

namespace {

// A walk over a file of nothing but empty chunks would take one read per
// eight bytes; real files hold a few dozen chunks at most.
constexpr int32_t kMaxChunksWalked = 65536;
// The text frames of an ID3 tag come before its pictures; what lies past
// this is never read.
constexpr int64_t kMaxId3Bytes = 256 * 1024;
constexpr int32_t kMaxMetadataText = 63;

OSErr ReadAt(NativeFile file, int64_t offset, void* buffer, int32_t count) {
  return ReadFileAtLocked(file, offset, &count, buffer);
}

OSErr FileSize(NativeFile file, int64_t* size) {
  uint64_t bytes = 0;
  const OSErr status = GetFileSize64(file, &bytes);
  *size = int64_t(bytes);
  return status;
}

int64_t ChunkEnd(int64_t body, uint64_t size, int64_t fileSize) {
  return size > uint64_t(fileSize - std::min(body, fileSize)) ? fileSize : body + int64_t(size);
}

// The codes of plain integer and float samples. Every other code (u-law,
// IMA, AAC ...) is compressed, whatever size it states: an 8-bit u-law
// sample would otherwise pass for a signed byte.
bool IsStoredSampleCode(OSType code) {
  static constexpr OSType kStored[] = {kSampleNone, kSampleTwos, kSampleSowt, kSampleIn24, kSample42ni, kSampleIn32,
                                       kSample23ni, kSampleFl32, kSample23lf, kSampleFl64, kSampleRaw};
  return std::find(std::begin(kStored), std::end(kStored), code) != std::end(kStored);
}

int64_t FrameBytes(const SoundDescription& format) { return int64_t(format.channels) * ((format.bits + 7) / 8); }

// A rate the program plays: a header stating another (0, not a number, a
// rate of gigahertz) is damaged, and no conversion would help.
bool RateUsable(double rate) { return rate >= kLowestFileRate && rate <= kHighestFileRate; }

uint32_t RateFixed(double rate) { return RateUsable(rate) ? FixedPointRate(rate) : 0; }

// Sets the 16.16 copy of the rate and the float rate, and answers whether
// the sample layer reads the format as it is stored. Floats are read as
// 32-bit words only, whatever their code.
OSErr SettleFormat(SoundDescription* format, double rate, float* rateOut) {
  const bool rateUsable = RateUsable(rate);
  *rateOut = rateUsable ? float(rate) : 0;
  format->rateFixed = RateFixed(rate);
  if (!rateUsable) return kErrAudioRateRange;
  const bool bitsUsable =
      IsFloatSampleFormat(format->code) ? format->bits == 32 : format->bits >= 1 && format->bits <= 32;
  if (format->channels < 1 || format->channels > 2 || !bitsUsable || !IsStoredSampleCode(format->code) ||
      GetSampleFormatClass(format->code, format->bits) == kClassUnreadable)
    return kErrAudioCompressed;
  return noErr;
}

// The whole frames between the first frame and the end of the sound data.
int64_t FramesInData(const SoundDescription& format, int64_t dataStart, int64_t dataEnd) {
  return dataEnd > dataStart ? (dataEnd - dataStart) / FrameBytes(format) : 0;
}

// Copies an ID3 text frame: NUL bytes skipped, at most 63 characters.
void CopyId3Text(const uint8_t* data, int64_t size, uint8_t* out) {
  int32_t length = 0;
  for (int64_t i = 0; i < size && length < kMaxMetadataText; ++i)
    if (data[i] != 0) out[1 + length++] = data[i];
  out[0] = uint8_t(length);
}

// The frames of an ID3 tag (2.2 layout: 3-character id, 24-bit size) from
// byte 10 on; a frame of size 0 ends the walk.
void ReadId3Frames(const uint8_t* tag, int64_t size, AudioFileMetadata* metadata) {
  constexpr int64_t kFrameHeader = 6;
  for (int64_t at = 10; size - at >= kFrameHeader;) {
    const uint8_t* frame = tag + at;
    const int64_t frameSize = int64_t(frame[3]) << 16 | int64_t(frame[4]) << 8 | frame[5];
    if (frameSize == 0) break;
    const int64_t data = at + kFrameHeader;
    const int64_t present = std::min(frameSize, size - data);
    if (std::memcmp(frame, "TT2", 3) == 0) {
      CopyId3Text(tag + data, present, metadata->title);
    } else if (std::memcmp(frame, "TP1", 3) == 0) {
      CopyId3Text(tag + data, present, metadata->artist);
    } else if (std::memcmp(frame, "TAL", 3) == 0) {
      CopyId3Text(tag + data, present, metadata->album);
    } else if (std::memcmp(frame, "TYE", 3) == 0) {
      uint8_t year[64];
      CopyId3Text(tag + data, present, year);
      TbStringToNumber(year, &metadata->year);
    }
    at = data + frameSize;
  }
}

void ReadId3Chunk(NativeFile file, int64_t body, int64_t end, AudioFileMetadata* metadata) {
  const int64_t size = std::min(end - body, kMaxId3Bytes);
  if (size <= 0) return;
  std::vector<uint8_t> tag(size_t(size), 0);
  if (ReadAt(file, body, tag.data(), int32_t(size)) == noErr) ReadId3Frames(tag.data(), size, metadata);
}

}  // namespace

OSErr ReadAiffChunks(SoundDescription* format, NativeFile file, int64_t* frames, int64_t* dataOffset, float* rate,
                     AudioFileMetadata* metadata, int64_t* statedOut) {
  int64_t fileSize = 0;
  OSErr status = FileSize(file, &fileSize);
  if (status != noErr) return status;
  if (metadata != nullptr) *metadata = {};
  bool haveCommon = false, haveSound = false, haveTag = metadata == nullptr;
  uint32_t statedFrames = 0;
  double rateValue = 0;
  SoundDescription found = *format;
  found.code = kSampleNone;
  int64_t soundStart = 0, soundEnd = 0;
  int64_t at = 0;
  for (int32_t walked = 0; !(haveCommon && haveSound && haveTag); ++walked) {
    if (walked == kMaxChunksWalked) {
      status = kErrEndOfFile;
      break;
    }
    uint8_t header[8];
    if ((status = ReadAt(file, at, header, sizeof header)) != noErr) break;
    const uint32_t id = ReadBE32(header), size = ReadBE32(header + 4);
    const int64_t body = at + 8;
    const int64_t end = ChunkEnd(body, size, fileSize);
    int64_t next = body + int64_t(size) + (size & 1);
    if (id == FourCC("FORM")) {
      uint8_t formType[4];
      if ((status = ReadAt(file, body, formType, sizeof formType)) != noErr) break;
      next = body + 4;
    } else if (id == FourCC("COMM")) {
      // Channels, frames, size and the 10-byte rate take 18 bytes; an AIFC
      // adds its 4-byte compression type.
      if (size < 18 || (size > 18 && size < 22)) {
        status = kErrRecordBadSize;
        break;
      }
      uint8_t common[22];
      if ((status = ReadAt(file, body, common, size > 18 ? 22 : 18)) != noErr) break;
      found.channels = int16_t(ReadBE16(common));
      statedFrames = ReadBE32(common + 2);
      found.bits = int16_t(ReadBE16(common + 6));
      rateValue = TbExtended80ToDouble(common + 8);
      found.code = size > 18 ? ReadBE32(common + 18) : kSampleNone;
      haveCommon = true;
    } else if (id == FourCC("SSND")) {
      if (size < 8) {
        status = kErrRecordBadSize;
        break;
      }
      uint8_t sound[8];
      if ((status = ReadAt(file, body, sound, sizeof sound)) != noErr) break;
      soundStart = at + 16 + int64_t(ReadBE32(sound));
      soundEnd = end;
      if (soundStart > soundEnd) {
        status = kErrRecordBadSize;  // the first frame lies outside the chunk
        break;
      }
      haveSound = true;
    } else if (id == FourCC("ID3 ") && !haveTag) {
      ReadId3Chunk(file, body, end, metadata);
      haveTag = true;
    }
    if (next + 8 > fileSize) {
      status = kErrEndOfFile;
      break;
    }
    at = next;
  }
  if (!(haveCommon && haveSound)) return status != noErr ? status : kErrEndOfFile;

  if (found.code == kSampleFL32) found.code = kSampleFl32;
  if (found.code == kSampleFl32) found.bits = 32;
  if (found.code == kSampleIn24) {
    found.bits = 24;
    found.code = kSampleNone;
  }
  *format = found;
  *dataOffset = soundStart;
  *frames = 0;
  if ((status = SettleFormat(format, rateValue, rate)) != noErr) return status;
  *frames = std::min<int64_t>(statedFrames, FramesInData(found, soundStart, soundEnd));
  if (statedOut != nullptr) *statedOut = statedFrames;
  return noErr;
}

namespace {

// The code under which the sample layer reads CAF's linear PCM, or 0 when
// it has none for that size and byte order.
OSType LinearPcmCode(uint32_t flags, int16_t bits) {
  const bool little = (flags & kCafFlagLittleEndian) != 0;
  if ((flags & kCafFlagFloat) != 0) {
    if (bits == 32) return little ? kSample23lf : kSampleFl32;
    return bits == 64 && !little ? kSampleFl64 : 0;
  }
  if (!little || bits == 8) return kSampleNone;
  if (bits == 16) return kSampleSowt;
  if (bits == 24) return kSample42ni;
  if (bits == 32) return kSample23ni;
  return 0;
}

}  // namespace

OSErr ReadCafHeader(NativeFile file, SoundDescription* description, int64_t* frames, int64_t* dataOffset,
                    float* rate, bool needInfo, int64_t* statedFrames) {
  int64_t fileSize = 0;
  OSErr status = FileSize(file, &fileSize);
  if (status != noErr) return status;
  uint8_t fileHeader[8];
  if ((status = ReadAt(file, 0, fileHeader, sizeof fileHeader)) != noErr) return status;
  if (ReadBE32(fileHeader) != FourCC("caff")) return kErrAudioCompressed;
  bool haveDesc = false, haveData = false, haveInfo = !needInfo;
  double rateValue = 0;
  uint32_t formatId = 0, formatFlags = 0, bytesPerPacket = 0, framesPerPacket = 0;
  SoundDescription found = *description;
  int64_t dataStart = 0, dataEnd = 0, statedEnd = 0;
  int64_t at = 8;
  for (int32_t walked = 0; !(haveDesc && haveData && haveInfo); ++walked) {
    uint8_t header[12];
    if (walked == kMaxChunksWalked || at + int64_t(sizeof header) > fileSize) {
      status = kErrEndOfFile;
      break;
    }
    if ((status = ReadAt(file, at, header, sizeof header)) != noErr) break;
    const uint32_t type = ReadBE32(header);
    const int64_t size = int64_t(uint64_t(ReadBE32(header + 4)) << 32 | ReadBE32(header + 8));
    const int64_t body = at + 12;
    if (type == FourCC("data") && body + 4 > fileSize) {
      status = kErrEndOfFile;  // cut before its edit count
      break;
    }
    if (type == FourCC("data") && size == -1) {
      // Open-ended: the sound data runs to the end of the file, and nothing
      // can follow it.
      dataStart = body + 4;
      dataEnd = statedEnd = fileSize;
      haveData = true;
      break;
    }
    if (size < 0) {
      status = kErrRecordBadSize;
      break;
    }
    if (type == FourCC("desc")) {
      uint8_t desc[32];
      if (size != int64_t(sizeof desc)) {
        status = kErrAudioCompressed;
        break;
      }
      if ((status = ReadAt(file, body, desc, sizeof desc)) != noErr) break;
      uint64_t rateBits = uint64_t(ReadBE32(desc)) << 32 | ReadBE32(desc + 4);
      std::memcpy(&rateValue, &rateBits, sizeof rateValue);
      formatId = ReadBE32(desc + 8);
      formatFlags = ReadBE32(desc + 12);
      bytesPerPacket = ReadBE32(desc + 16);
      framesPerPacket = ReadBE32(desc + 20);
      const uint32_t channels = ReadBE32(desc + 24), bits = ReadBE32(desc + 28);
      found.channels = int16_t(std::min<uint32_t>(channels, INT16_MAX));
      found.bits = int16_t(std::min<uint32_t>(bits, INT16_MAX));
      haveDesc = true;
    } else if (type == FourCC("data")) {
      if (size < 4) {
        status = kErrRecordBadSize;
        break;
      }
      dataStart = body + 4;  // after the edit count
      dataEnd = ChunkEnd(body, uint64_t(size), fileSize);
      statedEnd = size > INT64_MAX - body ? INT64_MAX : body + size;
      haveData = true;
    } else if (type == FourCC("info")) {
      haveInfo = true;
    }
    if (size > fileSize - body) {
      status = kErrEndOfFile;
      break;
    }
    at = body + size;
  }
  if (!(haveDesc && haveData)) return status != noErr ? status : kErrEndOfFile;

  found.code = formatId;
  if (formatId == kSampleLpcm) {
    const OSType code = LinearPcmCode(formatFlags, found.bits);
    found.code = code != 0 ? code : kSampleLpcm;
  }
  *description = found;
  *dataOffset = dataStart;
  *frames = 0;
  if ((status = SettleFormat(description, rateValue, rate)) != noErr) return status;
  // The sample layer steps through whole frames of channels x sample bytes;
  // packets of any other shape (compressed data among them) are not read.
  if (bytesPerPacket == 0 || framesPerPacket != 1 || int64_t(bytesPerPacket) != FrameBytes(found))
    return kErrAudioCompressed;
  *frames = FramesInData(found, dataStart, dataEnd);
  if (statedFrames != nullptr) *statedFrames = FramesInData(found, dataStart, statedEnd);
  return noErr;
}

OSErr ReadRiffChunk(NativeFile file, int64_t position, RiffChunk* chunk, bool readBody) {
  uint8_t bytes[8 + kRiffBodyBytes];
  const int32_t wanted = readBody ? int32_t(sizeof bytes) : 12;
  int32_t count = wanted;
  const OSErr status = ReadFileAtLocked(file, position, &count, bytes);
  if (count < 8) return status != noErr ? status : kErrEndOfFile;
  chunk->id = ReadBE32(bytes);
  chunk->size = LoadField<uint32_t>(bytes, 4);
  std::memset(chunk->body, 0, sizeof chunk->body);
  if (chunk->id == FourCC("RIFF")) {
    if (count < 12) return kErrEndOfFile;
    std::memcpy(chunk->body, bytes + 8, 4);
    return ReadBE32(bytes + 8) == FourCC("WAVE") ? noErr : kErrUnreadableSamples;
  }
  const uint32_t present = std::min<uint32_t>(chunk->size, uint32_t(count - 8));
  std::memcpy(chunk->body, bytes + 8, std::min<uint32_t>(present, kRiffBodyBytes));
  return noErr;
}

namespace {

constexpr uint16_t kWaveTagPcm = 1;
constexpr uint16_t kWaveTagFloat = 3;
constexpr uint16_t kWaveTagExtensible = 0xFFFE;
// The sub-format GUID of EXTENSIBLE is the format tag followed by these
// bytes (KSDATAFORMAT_SUBTYPE_PCM and its kin); anything else is not a tag.
constexpr uint8_t kSubFormatTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                        0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// The sample-format code of a WAVE format tag and its size rounded up to
// whole bytes.
OSType WaveSampleCode(uint16_t tag, int16_t bits) {
  switch (tag) {
    case kWaveTagPcm:
      if (bits == 8) return kSampleRaw;
      if (bits == 24) return kSample42ni;
      if (bits == 32) return kSample23ni;
      return kSampleSowt;
    case kWaveTagFloat: return bits > 32 ? kSampleFl64 : kSample23lf;
    case 6: return FourCC("alaw");
    case 7: return FourCC("ulaw");
    case 85: return FourCC(".mp3");
    default: return FourCC("unkn");
  }
}

}  // namespace

OSErr ParseWaveChunks(int64_t* dataPosition, int64_t* dataBytes, float* rate, NativeFile file,
                      SoundDescription* description, uint8_t* formatCopy) {
  int64_t fileSize = 0;
  OSErr status = FileSize(file, &fileSize);
  if (status != noErr) return status;
  RiffChunk chunk;
  if ((status = ReadRiffChunk(file, 0, &chunk, false)) != noErr) return status;
  if (chunk.id != FourCC("RIFF")) return kErrUnreadableSamples;
  bool haveFormat = false, haveData = false;
  int64_t at = 12;
  for (int32_t walked = 0; !(haveFormat && haveData) && walked < kMaxChunksWalked; ++walked) {
    if (at + 8 > fileSize) break;
    if ((status = ReadRiffChunk(file, at, &chunk, true)) != noErr) return status;
    const int64_t body = at + 8;
    if (chunk.id == FourCC("fmt ") && !haveFormat) {
      // The WAVEFORMATEX fields up to the bits take 16 bytes.
      if (chunk.size < 16 || int64_t(chunk.size) > fileSize - body) return kErrUnreadableSamples;
      const uint8_t* format = chunk.body;
      uint16_t tag = LoadField<uint16_t>(format, 0);
      if (tag == kWaveTagExtensible) {
        const bool known = chunk.size >= 40 && std::memcmp(format + 26, kSubFormatTail, sizeof kSubFormatTail) == 0;
        tag = known ? LoadField<uint16_t>(format, 24) : 0;
      }
      const uint16_t channels = LoadField<uint16_t>(format, 2);
      const uint16_t blockAlign = LoadField<uint16_t>(format, 12);
      const int bits = (LoadField<uint16_t>(format, 14) + 7) / 8 * 8;
      description->channels = int16_t(std::min<uint16_t>(channels, INT16_MAX));
      description->bits = int16_t(bits);
      description->code = WaveSampleCode(tag, int16_t(bits));
      // A frame laid out otherwise than channels x sample bytes is not one
      // the sample layer steps through.
      if ((tag == kWaveTagPcm || tag == kWaveTagFloat) && blockAlign != channels * (bits / 8))
        description->code = FourCC("unkn");
      const double rateValue = double(LoadField<uint32_t>(format, 4));
      *rate = float(rateValue);
      description->rateFixed = RateFixed(rateValue);
      if (formatCopy != nullptr) std::memcpy(formatCopy, format, 18);
      haveFormat = true;
    } else if (chunk.id == FourCC("data") && !haveData) {
      *dataPosition = body;
      *dataBytes = ChunkEnd(body, chunk.size, fileSize) - body;
      haveData = true;
    }
    at = body + int64_t(chunk.size) + (chunk.size & 1);
  }
  if (!haveFormat) return kErrUnreadableSamples;
  return haveData ? noErr : kErrEndOfFile;
}

OSErr ReadWaveHeader(NativeFile file, WaveReaderState* state) {
  SoundDescription format{};
  *state = {};
  OSErr status = ParseWaveChunks(&state->dataOffset, &state->dataBytes, &state->rate, file, &format, nullptr);
  state->channels = format.channels;
  state->bits = format.bits;
  state->code = format.code;
  if (status != noErr) return status;
  // The data chunk's own size, which the walk bounded by the file.
  RiffChunk data;
  state->statedDataBytes = state->dataBytes;
  if (ReadRiffChunk(file, state->dataOffset - 8, &data, false) == noErr && data.size != kUnknownRiffSize)
    state->statedDataBytes = std::max<int64_t>(data.size, state->dataBytes);
  return SettleFormat(&format, state->rate, &state->rate);
}

OSErr OpenAudioForRead(NativeFile file, SoundDescription* description, int64_t* frames, int64_t* dataOffset,
                       float* rate, int64_t* statedFrames) {
  struct Attempt {
    SoundDescription description;
    int64_t frames = 0;
    int64_t dataOffset = 0;
    float rate = 0;
    OSErr status = noErr;
    int64_t statedFrames = 0;
  };
  Attempt caf, aiff, wave;
  caf.description = aiff.description = wave.description = *description;
  caf.description.firstWord = aiff.description.firstWord = wave.description.firstWord = 0;
  auto handOver = [&](const Attempt& attempt) {
    *description = attempt.description;
    *frames = attempt.frames;
    *dataOffset = attempt.dataOffset;
    *rate = attempt.rate;
    if (statedFrames != nullptr) *statedFrames = std::max(attempt.statedFrames, attempt.frames);
    return attempt.status;
  };
  caf.status = ReadCafHeader(file, &caf.description, &caf.frames, &caf.dataOffset, &caf.rate, false,
                             &caf.statedFrames);
  if (caf.status == noErr) return handOver(caf);
  aiff.status = ReadAiffChunks(&aiff.description, file, &aiff.frames, &aiff.dataOffset, &aiff.rate, nullptr,
                               &aiff.statedFrames);
  if (aiff.status == noErr) return handOver(aiff);
  WaveReaderState state;
  wave.status = ReadWaveHeader(file, &state);
  wave.description.code = state.code;
  wave.description.channels = state.channels;
  wave.description.bits = state.bits;
  wave.dataOffset = state.dataOffset;
  SettleFormat(&wave.description, state.rate, &wave.rate);
  if (wave.status == noErr) {
    wave.frames = FramesInData(wave.description, state.dataOffset, state.dataOffset + state.dataBytes);
    wave.statedFrames = FramesInData(wave.description, state.dataOffset, state.dataOffset + state.statedDataBytes);
    return handOver(wave);
  }
  // A damaged file of one kind is reported as that kind, not as a file
  // that failed to be a WAVE file.
  uint8_t magic[4];
  ReadAt(file, 0, magic, sizeof magic);
  if (ReadBE32(magic) == FourCC("caff")) return handOver(caf);
  if (ReadBE32(magic) == FourCC("FORM")) return handOver(aiff);
  return handOver(wave);
}
