// Iterators that make each track, section or subsection current in turn and
// call a callback with the caller's data, restoring the previous selection
// afterwards. A callback ends a walk by setting gWalkAbort. Iterators that
// clear gWalkAbort do so before their first call; none clears it on exit, so
// a caller can see whether its walk was stopped. ForEachTrack, ForEachTrackRecord
// and ForEachTrackInGroup leave the flag as they find it.
#pragma once
#include <cstdint>

#include "model/section.h"

using TrackWalkFn = void (*)(void* data);
// A non-zero result stops ForEachTrackRecord.
using TrackRecordFn = int32_t (*)(void* data, Track* track);

void ForEachTrack(TrackWalkFn fn, void* data);
void ForEachTrackWithEvents(TrackWalkFn fn, void* data);
void ForEachTrackWithData(TrackWalkFn fn, void* data);
void ForEachSelectedTrackInPlace(TrackWalkFn fn, void* data);
void ForEachTrackRecord(TrackRecordFn fn, void* data, bool onlySelected);
void ForEachSelectedTrackWithEvents(TrackWalkFn fn, void* data);
void ForEachSelectedAudioTrack(TrackWalkFn fn, void* data);
void ForEachSelectedTrackWithContent(TrackWalkFn fn, void* data);
// Each selected track that holds events, audio regions or automation (an
// empty event list or a channel record without points holds nothing).
void ForEachSelectedTrackWithData(TrackWalkFn fn, void* data);
void ForEachTrackNumber(TrackWalkFn fn, void* data);
// mode 0 or a track without a group: fn once on the current track; else every
// track of the same group (with mode bit 1 only those with editor rows).
void ForEachTrackInGroup(TrackRecordFn fn, void* data, int32_t mode);
// The first and last track index of the current track's group (the current
// track alone when it has none).
struct TrackGroupSpan {
  int32_t first;
  int32_t last;
};
void GetCurrentGroupSpan(TrackGroupSpan* span);

void ForEachSection(TrackWalkFn fn, void* data);
void ForEachSubsectionRef(TrackWalkFn fn, void* data);
void ForEachSubsectionRefNoLinks(TrackWalkFn fn, void* data);

// Every track of every section and of their subsections (not those of a
// subsection that has no tracks of its own), made current; a section block
// that several references lead to is visited once.
using SongTrackFn = void (*)(Track* track, void* data);
void ForEachSongTrack(SongTrackFn visit, void* data);

// The context of the deep section walks: the callback runs with the section
// to visit made current.
struct DeepWalkContext {
  void (*callback)(DeepWalkContext* context);
  void* data;
};
constexpr int32_t kKeptUndoSnapshots = 0x01;
constexpr int32_t kKeptClipboard = 0x02;
void ForEachTrackAndSubsection(DeepWalkContext* context);
// ForEachSection's callback that walks each section's tracks and
// subsections with the context given as its data.
void WalkSectionDeep(void* data);
void ForEachSectionDeep(DeepWalkContext* context, void (*fn)(DeepWalkContext*), int32_t flags,
                        bool lockClipboard);
void ForEachSectionKept(DeepWalkContext* context, int32_t flags, bool lockClipboard);

// For each subsection record of the current track that overlaps the edit
// range: with the range expressed in the subsection's own ticks, its section
// current and the pitch range cleared, ForEachTrackRecord(fn, data) once per
// section and range. The range, pitch range and current section come back.
void ForEachSubsectionInRange(TrackRecordFn fn, void* data);
