// The dispatch of conversions by file type and the conversion of plain
// samples between layouts.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "audiofiles/audio_headers.h"
#include "audiofiles/conversions.h"
#include "audiofiles/decoded_output.h"
#include "audiofiles/flac_adapter.h"
#include "audiofiles/media_decoder.h"
#include "audiofiles/mp3_decoder.h"
#include "audiofiles/mp3_encoder.h"
#include "audiofiles/ogg_adapter.h"
#include "audiofiles/plain_source.h"
#include "audiofiles/sample_formats.h"
#include "core/pascal_strings.h"
#include "docs/document_save_state.h"
#include "docs/file_layer.h"
#include "docs/file_stream.h"
#include "docs/media_folder.h"
#include "docs/process_leftovers.h"
#include "model/audio_hooks.h"
#include "model/current_state.h"
#include "model/section.h"
#include "platform/bytes.h"
#include "platform/files.h"
#include "platform/status.h"
#include "platform/text.h"
#include "platform/threads.h"

namespace {

// Plain data moves in blocks of about this many bytes, whole frames each.
constexpr int32_t kConversionBlockBytes = 65536;
constexpr auto kAiffFileExtension = PStringLiteral(".AIF");
constexpr auto kCafFileExtension = PStringLiteral(".caf");
constexpr auto kWaveFileExtension = PStringLiteral(".WAV");
constexpr auto kFlacFileExtension = PStringLiteral(".flac");
constexpr auto kOggFileExtension = PStringLiteral(".ogg");
// A source whose name holds this is a scratch file: what is made from it is
// named after the current track.
constexpr const char* kScratchNameMark = "Temp";

ConstStringPtr ExtensionOfType(OSType type) {
  if (type == kFileTypeWave) return kWaveFileExtension.bytes;
  if (type == kFileTypeFlac) return kFlacFileExtension.bytes;
  if (type == kFileTypeOgg) return kOggFileExtension.bytes;
  if (type == kFileTypeCaf) return kCafFileExtension.bytes;
  return kAiffFileExtension.bytes;
}

// The name the made file is derived from, as a length-prefixed string, and
// whether its extension is still to be stripped.
bool DerivedBaseName(const FileSpec* source, const ExportSettings* settings, Str255 base) {
  const std::string name = SpecFileName(source);
  if ((settings == nullptr || !settings->keepName) && name.find(kScratchNameMark) != std::string::npos &&
      gCurrentTrack != nullptr) {
    std::string track(reinterpret_cast<const char*>(gCurrentTrack->name), kTrackNameLength);
    track.erase(track.find_last_not_of(' ') + 1);
    if (!track.empty()) {
      TbStringCopyCToPascal(track.c_str(), base);
      return false;
    }
  }
  TbStringCopyCToPascal(name.c_str(), base);
  return true;
}

OSErr DeriveSpec(ConstStringPtr base, bool strip, ConstStringPtr extension, FileSpec* out) {
  FileReply reply = {};
  if (MakeDerivedFileSpec(&reply, extension, base, strip) == 0) return kErrBadName;
  *out = reply.spec;
  return noErr;
}

// Creates the file (an existing one is reused) and opens it emptied, so
// that nothing of what it held before survives a shorter conversion.
OSErr CreateEmptyFile(const FileSpec* spec, OSType type, NativeFile* out) {
  const OSErr created = TbFileCreate(spec, kKestelCreator, type);
  if (created != noErr && created != kErrDuplicateFile) return created;
  if (OSErr status = OpenFileSpec(spec, kOpenReadWrite, out); status != noErr) return status;
  return SetFileLength(*out, 0);
}

// Made files take their destination's name only when complete: until then
// they live beside it, under a name of this process and conversion, in the
// same folder so that the last step is a rename.
constexpr const char* kUnfinishedConversionSuffix = ".converting";

// The process whose unfinished conversion has this name, or 0 for a name
// UnfinishedConversionSpec does not make.
int64_t ConverterOf(const std::string& name) {
  const size_t suffix = std::strlen(kUnfinishedConversionSuffix);
  if (name.size() <= suffix + 1 || name[0] != '.' ||
      name.compare(name.size() - suffix, suffix, kUnfinishedConversionSuffix) != 0) {
    return 0;
  }
  const size_t dash = name.find('-');
  return dash == std::string::npos ? 0 : ProcessIdFromDigits(name.substr(1, dash - 1));
}

// Decodes a compressed source into the open AIFF file.
OSErr DecodeCompressed(const FileSpec* source, OSType type, NativeFile file, int16_t message) {
  if (IsFlacType(type)) return DecodeFlacToAiff(source, file, message);
  if (IsMp3Type(type)) return DecodeMp3WithMpg123(source, file, message, kFileTypeAiff);
  if (IsOggType(type)) return DecodeOggToAiff(source, file, message);
  return DecodeMediaFoundationToAiff(source, file, message);
}

// Runs `fill` on a new file of `type` at `spec`, closing it after; on
// failure the file is deleted.
template <typename Fill>
OSErr MakeFile(const FileSpec* spec, OSType type, Fill fill) {
  NativeFile file = kNoNativeFile;
  OSErr status = CreateEmptyFile(spec, type, &file);
  if (status == noErr) status = fill(file);
  if (file != kNoNativeFile && CloseFile(file) != noErr && status == noErr) status = kErrIo;
  if (status != noErr) TbFileDelete(spec);
  return status;
}

// The sample-format code of a layout, as the headers of each file type
// name it.
OSType CodeOfLayout(const PlainLayout& layout) {
  if (layout.isFloat) return layout.littleEndian ? kSample23lf : kSampleFl32;
  if (!layout.littleEndian) return kSampleNone;
  switch (layout.BytesPerSample()) {
    case 1: return kSampleRaw;
    case 2: return kSampleSowt;
    case 3: return kSample42ni;
    default: return kSample23ni;
  }
}

constexpr int16_t kFloatBits = 32;
constexpr int16_t kUnsignedBits = 8;

PlainLayout DestinationLayout(const PlainLayout& source, OSType destinationType, const ExportSettings* settings) {
  PlainLayout layout = source;
  if (settings != nullptr) {
    if (settings->channels != 0) layout.channels = settings->channels;
    if (settings->bits != 0) layout.bits = settings->bits;
    if (settings->code != 0) layout.isFloat = IsFloatSampleFormat(settings->code);
  }
  if (layout.isFloat) layout.bits = kFloatBits;
  layout.littleEndian = destinationType == kFileTypeWave ||
                        (settings != nullptr && settings->code != 0 && IsLittleEndianSampleFormat(settings->code));
  // WAVE keeps 8-bit samples unsigned; the other types signed.
  layout.isUnsigned = !layout.isFloat && layout.bits <= kUnsignedBits && destinationType == kFileTypeWave;
  return layout;
}

// Layouts that differ at most in byte order: samples move as bytes.
bool SameSamples(const PlainLayout& a, const PlainLayout& b) {
  return a.channels == b.channels && a.bits == b.bits && a.isFloat == b.isFloat && a.isUnsigned == b.isUnsigned;
}

// One block of frames from the source layout into the destination's,
// channels doubled or averaged on the way.
void ConvertFrames(const uint8_t* in, const PlainLayout& from, int32_t frames, uint8_t* out, const PlainLayout& to) {
  if (SameSamples(from, to)) {
    const int32_t bytes = from.BytesPerSample();
    const int32_t count = frames * from.channels;
    if (from.littleEndian == to.littleEndian || bytes == 1) {
      std::memcpy(out, in, size_t(count) * size_t(bytes));
      return;
    }
    for (int32_t i = 0; i < count; ++i, in += bytes, out += bytes) {
      for (int32_t b = 0; b < bytes; ++b) out[b] = in[bytes - 1 - b];
    }
    return;
  }
  for (int32_t frame = 0; frame < frames; ++frame) {
    const uint8_t* sample = in + frame * from.BytesPerFrame();
    for (int16_t channel = 0; channel < to.channels; ++channel) {
      double value = 0;
      if (from.channels == to.channels) {
        value = ReadPlainSample(sample + channel * from.BytesPerSample(), from);
      } else if (from.channels == 1) {
        value = ReadPlainSample(sample, from);
      } else {
        const double sum = ReadPlainSample(sample, from) + ReadPlainSample(sample + from.BytesPerSample(), from);
        // Integers average toward zero in their own scale.
        value = from.isFloat ? sum * 0.5 : std::trunc(sum / 2);
      }
      WritePlainSample(out, RescalePlainSample(value, from, to), to);
      out += to.BytesPerSample();
    }
  }
}

// The engine's rate converters take one or two channels of 16 to 32-bit
// integers or 32-bit floats.
bool EngineResamples(const PlainLayout& layout) {
  constexpr int32_t kMostResampledChannels = 2;
  constexpr int16_t kFewestResampledBits = 16;
  return layout.channels >= 1 && layout.channels <= kMostResampledChannels && !layout.isUnsigned &&
         layout.bits >= kFewestResampledBits && layout.bits <= kFloatBits;
}

struct ResampledSource {
  const PlainSource* input;
  int64_t next;  // the next frame to read
};

OSErr PullSourceFrames(void* context, void* buffer, int32_t frames, int32_t* got) {
  auto* source = static_cast<ResampledSource*>(context);
  *got = 0;
  if (OSErr status = source->input->ReadFrames(source->next, frames, static_cast<uint8_t*>(buffer), got);
      status != noErr) {
    return status;
  }
  source->next += *got;
  return noErr;
}

// A plain source at another rate: the engine's conversion node resamples
// it block by block into floats, which then take the destination's layout
// and channels. The made file holds the source's length at the new rate.
OSErr ResampleAudioData(const PlainSource& input, double rate, NativeFile destination, OSType destinationType,
                        int16_t message, const PlainLayout& to) {
  const PlainLayout& from = input.Layout();
  if (!EngineResamples(from) || rate <= 0.0 || input.Rate() <= 0.0f) return kErrUnimplemented;
  constexpr double kFixedOne = 65536.0;
  SoundDescription format = input.Format();
  format.rateFixed = uint32_t(double(input.Rate()) * kFixedOne);
  ConversionRecord record{uint32_t(std::lround(rate)), &format, kFloatBits, 0};
  AudioChannelNode* node = nullptr;
  OSErr status = gAudioEngine.SetupConversionNode(&record, &node, kConversionNodeCreate);
  // The node's floats keep the integer scale of the source's containers.
  PlainLayout scale = from;
  if (!scale.isFloat) scale.bits = int16_t(scale.BytesPerSample() * kBitsPerByte);
  const int64_t frames = int64_t(std::ceil(double(input.Frames()) * rate / double(input.Rate())));
  DecodedOutput output(destination, destinationType);
  const DecodedFormat made = {to.channels, rate, to.bits, CodeOfLayout(to)};
  if (status == noErr) status = output.Begin(made, message, frames * to.BytesPerFrame());
  ResampledSource source{&input, 0};
  std::vector<float> half(size_t(kConversionBlockFrames) * size_t(from.channels));
  std::vector<uint8_t> out(size_t(kConversionBlockFrames) * size_t(to.BytesPerFrame()));
  for (int64_t written = 0; status == noErr && written < frames;) {
    int32_t got = 0;
    status = gAudioEngine.ConvertNodeHalf(node, PullSourceFrames, &source, half.data(), &got);
    if (status != noErr || got <= 0) break;
    const int32_t count = int32_t(std::min<int64_t>(got, frames - written));
    uint8_t* at = out.data();
    for (int32_t frame = 0; frame < count; ++frame) {
      const float* sample = half.data() + size_t(frame) * size_t(from.channels);
      for (int16_t channel = 0; channel < to.channels; ++channel) {
        double value = sample[from.channels == to.channels ? channel : 0];
        if (from.channels == 2 && to.channels == 1) {
          const double sum = double(sample[0]) + double(sample[1]);
          value = from.isFloat ? sum * 0.5 : std::trunc(sum / 2);
        }
        WritePlainSample(at, RescalePlainSample(value, scale, to), to);
        at += to.BytesPerSample();
      }
    }
    status = output.Write(out.data(), count * to.BytesPerFrame());
    written += count;
  }
  if (node != nullptr) gAudioEngine.SetupConversionNode(&record, &node, kConversionNodeRelease);
  return status == noErr ? output.Finish() : status;
}

// A file of the own kinds whose samples are plain; compressed WAVE data
// goes to the media reader.
bool HoldsPlainSamples(const FileSpec* spec) {
  PlainSource probe;
  return probe.Open(spec) == noErr;
}

}  // namespace

OSErr UnfinishedConversionSpec(const FileSpec* destination, FileSpec* out) {
  static int32_t conversionsStarted = 0;
  const std::string path = SpecPath(destination);
  const std::string folder = path.substr(0, path.rfind('/') + 1);
  RemoveLeftoversOfDeadProcesses(folder, ConverterOf);
  const std::string name = folder + "." + std::to_string(CurrentProcessId()) + "-" +
                           std::to_string(++conversionsStarted) + kUnfinishedConversionSuffix;
  return TbPathToFileSpec(name.c_str(), out);
}

OSType CanonicalAudioFileType(OSType type) {
  if (type == FourCC("AIF ")) return kFileTypeAiff;
  if (type == FourCC("CAF ")) return kFileTypeCaf;
  if (type == FourCC("WAV ")) return kFileTypeWave;
  return type;
}
bool IsWaveType(OSType type) { return type == FourCC("WAV ") || type == kFileTypeWave; }
bool IsFlacType(OSType type) { return type == kFileTypeFlac || type == FourCC("FLA "); }
bool IsOggType(OSType type) { return type == FourCC("OGG ") || type == kFileTypeOgg || type == FourCC("UNKN"); }
bool IsMp3Type(OSType type) { return type == kFileTypeMp3 || type == FourCC("mp3 "); }

OSErr ConvertAudioData(const FileSpec* source, NativeFile destination, OSType destinationType, int16_t message,
                       ExportSettings* settings) {
  PlainSource input;
  if (OSErr status = input.Open(source); status != noErr) return status;
  const PlainLayout& from = input.Layout();
  const PlainLayout to = DestinationLayout(from, destinationType, settings);
  const double rate = settings != nullptr && settings->sampleRate != 0 ? settings->sampleRate : input.Rate();
  if (settings != nullptr) {
    settings->bits = from.bits;
    settings->channels = uint8_t(from.channels);
  }
  if (from.channels != to.channels && from.channels + to.channels != 3) return kErrUnimplemented;
  if (rate != double(input.Rate())) return ResampleAudioData(input, rate, destination, destinationType, message, to);

  DecodedOutput output(destination, destinationType);
  const DecodedFormat format = {to.channels, rate, to.bits, CodeOfLayout(to)};
  if (OSErr status = output.Begin(format, message, input.Frames() * to.BytesPerFrame()); status != noErr) {
    return status;
  }
  const int32_t blockFrames = kConversionBlockBytes / from.BytesPerFrame();
  std::vector<uint8_t> in(size_t(blockFrames) * size_t(from.BytesPerFrame()));
  // Room for the block in the destination's layout, which may take twice
  // the bytes (one channel into two) or more (a wider sample).
  std::vector<uint8_t> out(size_t(blockFrames) * size_t(to.BytesPerFrame()));
  for (int64_t first = 0; first < input.Frames();) {
    int32_t got = 0;
    if (OSErr status = input.ReadFrames(first, blockFrames, in.data(), &got); status != noErr) return status;
    if (got == 0) break;
    ConvertFrames(in.data(), from, got, out.data(), to);
    if (OSErr status = output.Write(out.data(), got * to.BytesPerFrame()); status != noErr) return status;
    first += got;
  }
  return output.Finish();
}

OSErr ConvertAudioFile(const FileSpec* source, FileSpec* destination, OSType type, int16_t message,
                       ExportSettings* settings) {
  type = CanonicalAudioFileType(type);
  const OSType target = settings != nullptr ? CanonicalAudioFileType(settings->fileType) : OwnAudioFileType();
  const bool encoded = target == kFileTypeFlac || target == kFileTypeOgg;
  Str255 base;
  const bool strip = DerivedBaseName(source, settings, base);
  if (destination->name[0] == 0) {
    if (OSErr status = DeriveSpec(base, strip, ExtensionOfType(target), destination); status != noErr) return status;
  }
  // A destination that is already there stays untouched until the made
  // file replaces it whole; a new one's name is taken before any
  // intermediate is named, and given up again on failure.
  const std::string destinationPath = SpecPath(destination);
  const bool existed = NativeFileExists(destinationPath.c_str()) == noErr;
  if (!existed) {
    NativeFile reserved = kNoNativeFile;
    if (OSErr status = CreateEmptyFile(destination, target, &reserved); status != noErr) {
      if (reserved != kNoNativeFile) CloseFile(reserved);
      return status;
    }
    CloseFile(reserved);
  }
  FileSpec made = {};
  if (OSErr status = UnfinishedConversionSpec(destination, &made); status != noErr) {
    if (!existed) TbFileDelete(destination);
    return status;
  }

  std::vector<FileSpec> intermediates;
  // Intermediates take free names in the media folder; with none set they
  // live beside the destination under an unfinished conversion's name, so
  // a conversion needs no media folder and a killed one leaves nothing a
  // later start does not clear.
  const bool mediaFolderSet = gMediaFolderSpec.name[0] != 0;
  const auto intermediate = [&](ConstStringPtr extension, FileSpec* out) {
    const OSErr status =
        mediaFolderSet ? DeriveSpec(base, strip, extension, out) : UnfinishedConversionSpec(destination, out);
    if (status == noErr) intermediates.push_back(*out);
    return status;
  };
  OSErr status = noErr;
  FileSpec plainSource = *source;
  const bool ownSource = (type == kFileTypeAiff || type == kFileTypeCaf || type == kFileTypeWave) &&
                         HoldsPlainSamples(source);
  if (!ownSource) {
    FileSpec decoded = {};
    status = intermediate(kAiffFileExtension.bytes, &decoded);
    if (status == noErr) {
      status = MakeFile(&decoded, kFileTypeAiff, [&](NativeFile file) { return DecodeCompressed(source, type, file, message); });
    }
    plainSource = decoded;
  }
  // The samples in the destination's layout: the made file itself, or the
  // intermediate an encoder reads.
  FileSpec plain = made;
  const OSType plainType = encoded ? kFileTypeCaf : target;
  if (status == noErr && encoded) status = intermediate(kCafFileExtension.bytes, &plain);
  if (status == noErr) {
    const int16_t plainMessage = encoded ? kPreparingExportMessage : message;
    status = MakeFile(&plain, plainType, [&](NativeFile file) {
      return ConvertAudioData(&plainSource, file, plainType, plainMessage, settings);
    });
  }
  if (status == noErr && target == kFileTypeFlac) {
    status = EncodeFlacFile(&made, &plain, message, settings->tags);
  } else if (status == noErr && target == kFileTypeOgg) {
    status = ExportOgg(&made, &plain, message, settings->tags,
                       settings->bitRate != 0 ? settings->bitRate : Mp3SettingsBitRate());
  }
  for (const FileSpec& spec : intermediates) TbFileDelete(&spec);
  if (status == noErr) status = NativeFileReplace(SpecPath(&made).c_str(), destinationPath.c_str());
  if (status != noErr) {
    TbFileDelete(&made);
    if (!existed) TbFileDelete(destination);
  }
  return status;
}

OSErr ConvertAudioToAiff(const FileSpec* source, FileReply* reply, const SoundDescription* format) {
  OSType type = kFileTypeWave;
  NativeFile file = kNoNativeFile;
  if (OpenFileSpec(source, kOpenRead, &file) == noErr) {
    uint8_t head[4] = {};
    int32_t count = sizeof head;
    if (ReadFileAtLocked(file, 0, &count, head) == noErr && ReadBE32(head) != FourCC("RIFF")) type = kFileTypeAiff;
  }
  if (file != kNoNativeFile) CloseFile(file);
  ExportSettings settings = {};
  settings.fileType = kFileTypeAiff;
  settings.code = kSampleNone;
  // A size the engine plays, or 16 bits.
  settings.bits = format->bits >= kUnsignedBits && format->bits <= kFloatBits ? format->bits : kMediaDecodedBits;
  settings.channels = uint8_t(format->channels);
  reply->spec = FileSpec{};
  reply->good = 0;
  const OSErr status = ConvertAudioFile(source, &reply->spec, type, kConvertingAudioMessage, &settings);
  reply->good = status == noErr;
  return status;
}
