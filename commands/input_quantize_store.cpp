/*
 * Packs the recording's quantize settings into a fixed-size big-endian record, unpacks them again,
 * and applies them to a freshly recorded range. Storing encodes gInputQuantizeSettings into a
 * zeroed buffer; loading overwrites that same global only once the decoded values have passed
 * their range checks. Quantizing a range borrows the shared selection range and event filters,
 * because QuantizeTrack is given nothing but the settings, so all four globals have to be put back
 * afterwards.
 */
#include "commands/input_quantize_store.h"

#include "commands/event_walk.h"
#include "commands/quantize.h"
#include "core/user_feedback.h"
#include "docs/companion_files.h"
#include "docs/preferences_resources.h"
#include "model/selection_range.h"
#include "platform/bytes.h"

namespace {

// A Pascal string: the first byte is the length, 14, and must be changed together with the text.
constexpr uint8_t kStoredInputQuantizeName[] = "\x0EInput Quantize";
constexpr uint8_t kQuantizeModeLast = kQuantizeToTrackGroove;
constexpr uint8_t kQuantizeFlagsKnown = kQuantizeAttacks | kQuantizeReleases | kQuantizeLoopFromBar | kQuantizeChords;

void EncodeSettings(const QuantizeSettings& s, uint8_t* out) {
  WriteBE32(out + kIqLengthIndex, uint32_t(s.lengthIndex));
  WriteBE32(out + kIqGrid, uint32_t(s.grid));
  WriteBE16(out + kIqSwing, uint16_t(s.swing));
  WriteBE16(out + kIqGrooveTrack, s.grooveTrack);
  WriteBE16(out + kIqVelocityAmount, uint16_t(s.velocityAmount));
  WriteBE16(out + kIqStrength, uint16_t(s.strength));
  WriteBE16(out + kIqDurationAmount, uint16_t(s.durationAmount));
  WriteBE16(out + kIqGrooveId, s.grooveId);
  out[kIqMode] = s.mode;
  out[kIqFlags] = s.flags;
  out[kIqTriplets] = s.triplets;
  out[kIqMove] = s.move;
}

bool InRange(int32_t value, int32_t low, int32_t high) { return value >= low && value <= high; }

// The record's values, or false when one lies outside what the dialog and
// the quantizing can take.
bool DecodeSettings(const uint8_t* in, QuantizeSettings* s) {
  // Decoding goes into a local copy, so a rejected record leaves the caller's settings exactly as
  // they were.
  QuantizeSettings d{};
  d.lengthIndex = int32_t(ReadBE32(in + kIqLengthIndex));
  d.grid = int32_t(ReadBE32(in + kIqGrid));
  // The cast brings the sign back: stored bytes FF FF read as -1 and fail the lower bound below.
  d.swing = int16_t(ReadBE16(in + kIqSwing));
  d.grooveTrack = ReadBE16(in + kIqGrooveTrack);
  d.velocityAmount = int16_t(ReadBE16(in + kIqVelocityAmount));
  d.strength = int16_t(ReadBE16(in + kIqStrength));
  d.durationAmount = int16_t(ReadBE16(in + kIqDurationAmount));
  d.grooveId = ReadBE16(in + kIqGrooveId);
  d.mode = in[kIqMode];
  d.flags = in[kIqFlags];
  d.triplets = in[kIqTriplets];
  d.move = in[kIqMove];
  // The unsigned fields need only an upper bound, and a flag bit outside the known set rejects the
  // whole record.
  const bool sound = d.lengthIndex >= 0 && InRange(d.grid, 0, kMaxQuantizeGrid) &&
                     InRange(d.swing, 0, kMaxQuantizeSwing) && InRange(d.strength, 0, kMaxQuantizeStrength) &&
                     InRange(d.velocityAmount, 0, kMaxQuantizeStrength) &&
                     InRange(d.durationAmount, 0, kMaxQuantizeStrength) && d.mode <= kQuantizeModeLast &&
                     (d.flags & ~kQuantizeFlagsKnown) == 0 && d.triplets <= kQuantizeRecognizeTriplets;
  if (sound) *s = d;
  return sound;
}

}  // namespace

OSErr StoreInputQuantizeSettings() {
  uint8_t bytes[kStoredInputQuantizeSize] = {};
  EncodeSettings(gInputQuantizeSettings, bytes);
  return SavePrefsRecord(kStoredInputQuantizeType, kStoredInputQuantizeId, bytes, kStoredInputQuantizeSize,
                         kStoredInputQuantizeName);
}

OSErr LoadInputQuantizeSettings() {
  uint8_t bytes[kStoredInputQuantizeSize] = {};
  bool present = false;
  const bool sized = LoadPrefsRecordOfSize(kStoredInputQuantizeType, kStoredInputQuantizeId, bytes,
                                           kStoredInputQuantizeSize, &present);
  // Absence is tested before size, so a first start without a record is no error and keeps the
  // defaults.
  if (!present) return noErr;
  if (sized && DecodeSettings(bytes, &gInputQuantizeSettings)) return noErr;
  ReportFileError(GetPreferencesFileSpec(), kErrRecordBadSize);
  return kErrRecordBadSize;
}

void QuantizeRecordedRange(int32_t start, int32_t end) {
  if (end <= start) return;
  // Saved here and restored at the end; a return added in between would leave the user's selection
  // and filters changed.
  const int32_t keptStart = gSelectionStartTick, keptEnd = gSelectionEndTick;
  const EventWalkFilter keptFilter = gEventWalkFilter, keptFilter2 = gEventWalkFilter2;
  gSelectionStartTick = start;
  gSelectionEndTick = end;
  // The recording quantizes what it recorded: its notes, whatever window is
  // in front.
  InstallInputEventFilter();
  // QuantizeTrack takes a pointer to non-const settings, so it gets a copy and the stored ones
  // stay as they are.
  QuantizeSettings settings = gInputQuantizeSettings;
  if ((settings.flags & (kQuantizeAttacks | kQuantizeReleases)) != 0) QuantizeTrack(&settings);
  gEventWalkFilter = keptFilter;
  gEventWalkFilter2 = keptFilter2;
  gSelectionStartTick = keptStart;
  gSelectionEndTick = keptEnd;
}
