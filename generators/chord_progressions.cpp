/*
 * Makes up chord progressions and writes them as chord-symbol markers. GenerateChordMarkers runs
 * the whole job as one undo step: it may first give an empty song a tempo and key, then takes
 * either a progression stored in the preferences file or one from RandomChordProgression. Both
 * arrive as a list of entries, each a root in semitones above the tonic, a type name and a length
 * in bars. WriteProgressionMarkers turns that list into markers, measuring bars by the conductor
 * and spelling roots in the key it is given, and then sets the selection.
 */
#include "generators/chord_progressions.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "commands/event_walk.h"
#include "core/arithmetic.h"
#include "core/key_signatures.h"
#include "core/note_names.h"
#include "core/pascal_strings.h"
#include "core/random.h"
#include "core/stored_records.h"
#include "core/user_feedback.h"
#include "docs/companion_files.h"
#include "generators/chord_scale_tables.h"
#include "generators/chord_symbols.h"
#include "generators/generator_preparation.h"
#include "midi/playback/edit_while_playing.h"
#include "model/conductor_list.h"
#include "model/conductor_state.h"
#include "model/current_state.h"
#include "model/document_header.h"
#include "model/markers.h"
#include "model/midi_bytes.h"
#include "model/resolution.h"
#include "model/scale_choosers.h"
#include "model/section_lifecycle.h"
#include "model/selection_range.h"
#include "model/tempo_table.h"
#include "model/undo_menu.h"
#include "model/undo_wrappers.h"
#include "platform/memory.h"
#include "platform/resources.h"
#include "platform/status.h"

namespace {

constexpr int32_t kMajorDegrees[] = {0, 2, 4, 5, 7, 9, 11};
constexpr int32_t kDegreeCount = 7;
// Runs parallel to kMajorDegrees: the type at an index belongs to the degree at that index.
constexpr const char* kDiatonicTypes[kDegreeCount] = {"maj7", "m7", "m7", "maj7", "7", "m7", "m7b5"};
// Repeated values are weights: of twelve draws, five give one beat, three give two, one gives
// three and three give four.
constexpr int32_t kLengthBeats[] = {1, 2, 3, 4, 1, 1, 1, 1, 2, 2, 4, 4};
constexpr int32_t kMostChordLengths = 8;
constexpr int32_t kModes = 7;
// Larger than the seven degrees on purpose of the draw: a step of 7 or more serves one chord and
// is drawn again for the next, while 0 to 6 stays until the mode changes.
constexpr int32_t kLargestDegreeStep = 21;
// Draws of 12 and up are turned into 1, so 25 of the 36 values move the root by a single semitone.
constexpr int32_t kSemitoneStepDraw = 36;
constexpr int32_t kRockRoots[] = {0, 5, 7, 3, 10};
constexpr int32_t kBluesRoots[] = {0, 5, 7};
constexpr const char* kDominantOrMinor[] = {"7", "9", "m", "m7"};
constexpr int32_t kDominant = 7;
// Redraws of a root that must differ from the last one; the generator
// never repeats one value this often, but a bound keeps the loop finite.
constexpr int32_t kMostRedraws = 64;
constexpr int32_t kTempoFloor = 600;  // tenths of BPM
// With the floor this gives 600 to 1799, that is 60.0 to 179.9 BPM.
constexpr int32_t kTempoSpan = 1200;
// A song's starting tempo and key stand at its first tick.
constexpr int32_t kFirstConductorTick = 1;

int32_t ReadBigEndian32(const uint8_t* p) {
  // The bytes are widened to unsigned first, so a high top byte does not shift into a sign bit.
  return int32_t(uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]));
}

bool IsMajorScaleRoot(int32_t root) {
  return std::find(std::begin(kMajorDegrees), std::end(kMajorDegrees), PitchClassOf(root)) != std::end(kMajorDegrees);
}

ProgressionEntry EntryOf(int32_t root, std::string_view name, float bars) {
  ProgressionEntry entry;
  entry.root = PitchClassOf(root);
  const size_t n = std::min<size_t>(name.size(), kProgressionNameRoom);
  // An empty view may carry a null pointer, which memcpy must not be given even for zero bytes.
  if (n > 0) std::memcpy(entry.name, name.data(), n);
  entry.bars = bars;
  return entry;
}

// Chord lengths in beats: each from the table (tripled in a compound
// meter), the last, or any with a one-in-eight chance, stretched or cut to
// complete the bar it reaches into.
std::vector<int32_t> DrawChordLengths(int32_t beatsPerBar) {
  int32_t n = 1 + RandomBelow(kMostChordLengths);
  if (n > 1 && NextRandomBit() != 0) n /= 2;
  std::vector<int32_t> lengths;
  int32_t position = 0;
  for (int32_t i = 0; i < n; ++i) {
    int32_t beats = kLengthBeats[RandomBelow(uint16_t(std::size(kLengthBeats)))];
    if (beatsPerBar % 3 == 0 && beats != 1) beats *= 3;
    // In a four-beat bar, position 6 gives 4 - 2 = 2 beats, and position 8, on a bar line, gives a
    // full 4. As the last length ends on a bar line, a pattern of several chords starts on one
    // each time it is repeated.
    if (n > 1 && (i == n - 1 || RandomChance1in8())) beats = beatsPerBar - position % beatsPerBar;
    position += beats;
    lengths.push_back(beats);
  }
  return lengths;
}

int32_t DrawDifferent(int32_t previous, const int32_t* values, int32_t count) {
  int32_t value = values[RandomBelow(uint16_t(count))];
  // When the redraws run out the previous value can come back, so callers must accept a repeat.
  for (int32_t i = 0; i < kMostRedraws && value == previous; ++i) value = values[RandomBelow(uint16_t(count))];
  return value;
}

// The key sounding at a tick (one set at the tick counts).
uint8_t KeyInForceAt(int32_t tick) {
  ConductorState state{};
  // Asking one tick later is what makes a key set exactly at `tick` count.
  return GetKeyAt(std::max(1, tick) + 1, &state);
}

// Stops at the closing record with time 0, at the block's end or at a record whose length does not
// check out. It moves gCurrentEvent along as it goes and does not put it back.
bool CurrentTrackHasNote() {
  const EventBlock block = CurrentTrackEventBlock();
  for (TrackEvent* e = reinterpret_cast<TrackEvent*>(block.start); EventHeadInBlock(e, block.end) && e->time != 0;) {
    const int32_t length = CheckedEventLength(e, block.end);
    if (length == 0) break;
    gCurrentEvent = e;
    // Must run before gEventKind is read, which describes the event split last.
    SplitEventStatus(e);
    if (gEventKind == kEventKindNote) return true;
    e = EventAfter(e, length);
  }
  return false;
}

// The stored progressions of the preferences file, one drawn; false (and
// nothing drawn) when there are none. A damaged record is reported naming
// the preferences file.
bool DrawStoredProgression(std::vector<ProgressionEntry>* entries) {
  if (gPrefsResFile < 0) return false;
  // From here every path must reach the restoring call at the end, or later resource calls would
  // look in the preferences file.
  const ResFileRef before = TbResourceFileCurrent();
  SelectPrefsResourceFile();
  const int16_t count = TbResourceCountInCurrent(kProgressionResourceType);
  bool found = false;
  if (count > 0) {
    // Resource indexes start at 1, hence the addition to a draw that starts at 0.
    const Handle record = TbResourceGetIndexedInCurrent(kProgressionResourceType, int16_t(RandomBelow(uint16_t(count)) + 1));
    if (record != 0) {
      // A record too short for even one entry reads without error but yields nothing, and is
      // reported like a damaged one.
      found = ReadProgressionRecord(static_cast<const uint8_t*>(TbHandleDeref(record)), size_t(TbHandleSize(record)), entries) &&
              !entries->empty();
      if (!found) ReportFileError(GetPreferencesFileSpec(), kErrRecordBadSize);
      TbResourceRelease(record);
    }
  }
  TbResourceFileUse(before);
  return found;
}

}  // namespace

// Entries have a fixed size: a big-endian root, a name with its length byte in front, and a
// big-endian float for the bars. Leftover bytes shorter than an entry are ignored. On false,
// `entries` may hold those read before the bad one, so the caller must not use it.
bool ReadProgressionRecord(const uint8_t* bytes, size_t size, std::vector<ProgressionEntry>* entries) {
  entries->clear();
  for (size_t at = 0; at + kProgressionEntryBytes <= size; at += kProgressionEntryBytes) {
    const uint8_t* p = bytes + at;
    const uint8_t length = p[kProgressionNameOffset];
    // Checked before the name is viewed, so that a bad length cannot reach past the name's room.
    if (length > kProgressionNameRoom) return false;
    const int32_t bits = ReadBigEndian32(p + kProgressionBarsOffset);
    float bars = 0;
    // The value now has the machine's byte order; copying the bits reads them as a float without
    // converting the number.
    std::memcpy(&bars, &bits, sizeof bars);
    entries->push_back(EntryOf(ReadBigEndian32(p),
                               std::string_view(reinterpret_cast<const char*>(p + kProgressionNameOffset + 1), length), bars));
  }
  return true;
}

// An `end` not after `start` means no end: the list is written once and the selection is stretched
// over it. Otherwise the list repeats until `end`, and its last marker may sound past it. Returns
// kErrParam when no entry was long enough to place.
OSErr WriteProgressionMarkers(const std::vector<ProgressionEntry>& entries, uint8_t keyByte, int32_t start,
                              int32_t end) {
  if (gCurrentSection->markerList == 0) {
    const OSErr err = CreateMarkerList();
    if (err != noErr) return err;
  }
  const int32_t tonic = KeyTonicFromSignature(keyByte);
  const uint8_t keyInForce = gKeyByte;
  int32_t tick = std::max(1, start);
  bool moved = false;
  OSErr status = noErr;
  // Pass after pass over the list until the end; a pass that moves the
  // time on no further ends it (only entries too short to sound).
  for (bool again = true; again && status == noErr;) {
    again = false;
    for (size_t i = 0; i < entries.size() && status == noErr && tick < kLastTick && !(end > start && tick >= end); ++i) {
      const ProgressionEntry& entry = entries[i];
      // Read again for each entry, since the meter, and with it the bar's length, can change along
      // the way.
      GetCurrentConductorStateAt(tick);
      const int32_t bar =
          gConductorState.clocksPerBar > 0 ? gConductorState.clocksPerBar : kQuartersPerWhole * gClocksPerQuarter;
      const double span = double(entry.bars) * bar;
      // Half a bar of 1920 clocks advances 960. The clamp comes before the conversion because a
      // double outside the integer's range has no defined result; an infinite or undefined span
      // counts as 0.
      const int32_t advance = std::isfinite(span) ? int32_t(std::clamp<double>(std::round(span), 0, kLastTick)) : 0;
      // Entries under half a clock round to 0 and are skipped without a marker.
      if (advance < 1) continue;
      // FormatNoteLetter spells by gKeyByte, so the progression's key is lent to it for this one
      // call and the key in force is put back before the marker is parsed and inserted. With tonic
      // 7 and root 10 the class is 17 - 12 = 5.
      gKeyByte = keyByte;
      Str255 root;
      FormatNoteLetter(root, int16_t(PitchClassOf(tonic + entry.root)), kSpellByKey);
      gKeyByte = keyInForce;
      Marker t{};
      t.time = tick;
      t.kind = kMarkerKindMarker;
      PascalFromString(StringFromPascal(root) + entry.name, t.name);
      ChordSymbol symbol;
      // A name that does not parse still gets its marker, with the chord word left at zero.
      if (ParseChordSymbol(StringFromPascal(t.name), &symbol) != ChordSymbolResult::kNotAChordSymbol) t.chord = symbol.chordWord;
      status = InsertMarker(&t, nullptr, -1);
      // Added in 64 bits and capped at the last tick, where the loop stops.
      tick = int32_t(std::min<int64_t>(int64_t(tick) + advance, kLastTick));
      moved = again = true;
    }
    again = again && end > start && tick < end;
  }
  if (status == noErr && !moved) return kErrParam;
  if (status == noErr) {
    gSelectionStartTick = start;
    gSelectionEndTick = end > start ? end : tick;
  }
  // Reached after a failed insertion too, as markers placed before it are already in the list.
  gDocumentDirty = 1;
  RefreshMarkerViews();
  return status;
}

std::string RandomChordNameOfTable() {
  // The preferences file's chord tables, the user's own among them.
  if (gPrefsResFile >= 0) {
    InPrefsFile prefs;
    const int16_t count = TbResourceCountInCurrent(gChordChooser.resourceType);
    if (count > 0) {
      const Handle h = TbResourceGetIndexedInCurrent(gChordChooser.resourceType, int16_t(RandomBelow(uint16_t(count)) + 1));
      if (h != 0) {
        int16_t id = 0;
        ResType type = 0;
        Str255 name{};
        TbResourceInfoGet(h, &id, &type, name);
        TbResourceRelease(h);
        return id == kChordTriad ? std::string() : StringFromPascal(name);
      }
    }
  }
  // Reached when the preferences file is not open, holds no chord table or did not yield the one
  // drawn.
  int32_t count = 0;
  const NamedIntervalTable* tables = BuiltInChordTables(&count);
  const NamedIntervalTable& table = tables[RandomBelow(uint16_t(count))];
  // The triad's symbol is the bare root.
  return table.id == kChordTriad ? std::string() : std::string(table.name);
}

// Adds chords until their lengths reach `bars`; the last may overshoot. Modes 0 and 1 step through
// the scale's degrees, 2 moves mostly by semitones, 3 and 4 draw from kRockRoots and the rest from
// kBluesRoots. Root, degree and direction carry over when the mode changes.
OSErr RandomChordProgression(float bars) {
  const int32_t start = gSelectionStartTick, end = gSelectionEndTick;
  GetCurrentConductorStateAt(std::max(1, start));
  // Used as a divisor here and in DrawChordLengths, so it must not be zero.
  const int32_t beatsPerBar = std::max(1, gConductorState.beatsPerBar);
  const std::vector<int32_t> lengths = DrawChordLengths(beatsPerBar);
  int32_t mode = RandomBelow(kModes);
  int32_t direction = NextRandomBit() != 0 ? 1 : -1;
  int32_t step = -1;  // the diatonic step, drawn when needed
  int32_t degree = 0, root = 0;
  std::vector<ProgressionEntry> entries;
  float total = 0;
  for (size_t k = 0; total < bars; ++k) {
    if (RandomChance1in8()) direction = -direction;
    // One roll per chord serves both the unusual choices below and the change of mode after it.
    const int32_t r = RandomBelow(100);
    std::string type;
    switch (mode) {
      case 0:
      case 1:
        if (r > 92) {
          int32_t drawn = RandomBelow(kDegreeCount);
          for (int32_t i = 0; i < kMostRedraws && drawn == degree; ++i) drawn = RandomBelow(kDegreeCount);
          degree = drawn;
        } else if (k > 0) {
          if (step < 0 || step >= kDegreeCount) step = RandomBelow(kLargestDegreeStep);
          // The second addition and remainder bring a negative result back into range: degree 0,
          // direction -1 and step 10 give -3, then 4, the dominant seventh.
          degree = ((degree + direction * step) % kDegreeCount + kDegreeCount) % kDegreeCount;
        } else {
          degree = 0;
        }
        root = kMajorDegrees[degree];
        type = kDiatonicTypes[degree];
        break;
      case 2: {
        int32_t s = RandomBelow(kSemitoneStepDraw);
        if (s >= kSemitonesPerOctave) s = 1;
        root = PitchClassOf(root + direction * s);
        // A root outside the major scale leads onward: a seventh going up, a diminished seventh
        // going down. From root 0, one up gives 1 with "7", while one down gives 11, a scale tone
        // that takes "m7b5".
        if (!IsMajorScaleRoot(root)) {
          type = direction < 0 ? "Dim7" : "7";
        } else {
          degree = int32_t(std::find(std::begin(kMajorDegrees), std::end(kMajorDegrees), root) - std::begin(kMajorDegrees));
          type = kDiatonicTypes[degree];
          if (r < 20) type = RandomChordNameOfTable();
        }
        break;
      }
      case 3:
      case 4:
        // The starting root of 0 counts as the last one, so a progression opening here tends to
        // begin off the tonic.
        root = DrawDifferent(root, kRockRoots, int32_t(std::size(kRockRoots)));
        if (r > 90) {
          type = RandomChordNameOfTable();
        } else if (mode == 4 && (root == 0 || root == 5)) {
          type = "m";
        } else if (mode == 4 && root == kDominant) {
          // Mode 3 matches none of these cases and leaves the type empty, which is the plain major
          // triad.
          type = kDominantOrMinor[RandomBelow(4)];
        }
        break;
      default:
        root = kBluesRoots[RandomBelow(uint16_t(std::size(kBluesRoots)))];
        if (r >= 91) {
          type = RandomChordNameOfTable();
        } else if (mode == 5) {
          type = kDominantOrMinor[RandomBelow(4)];
        } else {
          type = NextRandomBit() != 0 ? "9" : "7";
        }
        break;
    }
    // The drawn lengths are used in turn, over and over, however many chords are needed.
    const float length = float(lengths[k % lengths.size()]) / float(beatsPerBar);
    entries.push_back(EntryOf(root, type, length));
    total += length;
    // Three rolls in a hundred draw a mode, perhaps the same one; resetting the step makes modes 0
    // and 1 draw a fresh one.
    if (r > 96) {
      mode = RandomBelow(kModes);
      step = -1;
    }
  }
  if (entries.empty()) return noErr;
  return WriteProgressionMarkers(entries, KeyInForceAt(start), start, end);
}

bool GenerateChordMarkers(float bars) {
  // Written this way round so that a NaN is refused as well.
  if (!(bars > 0)) return false;
  bool written = false;
  // The lambda captures nothing, so its input and result pass through these statics. sWritten
  // points at a local and is cleared before returning; `written` stays false if the lambda does
  // not run.
  static float sBars = 0;
  static bool* sWritten = nullptr;
  sBars = bars;
  sWritten = &written;
  RunUndoable([] {
    SetUndoKindMarkerEdit();
    // Only a section with at most one track and no note in the current one gets a new tempo and
    // key; otherwise those already set are kept.
    if (gCurrentSection->trackCount <= 1 && !CurrentTrackHasNote()) {
      const int32_t tempo = kTempoFloor + RandomBelow(kTempoSpan);
      // While the song plays the clock holds a place in the conductor list
      // and the tempo in force: it seeks its place again from the first
      // tick and takes up the new tempo (the key reaches it when set).
      BeginConductorEdit();
      gCurrentSection->defaultTempo = uint16_t(tempo);
      SetTempoAt(kFirstConductorTick, tempo);
      // Loads the state at the first tick so that only its key is changed; SetKeySignatureAt is
      // given just the tick and takes the key from gConductorState.
      GetCurrentConductorStateAt(kFirstConductorTick);
      gConductorState.key = KeySignatureFromPitchClass(RandomBelow(kSemitonesPerOctave));
      SetKeySignatureAt(kFirstConductorTick);
      EndConductorEdit(kFirstConductorTick);
      ApplyTempoAtPlayPosition();
    }
    std::vector<ProgressionEntry> stored;
    OSErr status = noErr;
    // The coin is tossed first, so the preferences file is read only half the time; with nothing
    // usable there, a random progression is made instead.
    if (NextRandomBit() != 0 && DrawStoredProgression(&stored)) {
      const int32_t start = gSelectionStartTick;
      // The key is looked up only now, so that one set just above is used for the spelling.
      status = WriteProgressionMarkers(stored, KeyInForceAt(start), start, gSelectionEndTick);
    } else {
      status = RandomChordProgression(sBars);
    }
    *sWritten = status == noErr;
  });
  sWritten = nullptr;
  return written;
}
