// The times of the Note Edit and Program dialogs as typed: a start as bar,
// beat and clock (from 1, 1, 0) and a duration as bars, beats and clocks
// (from 0). A decimal fraction of a bar or a beat is taken in the finer
// fields; each field is kept within its range.
// User-interface thread only.
#pragma once
#include <cstdint>

// The meter the fields count in.
struct NoteEditMeter {
  int32_t beatsPerBar;
  int32_t clocksPerBeat;
};
struct BarBeatClockFields {
  int32_t bar;
  int32_t beat;
  int32_t clock;
};

// The largest bar a start field takes, and the longest duration.
constexpr int32_t kNoteEditLastBar = 9999;
constexpr int32_t kNoteEditLongestDuration = 65535;

// A start typed into the three fields: a bar with a decimal point gives its
// fraction in beats and clocks (the other fields ignored), else a beat with
// one gives its fraction in clocks. Out-of-range fields are brought within
// bar 1..9999, beat 1..beats per bar, clock 0..clocks per beat and
// *clamped is set.
BarBeatClockFields ReadNoteEditStart(const char* bar, const char* beat, const char* clock, NoteEditMeter meter,
                                     bool* clamped);
// A duration typed into the three fields, by the same rule counted from 0,
// in clocks, at most `longest` (*clamped set when it was more, or a field
// out of its range).
int32_t ReadNoteEditDuration(const char* bars, const char* beats, const char* clocks, NoteEditMeter meter,
                             bool* clamped, int32_t longest = kNoteEditLongestDuration);
// The meter in force at the tick of the current section.
NoteEditMeter NoteEditMeterAt(int32_t tick);
// A duration as the three fields show it.
BarBeatClockFields NoteEditDurationFields(int32_t duration, NoteEditMeter meter);
