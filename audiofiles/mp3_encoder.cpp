#include "audiofiles/mp3_encoder.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "audiofiles/conversions.h"
#include "audiofiles/plain_source.h"
#include "core/pascal_strings.h"
#include "core/ui_hooks.h"
#include "docs/file_layer.h"
#include "docs/file_stream.h"
#include "docs/media_folder.h"
#include "docs/preferences_resources.h"
#include "model/audiofiles_hooks.h"
#include "platform/bytes.h"
#include "platform/files.h"
#include "platform/libraries.h"
#include "platform/status.h"
#include "platform/text.h"

namespace {

constexpr int32_t kMp3EncodeFrames = 8192;
constexpr int16_t kMp3SampleBits = 16;
// The encoder's output room for n frames, as its documentation asks.
constexpr int32_t Mp3OutputBytes(int32_t frames) { return frames + frames / 4 + 7200; }
// The encoder's channel modes.
constexpr int kLameJointStereo = 1, kLameMono = 3;
constexpr auto kMp3FileExtension = PStringLiteral(".mp3");

// The encoder library's entries the export calls. The state the library
// keeps per encode is opaque here.
struct LameEntries {
  void* (*init)();
  int (*setChannels)(void*, int);
  int (*setInRate)(void*, int);
  int (*setOutRate)(void*, int);
  int (*setMode)(void*, int);
  int (*setBitRate)(void*, int);
  int (*setWriteVbrTag)(void*, int);
  int (*initParams)(void*);
  int (*encode)(void*, const short*, const short*, int, unsigned char*, int);
  int (*flush)(void*, unsigned char*, int);
  size_t (*tagFrame)(void*, unsigned char*, size_t);
  int (*close)(void*);
};

template <typename Entry>
bool Bind(void* library, const char* name, Entry* out) {
  *out = reinterpret_cast<Entry>(GetProcAddress(library, name));
  return *out != nullptr;
}

bool BindLame(void* library, LameEntries* lame) {
  return Bind(library, "lame_init", &lame->init) && Bind(library, "lame_set_num_channels", &lame->setChannels) &&
         Bind(library, "lame_set_in_samplerate", &lame->setInRate) &&
         Bind(library, "lame_set_out_samplerate", &lame->setOutRate) && Bind(library, "lame_set_mode", &lame->setMode) &&
         Bind(library, "lame_set_brate", &lame->setBitRate) &&
         Bind(library, "lame_set_bWriteVbrTag", &lame->setWriteVbrTag) &&
         Bind(library, "lame_init_params", &lame->initParams) && Bind(library, "lame_encode_buffer", &lame->encode) &&
         Bind(library, "lame_encode_flush", &lame->flush) && Bind(library, "lame_get_lametag_frame", &lame->tagFrame) &&
         Bind(library, "lame_close", &lame->close);
}

// The library by the system's search, else at the path the preferences
// keep (a folder gets the library's name appended).
void* OpenEncoderLibrary() {
  if (void* library = LoadLibraryA(kMp3EncoderLibrary)) return library;
  std::string path = gAudioFilesHooks.GetMp3EncoderPath();
  if (path.empty()) return nullptr;
  if (path.find(kMp3EncoderLibrary) == std::string::npos) path += std::string("/") + kMp3EncoderLibrary;
  return LoadLibraryA(path.c_str());
}

struct EncoderLibrary {
  void* library = OpenEncoderLibrary();
  LameEntries lame = {};
  bool usable = library != nullptr && BindLame(library, &lame);
  ~EncoderLibrary() {
    if (library != nullptr) FreeLibrary(library);
  }
};

// One block of source frames as 16-bit samples per channel: floats scaled
// by 2^15 and cut toward zero, integers to 16 bits; both kept in range.
void ToPcm16(const uint8_t* block, const PlainLayout& from, int32_t frames, std::vector<short>* left,
             std::vector<short>* right) {
  PlainLayout to = from;
  to.bits = kMp3SampleBits;
  to.isFloat = false;
  const double top = std::ldexp(1.0, kMp3SampleBits - 1);
  for (int32_t frame = 0; frame < frames; ++frame) {
    for (int16_t channel = 0; channel < from.channels; ++channel) {
      const double value = RescalePlainSample(ReadPlainSample(block, from), from, to);
      double whole = from.isFloat ? std::trunc(value) : std::floor(value);
      if (!(whole >= -top)) whole = -top;
      if (whole > top - 1) whole = top - 1;
      (channel == 0 ? *left : *right)[size_t(frame)] = short(whole);
      block += from.BytesPerSample();
    }
  }
}

OSErr Encode(const LameEntries& lame, void* encoder, const PlainSource& input, NativeFile file) {
  const PlainLayout& layout = input.Layout();
  std::vector<uint8_t> block(size_t(kMp3EncodeFrames) * size_t(layout.BytesPerFrame()));
  std::vector<short> left(kMp3EncodeFrames), right(kMp3EncodeFrames);
  std::vector<unsigned char> output(size_t(Mp3OutputBytes(kMp3EncodeFrames)));
  for (int64_t first = 0; first < input.Frames();) {
    int32_t got = 0;
    if (OSErr status = input.ReadFrames(first, kMp3EncodeFrames, block.data(), &got); status != noErr) return status;
    if (got == 0) break;
    ToPcm16(block.data(), layout, got, &left, &right);
    const int bytes = lame.encode(encoder, left.data(), layout.channels == 1 ? left.data() : right.data(), got,
                                  output.data(), int(output.size()));
    if (bytes < 0) return kErrIo;
    if (OSErr status = NativeFileWriteAll(file, output.data(), bytes); status != noErr) return status;
    first += got;
    if (gUserInterface.UpdateProgress(first) != noErr) return kErrUserCanceled;
  }
  const int bytes = lame.flush(encoder, output.data(), int(output.size()));
  if (bytes < 0) return kErrIo;
  if (OSErr status = NativeFileWriteAll(file, output.data(), bytes); status != noErr) return status;
  // The first frame holds the stream's summary (frames, bytes, delays),
  // known only now.
  const size_t tagBytes = lame.tagFrame(encoder, output.data(), output.size());
  if (tagBytes > 0 && tagBytes <= output.size()) {
    if (OSErr status = SeekFile(file, kSeekFromStart, 0); status != noErr) return status;
    return NativeFileWriteAll(file, output.data(), int32_t(tagBytes));
  }
  return noErr;
}

}  // namespace

OSErr SavePrefsBlockRecord(const void* block, int32_t bytes, int16_t number) {
  return SaveBmidRecord(int16_t(kPrefsBlockRecordBase + number), block, bytes, nullptr);
}

int32_t Mp3SettingsBitRate() {
  const int32_t rate = LoadField<int32_t>(gAudioFilesHooks.GetMp3EncoderSettings(), kMp3BitRateAt);
  return rate > 0 ? rate : kMp3DefaultBitRate;
}

bool LoadMp3Encoder() { return EncoderLibrary().usable; }

OSErr ExportMp3(const FileSpec* source, FileSpec* destination, int32_t bitRate) {
  EncoderLibrary library;
  if (!library.usable) return kMsgNoConverter;
  const LameEntries& lame = library.lame;
  PlainSource input;
  if (OSErr status = input.Open(source); status != noErr) return status;
  const int16_t channels = input.Layout().channels;
  if (channels != 1 && channels != 2) return kErrParam;
  if (destination->name[0] == 0) {
    Str255 name;
    TbStringCopyCToPascal(SpecFileName(source).c_str(), name);
    FileReply reply = {};
    if (MakeDerivedFileSpec(&reply, kMp3FileExtension, name, true) == 0) return kErrUserCanceled;
    *destination = reply.spec;
  }

  void* encoder = lame.init();
  if (encoder == nullptr) return kErrMemFull;
  lame.setChannels(encoder, channels);
  lame.setInRate(encoder, int(input.Rate()));
  lame.setOutRate(encoder, kMp3ExportRate);
  lame.setMode(encoder, channels == 1 ? kLameMono : kLameJointStereo);
  lame.setBitRate(encoder, bitRate != 0 ? bitRate : kMp3DefaultBitRate);
  lame.setWriteVbrTag(encoder, 1);
  OSErr status = lame.initParams(encoder) < 0 ? kErrParam : noErr;
  // Written beside the destination, which it replaces only when complete.
  FileSpec made = {};
  if (status == noErr) status = UnfinishedConversionSpec(destination, &made);
  NativeFile file = kNoNativeFile;
  if (status == noErr) status = TbFileCreate(&made, kKestelCreator, kFileTypeMp3);
  if (status == noErr) status = OpenFileSpec(&made, kOpenReadWrite, &file);
  if (status == noErr) {
    gUserInterface.BeginProgressDefault(kExportingAudioMessage, 0, input.Frames(), 0);
    status = Encode(lame, encoder, input, file);
    gUserInterface.EndProgress();
  }
  lame.close(encoder);
  if (file != kNoNativeFile && CloseFile(file) != noErr && status == noErr) status = kErrIo;
  if (status == noErr) status = NativeFileReplace(SpecPath(&made).c_str(), SpecPath(destination).c_str());
  if (status != noErr && made.name[0] != 0) TbFileDelete(&made);
  return status;
}
