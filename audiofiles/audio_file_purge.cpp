#include "audiofiles/audio_file_purge.h"

#include <cstdint>
#include <vector>

#include "audiofiles/audio_file_entries.h"
#include "audiofiles/movie_reference_files.h"
#include "audiofiles/sync_movie.h"

#include "core/alias_records.h"
#include "docs/document_save_state.h"
#include "docs/file_layer.h"
#include "model/audio_records.h"
#include "model/current_state.h"
#include "model/iterators.h"
#include "model/region_table.h"
#include "model/section.h"
#include "model/section_flags.h"
#include "platform/files.h"
#include "platform/memory.h"

namespace {

// Whether the sections walked belong to the song itself (the clipboard
// counts as the song's) or are kept by the undo store.
struct PurgeWalk {
  bool live;
};

// An entry whose file was relinked: overview files built from the old file
// are stale, so the track forgets them and builds its overview again.
void ForgetStaleOverviewFiles(Handle audioData) {
  AudioChannelData* channel = AudioChannelDataOf(audioData);
  if (channel->overviewAlias == 0) return;
  TbHandleDispose(channel->overviewAlias);
  channel->overviewAlias = 0;
}

// Each entry with a file that a region of the channel names (gaps and
// entries beyond the table left out), once per region; a relinked file's
// overview files are forgotten on the way.
template <typename Visit>
void ForEachRegionEntry(Handle audioData, Visit visit) {
  if (audioData == 0) return;
  const Handle table = AudioChannelDataOf(audioData)->regions;
  const int32_t count = RegionCount(table);
  for (int32_t i = 0; i < count; ++i) {
    const AudioRegion& region = static_cast<const AudioRegion*>(TbHandleDeref(table))[i];
    if ((region.flags & kRegionGap) != 0 || region.fileIndex >= gAudioFileCount) continue;
    AudioFileEntry* entry = AudioFileEntryAt(region.fileIndex);
    if ((entry->flags & kEntryLinkChanged) != 0) ForgetStaleOverviewFiles(audioData);
    if (entry->alias != 0) visit(entry);
  }
}

void CountTrackFileReferences(Handle audioData, bool live) {
  ForEachRegionEntry(audioData, [&](AudioFileEntry* entry) {
    ++entry->useCount;
    if (live) entry->flags |= kEntryReferenced;
  });
}

// The clipboard's regions: their files marked in use.
void MarkTrackFiles(Handle audioData) {
  ForEachRegionEntry(audioData, [](AudioFileEntry* entry) { entry->flags |= kEntryReferenced; });
}

void MarkSectionFiles(DeepWalkContext*) {
  ForEachTrackRecord(
      [](void*, Track* track) -> int32_t {
        MarkTrackFiles(track->audioData);
        if (track->kind != kTrackKindNoOutput) MarkTrackFiles(track->audioData2);
        return 0;
      },
      nullptr, false);
}

// Needed by the song or by the clipboard (which counts no uses).
bool EntryNeeded(const AudioFileEntry* entry) {
  return entry->useCount > 0 || (entry->flags & (kEntryReferenced | kEntryKeepOpen)) != 0;
}

void CountSectionReferences(DeepWalkContext* context) {
  ForEachTrackRecord(
      [](void* data, Track* track) -> int32_t {
        const bool live = static_cast<const PurgeWalk*>(data)->live;
        CountTrackFileReferences(track->audioData, live);
        if (track->kind != kTrackKindNoOutput) CountTrackFileReferences(track->audioData2, live);
        return 0;
      },
      context->data, false);
}

// A song that was never saved is named by no document on disk: the files
// made for it that it no longer uses are nobody's. Once the song has a file
// of its own, a document written earlier may still name them, so they stay.
bool SongNeverSaved() { return gSaveReply.spec.name[0] == 0; }

void FreeUnusedEntry(AudioFileEntry* entry) {
  if (entry->file != kNoNativeFile) CloseFile(entry->file);
  entry->file = kNoNativeFile;
  if ((entry->flags & kEntryDeletable) != 0 && entry->alias != 0 && SongNeverSaved()) {
    FileSpec spec = {};
    bool changed = false;
    // A file that cannot be found is kept, wherever it is.
    if (ResolveAliasToSpec(entry->alias, &spec, &changed) == noErr) TbFileDelete(&spec);
  }
  if (entry->alias != 0) TbHandleDispose(entry->alias);
  entry->alias = 0;
  entry->flags = 0;
}

// A movie entry's movie, 0 when it holds none (a stored entry: movies are
// not kept in documents).
int64_t MovieOfEntry(const AudioFileEntry* entry) {
  if ((entry->flags & kEntryMovie) == 0 || entry->owner == kAnyOwner) return 0;
  return entry->owner;
}

// Movies nothing keeps any more are let go of; a movie entry without a
// movie that nothing keeps is free again.
void ReleaseUnneededMovies() {
  std::vector<int64_t> unneeded;
  for (int32_t i = 0; i < gAudioFileCount; ++i) {
    const AudioFileEntry* entry = AudioFileEntryAt(i);
    if ((entry->flags & kEntryMovie) == 0 || EntryNeeded(entry)) continue;
    if (const int64_t movie = MovieOfEntry(entry); movie != 0) unneeded.push_back(movie);
  }
  for (const int64_t movie : unneeded) DetachMovie(movie);
  DisposeWaitingMovies();
  for (int32_t i = 0; i < gAudioFileCount; ++i) {
    AudioFileEntry* entry = AudioFileEntryAt(i);
    if ((entry->flags & kEntryMovie) == 0 || EntryNeeded(entry)) continue;
    if (entry->alias != 0) TbHandleDispose(entry->alias);
    entry->alias = 0;
    entry->flags = 0;
    entry->owner = kAnyOwner;
  }
}

// The regions a save's links block is prepared over: the song's own
// sections, or those the undo store and the clipboard keep.
void SettleOwnFileFlags(DeepWalkContext* context) {
  ForEachTrackRecord(
      [](void* data, Track* track) -> int32_t {
        const bool keptSection = *static_cast<const bool*>(data);
        for (const Handle audioData : {track->audioData, track->audioData2}) {
          const AudioChannelData* channel = AudioChannelDataOf(audioData);
          if (channel == nullptr || channel->regions == 0) continue;
          const Handle table = channel->regions;
          for (int32_t i = 0; i < RegionCount(table); ++i) {
            auto* region = static_cast<AudioRegion*>(TbHandleDeref(table)) + i;
            if ((region->flags & kRegionGap) != 0) continue;
            if (!keptSection) {
              if (AudioFileEntry* entry = AudioFileEntryAt(region->fileIndex); entry != nullptr && entry->alias != 0)
                ++entry->useCount;
            }
            if ((region->flags & kRegionOwnFile) == 0) continue;
            bool documents = false;
            if (keptSection && region->pendingAlias != 0) {
              // A region kept aside names its file by its own alias: the
              // file is the document's when the table has it.
              FileSpec spec = {};
              bool changed = false;
              uint8_t isNew = 1;
              documents = ResolveAliasToSpec(region->pendingAlias, &spec, &changed) == noErr &&
                          FindOpenAudioFile(&spec, &isNew, kAnyOwner) >= 0 && isNew == 0;
              region = static_cast<AudioRegion*>(TbHandleDeref(table)) + i;
            } else if (const AudioFileEntry* entry = AudioFileEntryAt(region->fileIndex);
                       entry != nullptr && entry->alias != 0 && (entry->flags & kEntryDeletable) == 0) {
              documents = true;
            }
            if (documents) region->flags = uint16_t(region->flags & ~kRegionOwnFile);
          }
        }
        return 0;
      },
      context->data, false);
}

}  // namespace

void PrepareAudioLinksForSave() {
  if (gAudioFiles == 0 || gAudioFileCount <= 0) return;
  PurgeAudioFileTable();
  // Every file the song uses is named by the document from now on: no
  // purge may delete it, and no region may take it for one of its own.
  for (int32_t i = 0; i < gAudioFileCount; ++i) {
    AudioFileEntry* entry = AudioFileEntryAt(i);
    if ((entry->flags & kEntryReferenced) != 0) entry->flags = uint16_t(entry->flags & ~kEntryDeletable);
  }
  // The links block stores the uses of the song as saved: the undo store
  // and the clipboard do not go with it.
  for (int32_t i = 0; i < gAudioFileCount; ++i) AudioFileEntryAt(i)->useCount = 0;
  bool kept = false;
  DeepWalkContext context = {SettleOwnFileFlags, &kept};
  ForEachSection(WalkSectionDeep, &context);
  gWalkAbort = 0;
  kept = true;
  ForEachSectionKept(&context, kKeptUndoSnapshots | kKeptClipboard, true);
  gWalkAbort = 0;
  // The song's movie goes into its movie file beside the document; a
  // failure was shown naming the file, and the song is saved all the same.
  SaveMovieReferences(&gSaveSpec);
}

void MarkClipboardAudioFiles() {
  if (gAudioFiles == 0 || gAudioFileCount <= 0) return;
  for (int32_t i = 0; i < gAudioFileCount; ++i) {
    AudioFileEntry* entry = AudioFileEntryAt(i);
    entry->flags = uint16_t(entry->flags & ~kEntryReferenced);
  }
  DeepWalkContext context = {MarkSectionFiles, nullptr};
  ForEachSectionKept(&context, kKeptClipboard, true);
  gWalkAbort = 0;
}

void PurgeAudioFileTable() {
  if (gAudioFiles == 0 || gAudioFileCount <= 0) return;
  for (int32_t i = 0; i < gAudioFileCount; ++i) AudioFileEntryAt(i)->useCount = 0;
  MarkClipboardAudioFiles();
  PurgeWalk walk = {true};
  DeepWalkContext context = {nullptr, &walk};
  ForEachSectionDeep(&context, CountSectionReferences, 0, true);
  gWalkAbort = 0;
  walk.live = false;
  context.callback = CountSectionReferences;
  ForEachSectionKept(&context, kKeptUndoSnapshots, true);
  gWalkAbort = 0;
  ReleaseUnneededMovies();
  for (int32_t i = 0; i < gAudioFileCount; ++i) {
    AudioFileEntry* entry = AudioFileEntryAt(i);
    entry->flags = uint16_t(entry->flags & ~kEntryLinkChanged);
    // An entry without an alias is free already: nothing of it is the purge's to close.
    if (entry->alias != 0 && !EntryNeeded(entry) && entry->kind == kEntryKindAudio && (entry->flags & kEntryMovie) == 0)
      FreeUnusedEntry(entry);
  }
}
