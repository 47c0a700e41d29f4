// What each row of the tracks window's bars area shows of its track. Low
// rows draw a summary built once per change: horizontal spans in pixels, one
// colour per kind of event, merged so that a dense controller stream is one
// span and a long track stays cheap to redraw. Taller rows draw miniature
// notes straight from the events; audio tracks show their regions.
// User-interface thread only.
#pragma once
#include <cstdint>

#include "platform/types.h"

// The summary block of a track (Track::eventSummary): a 32-bit used size
// (the offset of the last entry; 0 with none) and spare bytes up to the
// first entry at kSummaryHeaderSize; entries follow in the order of the
// events. A finished block is exactly used size + one entry long.
#pragma pack(push, 1)
struct TrackSummaryEntry {
  int32_t start;  // pixels from tick 0 at the zoom it was built with
  int32_t end;
  uint8_t kind;   // kSummaryKind...
  uint8_t spare;
};
#pragma pack(pop)
static_assert(sizeof(TrackSummaryEntry) == 10);
constexpr int32_t kSummaryHeaderSize = 10;
constexpr int32_t kSummaryKindCount = 4;
constexpr uint8_t kSummaryKindNote = 0;
constexpr uint8_t kSummaryKindSubsection = 1;
constexpr uint8_t kSummaryKindSysex = 2;
constexpr uint8_t kSummaryKindOther = 3;  // controller, program, aftertouch, bend
// Rows lower than this draw the summary; from it on, the miniature notes.
constexpr int16_t kNoteOverviewRowHeight = 15;

// Rebuilds the current track's summary (a per-track callback; data unused).
// A failed allocation leaves the track without one and stops the walk in
// progress (gWalkAbort). A record that breaks the event list is reported,
// and the list is cut before it (the song then counts as changed); records
// of kinds the overview does not show are passed over.
void BuildTrackEventSummary();
void DisposeTrackSummary();
// Every track of the current section: after a document is read, and before
// every summary is built again.
void DisposeAllTrackSummaries();
void RebuildAllTrackSummaries();
// Adds the span of the ticks to the summary being built; a memory error
// when the block could not grow, kErrParam outside a build.
OSErr AddSummarySpan(int32_t startTick, int32_t endTick, uint8_t kind);

// The current track's row of the bars area, drawn only where the port's
// update region needs it: the summary view below kNoteOverviewRowHeight,
// else the miniature notes; DrawAudioRegions draws an audio track's regions
// over the visible ticks into the row.
void DrawTrackOverviewSummary();
void DrawTrackOverviewNotes();
void DrawAudioRegions();
