// Conversions through the movie services.
#include "audiofiles/movie_conversions.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <exception>
#include <filesystem>
#include <iterator>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "audiofiles/audio_headers.h"
#include "audiofiles/conversions.h"
#include "audiofiles/decoded_output.h"
#include "audiofiles/movie_tracks.h"
#include "audiofiles/mp3_encoder.h"
#include "audiofiles/plain_source.h"
#include "audiofiles/sample_formats.h"
#include "core/pascal_strings.h"
#include "docs/document_save_state.h"
#include "docs/media_folder.h"
#include "model/audiofiles_hooks.h"
#include "platform/bytes.h"
#include "platform/files.h"
#include "platform/media_writer.h"
#include "platform/memory.h"
#include "platform/movie_files.h"
#include "platform/status.h"
#include "platform/text.h"

MovieExporter gMovieExporter = {};

namespace {

// The exporter's samples are at most 16 bits, as the movie services' sound
// description allows.
constexpr int16_t kExportBits = 16;
// The folder the exporter's dialog remembers: the media folder's.
constexpr int16_t kExporterDialogSlot = kMediaFolderChooserSlot;
// The extension of a render's result before the exporter names it.
constexpr auto kRenderedExtension = PStringLiteral(".AIF");

int32_t ExporterIndex(OSType exporterType) {
  for (size_t i = 0; i < std::size(kExporterTypes); ++i) {
    if (kExporterTypes[i] == exporterType) return int32_t(i);
  }
  return -1;
}

// Whether an exporter here writes files of the type: MP3 goes its own way,
// never from a movie's sound.
bool ExporterWrites(OSType type) { return type != FourCC("MP3 ") && ExporterIndex(type) >= 0; }

// The extensions files of the exporter dialog's types go by, lower case.
struct TypeExtensions {
  OSType type;
  const char* extensions[3];
};
constexpr TypeExtensions kDialogTypeExtensions[] = {{FourCC("AIFF"), {".aif", ".aiff", ".aifc"}},
                                                    {FourCC("WAVE"), {".wav", nullptr, nullptr}},
                                                    {FourCC("FLAC"), {".flac", ".fla", nullptr}},
                                                    {FourCC("OggV"), {".ogg", ".oga", nullptr}}};

// The dialog's type whose files carry the extension, 0 for none.
OSType TypeOfExtension(std::string extension) {
  for (char& c : extension) c = char(std::tolower(static_cast<unsigned char>(c)));
  for (const TypeExtensions& entry : kDialogTypeExtensions)
    for (const char* known : entry.extensions)
      if (known != nullptr && extension == known) return entry.type;
  return 0;
}

// A file chosen with another type's extension (the name proposed, kept
// while another type was chosen) or none gets the chosen type's, so that
// its name never says another format than it holds.
OSErr NameForType(FileSpec* spec, OSType type) {
  std::string path = SpecPath(spec);
  const size_t slash = path.rfind('/');
  const size_t dot = path.rfind('.');
  const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
  const OSType named = hasExtension ? TypeOfExtension(path.substr(dot)) : 0;
  if (hasExtension && (named == 0 || named == type)) return noErr;
  uint8_t extension[5] = {};
  if (!ExportExtensionOf(type, extension)) return noErr;
  if (hasExtension) path.resize(dot);
  path.append(reinterpret_cast<const char*>(extension + 1), extension[0]);
  return TbPathToFileSpec(path.c_str(), spec);
}

// Whether both paths name one file that is there (through links too).
bool IsSameFile(const std::string& a, const std::string& b) {
  std::error_code unknown;
  return std::filesystem::equivalent(a, b, unknown);
}

// The save chooser's save routine: the export writes the file afterwards.
OSErr AcceptChosenFile(FileReply*, uint8_t*) { return noErr; }

// The progress message the movie's conversions show: the one set on the
// movie (SetMovieProgress), or "Exporting Audio" for a destination named.
int16_t ProgressMessageOf(const TbMovie* movie) {
  const intptr_t reference = TbMovieProgressReference(movie);
  return reference > 0 && reference <= INT16_MAX ? int16_t(reference) : kExportingAudioMessage;
}

// The sound of one track into an AIFF of 16-bit samples, fetched through
// its media as the movie services hand them out ('sowt' frames).
OSErr WriteTrackSoundAsAiff(TbMovie* movie, TbTrack* track, NativeFile file) {
  TbMedia* media = TbTrackMediaGet(track);
  const Handle description = TbHandleNew(0);
  if (description == 0) return kErrMemFull;
  OSErr status = TbMediaSampleDescriptionGet(media, 1, description);
  TbSoundDescriptionV0 sound = {};
  if (status == noErr) std::memcpy(&sound, TbHandleDeref(description), sizeof sound);
  TbHandleDispose(description);
  if (status != noErr) return status;
  const int16_t channels = int16_t(ReadBE16(&sound.channels));
  // A sound's media counts time in its frames: its time scale is the rate,
  // which the description's 16.16 field cannot hold from 65536 Hz on.
  const double rate = double(TbMediaTimeScale(media));
  DecodedOutput output(file, kFileTypeAiff);
  const int64_t expected = int64_t(TbMediaSampleCount(media)) * channels * int64_t(sizeof(int16_t));
  status = output.Begin(DecodedFormat{channels, rate, kExportBits, kSampleNone}, ProgressMessageOf(movie), expected);
  const Handle samples = TbHandleNew(0);
  if (samples == 0) return kErrMemFull;
  for (int64_t time = 0; status == noErr;) {
    int32_t bytes = 0, count = 0;
    int64_t duration = 0;
    status = TbMediaSampleGet(media, samples, 0, time, nullptr, &bytes, &duration, &count);
    if (status == kErrMediaPastEnd) {
      status = noErr;
      break;
    }
    if (status != noErr) break;
    // The AIFF's samples are big-endian.
    auto* words = static_cast<uint16_t*>(TbHandleDeref(samples));
    for (int32_t i = 0; i < bytes / 2; ++i) WriteBE16(&words[i], words[i]);
    status = output.Write(words, bytes);
    time += duration;
  }
  TbHandleDispose(samples);
  if (status == noErr && output.BytesWritten() == 0) status = kErrAudioStreamDamaged;
  return status == noErr ? output.Finish() : status;
}

// One sound track of the movie into an AIFF at the destination, which it
// replaces only once complete.
OSErr ConvertTrackSound(TbMovie* movie, TbTrack* track, FileSpec* destination) {
  if (TbTrackMediaType(track) != kMediaTypeSound) return kErrParam;
  FileSpec made = {};
  if (OSErr status = UnfinishedConversionSpec(destination, &made); status != noErr) return status;
  NativeFile file = kNoNativeFile;
  OSErr status = NativeFileOpen(SpecPath(&made).c_str(), FileAccess::ReadWrite, FileShare::Read,
                                FileDisposition::CreateNew, &file);
  if (status == noErr) {
    status = WriteTrackSoundAsAiff(movie, track, file);
    if (OSErr closed = NativeFileClose(file); status == noErr) status = closed;
  }
  if (status == noErr) status = NativeFileReplace(SpecPath(&made).c_str(), SpecPath(destination).c_str());
  if (status != noErr) NativeFileDelete(SpecPath(&made).c_str());
  return status;
}

// The movie's sound into a file of the type (a QuickTime movie goes
// through AIFF), replacing the file there only once complete.
OSErr ConvertMovieSoundToType(TbMovie* movie, FileSpec* destination, OSType type) {
  FileSpec source = {};
  if (OSErr status = TbPathToFileSpec(TbMoviePath(movie), &source); status != noErr) return status;
  ExportSettings settings = {};
  settings.sampleRate = TbMovieSoundRate(movie);
  settings.channels = uint8_t(TbMovieSoundChannels(movie));
  settings.fileType = type;
  settings.bits = kExportBits;
  // Each type's own byte order.
  settings.code = type == FourCC("WAVE") ? kSampleSowt : kSampleTwos;
  settings.keepName = true;
  return ConvertAudioFile(&source, destination, kFileTypeMovie, ProgressMessageOf(movie), &settings);
}

// Frames copied into the movie at a time.
constexpr int32_t kQuickTimeBlockFrames = 16384;

// The samples of a plain AIFF file of 16-bit big-endian samples into a
// QuickTime movie's sound track at `made`.
OSErr WriteQuickTimeSound(const FileSpec* plain, const FileSpec* made) {
  PlainSource input;
  if (OSErr status = input.Open(plain); status != noErr) return status;
  const PlainLayout& layout = input.Layout();
  if (layout.bits != kExportBits || layout.isFloat || layout.littleEndian) return kErrParam;
  QuickTimeSoundWriter writer;
  const int32_t rate = int32_t(std::lround(input.Rate()));
  if (OSErr status = writer.Open(SpecPath(made).c_str(), rate, layout.channels); status != noErr) return status;
  std::vector<uint8_t> block(size_t(kQuickTimeBlockFrames) * size_t(layout.BytesPerFrame()));
  for (int64_t first = 0; first < input.Frames();) {
    int32_t got = 0;
    if (OSErr status = input.ReadFrames(first, kQuickTimeBlockFrames, block.data(), &got); status != noErr)
      return status;
    if (got == 0) break;
    if (OSErr status = writer.Write(block.data(), got); status != noErr) return status;
    first += got;
  }
  return writer.Finish();
}

// The movie's sound as a QuickTime movie of one sound track: taken into an
// AIFF beside the destination, then written into the movie under a name of
// its own, which replaces the destination only once complete. Neither
// file is left behind.
OSErr ConvertMovieSoundToQuickTime(TbMovie* movie, FileSpec* destination) {
  FileSpec plain = {};
  FileSpec made = {};
  if (OSErr status = UnfinishedConversionSpec(destination, &plain); status != noErr) return status;
  if (OSErr status = UnfinishedConversionSpec(destination, &made); status != noErr) return status;
  OSErr status = ConvertMovieSoundToType(movie, &plain, kDefaultExporterType);
  if (status == noErr) status = WriteQuickTimeSound(&plain, &made);
  NativeFileDelete(SpecPath(&plain).c_str());
  if (status == noErr) status = NativeFileReplace(SpecPath(&made).c_str(), SpecPath(destination).c_str());
  if (status != noErr) NativeFileDelete(SpecPath(&made).c_str());
  return status;
}

// The movie's sound, or one track's, into the file, replacing it once
// complete.
OSErr ConvertMovieSound(TbMovie* movie, TbTrack* track, FileSpec* destination, OSType type, OSType creator) {
  FileSpec made = *destination;
  OSErr status = track != nullptr           ? ConvertTrackSound(movie, track, &made)
                 : type == kFileTypeMovie ? ConvertMovieSoundToQuickTime(movie, &made)
                                          : ConvertMovieSoundToType(movie, &made, type);
  if (status == noErr && creator != 0) status = FileSetTypeCreator(SpecPath(&made).c_str(), type, creator);
  return status;
}

// A name without its extension, as a length-prefixed string.
void NameWithoutExtension(const FileSpec* spec, Str255 name) {
  std::string text = SpecFileName(spec);
  if (const size_t dot = text.rfind('.'); dot != std::string::npos && dot > 0) text.resize(dot);
  TbStringCopyCToPascal(text.c_str(), name);
}

// Names the file in the progress window while it lives.
class ProgressFileNamer {
 public:
  explicit ProgressFileNamer(const FileSpec* spec) { gUserInterface.SetProgressFileText(spec); }
  ProgressFileNamer(const ProgressFileNamer&) = delete;
  ProgressFileNamer& operator=(const ProgressFileNamer&) = delete;
  ~ProgressFileNamer() { gUserInterface.SetProgressFileText(nullptr); }
};

}  // namespace

bool ExportExtensionOf(OSType exporterType, uint8_t extension[5]) {
  const int32_t index = ExporterIndex(exporterType);
  if (index < 0) return false;
  extension[0] = 4;
  extension[1] = '.';
  std::memcpy(extension + 2, kExportExtensions + index * kExportExtensionLength, kExportExtensionLength);
  return true;
}

OSErr RunExporterDialog(MovieExporter* exporter, FileSpec* destination) {
  // The type the exporter writes is offered first.
  OSType types[std::size(kExporterDialogTypes)];
  std::copy(std::begin(kExporterDialogTypes), std::end(kExporterDialogTypes), types);
  for (size_t i = 1; i < std::size(types); ++i) {
    if (types[i] == exporter->subtype) std::swap(types[0], types[i]);
  }
  Str255 proposed;
  proposed[0] = 0;
  if (destination != nullptr && destination->name[0] != 0)
    TbStringCopyCToPascal(SpecFileName(destination).c_str(), proposed);
  FileReply reply = {};
  uint8_t context[4] = {};
  const OSErr status =
      gUserInterface.ChooseFileToSave(types, int16_t(std::size(types)), 0, proposed, &reply,
                                      destination != nullptr && destination->name[0] != 0 ? destination : nullptr,
                                      kExporterDialogSlot, AcceptChosenFile, context);
  if (reply.good == 0) return status != noErr ? status : kErrUserCanceled;
  if (status != noErr) return status;
  const int32_t chosen = reply.filterIndex;
  exporter->subtype = chosen >= 0 && chosen < int32_t(std::size(types)) ? types[chosen] : types[0];
  exporter->settingsSaved = true;
  if (destination == nullptr) return noErr;
  *destination = reply.spec;
  return NameForType(destination, exporter->subtype);
}

OSErr ConvertMovieToFileGuarded(TbMovie* movie, TbTrack* track, FileSpec* destination, OSType fileType,
                                OSType creator, uint32_t options, MovieExporter* exporter) {
  if (movie == nullptr) return kErrParam;
  MovieExporter own = {kDefaultExporterType, false};
  MovieExporter* used = exporter != nullptr ? exporter : &own;
  if (used->subtype == 0) used->subtype = kDefaultExporterType;
  const int32_t modal = gModalActive;
  if ((options & kConvertShowSettings) != 0) gModalActive = 1;
  OSErr status = noErr;
  try {
    if ((options & kConvertShowSettings) != 0) status = RunExporterDialog(used, destination);
    const OSType type = fileType != 0 ? fileType : used->subtype;
    if (status == noErr && !ExporterWrites(type)) status = kMsgNoConverter;
    // A track's sound goes into a plain AIFF alone.
    if (status == noErr && track != nullptr && type != kFileTypeAiff) status = kErrParam;
    // Never over its own source, which the dialog may offer: a render's
    // caller deletes the source once the export is complete.
    if (status == noErr && IsSameFile(SpecPath(destination), TbMoviePath(movie))) status = kErrDuplicateFile;
    if (status == noErr) {
      // The progress window names the file written, once the dialog chose it.
      const ProgressFileNamer named(destination);
      status = ConvertMovieSound(movie, track, destination, type, creator);
    }
  } catch (const std::exception&) {
    // The conversion's progress window would otherwise stay up.
    gUserInterface.EndProgress();
    status = kErrMovieConversionRaised;
  }
  gModalActive = modal;
  return status;
}

OSErr ConvertFileThroughMovie(const FileSpec* source, FileSpec* destination, uint32_t options,
                              MovieExporter* exporter) {
  TbMovie* movie = nullptr;
  if (OSErr status = OpenMovieOfFile(source, &movie); status != noErr) return status;
  SetMovieProgress(movie, reinterpret_cast<intptr_t>(destination));
  const OSErr status = ConvertMovieToFileGuarded(movie, nullptr, destination, 0, 0, options, exporter);
  ReleaseMovie(movie);
  return status != noErr ? status : TbMovieLastError();
}

OSErr ExportThroughMovieExporter(const FileSpec* source, bool* settingsFailed, FileReply* out) {
  enum State { kStart = 0, kMovieSource = 1, kOtherSource = 2, kStop = 3, kDone = 4 };
  MovieExporter& exporter = gMovieExporter;
  FileSpec current = *source;
  FileSpec intermediate = {};
  OSErr status = noErr;
  int state = kStart;
  do {
    if (state == kStart) {
      TbMovie* movie = nullptr;
      const bool opened = OpenMovieOfFile(&current, &movie) == noErr;
      state = opened && TbMovieTrackByType(movie, 1, kMediaTypeSound, kTrackByMediaType) != nullptr ? kMovieSource
                                                                                                   : kOtherSource;
      ReleaseMovie(movie);
    }
    out->spec = current;
    if (state == kOtherSource) {
      // Into a file of the program's own kind, which the movie services read.
      FileInfo info = {};
      if (status = TbFileInfoGet(&current, &info); status != noErr) break;
      FileSpec made = {};
      if (status = ConvertAudioFile(&current, &made, info.type, kPreparingExportMessage, nullptr); status != noErr)
        break;
      intermediate = made;
      current = made;
      out->spec = made;
      state = kMovieSource;
    }
    if (!exporter.settingsSaved || *settingsFailed) {
      if (exporter.subtype == 0) exporter.subtype = kDefaultExporterType;
      status = RunExporterDialog(&exporter, nullptr);
      if (status != noErr) break;
      *settingsFailed = false;
    } else if (!ExporterWrites(exporter.subtype)) {
      // Settings kept from an exporter that writes nothing here: asked for
      // again next time, the AIFF exporter's meanwhile.
      *settingsFailed = true;
      exporter.subtype = kDefaultExporterType;
    }
    uint8_t extension[5] = {};
    ExportExtensionOf(exporter.subtype, extension);
    Str255 name;
    NameWithoutExtension(&current, name);
    FileReply derived = {};
    if (MakeDerivedFileSpec(&derived, extension, name, false) == 0) {
      status = kErrUserCanceled;
      break;
    }
    status = ConvertFileThroughMovie(&current, &derived.spec, kConvertReplaceExport, &exporter);
    if (status == noErr) {
      out->spec = derived.spec;
      out->good = 1;
      state = kDone;
    } else if (status == kMsgNoConverter && intermediate.name[0] == 0 && state == kMovieSource &&
               std::memcmp(&current, source, sizeof current) == 0) {
      // Tried once more as a file of another kind.
      state = kOtherSource;
    } else {
      break;
    }
  } while (state < kStop);
  if (intermediate.name[0] != 0) TbFileDelete(&intermediate);
  return status;
}

OSErr ConvertRenderedFile(FileReply* source, FileReply* out, bool check, bool toMp3, uint8_t* settings) {
  Str255 name;
  NameWithoutExtension(&source->spec, name);
  StripMixSuffix(name);
  OSErr status = noErr;
  if (toMp3) {
    out->spec = FileSpec{};
    status = ExportMp3(&source->spec, &out->spec);
    out->good = status == noErr;
    if (status != noErr) return status;
    TbFileDelete(&source->spec);
    // The export stands without its tags: a tag that cannot be written
    // leaves a playable file.
    gAudioFilesHooks.TagExportedFile(&out->spec);
    return noErr;
  }
  if (MakeDerivedFileSpec(out, kRenderedExtension, name, false) == 0) return kErrUserCanceled;
  if (settings != nullptr) {
    if (*settings != 0) ForgetDerivedSpecs();
    bool failed = *settings != 0;
    status = ExportThroughMovieExporter(&source->spec, &failed, out);
    *settings = failed ? 1 : 0;
  } else {
    status = ConvertFileThroughMovie(&source->spec, &out->spec, kConvertReplaceExportAsking, &gMovieExporter);
  }
  out->good = status == noErr;
  // A cancelled or failed export keeps the render: it is the user's work.
  if (status != noErr) return status;
  TbFileDelete(&source->spec);
  if (!check) return noErr;
  PlainSource result;
  if (result.Open(&out->spec) != noErr ||
      GetSampleFormatClass(result.Format().code, result.Format().bits) == 0)
    return kMsgMixNotNative;
  source->spec = out->spec;
  return noErr;
}
