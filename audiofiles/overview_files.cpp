// Overview files. In memory the channel blocks of an overview lie back to
// back in native order; a file puts a byte count before each and stores the
// header's words big-endian, so the same checks serve both once a file's
// blocks are turned back (UnpackOverviewChannels).
#include "audiofiles/overview_files.h"

#include <cstddef>
#include <cstring>
#include <set>
#include <vector>

#include "audiofiles/missing_files.h"
#include "audiofiles/overview_blocks.h"
#include "audiofiles/overview_jobs.h"
#include "audiofiles/overview_upkeep.h"
#include "audiofiles/track_audio.h"
#include "core/user_feedback.h"
#include "model/audio_records.h"
#include "model/current_state.h"
#include "model/section.h"
#include "model/section_stack.h"
#include "platform/alias.h"
#include "platform/bytes.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "platform/text.h"

namespace {

constexpr int32_t kBlockCountBytes = 4;
// The header's 16-bit words, then its 32-bit words, that a file stores
// big-endian.
constexpr size_t kHeaderShortFields[] = {offsetof(AudioOverview, channels),
                                         offsetof(AudioOverview, reserved2),
                                         offsetof(AudioOverview, summaryGroup)};
constexpr size_t kHeaderLongFields[] = {
    offsetof(AudioOverview, fingerprint), offsetof(AudioOverview, count),
    offsetof(AudioOverview, peakTick),  offsetof(AudioOverview, peakEntry),
    offsetof(AudioOverview, drawTick),  offsetof(AudioOverview, drawEntry),
    offsetof(AudioOverview, summaryBytes), offsetof(AudioOverview, link)};

// Turns a header between memory order and file order (the swap is its own
// inverse on this little-endian machine's layout: each field is reversed).
void SwapOverviewHeader(uint8_t* header) {
  for (size_t offset : kHeaderShortFields) SwapField16(header, offset);
  for (size_t offset : kHeaderLongFields) SwapField32(header, offset);
}

// The byte length of the channel block at `at` in a packed overview.
int64_t ChannelBlockBytes(const uint8_t* at) {
  AudioOverview header;
  std::memcpy(&header, at, sizeof header);
  return OverviewChannelBlockBytes(header);
}

// A damaged overview file: the user learns which file it was and that
// nothing is lost but the time to build it again.
void ReportDamagedOverviewFile(const std::string& path, const char* what) {
  const std::string text = "The waveform overview file \"" + path + "\" was damaged: " + what;
  Str255 message;
  TbStringCopyCToPascal(text.c_str(), message);
  ReportErrorText(noErr, message);
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// True for a name OverviewFileName gives for this document: its name, a
// dot, digits, a dot, digits and the extension.
bool IsDocumentOverviewName(const std::string& name, const std::string& documentName) {
  const std::string ending = kOverviewFileExtension;
  if (name.size() <= documentName.size() + 1 + ending.size()) return false;
  if (name.compare(0, documentName.size(), documentName) != 0 || name[documentName.size()] != '.') return false;
  if (name.compare(name.size() - ending.size(), ending.size(), ending) != 0) return false;
  const std::string middle = name.substr(documentName.size() + 1, name.size() - documentName.size() - 1 - ending.size());
  const size_t dot = middle.find('.');
  if (dot == std::string::npos || dot == 0 || dot + 1 == middle.size()) return false;
  for (size_t i = 0; i < middle.size(); ++i) {
    if (i != dot && (middle[i] < '0' || middle[i] > '9')) return false;
  }
  return true;
}

// Calls fn(section index, track index, track) for every track of every
// section, the current section restored afterwards.
template <typename Fn>
void ForEverySectionTrack(Fn fn) {
  if (gSectionHandles == nullptr) return;
  PushCurrentSection();
  for (int32_t s = 0; s < SectionSlotCount(); ++s) {
    if (gSectionHandles[s] == 0) continue;
    SelectSectionByIndex(s);
    RelockCurrentSection();
    Track* track = SectionFirstTrack(gCurrentSection);
    for (int32_t t = 0; t < gCurrentSection->trackCount; ++t, track = NextTrackRecord(track)) fn(s, t, track);
  }
  PopCurrentSection();
}

void FreeOverviewAlias(AudioChannelData* data) {
  if (data->overviewAlias != 0) TbHandleDispose(data->overviewAlias);
  data->overviewAlias = 0;
}

// The overview file of one track (s, t counted from 0) beside the document:
// its old alias freed, its overview (when one is ready) written and aliased.
// The name written, or an empty one.
std::string SaveTrackOverviewFile(const FileSpec* document, const std::string& folder, const std::string& documentName,
                                  int32_t s, int32_t t, Track* track) {
  AudioChannelData* data = AudioChannelDataOf(GetTrackAudioData(track));
  if (data == nullptr) return {};
  FreeOverviewAlias(data);
  if (data->overview == 0 || data->overviewState != kOverviewStateReady) return {};
  const std::string name = OverviewFileName(documentName, s + 1, t + 1);
  const std::string path = folder + "/" + name;
  if (WriteOverviewFile(path, data->overview) != noErr) return {};
  FileSpec spec{};
  Handle alias = 0;
  if (TbPathToFileSpec(path.c_str(), &spec) != noErr || TbAliasNew(document, &spec, &alias) != noErr) return {};
  // The alias call may have moved blocks: the track's record is found again.
  AudioChannelDataOf(GetTrackAudioData(track))->overviewAlias = alias;
  return name;
}

// The track's overview from the file its alias names; the alias dropped
// when the file cannot be found or read.
void LoadTrackOverviewFile(Track* track) {
  const Handle audioData = GetTrackAudioData(track);
  AudioChannelData* data = AudioChannelDataOf(audioData);
  if (data == nullptr || data->overviewAlias == 0) return;
  FileSpec spec{};
  bool changed = false;
  Handle overview = 0;
  // Beside the document first: a song copied with its overview files reads
  // its own, not those of the song it was copied from.
  OSErr status = ResolveAliasWithSearch(data->overviewAlias, &spec, &changed, true);
  data = AudioChannelDataOf(audioData);
  if (status == noErr) {
    status = ReadOverviewFile(SpecPath(&spec), data->format.channels, &overview);
    // A file that breaks the layout; one of another channel count
    // belongs to audio since changed and is no damage.
    if (status == kErrEndOfFile) ReportDamagedOverviewFile(SpecPath(&spec), "the overview will be built again.");
  }
  data = AudioChannelDataOf(audioData);
  if (status != noErr) {
    FreeOverviewAlias(data);
    return;
  }
  StoreBuiltOverview(audioData, overview);
}

}  // namespace

std::string OverviewFileName(const std::string& documentName, int32_t section, int32_t track) {
  return documentName + "." + std::to_string(section) + "." + std::to_string(track) + kOverviewFileExtension;
}

OSErr WriteOverviewFile(const std::string& path, Handle overview) {
  int32_t size = 0;
  const auto* bytes = static_cast<const uint8_t*>(overview != 0 ? TbHandleDerefSized(overview, &size) : nullptr);
  if (bytes == nullptr) return kErrNilHandle;
  std::vector<uint8_t> file;
  for (int64_t offset = 0; offset < size;) {
    const int64_t block = ChannelBlockBytes(bytes + offset);
    if (block > size - offset) return kErrParam;
    uint8_t count[kBlockCountBytes];
    WriteBE32(count, uint32_t(block));
    file.insert(file.end(), count, count + kBlockCountBytes);
    const size_t header = file.size();
    file.insert(file.end(), bytes + offset, bytes + offset + block);
    SwapOverviewHeader(file.data() + header);
    offset += block;
  }
  const std::string partial = path + ".part";
  NativeFile out = kNoNativeFile;
  OSErr status =
      NativeFileOpen(partial.c_str(), FileAccess::Write, FileShare::None, FileDisposition::CreateAlways, &out);
  if (status != noErr) return status;
  status = NativeFileWriteAll(out, file.data(), int64_t(file.size()));
  if (status == noErr) status = NativeFileFlush(out);
  const OSErr closed = NativeFileClose(out);
  if (status == noErr) status = closed;
  if (status == noErr) status = NativeFileReplace(partial.c_str(), path.c_str());
  if (status != noErr) NativeFileDelete(partial.c_str());
  return status;
}

OSErr ReadOverviewFile(const std::string& path, int16_t channels, Handle* overview) {
  *overview = 0;
  NativeFile in = kNoNativeFile;
  OSErr status = NativeFileOpen(path.c_str(), FileAccess::Read, FileShare::ReadWrite, FileDisposition::OpenExisting, &in);
  if (status != noErr) return status;
  int64_t size = 0;
  status = NativeFileSize(in, &size);
  std::vector<uint8_t> file;
  if (status == noErr && (size < 0 || size > INT32_MAX)) status = kErrEndOfFile;
  if (status == noErr) {
    file.resize(size_t(size));
    int32_t got = 0;
    status = NativeFileRead(in, file.data(), int32_t(size), &got);
    if (status == noErr && got != size) status = kErrEndOfFile;
  }
  NativeFileClose(in);
  if (status != noErr) return status;

  // The blocks back to back in memory order, each byte count checked
  // against what is left of the file.
  std::vector<uint8_t> packed;
  for (size_t offset = 0; offset < file.size();) {
    if (file.size() - offset < kBlockCountBytes) return kErrEndOfFile;
    const uint32_t block = ReadBE32(file.data() + offset);
    offset += kBlockCountBytes;
    if (block < uint32_t(kOverviewHeaderBytes) || block > file.size() - offset) return kErrEndOfFile;
    const size_t header = packed.size();
    packed.insert(packed.end(), file.begin() + long(offset), file.begin() + long(offset + block));
    SwapOverviewHeader(packed.data() + header);
    offset += block;
  }
  std::vector<OverviewChannel> found;
  int16_t trackChannels = 0;
  if (!UnpackOverviewChannels(packed.data(), int64_t(packed.size()), &found, &trackChannels)) return kErrEndOfFile;
  if (trackChannels != channels) return kErrParam;
  AudioOverview first;
  std::memcpy(&first, packed.data(), sizeof first);
  *overview = PackOverviewChannels(found);
  if (*overview == 0) return kErrMemFull;
  // The stamp goes along: a file from before the audio or the tempo map
  // changed is then known as such when the track is drawn.
  StampOverview(*overview, first.fingerprint);
  // The summary is always the one just built from the entries; a file
  // from before summaries has none, which is no damage.
  if (CompareOverviewSummaries(packed.data(), int64_t(packed.size()), *overview) == OverviewSummaryState::kDamaged)
    ReportDamagedOverviewFile(path, "its summary has been built again.");
  return noErr;
}

void SaveOverviewFiles(const FileSpec* document) {
  const std::string documentPath = SpecPath(document);
  const std::string folder = FolderOf(documentPath);
  const std::string documentName = SpecFileName(document);
  if (documentName.empty()) return;
  // A build still running would leave its track without a file; built ones
  // waiting are stored first.
  CollectBuiltOverviews();
  std::set<std::string> written;
  ForEverySectionTrack([&](int32_t s, int32_t t, Track* track) {
    const std::string name = SaveTrackOverviewFile(document, folder, documentName, s, t, track);
    if (!name.empty()) written.insert(name);
  });
  std::vector<std::string> names;
  if (NativeFolderList(folder.c_str(), &names) != noErr) return;
  for (const std::string& name : names) {
    if (IsDocumentOverviewName(name, documentName) && written.count(name) == 0) {
      NativeFileDelete((folder + "/" + name).c_str());
    }
  }
}

void LoadOverviewFiles() {
  ForEverySectionTrack([](int32_t, int32_t, Track* track) { LoadTrackOverviewFile(track); });
}

void DropAllOverviews() {
  WaitForOverviewBuilder();
  ForEverySectionTrack([](int32_t, int32_t, Track* track) {
    if (track->audioData != 0) DropTrackOverview(track->audioData);
    if (track->audioData2 != 0) DropTrackOverview(track->audioData2);
  });
}
