// Finding and registering entries of the audio file table.
#include "audiofiles/audio_file_entries.h"

#include <cstring>
#include <vector>

#include "audiofiles/movie_references.h"
#include "core/alias_records.h"
#include "core/memory_helpers.h"
#include "docs/file_layer.h"
#include "model/audio_records.h"
#include "platform/memory.h"
#include "platform/movie_files.h"

namespace {

// What an entry's alias resolved to, good while the entry keeps that alias
// block and the alias layer counts no change. Only successful resolutions
// are kept: a missing file is looked for again at the next lookup.
struct KeptResolution {
  Handle alias = 0;
  uint32_t aliasChanges = 0;
  FileSpec spec = {};
};
std::vector<KeptResolution> gKeptResolutions;

// The spec the entry's alias resolves to, kept until the next change of the
// table or the alias layer; null when it does not resolve.
const FileSpec* ResolvedSpecOf(int32_t index, Handle alias) {
  if (size_t(index) >= gKeptResolutions.size()) gKeptResolutions.resize(size_t(index) + 1);
  KeptResolution& kept = gKeptResolutions[size_t(index)];
  if (kept.alias == alias && kept.aliasChanges == AliasChangeCount()) return &kept.spec;
  kept.alias = 0;
  FileSpec spec = {};
  bool changed = false;
  if (ResolveAliasToSpec(alias, &spec, &changed) != noErr) return nullptr;
  kept = KeptResolution{alias, AliasChangeCount(), spec};
  return &kept.spec;
}

// A kept resolution that names the file looked for is confirmed on disk
// before it is taken, so a file deleted since is passed over as a failed
// resolution would be.
bool StillResolvesTo(Handle alias, const FileSpec* spec) {
  FileSpec now = {};
  bool changed = false;
  return ResolveAliasToSpec(alias, &now, &changed) == noErr && SameFileSpec(&now, spec, false);
}

}  // namespace

int32_t FindOpenAudioFile(const FileSpec* spec, uint8_t* isNew, int64_t owner) {
  *isNew = 1;
  int32_t result = -1;
  for (int32_t index = 0; index < gAudioFileCount; ++index) {
    const AudioFileEntry* entry = AudioFileEntryAt(index);
    if (entry == nullptr) break;
    const Handle alias = entry->alias;
    if (alias != 0 && spec != nullptr) {
      if (entry->flags & kEntryNoAliasMatch) continue;
      const FileSpec* resolved = ResolvedSpecOf(index, alias);
      if (resolved == nullptr || !SameFileSpec(resolved, spec, false)) continue;
      if (!StillResolvesTo(alias, spec)) continue;
      *isNew = 0;
      return index;
    }
    if (entry->kind == kEntryKindUnopened && entry->recording == 0 && (entry->flags & kEntryMovie) &&
        (entry->owner == kAnyOwner || entry->owner == owner)) {
      *isNew = 0;
      return index;
    }
    // The song's movie's entry names no file, yet is never free while the
    // song keeps the movie: a file taking it would let go of the movie.
    const bool keptMovie = (entry->flags & (kEntryMovie | kEntryKeepOpen)) == (kEntryMovie | kEntryKeepOpen);
    if (alias == 0 && !keptMovie) result = index;
  }
  return result;
}

OSErr AppendAudioFileEntry(int32_t* index) {
  const int32_t count = gAudioFileCount;
  const int32_t size = (count + 1) * kAudioFileEntrySize;
  if (gAudioFiles == 0) {
    gAudioFiles = NewHandleChecked(size);
    if (gAudioFiles == 0) return gAllocStatus;
  } else if (OSErr status = SetHandleSizeChecked(gAudioFiles, size); status != noErr) {
    return status;
  }
  auto* entry = static_cast<AudioFileEntry*>(TbHandleDeref(gAudioFiles)) + count;
  std::memset(entry, 0, sizeof *entry);
  entry->file = kNoNativeFile;
  entry->owner = kAnyOwner;
  *index = count;
  return noErr;
}

OSErr RegisterAudioFile(int64_t movie, const FileSpec* spec, float rate, int32_t* index, int32_t flags) {
  uint8_t isNew = 0;
  int32_t found = FindOpenAudioFile(spec, &isNew, movie);
  Handle alias = 0;
  if (isNew && !(flags & kEntryMovie) && spec != nullptr) {
    if (OSErr status = OpenFileWithShortPathRetry(spec, &alias); status != noErr) return status;
  }
  if (isNew && (flags < 0 || found < 0)) {
    if (OSErr status = AppendAudioFileEntry(&found); status != noErr) {
      if (alias != 0) TbHandleDispose(alias);
      return status;
    }
  } else if (isNew) {
    AudioFileEntry* reused = AudioFileEntryAt(found);
    std::memset(reused, 0, sizeof *reused);
    reused->file = kNoNativeFile;
    reused->owner = kAnyOwner;
  }
  AudioFileEntry* entry = AudioFileEntryAt(found);
  if (entry == nullptr) entry = static_cast<AudioFileEntry*>(TbHandleDeref(gAudioFiles)) + found;
  entry->kind = kEntryKindUnopened;
  entry->rate = rate;
  if (movie != 0) entry->owner = movie;
  ++entry->useCount;
  if (entry->alias == 0) entry->alias = alias;
  if (isNew) {
    entry->file = kNoNativeFile;
    entry->flags = uint16_t(flags);
    if (gAudioFileCount <= found) gAudioFileCount = found + 1;
  }
  *index = found;
  return noErr;
}

OSErr RegisterMovieAudioFiles(int64_t movie, const FileSpec* spec, int32_t* index, int32_t flags) {
  const float rate = movie != 0 ? float(TbMovieTimeScale(reinterpret_cast<const TbMovie*>(static_cast<intptr_t>(movie)))) : 1.0f;
  if (spec != nullptr) {
    const int32_t ownFile = (flags & ~int32_t(kEntryMovie)) | kEntryMovieOwnFile;
    if (OSErr status = RegisterAudioFile(0, spec, rate, index, ownFile); status != noErr) return status;
  }
  if (movie == 0) return noErr;
  if (OSErr status = RegisterAudioFile(movie, nullptr, rate, index, flags | kEntryMovie); status != noErr) {
    return status;
  }
  struct Registration {
    float rate;
    int32_t* index;
    int32_t flags;
  } registration{rate, index, (flags | kEntryMovieOwnFile) & ~int32_t(kEntryDeletable | kEntryMovie)};
  MovieRefContext context = {};
  context.value = &registration;
  return ForEachMovieDataRefAlias(&context, movie, [](MovieRefContext* walk) {
    const auto* r = static_cast<const Registration*>(walk->value);
    walk->result = RegisterAudioFile(0, &walk->spec, r->rate, r->index, r->flags);
  });
}

int32_t AudioFileEntryCount() { return gAudioFileCount; }

bool IsMovieAudioFileEntry(int32_t index) {
  const AudioFileEntry* entry = AudioFileEntryAt(index);
  return entry != nullptr && entry->kind == kEntryKindUnopened && entry->recording == 0;
}

OSErr PointAudioFileEntryAt(int32_t index, const FileSpec* spec) {
  AudioFileEntry* entry = AudioFileEntryAt(index);
  if (entry == nullptr) return kErrParam;
  Handle alias = 0;
  if (OSErr status = OpenFileWithShortPathRetry(spec, &alias); status != noErr) return status;
  entry = AudioFileEntryAt(index);
  if (entry->alias != 0) TbHandleDispose(entry->alias);
  entry->alias = alias;
  entry->flags &= uint16_t(~(kEntryLinkMissing | kEntryNoAliasMatch));
  if (entry->kind != kEntryKindAudio) return noErr;
  bool changed = false;
  return CheckAudioFileEntry(index, &changed);
}

void ClearAudioFileEntry(int32_t index) {
  AudioFileEntry* entry = AudioFileEntryAt(index);
  if (entry == nullptr) return;
  if (entry->file != kNoNativeFile) CloseFile(entry->file);
  entry->file = kNoNativeFile;
  entry->flags |= kEntryLinkMissing | kEntryNoAliasMatch;
}
