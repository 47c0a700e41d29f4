// A section's markers: named points in time (plain marks, lyric syllables,
// copyright lines, lead generator track marks with chord and generator
// settings). One relocatable block per section (the section header's marker
// list): a 32-bit count, the markers packed in time order, each on an even
// offset, then a terminating entry whose time is 0x7FFFFFFF. The same bytes
// are stored big-endian in song documents.
//
// A marker has a short form (kind 0, only from older documents) and a full
// form (kinds 1 to 4); the kind byte tells them apart and the size of each is
// its fixed part plus its name, rounded up to an even size.
//
// Every walk is bounded by the block: a count that names more markers than
// the block holds, or a marker whose fields or name run past it, is a
// damaged list. Reads then see only the markers before the damage, and
// changes are refused with kErrRecordBadSize, leaving the list as it was.
// Addresses of markers stay valid only until the list next changes size.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/record_fields.h"
#include "platform/types.h"

constexpr int32_t kMarkerEndTime = 0x7FFFFFFF;
constexpr int32_t kMarkerListHeaderSize = 4;
// Every entry, the terminator included, opens with its 32-bit time.
constexpr int32_t kMarkerTimeSize = 4;
constexpr int32_t kEmptyMarkerListSize = 42;
constexpr int32_t kShortMarkerFixedSize = 6;
constexpr int32_t kFullMarkerFixedSize = 37;

// Kinds.
constexpr uint8_t kMarkerKindShort = 0;
constexpr uint8_t kMarkerKindMarker = 1;
constexpr uint8_t kMarkerKindLyric = 2;
constexpr uint8_t kMarkerKindCopyright = 3;
constexpr uint8_t kMarkerKindLeadTrack = 4;
// Flags of the full form.
constexpr uint8_t kMarkerLocked = 0x01;
constexpr uint8_t kMarkerTrackSync = 0x10;
constexpr uint8_t kMarkerDensityOn = 0x20;
constexpr uint8_t kMarkerUseMotif = 0x40;
constexpr uint8_t kMarkerSelected = 0x80;
constexpr uint8_t kMarkerAlgorithmTrackSync = 6;

// A marker's chord word: the key byte of the chord root's major key in the
// high byte, bit 15 set when it was named under the minor scale, the chord
// table id in the low byte.
constexpr uint16_t kChordWordMinorScale = 0x8000;
constexpr int32_t kChordWordKeyShift = 8;
constexpr uint16_t kChordWordTypeMask = 0x00FF;

#pragma pack(push, 1)
// The full form; a full-size template (the name may hold 255 characters).
struct Marker {
  int32_t time;         // 0: tick
  uint8_t kind;         // 4: 1 marker, 2 lyric, 3 copyright, 4 lead generator track
  uint8_t flags;        // 5
  int32_t realTime;     // 6: subframes
  uint16_t chord;       // 10: root key in the high byte, chord number in the low
  uint16_t length;      // 12: ticks
  uint8_t leadKey;      // 14: low nibble
  uint8_t density;      // 15: percent
  uint16_t leadScale;   // 16: 0 none
  uint8_t leadTrack;    // 18: track number + 1, 0 none
  uint8_t turnaround;   // 19
  uint8_t algorithm;    // 20
  uint8_t forTrack;     // 21: kind 4, track number + 1, 0 none
  uint16_t chordScale;  // 22
  uint16_t options;     // 24: bit 0 transpose to chord
  uint8_t zero[10];     // 26
  uint8_t name[256];    // 36: length-prefixed
};

// The short form: time, kind 0 and the name at offset 5.
struct ShortMarker {
  int32_t time;
  uint8_t kind;
  uint8_t name[256];
};
#pragma pack(pop)

static_assert(sizeof(Marker) == 292);
static_assert(offsetof(Marker, kind) == 4);
static_assert(offsetof(Marker, flags) == 5);
static_assert(offsetof(Marker, realTime) == 6);
static_assert(offsetof(Marker, chord) == 10);
static_assert(offsetof(Marker, length) == 12);
static_assert(offsetof(Marker, leadKey) == 14);
static_assert(offsetof(Marker, density) == 15);
static_assert(offsetof(Marker, leadScale) == 16);
static_assert(offsetof(Marker, leadTrack) == 18);
static_assert(offsetof(Marker, turnaround) == 19);
static_assert(offsetof(Marker, algorithm) == 20);
static_assert(offsetof(Marker, forTrack) == 21);
static_assert(offsetof(Marker, chordScale) == 22);
static_assert(offsetof(Marker, options) == 24);
static_assert(offsetof(Marker, name) == kFullMarkerFixedSize - 1);
static_assert(offsetof(ShortMarker, name) == kShortMarkerFixedSize - 1);

// The marker's length-prefixed name (at 5 for the short form, 36 otherwise).
const uint8_t* MarkerName(const Marker* marker);
// Fixed part plus name, rounded up to an even size.
int32_t MarkerSize(const Marker* marker);

// --- The current section's list -------------------------------------------
// The number of markers (only those before any damage); 0 without a list.
int32_t GetMarkerCount();
// Marker n (0-based); n = count gives the terminator; no list, or an n
// outside 0..count, gives a shared end record (time 0x7FFFFFFF, rest zero).
Marker* GetMarker(int32_t n);
// The marker after this one in the current list; the shared end record after
// the last marker of a damaged list or for an address outside the list.
Marker* NextMarker(const Marker* marker);
// For a locked full-form marker: its tick is recomputed from its real time
// and true returned; otherwise false.
bool IsMarkerTimeLocked(Marker* marker);
// Calls callback(data, marker) for each marker in order; the first non-zero
// result is returned, kErrRecordBadSize when damage stops the walk, else 0.
// A callback must not add or delete markers.
using MarkerCallback = int32_t (*)(void* data, Marker* marker);
int32_t ForEachMarker(MarkerCallback callback, void* data);
// A marker from the values, inserted by time; the short form (kind 0) keeps
// only time and name (never locked, no real time).
OSErr AddMarker(ConstStringPtr name, int32_t time, uint8_t kind, bool locked, int32_t realTime);
// With existing, the template replaces it in place; otherwise it is inserted
// before marker index, or, with index negative, after the last marker whose
// time is not greater. A full-form template with real time 0 gets it from
// its tick. 0, -50 without a list, kErrRecordBadSize for a damaged list or
// an existing marker that is not in it, or the memory status (shown with the
// memory alert; the list is unchanged).
OSErr InsertMarker(const Marker* markerTemplate, const Marker* existing, int32_t index);
OSErr DeleteMarker(const Marker* marker);
// Stable sort by time (adjacent exchanges; equal times keep their order).
OSErr SortMarkers();

// --- Times -------------------------------------------------------------------
// After a tempo or time-base change: locked markers follow their real time,
// the others get their real time from their tick.
void UpdateMarkerTimes(bool tempoChanged);
// Unlocked markers at or after start move by delta; with delta 0 or less,
// those before end are deleted (the range was removed). Then sorted.
void ShiftMarkersInRange(int32_t start, int32_t end, int32_t delta);
void ShiftMarkersInSelection(int32_t delta);
// Markers in the edit selection: time = start + (time - start) x factor, a
// full-form length x factor, both truncated toward zero.
void ScaleMarkerTimes(double factor);

// --- Selection and display -------------------------------------------------
// Index of the marker shown as current in the markers window; deleting
// markers before it moves it.
extern int32_t gMarkersCurrentRow;

void RefreshMarkerViews();
void DeleteSelectedMarkers();
// Widens start..end to cover each selected marker, time to time + length.
void GetMarkerRangeOfSelected(int32_t* start, int32_t* end);
// Index of the first selected marker among the first count, or -1.
int32_t FirstSelectedMarker(int32_t count);
// "index + 1) name" for kinds 0 and 1, the name alone for others; in
// gPascalScratch, which is returned.
StringPtr GetMarkerLabel(int32_t index, const Marker* marker);

// --- Documents -------------------------------------------------------------
// Every field of the full and the short form as documents store them (the
// options word in memory order).
extern const RecordLayout kMarkerLayout;
extern const RecordLayout kShortMarkerLayout;
// Converts a list block between memory and file byte order in place. The
// whole list is checked first: a damaged one is left as it was and gets
// kErrRecordBadSize.
OSErr SwapMarkerList(Handle list, bool toFile);
// Brings a list block read from a document of the open document's version
// to the current layout in memory order; *list may be replaced by a new
// block (the old one is then freed).
OSErr ConvertMarkerList(Handle* list);
// Lead generator track references of kinds 1 and 4 follow a renumbering.
struct TrackRenumberContext;
void FixMarkerTrackNumbers(const TrackRenumberContext* context);
