// Quantizing: the starts ("attacks") and ends ("releases") of the events in
// the edit range moved onto a rhythmic grid, or onto the notes of a groove,
// by a strength, with swing and triplet recognition. The Options menu, the
// recording and the generator run it. User-interface thread only.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/status.h"
#include "platform/types.h"

struct QuantizeSettings {
  int32_t lengthIndex;    // the dialog's entry of the note-length table
  int32_t grid;           // grid step in ticks; 0: none
  int16_t swing;          // percent; 50 is straight
  uint16_t grooveTrack;   // the groove's track number (mode kQuantizeToTrackGroove)
  int16_t velocityAmount; // percent of the way velocities go toward the groove's
  int16_t strength;       // percent of the way a time goes toward its target
  int16_t durationAmount; // percent of the way durations go toward the groove's
  uint16_t grooveId;      // the library groove (mode kQuantizeToLibraryGroove)
  uint8_t mode;
  uint8_t flags;
  uint8_t triplets;
  uint8_t move;           // non-zero: a groove moves note times too
};

constexpr uint8_t kQuantizeToGrid = 0;
constexpr uint8_t kQuantizeToLibraryGroove = 1;
constexpr uint8_t kQuantizeToTrackGroove = 2;

constexpr uint8_t kQuantizeAttacks = 0x01;
constexpr uint8_t kQuantizeReleases = 0x02;
constexpr uint8_t kQuantizeLoopFromBar = 0x08;  // a looped groove starts on the range start's bar
constexpr uint8_t kQuantizeChords = 0x10;       // notes close together move as one group
constexpr uint8_t kQuantizeRecognizeTriplets = 0x01;

constexpr int16_t kFullStrength = 100;
constexpr int16_t kStraightSwing = 50;
// What the dialog takes (and a stored record may hold).
constexpr int32_t kMaxQuantizeStrength = 200;
constexpr int32_t kMaxQuantizeSwing = 100;
constexpr int32_t kMaxQuantizeGrid = 65535;

// The edit record the Options menu's dialog keeps, and the recording's,
// which the recording setup's "Input Quantize..." changes.
extern QuantizeSettings gEditQuantizeSettings;
extern QuantizeSettings gInputQuantizeSettings;
// Notes whose starts lie within this many ticks of a group's first note
// move as one chord.
extern int32_t gQuantizeChordWindow;
// A start quantized to the range end or later goes to the range start.
extern bool gQuantizeWrapsToRangeStart;

// How far the odd grid positions move: 0 at straight swing.
int32_t SwingOffsetOf(const QuantizeSettings& settings);
// The tick's target on the grid (with triplets and the next bar line as
// candidates), moved by the strength.
int32_t QuantizeTime(const QuantizeSettings& settings, int32_t tick, int32_t swingOffset);

// A groove: its notes in time order, each with the values the amounts move
// toward.
struct GrooveNote {
  int32_t time;
  int32_t velocity;
  int32_t duration;
};
// The notes of an event list (up to its end record or damage).
std::vector<GrooveNote> CollectGrooveNotes(Handle list);

// A groove of the library ('GRVE' resources, their events in 'TRKD'): its
// notes, its length (the end tick) and the clocks per quarter note it was
// made at.
struct LibraryGroove {
  std::vector<GrooveNote> notes;
  int32_t length = 0;
  int32_t clocksPerQuarter = 0;
};
constexpr ResType kGrooveType = FourCC("GRVE");
constexpr ResType kGrooveEventsType = FourCC("TRKD");
// Reads groove `id`, looked for in the preferences file before the
// program's resources. noErr; kErrResNotFound when there is no such groove;
// another status for a damaged one, already reported naming the file.
OSErr LoadGrooveSection(int16_t id, LibraryGroove* groove);
// Every time of the groove scaled to `clocksPerQuarter` as Scale Time scales
// from tick 1 (truncated, a duration at least 1), its end tick e becoming
// (e - 1) x ratio rounded, + 1.
void RescaleGrooveSection(LibraryGroove* groove, int32_t clocksPerQuarter);

// The current track's accepted events of the edit range moved onto the
// groove (looping with period length - 1 when `loop`); with a window, a note
// farther than half of it from its target stays and is marked instead
// (velocity 0, flagged). 1 when the groove holds no note, else 0.
int32_t GrooveQuantize(const QuantizeSettings& settings, bool loop, const std::vector<GrooveNote>& groove,
                       int32_t grooveLength, int32_t window);
// The current track's accepted events moved onto the notes of the track
// numbered settings.grooveTrack (looping when that track loops), times
// included. False when there is no such track or it holds no note.
bool QuantizeToTrackGroove(const QuantizeSettings& settings);
// The whole run for the current track, inside the caller's undo step: false
// when a groove gave nothing to quantize to (the message shows).
bool QuantizeTrack(QuantizeSettings* settings);
// Every selected track with events and the sections its subsection events
// play in the range.
void QuantizeSelectedTracks(QuantizeSettings* settings);
// The Options command: refused on an empty range; one undo step.
void RunQuantizeCommand(QuantizeSettings* settings);
void SetUndoKindQuantize();
