// A track's events of a time range as a Standard MIDI File, for a selection
// dragged out of the program onto the desktop. User-interface thread only.
#pragma once
#include <cstdint>
#include <vector>

struct Section;
struct Track;

// A one-track file (format 0) at the song's resolution: the tempo and meter
// in force at `start`, those that change inside the range, and the track's
// channel events and System Exclusive messages from `start` up to `end`,
// each at its tick less `start`. A note is cut at the range's end; notes
// that begin before the range and subsection events are left out. Empty
// when the range is empty or the track's list is damaged.
std::vector<uint8_t> TrackRangeAsMidiFile(const Section* section, const Track* track, int32_t start, int32_t end);
