// Reading and converting the click files. Reads go through pread at
// offsets checked against the file's size, so a chunk length or offset
// that points past the end is caught before any read.
#include "metronome/click_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>

namespace {

// Reads an AIFF or AIFF-C file and gives its first channel as floats at the host's rate.
// LoadClickFile runs the steps in order, and each relies on the one before: ParseAiffHeader fills
// a header only after checking it against the file, ReadClickFrames sizes its buffer from that
// header without checking again, and ConvertClickSamples resamples what was read. No state is kept
// between calls. Chunk names and compression codes are compared as big-endian 32-bit numbers,
// which Code builds from four characters.
constexpr uint32_t Code(const char (&text)[5]) {
  return uint32_t(uint8_t(text[0])) << 24 | uint32_t(uint8_t(text[1])) << 16 | uint32_t(uint8_t(text[2])) << 8 |
         uint32_t(uint8_t(text[3]));
}

uint16_t Big16(const uint8_t* bytes) { return uint16_t(bytes[0] << 8 | bytes[1]); }
// The upper half is widened to 32 bits before the shift, since a uint16_t would be shifted as a
// signed int.
uint32_t Big32(const uint8_t* bytes) { return uint32_t(Big16(bytes)) << 16 | Big16(bytes + 2); }

// Reads exactly count bytes at an offset: kErrEndOfFile when the file ends
// first, kErrIo when the read fails.
OSErr ReadAt(int fd, int64_t offset, void* buffer, size_t count) {
  size_t done = 0;
  while (done < count) {
    // pread may give fewer bytes than asked, so the loop asks for the rest at the advanced offset.
    // The descriptor's own position does not move.
    const ssize_t got = pread(fd, static_cast<uint8_t*>(buffer) + done, count - done, off_t(offset + int64_t(done)));
    // An interrupted read has delivered nothing, so it is simply tried again.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return kErrIo;
    if (got == 0) return kErrEndOfFile;
    done += size_t(got);
  }
  return noErr;
}

bool KnownCompression(uint32_t compression) {
  return compression == Code("NONE") || compression == Code("twos") || compression == Code("sowt") ||
         compression == Code("fl32");
}

// Rounds up to whole bytes: 12 bits take 2 bytes, 24 bits take 3.
int32_t BytesPerSample(const AiffHeader& header) { return (header.bitsPerSample + 7) / 8; }

// The first channel's sample of a frame as 16 bits.
int16_t FirstChannelSample(const uint8_t* frame, int32_t bytes, uint32_t compression) {
  if (compression == Code("fl32")) {
    // The bytes are put in order as an integer and then copied into the float, so the host's own
    // byte order does not matter.
    const uint32_t bits = Big32(frame);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    if (!std::isfinite(value)) return 0;
    const double scaled = std::round(double(value) * 32768.0);
    // Positive full scale does not fit: 1.0 scales to 32768 and is held at 32767, while -1.0 gives
    // exactly -32768.
    return int16_t(scaled > 32767 ? 32767 : scaled < -32768 ? -32768 : scaled);
  }
  if (compression == Code("sowt")) {
    // Little-endian: the most significant bytes come last.
    return bytes == 1 ? int16_t(frame[0] << 8) : int16_t(frame[bytes - 1] << 8 | frame[bytes - 2]);
  }
  // Wider samples keep their top two bytes and lose the rest: 12 34 56 gives 0x1234. A single byte
  // moves to the top, so 0x40 becomes 0x4000.
  return bytes == 1 ? int16_t(frame[0] << 8) : int16_t(Big16(frame));
}

OSErr StatusOfErrno(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR: return kErrFileNotFound;
    case EACCES:
    case EPERM: return kErrPermission;
    case ENAMETOOLONG: return kErrPathTooLong;
    default: return kErrIo;
  }
}

}  // namespace

double ExtendedToDouble(const uint8_t bytes[10]) {
  const bool negative = (bytes[0] & 0x80) != 0;
  // The sign bit is masked off. For 44100 the bytes 40 0E AC 44 and six zeros give 0x400E, or
  // 16398, and the mantissa 0xAC44 x 2^48 is then scaled by 2^(15 - 63), which leaves 44100.
  const int exponent = (bytes[0] & 0x7F) << 8 | bytes[1];
  uint64_t mantissa = 0;
  for (int i = 2; i < 10; ++i) mantissa = mantissa << 8 | bytes[i];
  if (exponent == 0x7FFF) return std::nan("");
  // The mantissa holds its integer bit: value = mantissa x 2^(exponent -
  // 16383 - 63). long double holds the 64-bit mantissa exactly.
  const long double value = std::ldexp(static_cast<long double>(mantissa), exponent - 16383 - 63);
  return double(negative ? -value : value);
}

OSErr ParseAiffHeader(int fd, AiffHeader* header) {
  struct stat info;
  if (fstat(fd, &info) != 0) return kErrIo;
  const int64_t fileSize = int64_t(info.st_size);
  int64_t at = int64_t(lseek(fd, 0, SEEK_CUR));
  if (at < 0) return kErrIo;
  AiffHeader found;
  found.compression = Code("NONE");
  bool haveCommon = false, haveSound = false;
  int64_t soundEnd = 0;
  // COMM and SSND may come in either order. Each turn moves at least 8 bytes on, so the walk ends
  // even in a damaged file.
  while (!(haveCommon && haveSound)) {
    uint8_t chunk[8];
    OSErr status = ReadAt(fd, at, chunk, sizeof chunk);
    if (status != noErr) return status;
    const uint32_t id = Big32(chunk), size = Big32(chunk + 4);
    const int64_t body = at + 8;
    if (id == Code("FORM")) {
      uint8_t formType[4];
      if ((status = ReadAt(fd, body, formType, sizeof formType)) != noErr) return status;
      if (Big32(formType) != Code("AIFF") && Big32(formType) != Code("AIFC")) return kErrRecordBadSize;
      // Steps over the 12 bytes of the FORM head only, so the chunks inside it are walked next.
      // The FORM's own size is not used.
      at = body + 4;
      continue;
    }
    // The chunks the reader needs lie whole within the file.
    const bool needed = id == Code("COMM") || id == Code("SSND");
    if (needed && int64_t(size) > fileSize - body) return kErrEndOfFile;
    if (id == Code("COMM")) {
      if (size < 18) return kErrRecordBadSize;
      uint8_t common[22] = {};
      // A plain AIFF COMM chunk has 18 bytes; in AIFF-C the compression code follows them.
      if ((status = ReadAt(fd, body, common, size > 18 ? 22 : 18)) != noErr) return status;
      found.channels = int16_t(Big16(common));
      found.frames = Big32(common + 2);
      found.bitsPerSample = int16_t(Big16(common + 6));
      found.sampleRate = ExtendedToDouble(common + 8);
      if (size > 18) found.compression = Big32(common + 18);
      haveCommon = true;
    } else if (id == Code("SSND")) {
      if (size < 8) return kErrRecordBadSize;
      uint8_t sound[8];
      if ((status = ReadAt(fd, body, sound, sizeof sound)) != noErr) return status;
      // The 16 are the chunk's 8-byte head and the two 4-byte fields, offset and block size, that
      // precede the sample data.
      found.dataOffset = at + 16 + int64_t(Big32(sound));
      soundEnd = body + int64_t(size);
      haveSound = true;
    }
    // Chunks are padded to an even length.
    at = body + int64_t(size) + (size & 1);
    if (!(haveCommon && haveSound) && at >= fileSize) return kErrEndOfFile;
  }
  if (found.compression == Code("FL32")) found.compression = Code("fl32");
  // The stored width of a float is fixed, so the header's bit count is overridden before
  // BytesPerSample uses it below.
  if (found.compression == Code("fl32")) found.bitsPerSample = 32;
  // 'in24' is big-endian 24-bit data, which the plain integer path already reads, so it becomes
  // 'NONE' before KnownCompression is asked.
  if (found.compression == Code("in24")) {
    found.bitsPerSample = 24;
    found.compression = Code("NONE");
  }
  if (found.channels < 1 || found.frames < 1 || found.frames > kMaxClickFrames || found.bitsPerSample < 1 ||
      found.bitsPerSample > 32 || !std::isfinite(found.sampleRate) || found.sampleRate <= 0 ||
      !KnownCompression(found.compression))
    return kErrRecordBadSize;
  // Worked out in 64 bits, since 32767 channels of 4 bytes and 4194304 frames go far beyond 32.
  const int64_t dataSize = int64_t(found.channels) * BytesPerSample(found) * int64_t(found.frames);
  // The offset is held against soundEnd before the subtraction, which therefore cannot go
  // negative. Passing this test also means that the buffer ReadClickFrames allocates is no larger
  // than the file.
  if (found.dataOffset < 0 || found.dataOffset > soundEnd || dataSize > soundEnd - found.dataOffset)
    return kErrRecordBadSize;
  *header = found;
  return noErr;
}

OSErr ReadClickFrames(int fd, const AiffHeader& header, std::vector<int16_t>* frames) {
  const int32_t bytes = BytesPerSample(header);
  const size_t frameSize = size_t(header.channels) * size_t(bytes);
  std::vector<uint8_t> data(frameSize * header.frames);
  const OSErr status = ReadAt(fd, header.dataOffset, data.data(), data.size());
  if (status != noErr) return status;
  frames->resize(header.frames);
  for (uint32_t i = 0; i < header.frames; ++i)
    (*frames)[i] = FirstChannelSample(&data[size_t(i) * frameSize], bytes, header.compression);
  return noErr;
}

OSErr ConvertClickSamples(const std::vector<int16_t>& samples, double fileRate, double hostRate,
                          std::vector<float>* converted) {
  converted->clear();
  if (!std::isfinite(fileRate) || !std::isfinite(hostRate) || fileRate <= 0 || hostRate <= 0 || samples.empty())
    return kErrRecordBadSize;
  // Compared as floats, so rates that differ by less than a float can show are copied without
  // resampling.
  if (float(fileRate) == float(hostRate)) {
    converted->reserve(samples.size());
    for (const int16_t sample : samples) converted->push_back(sample / 32768.0f);
    return noErr;
  }
  const double step = fileRate / hostRate;
  // 2 samples from 22050 to 44100 Hz have step 0.5 and give 4 frames. The count stays a double
  // until its range is checked, as a huge one would not convert to size_t.
  const double count = std::floor(double(samples.size()) / step);
  if (count < 1 || count > double(kMaxClickFrames)) return kErrRecordBadSize;
  // Places beyond the last input sample keep this 0. In the example above, samples 16384 and 0
  // give 0.5, 0.25 and 0, and the fourth place, at position 1.5, is not reached.
  converted->assign(size_t(count), 0.0f);
  // Each output position s lies between input samples i - 1 and i; it
  // takes the two in proportion to its distance from each.
  double position = 0;
  size_t out = 0;
  double previous = 0;
  for (size_t i = 0; i < samples.size() && out < converted->size(); ++i) {
    const double current = samples[i] / 32768.0;
    // Runs several times per input sample when the rate rises and sometimes not at all when it
    // falls. The position is above i - 1 here, so the distance stays from 0 to just below 1.
    while (out < converted->size() && position <= double(i)) {
      const double distance = double(i) - position;
      (*converted)[out++] = float(previous * distance + current * (1 - distance));
      position += step;
    }
    previous = current;
  }
  return noErr;
}

OSErr LoadClickFile(const char* path, double hostRate, std::vector<float>* converted, double* fileRate) {
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return StatusOfErrno(errno);
  AiffHeader header;
  std::vector<int16_t> samples;
  OSErr status = ParseAiffHeader(fd, &header);
  if (status == noErr) status = ReadClickFrames(fd, header, &samples);
  if (status == noErr) status = ConvertClickSamples(samples, header.sampleRate, hostRate, converted);
  // The caller's rate is written only when every step has succeeded; the descriptor is closed
  // either way.
  if (status == noErr) *fileRate = header.sampleRate;
  close(fd);
  return status;
}
