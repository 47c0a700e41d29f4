// Reading runs of frames through a track's region table: the raw sample
// bytes of the regions' files as they are stored, with gaps and silenced
// regions read as zeros. Any thread: files are read at explicit positions
// (ReadFileAtLocked), nothing is allocated.
//
// One walk over a table serves every reader of it, the engine's stream as
// well as the edits, overviews and drawing: WalkRegionTable. Its callers
// differ in one named choice, the order in which records follow each other
// (RegionOrder), and in what they do with each part the walk hands them.
#pragma once
#include <cstdint>

#include "model/audio_records.h"
#include "platform/files.h"
#include "platform/types.h"

// Gaps, silenced regions and regions whose file was offline when the run
// started hold no file data for any reader: they read as silence.
bool RegionReadsSilence(const AudioRegion& region);

// Frames of a stored record as bytes; a length no file could hold
// saturates (its reads then fail with a status).
int64_t FrameBytes(uint64_t frames, int32_t bytesPerFrame);
int64_t RegionBytes(const AudioRegion& region);

// Reads up to frameCount frames of the region, from frame `frameInRegion`,
// into buffer + byteOffset; the count is cut to the frames left in the
// region. Regions that read as silence give zeros and *silent 1 (silent may
// be null). Frames the region claims past its file's end read as zeros, so
// *framesRead is every frame placed in the buffer; a read error gives its
// status and 0 frames. -909 for a region without a frame size.
OSErr ReadRegionFrames(uint8_t* buffer, int32_t byteOffset, const AudioRegion* region, int64_t frameInRegion,
                       int32_t frameCount, int32_t* framesRead, uint8_t* silent);

// The same from the file given rather than the region's entry of the
// audio file table: for a reader on another thread, which takes the files
// while the user-interface thread holds still and then never looks into
// the table, which that thread may move.
OSErr ReadRegionFramesFrom(NativeFile file, uint8_t* buffer, int32_t byteOffset, const AudioRegion* region,
                           int64_t frameInRegion, int32_t frameCount, int32_t* framesRead, uint8_t* silent);
// Reads frameCount frames of the table's timeline from frame `start` into
// the buffer, region after region in table order, each at the byte where
// the previous one ended; stops at the table's end, when the buffer is
// full, or at the first failing read (its status). Whatever the buffer
// holds past the frames read is zeroed.
OSErr ReadRegionTableRange(uint8_t* buffer, Handle table, int64_t start, int32_t frameCount, int32_t bufferBytes);

// Which record follows another once it is used up.
enum class RegionOrder : uint8_t {
  // Table order, each record starting where the previous one ended: the
  // timeline that positions in the table count on (FindSegmentAtPosition),
  // the one the edits, the overviews and the drawing read.
  kTimeline,
  // The order the song plays: each record's step (one of 0 or less jumps
  // back), its counted loop, and the end at the record marked last.
  kPlayback,
  // The song's order in reverse, towards the table's first record: a
  // counted loop the walk comes down into runs its passes down from its
  // last record; a walk that starts inside a loop's span is in its first
  // pass.
  kPlaybackReversed,
};

struct RegionWalk {
  const AudioRegion* regions = nullptr;
  int32_t count = 0;
  RegionOrder order = RegionOrder::kTimeline;
  // Counted loops repeat without counting their passes (the transport
  // cycles over them); the song's orders only.
  bool loopsRepeat = false;
  // With loopsRepeat: the counted loop a transport cycle's cut makes (its
  // span the song's passes inside the cycle) steps on past its last record
  // while the place's counter holds passes, one each time, and jumps back
  // when none is left, taking the loop's count again.
  bool countsCyclePasses = false;
};
RegionWalk WalkOfTable(Handle table, RegionOrder order, bool loopsRepeat);

// A walk's place: the record, the bytes still to take from it, the passes
// left of the counted loop it runs in (0 until it reaches the loop's end;
// in reverse, from the loop's last record on; in a transport cycle's
// loop, the times its last record is still to be passed before the jump), in reverse the loop's last
// record + 1 (0: none), and the records passed in a row without a byte
// taken from them.
struct RegionWalkPlace {
  int32_t index = -1;
  int64_t bytesLeft = 0;
  int16_t loopCounter = 0;
  int32_t loopEndPlus1 = 0;
  int32_t idleSteps = 0;
};

// NextRegionRecord's answers past the records.
constexpr int32_t kRegionWalkEnded = -1;
constexpr int32_t kRegionWalkLeftTable = -2;

bool EndsCountedLoop(const AudioRegion& region);
// Where the walk goes after the place's record is used up, in the walk's
// order: the next record, kRegionWalkEnded at the table's end (its start
// in reverse), kRegionWalkLeftTable when a link leads out of the table.
// Counts the passes of a counted loop in the place.
int32_t NextRegionRecord(const RegionWalk& walk, RegionWalkPlace* place);
// In reverse, the walk comes down to record `index` from the record after
// it: when that record ends a counted loop, the walk is in the loop's last
// pass. 0, or kRegionWalkLeftTable when the loop's jump leaves the table.
int32_t EnterFromAbove(const RegionWalk& walk, int32_t index, RegionWalkPlace* place);

enum class RegionWalkStop : uint8_t {
  kBudgetTaken,  // the bytes asked for were taken
  kTableEnded,   // the place stays on the last record, nothing left of it
  kPartRefused,  // the reader took less than the part it was handed
  kDamaged,      // a record without a frame size, a link out of the table, or a walk round in circles
};

// The walk: takes up to `budget` bytes from the place on, record after
// record in the walk's order, handing each part to the reader:
//   int64_t reader.Take(const AudioRegion& region, int64_t byteInRegion, int64_t bytes)
// returns the bytes it took (fewer ends the walk, the place still on the
// part); reader.Enter(int32_t index) follows every step to another record,
// whose bytes are then all still to take. The caller keeps *taken across calls
// when it splits one run into several. byteInRegion counts from the
// record's start, in the song's order (a reversed walk takes a record's
// bytes from its end: its reader keeps its own place in the file).
template <typename Reader>
RegionWalkStop WalkRegionTable(const RegionWalk& walk, RegionWalkPlace* place, int64_t budget, int64_t* taken,
                               Reader& reader) {
  // More steps without a byte than the table's links could lead through
  // on their own: the walk goes round in circles.
  const int32_t idleLimit = 4 * walk.count + 16;
  for (;;) {
    if (*taken >= budget) return RegionWalkStop::kBudgetTaken;
    const AudioRegion& region = walk.regions[place->index];
    if (region.bytesPerFrame == 0) return RegionWalkStop::kDamaged;
    if (place->bytesLeft > 0) {
      const int64_t part = place->bytesLeft < budget - *taken ? place->bytesLeft : budget - *taken;
      const int64_t took = reader.Take(region, RegionBytes(region) - place->bytesLeft, part);
      place->bytesLeft -= took;
      *taken += took;
      if (took < part) return RegionWalkStop::kPartRefused;
      place->idleSteps = 0;
      if (place->bytesLeft > 0) return RegionWalkStop::kBudgetTaken;
    } else if (++place->idleSteps > idleLimit) {
      return RegionWalkStop::kDamaged;
    }
    const int32_t next = NextRegionRecord(walk, place);
    if (next == kRegionWalkLeftTable) return RegionWalkStop::kDamaged;
    if (next == kRegionWalkEnded) return RegionWalkStop::kTableEnded;
    place->index = next;
    place->bytesLeft = RegionBytes(walk.regions[next]);
    reader.Enter(next);
  }
}
