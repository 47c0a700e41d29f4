// Changing one region of the current track: moving it, changing its length
// and where in its file it starts, as the Region Edit dialog and a drag of
// a region frame's corner handle do. The region's old span becomes silence
// and a changed copy of the region is placed at its new span, as one undo
// step. User-interface thread only.
#pragma once
#include <cstdint>

#include "model/audio_records.h"
#include "platform/types.h"

// A region's place in its file: the frame of the file it starts at and the
// frames the file holds (from its entry of the audio file table). Zeros
// for a gap, a silenced region or a region without an entry.
struct RegionFilePlace {
  int64_t offsetInFile = 0;
  int64_t framesInFile = 0;
  bool hasFile = false;
};
RegionFilePlace FilePlaceOfRegion(const AudioRegion& region);
// The most frames the region can play from its start before its file ends
// (at least 0).
int64_t FramesLeftInFile(const RegionFilePlace& place);

// The region `index` of the current track's table, at [oldStart, oldEnd),
// to become `newLength` frames at `newStart` played from `byteOffset` of
// its file.
struct RegionTrim {
  int32_t index = 0;
  uint32_t byteOffset = 0;
  int64_t oldStart = 0;
  int64_t oldEnd = 0;
  int64_t newStart = 0;
  int64_t newLength = 0;
};

// Replaces the region's old span by silence and puts the changed copy at
// its new span; with an undo kind other than 0, as one undo step of that
// kind. On a failure the track's table is as it was. -50 for an index
// outside the current track's table or a length below 1.
OSErr ApplyRegionTrim(const RegionTrim& trim, int32_t undoKind);
// The trim a user asks for (a dragged edge, the region dialog): while the
// song plays, the current track's playback is suspended around it and then
// plays on from the trimmed table; the song goes on.
OSErr ApplyRegionTrimWhilePlaying(const RegionTrim& trim, int32_t undoKind);

// Which edge of a region a drag moves.
enum class RegionEdge : uint8_t { kLeft, kRight };

// The frame at which record `index` of the table starts: the lengths of
// the records before it.
int64_t RegionStartFrame(Handle table, int32_t index);

// The trim of region `index` (at `regionStart`) whose edge is dropped at
// frame `position`: a right edge ends there (never past the file's end,
// unless `unbounded`), a left edge starts there and the region plays from
// as much earlier (or later) in its file, never before the file's first
// frame nor before frame 0. False when nothing changes or no frame would
// be left.
bool TrimOfDraggedEdge(int32_t index, const AudioRegion& region, int64_t regionStart, RegionEdge edge,
                       int64_t position, bool unbounded, RegionTrim* trim);

// The edge of region `index` of the current track dropped at frame
// `position`: the trim above as one undo step of the Grow kind, the
// track's playback suspended around it while the song plays, and the edit range the region's new span. noErr with
// nothing changed when the edge stays where it was or no frame would be
// left; -50 for an index outside the track's table.
OSErr TrimRegionAtDroppedEdge(int32_t index, RegionEdge edge, int64_t position, bool unbounded);
