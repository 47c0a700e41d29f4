/*
 * Turns a file of plain samples into an MP3 file through an encoder library that is loaded for
 * each export and released after it. ExportMp3 opens the source, sets up an encoder from the
 * settings record and hands both to Encode, which reads, converts, encodes and writes one block at
 * a time. The output goes to an unfinished file that takes the destination's place as the last
 * step. The encoder's settings must all be made before initParams, and the named presets after the
 * plain rates they override. The smaller entries save numbered preference blocks, give the bit
 * rate in force and test whether the library can be used.
 */
#include "audiofiles/mp3_encoder.h"

#include <algorithm>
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

// Frames read and encoded per round, and so the step between two progress updates. It gives the
// output buffer 8192 + 2048 + 7200 = 17440 bytes.
constexpr int32_t kMp3EncodeFrames = 8192;
constexpr int16_t kMp3SampleBits = 16;
// The encoder's output room for n frames, as its documentation asks.
constexpr int32_t Mp3OutputBytes(int32_t frames) { return frames + frames / 4 + 7200; }
// The encoder's channel modes.
constexpr int kLameJointStereo = 1, kLameMono = 3;
// The encoder's rate modes, and its named presets.
constexpr int kLameConstantRate = 0, kLameVbrOld = 2, kLameAverageRate = 3, kLameVbrNew = 4;
constexpr int kLameR3mix = 1000, kLameStandard = 1001, kLameExtreme = 1002, kLameInsane = 1003,
              kLameStandardFast = 1004, kLameExtremeFast = 1005;
constexpr int32_t kMp3HighestKilobits = 320;
// Passed as a preset number: LAME takes presets from 8 to 320 as an average bit rate in kbit/s.
constexpr int32_t kMp3VoiceKilobits = 56;
constexpr int32_t kBitsPerKilobit = 1000;
constexpr auto kMp3FileExtension = PStringLiteral(".mp3");

// The encoder library's entries the export calls. The state the library
// keeps per encode is opaque here.
struct LameEntries {
  // These signatures must match the library's own C declarations. The addresses are cast to them
  // unchecked, so neither compiler nor loader notices a wrong one.
  void* (*init)();
  int (*setChannels)(void*, int);
  int (*setInRate)(void*, int);
  int (*setOutRate)(void*, int);
  int (*setMode)(void*, int);
  int (*setBitRate)(void*, int);
  int (*setWriteVbrTag)(void*, int);
  int (*setVbr)(void*, int);
  int (*setVbrQuality)(void*, int);
  int (*setVbrMean)(void*, int);
  int (*setVbrMin)(void*, int);
  int (*setVbrMax)(void*, int);
  int (*setPreset)(void*, int);
  int (*setQuality)(void*, int);
  int (*setOriginal)(void*, int);
  int (*setNoReservoir)(void*, int);
  int (*initParams)(void*);
  int (*encode)(void*, const short*, const short*, int, unsigned char*, int);
  int (*flush)(void*, unsigned char*, int);
  size_t (*tagFrame)(void*, unsigned char*, size_t);
  int (*close)(void*);
};

// Entry is deduced from the field that `out` points to, so the field's declared type decides the
// cast. A name the library lacks leaves null there and gives false.
template <typename Entry>
bool Bind(void* library, const char* name, Entry* out) {
  *out = reinterpret_cast<Entry>(GetProcAddress(library, name));
  return *out != nullptr;
}

bool BindLame(void* library, LameEntries* lame) {
  // The chain stops at the first name not found and leaves the later fields null, so the table may
  // be called through only when the whole chain is true.
  return Bind(library, "lame_init", &lame->init) && Bind(library, "lame_set_num_channels", &lame->setChannels) &&
         Bind(library, "lame_set_in_samplerate", &lame->setInRate) &&
         Bind(library, "lame_set_out_samplerate", &lame->setOutRate) && Bind(library, "lame_set_mode", &lame->setMode) &&
         Bind(library, "lame_set_brate", &lame->setBitRate) &&
         Bind(library, "lame_set_bWriteVbrTag", &lame->setWriteVbrTag) &&
         Bind(library, "lame_set_VBR", &lame->setVbr) && Bind(library, "lame_set_VBR_q", &lame->setVbrQuality) &&
         Bind(library, "lame_set_VBR_mean_bitrate_kbps", &lame->setVbrMean) &&
         Bind(library, "lame_set_VBR_min_bitrate_kbps", &lame->setVbrMin) &&
         Bind(library, "lame_set_VBR_max_bitrate_kbps", &lame->setVbrMax) &&
         Bind(library, "lame_set_preset", &lame->setPreset) && Bind(library, "lame_set_quality", &lame->setQuality) &&
         Bind(library, "lame_set_original", &lame->setOriginal) &&
         Bind(library, "lame_set_disable_reservoir", &lame->setNoReservoir) &&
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
  // The name is looked for anywhere in the path: "/opt/lame" becomes "/opt/lame/libmp3lame.so.0",
  // while a path that already holds the file name is loaded as it stands.
  if (path.find(kMp3EncoderLibrary) == std::string::npos) path += std::string("/") + kMp3EncoderLibrary;
  return LoadLibraryA(path.c_str());
}

// Owns the loaded library for one scope. The entries in `lame` point into it, so an encoder must
// be closed before this object goes.
struct EncoderLibrary {
  void* library = OpenEncoderLibrary();
  LameEntries lame = {};
  // Members are initialised in the order declared, and this one fills `lame` through BindLame.
  // Declared after it, `lame` would be cleared again by its own initialiser.
  bool usable = library != nullptr && BindLame(library, &lame);
  ~EncoderLibrary() {
    // Also runs when the library was loaded but an entry was missing.
    if (library != nullptr) FreeLibrary(library);
  }
};

// The settings' quality preset (the list's index - 1, -1: none): the
// quality steps only set how hard the encoder works; the named presets
// choose the rates too, so they come after the settings' own rates.
void ApplyMp3Preset(const LameEntries& lame, void* encoder, int32_t preset) {
  // The order is the stored format: the settings record holds these numbers, so a new preset
  // belongs at the end.
  enum : int32_t { kNormal, kLow, kHigh, kVoice, kR3mix, kVeryHigh, kStandard, kFastStandard, kExtreme,
                   kFastExtreme, kInsane };
  // LAME counts quality downward: 0 is the slowest and best, 9 the fastest.
  constexpr int kNormalQuality = 5, kLowQuality = 9, kHighQuality = 2, kBestQuality = 0;
  switch (preset) {
    case kNormal: lame.setQuality(encoder, kNormalQuality); break;
    case kLow: lame.setQuality(encoder, kLowQuality); break;
    case kHigh: lame.setQuality(encoder, kHighQuality); break;
    case kVeryHigh: lame.setQuality(encoder, kBestQuality); break;
    case kVoice:
      // Overrides the joint stereo ExportMp3 chose for a two-channel source. The input still has
      // two channels, which the encoder mixes down.
      lame.setMode(encoder, kLameMono);
      lame.setPreset(encoder, kMp3VoiceKilobits);
      break;
    case kR3mix: lame.setPreset(encoder, kLameR3mix); break;
    case kStandard: lame.setPreset(encoder, kLameStandard); break;
    case kFastStandard: lame.setPreset(encoder, kLameStandardFast); break;
    case kExtreme: lame.setPreset(encoder, kLameExtreme); break;
    case kFastExtreme: lame.setPreset(encoder, kLameExtremeFast); break;
    case kInsane: lame.setPreset(encoder, kLameInsane); break;
    default: break;
  }
}

// The encoder's rates from the settings record: a constant rate, or with
// the variable flag the method the record names, up to its highest (320
// kbit/s when it names none); the average method aims at the record's
// average. Then the original flag, the bit reservoir and the preset.
void ApplyMp3Settings(const LameEntries& lame, void* encoder, const uint8_t* settings, int32_t bitRate) {
  const auto field = [settings](int32_t at) { return LoadField<int32_t>(settings, at); };
  enum : int32_t { kMethodNone = -1, kMethodDefault, kMethodOld, kMethodNew, kMethodMtrh, kMethodAverage };
  lame.setBitRate(encoder, bitRate);
  const int32_t highest = field(kMp3MaxKilobitsAt) > 0 ? field(kMp3MaxKilobitsAt) : kMp3HighestKilobits;
  int mode = kLameConstantRate;
  // Nonzero lets the method below count, despite the offset's name; with zero the rate stays
  // constant whatever method is recorded.
  if (field(kMp3ConstantFlag2At) != 0) {
    switch (field(kMp3VbrModeAt)) {
      case kMethodNone: mode = kLameConstantRate; break;
      case kMethodOld: mode = kLameVbrOld; break;
      case kMethodAverage: mode = kLameAverageRate; break;
      // Takes the default, new and mtrh methods, and also numbers this list does not know.
      default: mode = kLameVbrNew; break;
    }
  }
  lame.setVbr(encoder, mode);
  if (mode != kLameConstantRate) {
    // LAME's variable-rate quality runs from 0 (best) to 9, so a stored value outside that is
    // pulled to the nearer end.
    lame.setVbrQuality(encoder, std::clamp(field(kMp3VbrQualityAt), 0, 9));
    // The ceiling never falls below the chosen rate: a recorded highest of 128 with a rate of 192
    // gives 192, which keeps the least set below from exceeding it.
    lame.setVbrMax(encoder, std::max(highest, bitRate));
  }
  // The average method aims at its average, which the preferences make
  // the chosen rate: that rate as the least too would pin every frame to
  // it. The other variable methods keep the chosen rate as their least.
  if (mode != kLameConstantRate && mode != kLameAverageRate) lame.setVbrMin(encoder, bitRate);
  if (mode == kLameAverageRate) {
    // The record holds this average in bit/s. Adding half a kilobit rounds it to the nearest:
    // 127500 gives 128, 127499 gives 127. An empty field gives 0, and the chosen bit rate is used
    // instead.
    const int32_t average = (field(kMp3MaxBitRateAt) + kBitsPerKilobit / 2) / kBitsPerKilobit;
    lame.setVbrMean(encoder, std::clamp(average > 0 ? average : bitRate, 8, kMp3HighestKilobits));
  }
  lame.setOriginal(encoder, field(kMp3OriginalFlagAt) != 0 ? 1 : 0);
  lame.setNoReservoir(encoder, field(kMp3NoReservoirAt) != 0 ? 1 : 0);
  ApplyMp3Preset(lame, encoder, field(kMp3PresetAt));
}

// One block of source frames as 16-bit samples per channel: floats scaled
// by 2^15 and cut toward zero, integers to 16 bits; both kept in range.
void ToPcm16(const uint8_t* block, const PlainLayout& from, int32_t frames, std::vector<short>* left,
             std::vector<short>* right) {
  PlainLayout to = from;
  to.bits = kMp3SampleBits;
  to.isFloat = false;
  // 32768, so the range kept below is -32768 to 32767.
  const double top = std::ldexp(1.0, kMp3SampleBits - 1);
  for (int32_t frame = 0; frame < frames; ++frame) {
    for (int16_t channel = 0; channel < from.channels; ++channel) {
      const double value = RescalePlainSample(ReadPlainSample(block, from), from, to);
      // The two roundings differ below zero: -0.5 is cut to 0 for a float source but goes down to
      // -1 for an integer one, as an arithmetic shift would do.
      double whole = from.isFloat ? std::trunc(value) : std::floor(value);
      // Written as a negation so that a NaN, which fails every comparison, also lands on -32768
      // and never reaches the cast to short.
      if (!(whole >= -top)) whole = -top;
      // A scaled sample of exactly 32768 does not fit a short and becomes 32767.
      if (whole > top - 1) whole = top - 1;
      (channel == 0 ? *left : *right)[size_t(frame)] = short(whole);
      // Channels lie interleaved in the block, so one step per sample walks through them in turn.
      // For a mono source `right` is left untouched.
      block += from.BytesPerSample();
    }
  }
}

// Needs an encoder whose parameters are initialised and a new file that can be written and sought,
// since the first frame is written again at the end. It closes neither; ExportMp3 does that on
// every outcome.
OSErr Encode(const LameEntries& lame, void* encoder, const PlainSource& input, NativeFile file) {
  const PlainLayout& layout = input.Layout();
  std::vector<uint8_t> block(size_t(kMp3EncodeFrames) * size_t(layout.BytesPerFrame()));
  std::vector<short> left(kMp3EncodeFrames), right(kMp3EncodeFrames);
  std::vector<unsigned char> output(size_t(Mp3OutputBytes(kMp3EncodeFrames)));
  for (int64_t first = 0; first < input.Frames();) {
    int32_t got = 0;
    if (OSErr status = input.ReadFrames(first, kMp3EncodeFrames, block.data(), &got); status != noErr) return status;
    // Without this a source that delivers nothing before its stated end would keep the loop at the
    // same frame for ever.
    if (got == 0) break;
    ToPcm16(block.data(), layout, got, &left, &right);
    // The count is frames per channel, not samples in all. Mono passes the left buffer twice. The
    // result is the number of MP3 bytes made, which may be 0 while the encoder is still gathering
    // a frame; a negative one is an error.
    const int bytes = lame.encode(encoder, left.data(), layout.channels == 1 ? left.data() : right.data(), got,
                                  output.data(), int(output.size()));
    if (bytes < 0) return kErrIo;
    if (OSErr status = NativeFileWriteAll(file, output.data(), bytes); status != noErr) return status;
    first += got;
    // Counted in source frames, the unit ExportMp3 gave as the progress total. Any status but
    // noErr means the user stopped the export.
    if (gUserInterface.UpdateProgress(first) != noErr) return kErrUserCanceled;
  }
  // The encoder holds back samples until a frame is full, so the end of the sound comes out only
  // here.
  const int bytes = lame.flush(encoder, output.data(), int(output.size()));
  if (bytes < 0) return kErrIo;
  if (OSErr status = NativeFileWriteAll(file, output.data(), bytes); status != noErr) return status;
  // The first frame holds the stream's summary (frames, bytes, delays),
  // known only now.
  const size_t tagBytes = lame.tagFrame(encoder, output.data(), output.size());
  // 0 means there is no summary frame, and a number above the buffer's size is the room it would
  // need. In both cases the file stays as written.
  if (tagBytes > 0 && tagBytes <= output.size()) {
    if (OSErr status = SeekFile(file, kSeekFromStart, 0); status != noErr) return status;
    // Overwrites the placeholder frame that the encoder put at the start because setWriteVbrTag
    // was on.
    return NativeFileWriteAll(file, output.data(), int32_t(tagBytes));
  }
  return noErr;
}

}  // namespace

OSErr SavePrefsBlockRecord(const void* block, int32_t bytes, int16_t number) {
  // The number is an offset from the base: 2 is saved as record 3002.
  return SaveBmidRecord(int16_t(kPrefsBlockRecordBase + number), block, bytes, nullptr);
}

int32_t Mp3SettingsBitRate() {
  const int32_t rate = LoadField<int32_t>(gAudioFilesHooks.GetMp3EncoderSettings(), kMp3BitRateAt);
  return rate > 0 ? rate : kMp3DefaultBitRate;
}

// The temporary loads the library, binds it and releases it before the function returns, so
// nothing stays loaded for a later export.
bool LoadMp3Encoder() { return EncoderLibrary().usable; }

OSErr ExportMp3(const FileSpec* source, FileSpec* destination) {
  EncoderLibrary library;
  if (!library.usable) return kMsgNoConverter;
  const LameEntries& lame = library.lame;
  PlainSource input;
  if (OSErr status = input.Open(source); status != noErr) return status;
  const int16_t channels = input.Layout().channels;
  // Tested before a name is chosen, so a source that cannot be exported does not ask for one.
  // ToPcm16 also relies on it, having only two outputs.
  if (channels != 1 && channels != 2) return kErrParam;
  // The first byte of a Pascal string is its length, so 0 means no name was given. The chosen one
  // is stored in *destination at once, and the caller sees it even if a later step fails.
  if (destination->name[0] == 0) {
    Str255 name;
    TbStringCopyCToPascal(SpecFileName(source).c_str(), name);
    FileReply reply = {};
    if (MakeDerivedFileSpec(&reply, kMp3FileExtension, name, true) == 0) return kErrUserCanceled;
    *destination = reply.spec;
  }

  // From here on there is no early return: each step runs only while `status` is noErr, so the
  // encoder is closed and the unfinished file dealt with on every path.
  void* encoder = lame.init();
  if (encoder == nullptr) return kErrMemFull;
  lame.setChannels(encoder, channels);
  lame.setInRate(encoder, int(input.Rate()));
  lame.setOutRate(encoder, kMp3ExportRate);
  lame.setMode(encoder, channels == 1 ? kLameMono : kLameJointStereo);
  // Comes after setMode because the voice preset changes the mode to mono.
  ApplyMp3Settings(lame, encoder, gAudioFilesHooks.GetMp3EncoderSettings(), Mp3SettingsBitRate());
  lame.setWriteVbrTag(encoder, 1);
  // Makes the settings above take effect, so it must follow them all and precede the first encode
  // call. A negative result means the encoder refuses the combination.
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
  // Closed before the replacement below, so that a failure reported only on closing still keeps
  // the old destination. An earlier error is not overwritten.
  if (file != kNoNativeFile && CloseFile(file) != noErr && status == noErr) status = kErrIo;
  if (status == noErr) status = NativeFileReplace(SpecPath(&made).c_str(), SpecPath(destination).c_str());
  // A filled name shows that the unfinished file's spec was made. This also covers a replacement
  // that failed.
  if (status != noErr && made.name[0] != 0) TbFileDelete(&made);
  return status;
}
