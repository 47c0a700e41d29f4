// WAVE, AIFF/AIFC and CAF headers of the program's own files.
#include "audiofiles/audio_headers.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <type_traits>

#include "audiofiles/sample_formats.h"
#include "core/note_names.h"
#include "docs/file_layer.h"
#include "platform/bytes.h"
#include "platform/status.h"
#include "platform/text.h"

namespace {

// Builds a WAVE, AIFF/AIFC or CAF header in a local HeaderBytes buffer, field by field, and writes
// it at the file's current position in one call. The entry points pick a file type and pass the
// format down to one builder for it; each builder first refuses formats that IsDescribable
// rejects. Byte order comes from the write function handed to Put, so the order of the Put calls
// is the file layout. The AIFF path has an extra step for high rates, which finds the finished
// header in the file and rewrites its rate.
constexpr uint32_t kAifcVersion1 = 0xA2805140;
constexpr int32_t kCommonBytes = 18;  // channels, frames, bits, 80-bit rate
// The rate follows channels (2 bytes), frames (4) and bits (2).
constexpr int32_t kRateInCommon = 8;
constexpr double kAiffRatePatchFrom = 65536.0;

// Pascal strings: the first byte counts the characters, 13 here and 21 below. With the count byte
// they take 14 and 22 bytes, both even, so 'COMM' needs no pad byte after the name.
const uint8_t kLittleEndianName[] = "\x0Dlittle endian";
// The literal is split because a hex escape takes every hex digit after it: joined up, the 3 and 2
// of "32-bit" would become part of the escape.
const uint8_t kFloatName[] = "\x15" "32-bit Floating Point";

// A header in the making: fields appended in order.
struct HeaderBytes {
  // Neither Put nor Raw checks this capacity. The longest header built here is the 92-byte AIFC
  // one; a longer layout needs a larger array.
  uint8_t bytes[128] = {};
  int32_t size = 0;
  // The second argument is not deduced, so any integer converts to the
  // field's type.
  template <typename Field>
  void Put(void (*write)(void*, Field), std::common_type_t<Field> value) {
    write(bytes + size, value);
    size += int32_t(sizeof(Field));
  }
  void Raw(const void* from, int32_t count) {
    std::memcpy(bytes + size, from, size_t(count));
    size += count;
  }
};

// A write that reports success but stores fewer bytes than asked is turned into kErrDiskFull, so
// noErr means the whole header is in the file.
OSErr WriteHeader(NativeFile file, const HeaderBytes& header) {
  int32_t count = header.size;
  OSErr status = WriteFileBytes(file, &count, header.bytes);
  if (status == noErr && count != header.size) status = kErrDiskFull;
  return status;
}

// A size field of 32 bits holds at most its largest value.
uint32_t Size32(int64_t value) { return uint32_t(std::clamp<int64_t>(value, 0, UINT32_MAX)); }

// The codes of samples stored as they are: integers of either byte order
// and floats.
bool IsLinearPcmCode(OSType code) {
  // A code outside this list goes into the CAF header as itself with zero flags, so a new plain
  // sample code has to be added here to be written as 'lpcm'.
  static constexpr OSType kLinear[] = {kSampleNone, kSampleTwos, kSampleIn24, kSampleIn32, kSampleSowt,
                                       kSample42ni, kSample23ni, kSampleFl32, kSample23lf};
  return std::find(std::begin(kLinear), std::end(kLinear), code) != std::end(kLinear);
}

uint32_t CafLinearPcmFlags(OSType code) {
  // The flags are independent bits: a little-endian float gets 1 | 2 = 3, a big-endian integer 0.
  return (IsFloatSampleFormat(code) ? kCafFlagFloat : 0) | (IsLittleEndianSampleFormat(code) ? kCafFlagLittleEndian : 0);
}

// Frames that a header describes need a frame size and a rate a header can
// hold; anything else would divide by zero or store nonsense.
bool IsDescribable(int16_t channels, double rate, int16_t bits) {
  // A rate that is not a number fails rate > 0. The upper bound is 2^32, which keeps the
  // conversion to a 32-bit whole rate in the WAVE header defined.
  return channels > 0 && bits > 0 && rate > 0 && rate < 4294967296.0;
}

}  // namespace

OSType OwnAudioFileType() {
  return (gNoteNameOptions & kNoteNameAiffDefault) != 0 ? kFileTypeAiff : kFileTypeCaf;
}

OSErr WriteAudioFileHeader(NativeFile file, int16_t channels, double rate, int16_t bits, OSType code,
                           uint32_t dataBytes, OSType fileType) {
  if (fileType != kFileTypeWave) return WriteHeaderByType(fileType, channels, file, rate, bits, code, dataBytes);
  if (!IsDescribable(channels, rate, bits)) return kErrParam;
  // Samples take whole bytes: 20 bits round up to 3 bytes, so a stereo frame is 6.
  const uint16_t blockAlign = uint16_t(channels * ((bits + 7) / 8));
  // The fraction is cut off, since WAVE holds the rate as an integer; the byte rate below is
  // derived from this cut value so that the two fields agree.
  const uint32_t wholeRate = uint32_t(rate);
  HeaderBytes header;
  header.Put(WriteBE32, FourCC("RIFF"));
  // What follows the size field: the rest of this header, the data and its
  // pad byte, whatever the file held before.
  header.Put(WriteLE32, Size32(int64_t(kWaveHeaderBytes) - 8 + dataBytes + (dataBytes & 1)));
  header.Put(WriteBE32, kFileTypeWave);
  header.Put(WriteBE32, FourCC("fmt "));
  header.Put(WriteLE32, 16);
  header.Put(WriteLE16, IsFloatSampleFormat(code) ? 3 : 1);
  header.Put(WriteLE16, uint16_t(channels));
  header.Put(WriteLE32, wholeRate);
  header.Put(WriteLE32, uint32_t(uint64_t(wholeRate) * blockAlign));
  header.Put(WriteLE16, blockAlign);
  header.Put(WriteLE16, uint16_t(bits));
  header.Put(WriteBE32, FourCC("data"));
  // The pad byte of odd data is left out here although the RIFF size counts it: 101 data bytes
  // give 101 in this field and 36 + 101 + 1 = 138 in the other.
  header.Put(WriteLE32, dataBytes);
  return WriteHeader(file, header);
}

OSErr WriteHeaderByType(OSType fileType, int16_t channels, NativeFile file, double rate, int16_t bits, OSType code,
                        int64_t dataBytes) {
  if (fileType == kFileTypeAiff) return WriteAiffHeaderChecked(channels, file, rate, bits, code, dataBytes);
  if (fileType == kFileTypeCaf) return WriteCafHeader(file, channels, rate, bits, code, dataBytes);
  return kErrUnimplemented;
}

// The type is looked up on each call. A header rewritten after the samples are in must find the
// AIFF option unchanged, because AIFF and CAF headers differ in length and the samples would no
// longer start where the header ends.
OSErr WriteOwnHeader(int16_t channels, NativeFile file, double rate, int16_t bits, OSType code, int64_t dataBytes) {
  return WriteHeaderByType(OwnAudioFileType(), channels, file, rate, bits, code, dataBytes);
}

OSErr WriteAiffHeaderChecked(int16_t channels, NativeFile file, double rate, int16_t bits, OSType code,
                             int64_t dataBytes) {
  // The bit depth is forced to 24 along with the code, because 'NONE' doesn't imply a sample size.
  if (code == kSampleIn24) {
    code = kSampleNone;
    bits = 24;
  }
  if (OSErr status = WriteAiffHeader(file, channels, rate, bits, code, dataBytes); status != noErr) return status;
  if (rate < kAiffRatePatchFrom) return noErr;
  uint64_t end = 0;
  // The patch seeks back to 'COMM' and writes there, so the end of the header is noted first;
  // without the seek back, the caller's samples would overwrite the header. The patch also walks
  // from the start of the file, so the header must have been written at offset 0.
  if (OSErr status = GetFilePosition64(file, &end); status != noErr) return status;
  if (OSErr status = PatchAiffSampleRate(file, rate); status != noErr) return status;
  return SeekFile(file, kSeekFromStart, int64_t(end));
}

OSErr WriteAiffHeader(NativeFile file, int16_t channels, double rate, int16_t bits, OSType code, int64_t dataBytes) {
  if (!IsDescribable(channels, rate, bits)) return kErrParam;
  const int16_t formatClass = GetSampleFormatClass(code, bits);
  // A null name selects plain AIFF; any name selects AIFC and with it the 'FVER' chunk, the
  // compression code and the longer 'COMM'.
  const uint8_t* name = nullptr;
  if (formatClass == kClassLittleEndianInt || formatClass == kClassLittleEndianFloat) {
    name = kLittleEndianName;
  } else if (code == kSampleFl32 || code == kSampleFL32) {
    name = kFloatName;
  }
  const int32_t nameBytes = name == nullptr ? 0 : 1 + name[0];
  // The 70 is the form header (12), 'FVER' (12), 'COMM' up to and including its code (30) and
  // 'SSND' with its two fields (16). The name adds 14 or 22 for 84 or 92 bytes in all.
  const int32_t headerBytes = name == nullptr ? kAiffHeaderBytes : 70 + nameBytes;
  const int64_t frameBytes = int64_t(channels) * ((bits + 7) / 8);
  uint8_t rate80[10];
  TbDoubleToExtended80(rate, rate80);

  HeaderBytes header;
  header.Put(WriteBE32, FourCC("FORM"));
  header.Put(WriteBE32, Size32(headerBytes - 8 + dataBytes));
  header.Put(WriteBE32, name == nullptr ? FourCC("AIFF") : FourCC("AIFC"));
  if (name != nullptr) {
    header.Put(WriteBE32, FourCC("FVER"));
    header.Put(WriteBE32, 4);
    header.Put(WriteBE32, kAifcVersion1);
  }
  header.Put(WriteBE32, FourCC("COMM"));
  header.Put(WriteBE32, uint32_t(kCommonBytes + (name == nullptr ? 0 : 4 + nameBytes)));
  header.Put(WriteBE16, uint16_t(channels));
  // Only whole frames count: 6005 bytes of 6-byte frames state 1000 frames. IsDescribable has made
  // sure that frameBytes is at least 1.
  header.Put(WriteBE32, Size32(dataBytes / frameBytes));
  header.Put(WriteBE16, uint16_t(bits));
  header.Raw(rate80, 10);
  if (name != nullptr) {
    header.Put(WriteBE32, code);
    header.Raw(name, nameBytes);
  }
  header.Put(WriteBE32, FourCC("SSND"));
  // The chunk's size includes the offset and block size fields, 8 bytes, that precede the samples.
  header.Put(WriteBE32, Size32(8 + dataBytes));
  header.Put(WriteBE32, 0);  // offset
  header.Put(WriteBE32, 0);  // block size
  return WriteHeader(file, header);
}

OSErr PatchAiffSampleRate(NativeFile file, double rate) {
  uint64_t fileSize = 0;
  if (OSErr status = GetFileSize64(file, &fileSize); status != noErr) return status;
  // 'FORM', its size and its form type come first.
  uint64_t at = 12;
  // Each step needs room for a chunk header and the 18 'COMM' bytes, so the full read below stays
  // inside the file.
  while (at + 8 + kCommonBytes <= fileSize) {
    uint8_t chunk[8 + kCommonBytes];
    int32_t count = 8;
    if (OSErr status = ReadFileAtLocked(file, int64_t(at), &count, chunk); status != noErr) return status;
    const uint64_t bodyBytes = ReadBE32(chunk + 4);
    if (ReadBE32(chunk) == FourCC("COMM")) {
      if (bodyBytes < uint64_t(kCommonBytes)) return kErrEndOfFile;
      // The first read took only the 8-byte header; this one fetches the fields too, so that
      // channels, frames and bits are written back unchanged around the new rate.
      count = sizeof chunk;
      if (OSErr status = ReadFileAtLocked(file, int64_t(at), &count, chunk); status != noErr) return status;
      TbDoubleToExtended80(rate, chunk + 8 + kRateInCommon);
      if (OSErr status = SeekFile(file, kSeekFromStart, int64_t(at)); status != noErr) return status;
      count = sizeof chunk;
      OSErr status = WriteFileBytes(file, &count, chunk);
      if (status == noErr && count != int32_t(sizeof chunk)) status = kErrDiskFull;
      return status;
    }
    // In an AIFC file the walk goes from 12 over 'FVER' (8 + 4) to 'COMM' at 24. The position
    // grows by at least 8 each time, so the loop ends even on zero-sized chunks, and the 64-bit
    // sum cannot wrap on a large stated size.
    at += 8 + bodyBytes + (bodyBytes & 1);
  }
  return kErrEndOfFile;
}

OSErr WriteCafHeader(NativeFile file, int16_t channels, double rate, int16_t bits, OSType code, int64_t dataBytes) {
  // Below 8 bits, bits / 8 would make the bytes per packet 0.
  if (!IsDescribable(channels, rate, bits) || bits < 8) return kErrParam;
  HeaderBytes header;
  header.Put(WriteBE32, kFileTypeCaf);
  header.Put(WriteBE16, 1);  // file version
  header.Put(WriteBE16, 0);  // file flags
  header.Put(WriteBE32, FourCC("desc"));
  header.Put(WriteBE64, 32);
  uint64_t rateBits = 0;
  // CAF stores the rate as a big-endian 64-bit float, so the double's bit pattern is copied and
  // not its value converted: 44100.0 becomes 0x40E5888000000000.
  std::memcpy(&rateBits, &rate, sizeof rateBits);
  header.Put(WriteBE64, rateBits);
  // Plain samples are linear PCM whatever code the program keeps them
  // under: the flags tell floats and little-endian order, which is what
  // every other reader of CAF looks at.
  const bool linear = IsLinearPcmCode(code);
  header.Put(WriteBE32, linear ? kSampleLpcm : code);
  header.Put(WriteBE32, linear ? CafLinearPcmFlags(code) : 0);
  header.Put(WriteBE32, uint32_t(channels * (bits / 8)));  // bytes per packet
  header.Put(WriteBE32, 1);                                // frames per packet
  header.Put(WriteBE32, uint32_t(channels));
  header.Put(WriteBE32, uint32_t(bits));
  header.Put(WriteBE32, FourCC("data"));
  // Both cases fill the same 8 bytes, so the final header covers the provisional one exactly and
  // the samples stay at offset 68.
  header.Put(WriteBE64, dataBytes == 0 ? UINT64_MAX : uint64_t(dataBytes) + 4);
  header.Put(WriteBE32, 0);  // edit count
  return WriteHeader(file, header);
}

OSErr WriteHeaderForFormatRecord(NativeFile file, const uint8_t* format, uint32_t dataBytes, uint8_t caf) {
  const OSType code = ReadBE32(format + 4);
  const int16_t channels = int16_t(ReadBE16(format + 8));
  const int16_t bits = int16_t(ReadBE16(format + 10));
  // Read as unsigned, 0xAC440000 gives 44100. The largest result lies just under 65536, so AIFF
  // headers made here don't take the rate patch.
  const double rate = ReadBE32(format + 12) / 65536.0;
  return WriteHeaderByType(caf != 0 ? kFileTypeCaf : kFileTypeAiff, channels, file, rate, bits, code, dataBytes);
}
