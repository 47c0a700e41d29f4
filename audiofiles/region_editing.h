// Editing a channel's region table: opening gaps, cutting ranges out or
// blanking them, pasting and placing tables of regions on the current
// track. Every edit leaves the table tiling the timeline from frame 0,
// merged and marked (the rules of model/audio_records.h), and the frames
// after the range where they were unless the edit removes or inserts time.
// A failure (memory) leaves the table as it was. User-interface thread
// only: the engine plays copies of the tables.
#pragma once
#include <cstdint>
#include <vector>

#include "model/audio_records.h"
#include "model/position_record.h"
#include "platform/types.h"

// The records of the frames [from, to) of the list (to at most its end),
// the records at either edge cut there.
std::vector<AudioRegion> RecordsOfSpan(const std::vector<AudioRegion>& records, int64_t from, int64_t to);
// Opens a gap of end - at frames at frame `at` of the table, the record
// there cut in two; 0 and nothing inserted when `at` lies at or past the
// table's end. The table is not merged.
OSErr InsertGapInRegions(Handle table, int64_t at, int64_t end);
// InsertGapInRegions on the channel's table, then merged (empty records
// dropped); the overview gets the blank tick span [tickA, tickB).
OSErr InsertTimeInChannelAudio(Handle channel, int32_t tickA, int32_t tickB, int64_t at, int64_t end);
// Removes (*mode != 0) or blanks (*mode 0: a gap of the same length)
// frames [start, end) of the table, the records at its edges cut; a range
// past the table's end is cut to it. A start at or past the end changes
// nothing and sets *mode to 1. -50 for a reversed range. The table is not
// merged.
OSErr CutRegionRange(Handle table, int16_t* mode, int64_t start, int64_t end);
// Moves the frames [start, end) of the table by `shift` frames: they land
// in place of the frames there, silence fills where they were, and every
// other frame keeps its place; the frames that would land before frame 0
// are lost, and a table ends no earlier than the moved frames. Nothing
// happens when start lies at or past the table's end. The table is not
// merged.
OSErr MoveRegionRange(Handle table, int64_t start, int64_t end, int64_t shift);
// CutRegionRange on the channel's table (mode 0 blanks), the table merged
// (an empty table kept while the engine plays the channel) and the
// overview of the tick span [tickA, tickB) deleted or built again; the
// document is marked changed and errors are reported as well as returned.
// The audio data itself is never released here: releaseWhole is kept for
// the callers' sake.
OSErr DeleteChannelAudioRange(Handle channel, int32_t tickA, int32_t tickB, int64_t start, int64_t end, int16_t mode,
                              bool releaseWhole);
// Replaces (or with mix, mixes) frames [start, end) of the channel's table
// with the source records [first, sourceEnd): they are cut at end - start
// frames or made up to it with silence, and a start past the table's end is
// reached through a gap. Their pending file references enter the audio
// file table (open: entry flag 0x0040) and the source's records name the
// entries afterwards. Mixing silence changes nothing.
OSErr PasteRegionsIntoChannel(Handle channel, int32_t first, int32_t sourceEnd, void* mixContext, Handle source,
                              bool mix, int64_t start, int64_t end, bool open);
// Puts the source table on the current track: with a lead gap, the source
// first gets that many frames of silence at its start; then its frames
// [start, end) replace the track's, but never more than the source holds,
// so audio after the source's end stays. The overview from the tick on is
// built again and the track's end recomputed. -50 without a source or audio
// data.
OSErr PlaceRegionsIntoTrack(Handle source, int32_t tick, bool mix, int64_t leadGap, int64_t start, int64_t end,
                            float rate);
// PlaceRegionsIntoTrack at the position (its frame when its rate is above
// 0, else its tick's), up to the end tick; -50 when the position's tick
// lies after the end tick.
OSErr PlaceRegionsAtPosition(Handle source, const PositionRecord* position, int32_t endTick, bool mix, float rate);
// The frames a region table spans, its trailing silence included; 0 for
// none.
int64_t RegionTableFrames(Handle table);
// A copy of the channel (CloneAudioChannelData, no routing) whose table
// holds the frames [start, end) of the channel's table from frame 0, made up
// to end - start frames with silence: what the clipboard keeps of a track's
// audio. The copied records name the document's file entries and own no
// file reference. *copy is 0 when the channel has no table or the range is
// empty; -108 when memory runs short (nothing made).
OSErr CopyChannelAudioRange(Handle channel, int64_t start, int64_t end, Handle* copy);
// Pastes the clipboard channel's frames [clipStart, clipEnd) at the edit
// selection's start (its frame at the clipboard's rate) into the current
// track's audio: they replace as many frames there, or with replace false
// are mixed into them as the PasteMixOptions that mixContext points to say.
// A track without audio first takes the clipboard's rate and format (and
// gets audio data when it has none); the overview of the pasted ticks is
// built again and the track's end recomputed. The clipboard's table is
// left as it is. -108 when no audio data can be made, kMsgAudioFormatMismatch
// for audio of another rate or format.
OSErr PasteClipboardAudio(void* mixContext, bool replace, int64_t clipStart, int64_t clipEnd,
                          Handle clipboardChannel);
// What a mix does besides adding the pasted audio to the audio there: a
// crossfade (the audio there fading out while the pasted audio fades in,
// over the pasted frames) or the modulate mode (the pasted audio scaled by
// the logarithm of the audio there, and muted where that changes sign).
struct PasteMixOptions {
  bool crossfade = false;
  bool modulate = false;
};
// The crossfade's curves (mirrored: 1 - (1 - m)^k, else m^k along the
// straight line m) and exponents, kept between uses.
struct CrossfadeSettings {
  bool fadeOutMirrored = false;
  bool fadeInMirrored = false;
  double fadeOutExponent = 1.0;
  double fadeInExponent = 1.0;
};
extern CrossfadeSettings gCrossfadeSettings;
// Mixes the source records [first, sourceEnd) (their files entered in the
// audio file table) into frames [start, end) of the channel's audio, as
// the PasteMixOptions that mixContext points to say (none: a plain sum),
// into a new file: *mixed becomes a table of the result, as long as the
// shorter of the range and the source (0 when that is empty). Sums are held
// inside full scale. The new file is the current track's: named after it.
// On an error no file is left and *mixed is 0; kMsgAudioFormatMismatch for
// a source of another frame size.
OSErr MixRegionsIntoChannel(Handle channel, void* mixContext, Handle source, int32_t first, int32_t sourceEnd,
                       int64_t start, int64_t end, Handle* mixed);
// Cuts the engine's playback copy of a table for the song's end tick and
// the loop range [loopStart, loopEnd) and writes its loop links (with
// loop, the song repeats from its start); the two records may be moved to
// the frames they fall on. Errors are shown as well as returned.
OSErr PrepareRegionLoops(Handle table, PositionRecord* loopStart, PositionRecord* loopEnd, int32_t endTick,
                         bool loop);
