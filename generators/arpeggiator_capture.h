// Notes captured as the current arpeggiator's pattern: from the current
// track (CaptureSelectionIntoArp, generators/keyboard_window.h) or from a
// Standard MIDI File dropped on the Keyboard window.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/types.h"

// A note as the capture takes it, its start and length in the song's ticks.
struct CapturedNote {
  int32_t time, duration;
  uint8_t pitch, velocity;
};

// The notes become the current page of the current arpeggiator: steps of
// the shortest distance between their starts over the range rangeStart to
// rangeEnd (the notes' own span when rangeStart is negative), each step
// keeping its first note's pitch from the key's root, its duration in
// sixteenths of the step and the loudest velocity; with `drums` the
// pitches become the page's fixed pitches instead. 0 (nothing changes
// without notes), or kErrMemFull.
OSErr CaptureNotesIntoArp(std::vector<CapturedNote> notes, int32_t rangeStart, int32_t rangeEnd, bool drums);

// The notes of the first track of a Standard MIDI File's bytes that has
// any, read as an import reads them, in the song's ticks from 0; `drums`
// when all of them are on the drum channel (10). Every length is checked
// against the bytes there are: kMsgNotMidiFile for bytes that are no such
// file, kMsgMidiFileError for a file that claims more than it holds or
// holds a message no file may; the notes are then left empty.
OSErr ReadMidiFileNotes(const uint8_t* data, int32_t size, std::vector<CapturedNote>* notes, bool* drums);
// A Standard MIDI File dropped on the Keyboard window: read whole (a file
// past kMostCapturedFileBytes is refused as too large) and its notes
// captured. 0, or the status of what was refused, with nothing changed.
constexpr int32_t kMostCapturedFileBytes = 16 * 1024 * 1024;
OSErr CaptureMidiFileIntoArp(const FileSpec* spec);
