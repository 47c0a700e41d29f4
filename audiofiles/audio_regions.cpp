// Region records and tables. CoalesceRegions compacts the table in one pass
// (each record is moved at most once), so merging a long table costs no
// more than copying it.
#include "audiofiles/audio_regions.h"

#include <cstring>

#include "audiofiles/sample_formats.h"
#include "audiofiles/track_audio.h"
#include "core/memory_helpers.h"
#include "docs/file_layer.h"
#include "model/audio_hooks.h"
#include "model/current_state.h"
#include "model/outputs_table_records.h"
#include "model/region_table.h"
#include "model/section_flags.h"
#include "model/track_outputs.h"
#include "model/windows_hooks.h"
#include "platform/memory.h"

namespace {

// Fills region records from a channel's format, inserts them into region tables, merges tables in
// place and copies or compares the channel data that owns them. Most functions take a handle and
// work on a local copy of the channel record made by GetChannel, so a change has to be stored back
// through the handle. Coalescing may dispose of the table, and whoever holds its handle must take
// the returned one in its place. Cloning can also move the current track to an output whose driver
// exists.
constexpr double kBeatsPerRegion = 8.0;
constexpr double kSlowestTempo = 60.0;  // estimates below it are doubled once
constexpr double kLoopTempoLow = 24.0;
constexpr double kLoopTempoHigh = 300.0;
constexpr uint8_t kCloneClearedFlags = 0x18;
constexpr size_t kNameBytes = 32;

AudioRegion* Records(Handle table) { return static_cast<AudioRegion*>(TbHandleDeref(table)); }

// Answers false and leaves *channel untouched when there is no data, so a caller that zeroed it
// beforehand sees an all-zero format.
bool GetChannel(Handle data, AudioChannelData* channel) {
  const AudioChannelData* bytes = AudioChannelDataOf(data);
  if (bytes == nullptr) return false;
  std::memcpy(channel, bytes, sizeof *channel);
  return true;
}

bool IsGap(const AudioRegion& r) { return (r.flags & kRegionGap) != 0; }

// One file: the same entry, or two entries holding the same open file.
bool SameFile(const AudioRegion& a, const AudioRegion& b) {
  // Equal indexes match even when the entry has no open file; only different indexes need both
  // entries present and open.
  if (a.fileIndex == b.fileIndex) return true;
  const AudioFileEntry* first = AudioFileEntryAt(a.fileIndex);
  const AudioFileEntry* second = AudioFileEntryAt(b.fileIndex);
  return first != nullptr && second != nullptr && first->file != kNoNativeFile && first->file == second->file;
}

bool SameName(const AudioRegion& a, const AudioRegion& b) {
  // The length byte is capped at 31, the characters that fit behind it in 32 bytes, so a damaged
  // count cannot make the comparison run past the name.
  const size_t length = a.name[0] < kNameBytes ? a.name[0] : kNameBytes - 1;
  return a.name[0] == b.name[0] && std::memcmp(a.name + 1, b.name + 1, length) == 0;
}

// Whether `next` may join the run that ends with `run`.
bool Joins(const AudioRegion& run, const AudioRegion& next) {
  // Two gaps join whatever their file, offset or name; a gap and a sounding region do not.
  if (IsGap(run) || IsGap(next)) return IsGap(run) && IsGap(next);
  // The audio must continue without a break in the file: a run at byte 1000 with 400 bytes takes
  // only a region starting at 1400.
  return SameFile(run, next) && next.byteOffset == uint32_t(run.byteOffset + run.byteLength) && SameName(run, next);
}

// Subtracting from the limit, after a is known to be within it, avoids a sum that could wrap.
bool FitsOneRun(uint64_t a, uint64_t b) { return a <= kMaxMergedRegionFrames && b <= kMaxMergedRegionFrames - a; }

// An audio track plays through an output of a driver that exists: one on
// another device type moves to the first driver there is (nothing moves
// while no driver exists).
void RouteCurrentTrackToAudioDriver() {
  // Expects gCurrentTrack to be set; the caller checks it.
  int32_t port = 0;
  int32_t type = 0;
  int32_t channel = 0;
  GetTrackOutput(0, &port, &type, &channel, gCurrentTrack);
  if (FindOutputDriver(type) != nullptr) return;
  for (int32_t slot = 0; slot < kTrackOutputDrivers; ++slot) {
    if (const AudioDriverOps* driver = gAudioEngine.GetTrackOutputDriver(slot)) {
      gWindows.AssignOutputToTrack(gCurrentTrack, gAudioEngine.AudioDriverDeviceType(driver), 0, false);
      return;
    }
  }
}

}  // namespace

// Name and byteOffset are not touched, so the caller sets them. Without channel data the format
// fields, and with them byteLength, become 0.
void InitRegionFromChannel(Handle audioData, AudioRegion* region, uint32_t length, uint16_t fileIndex,
                           uint16_t flags) {
  AudioChannelData channel = {};
  GetChannel(audioData, &channel);
  const int32_t channels = channel.format.channels;
  const int32_t bits = channel.format.bits;
  region->bits = uint8_t(bits);
  region->bytesPerFrame = uint8_t(channels * ((bits + 7) / 8));
  region->sampleRate = channel.sampleRate;
  region->channels = channels;
  region->anchorFrames = 0;
  region->length = length;
  region->nominalLength = length;
  region->byteLength = uint32_t(uint64_t(length) * region->bytesPerFrame);
  region->step = 1;
  region->fileIndex = fileIndex;
  if (length != 0) {
    // Takes the region to hold 8 beats: 8 s at 44100 Hz is 352800 frames and gives 60. A 16 s
    // region gives 30 and is doubled to 60; a 1.5 s one gives 320, too fast for the loop flag. In
    // effect, regions of 1.6 to 40 s are flagged as loops. A zero length skips this, leaving the
    // tempo as it was and avoiding a division by zero.
    double tempo = kBeatsPerRegion * 60.0 * double(channel.sampleRate) / double(length);
    if (tempo < kSlowestTempo) tempo *= 2.0;
    region->tempo = float(tempo);
    if (tempo >= kLoopTempoLow && tempo <= kLoopTempoHigh) flags |= kRegionLoop;
  }
  region->flags = flags;
}

// A length of 0 turns the region into a gap, but a later nonzero length does not clear the gap
// flag. With setNominal false the nominal length keeps its earlier value.
void SetRegionLength(AudioRegion* region, int16_t bytesPerFrame, uint32_t length, bool setNominal) {
  region->length = length;
  region->byteLength = uint32_t(int64_t(length) * bytesPerFrame);
  if (length == 0) {
    region->flags |= kRegionGap;
    region->byteLength = 0;
  }
  if (setNominal) region->nominalLength = length;
}

OSErr InsertRegionRecords(Handle table, int32_t index, int32_t count) {
  const int32_t records = RegionCount(table);
  // An index equal to the record count is allowed and appends.
  if (table == 0 || index < 0 || index > records || count < 0) return kErrParam;
  // Checked in 64 bits before the 32-bit products below are formed: with 256-byte records, at most
  // 8388607 fit.
  if (int64_t(records + int64_t(count)) * kRegionSize > INT32_MAX) return kErrMemFull;
  return InsertZeroedBytes(table, index * kRegionSize, count * kRegionSize);
}

void MarkLastRegion(Handle table) {
  const int32_t count = RegionCount(table);
  AudioRegion* records = count > 0 ? Records(table) : nullptr;
  for (int32_t i = 0; i < count; ++i) {
    // Both flags are cleared on every record, because inserting or merging may have left them in
    // the middle; only kRegionLast is set again.
    records[i].flags = uint16_t(records[i].flags & ~(kRegionLast | kRegionEndMarker));
  }
  if (count > 0) records[count - 1].flags |= kRegionLast;
}

// With dropEmpty, a table left with nothing but gaps is disposed of and 0 returned; without it,
// one leading gap may stay. For example, audio 100, gap 50, an empty record and gap 30 become
// audio 100 and gap 80, and the trailing gap is then cut, leaving one record.
Handle CoalesceRegions(Handle table, bool dropEmpty) {
  if (table == 0) return 0;
  const int32_t count = RegionCount(table);
  AudioRegion* records = Records(table);
  int32_t kept = 0;  // records[0, kept) hold the result so far
  for (int32_t i = 0; i < count; ++i) {
    AudioRegion& r = records[i];
    r.loopCounter = 0;
    r.step = 1;
    // Dropped before the join test, so an empty record doesn't keep its neighbours from merging.
    if (r.length == 0) continue;
    if (kept > 0) {
      AudioRegion& run = records[kept - 1];
      if (Joins(run, r) && FitsOneRun(run.length, r.length)) {
        // The run keeps its first record's offset, name and flags and only grows. The larger
        // byteLength is what the next region's offset is tested against.
        run.length += r.length;
        run.nominalLength += r.nominalLength;
        run.byteLength += r.byteLength;
        continue;
      }
    }
    // Since kept never exceeds i, the target has already been processed. The test also avoids a
    // memcpy of a record onto itself, which is undefined.
    if (kept != i) std::memcpy(&records[kept], &r, sizeof r);
    ++kept;
  }
  while (kept > 0 && IsGap(records[kept - 1]) && (dropEmpty || kept > 1)) --kept;
  if (kept == 0 && dropEmpty) {
    TbHandleDispose(table);
    return 0;
  }
  if (kept != count) TbHandleResize(table, kept * kRegionSize);  // shrinking never fails
  MarkLastRegion(table);
  return table;
}

Handle CoalesceCurrentChannelRegions(bool dropEmpty) {
  const Handle data = GetTrackAudioData(nullptr);
  AudioChannelData channel = {};
  if (!GetChannel(data, &channel)) return 0;
  const Handle table = CoalesceRegions(channel.regions, dropEmpty);
  // The record is dereferenced anew after the merge, and the result is stored even when it is 0;
  // otherwise the channel would keep the handle of a disposed table.
  auto* live = static_cast<AudioChannelData*>(TbHandleDeref(data));
  live->regions = table;
  return table;
}

OSErr CloneAudioChannelData(Handle source, Handle* slot, bool route) {
  // A filled slot is left as it is and counts as success, as does an absent source.
  if (*slot != 0 || source == 0) return noErr;
  AudioChannelData clone = {};
  if (!GetChannel(source, &clone)) return kErrParam;
  Handle alias = 0;
  // The clone gets an alias block of its own, so that disposing of one record's alias leaves the
  // other's intact.
  if (clone.overviewAlias != 0 && CloneHandleChecked(clone.overviewAlias, &alias) != noErr) return kErrMemFull;
  clone.overviewAlias = alias;
  clone.overview = 0;
  clone.automation = 0;
  // The copied struct still holds the source's handle here; clearing it keeps two channels from
  // sharing one region table. The clone starts without regions.
  clone.regions = 0;
  clone.rack = 0;
  clone.node = 0;
  clone.overviewState = 0;
  clone.flags = uint8_t(clone.flags & ~kCloneClearedFlags);
  Handle copy = NewHandleChecked(kAudioDataSize);
  if (copy == 0) {
    // Nothing refers to the alias copy yet, so it would leak; the slot stays 0 on this path.
    if (alias != 0) TbHandleDispose(alias);
    return kErrMemFull;
  }
  std::memcpy(TbHandleDeref(copy), &clone, sizeof clone);
  *slot = copy;
  if (route && gCurrentTrack != nullptr && gCurrentTrack->kind == kTrackKindAudio) {
    RouteCurrentTrackToAudioDriver();
    UpdateCurrentChannel();
  }
  return noErr;
}

// Compares bit depth, channel count and sample encoding but not the sample rate; absent data on
// either side gives false.
bool SameAudioFormat(Handle a, Handle b) {
  AudioChannelData first = {};
  AudioChannelData second = {};
  if (!GetChannel(a, &first) || !GetChannel(b, &second)) return false;
  const int16_t bits = first.format.bits;
  if (bits != second.format.bits || first.format.channels != second.format.channels) return false;
  // At 32 bits both integers and floats exist, so byte order alone would not tell them apart and
  // the codes must be equal. At other depths, different codes of the same byte order count as the
  // same format.
  if (bits == 32) return first.format.code == second.format.code;
  auto littleEndian = [bits](OSType code) {
    const int16_t formatClass = GetSampleFormatClass(code, bits);
    return formatClass == kClassLittleEndianInt || formatClass == kClassLittleEndianFloat;
  };
  return littleEndian(first.format.code) == littleEndian(second.format.code);
}
