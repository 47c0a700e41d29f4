// Bounded walks and edits of one marker-list block, the shared ground of the
// current-section operations and of the document conversions. A list is
// sound when its count is not negative, every marker the count names fits
// in the block (fixed part, name and padding, with room left for the
// terminator's time), no marker before the count has the terminator's time,
// and the terminator follows.
#pragma once
#include <cstdint>

#include "model/markers.h"
#include "platform/types.h"

struct MarkerListScan {
  int32_t markers;    // markers that walk cleanly (all of them when sound)
  int32_t endOffset;  // offset just after them: the terminator when sound
  OSErr status;       // noErr, or kErrRecordBadSize for a damaged list
};

// Size of the marker at offset (fixed part, name, pad), or 0 when it does
// not fit before room for a terminator's time.
int32_t MarkerSizeInBlock(const uint8_t* block, int32_t size, int32_t offset);
// Scans a block whose count and times are big-endian when fileOrder is set;
// a terminator time of -1 is accepted with acceptOldEnd.
MarkerListScan ScanMarkerBlock(const uint8_t* block, int32_t size, bool fileOrder, bool acceptOldEnd);
MarkerListScan ScanMarkerList(Handle list);
// Offset of marker n (0..markers, n = markers giving the end offset) of a
// scanned list; -1 outside that range.
int32_t MarkerOffsetInList(Handle list, const MarkerListScan& scan, int32_t n);

// A new empty list: count 0, the terminator time and 34 zero bytes.
Handle NewMarkerList();
// InsertMarker on a given list (memory order); existingOffset -1 for none.
OSErr InsertMarkerInList(Handle list, const Marker* markerTemplate, int32_t existingOffset, int32_t index);
// Removes the marker at the offset of a sound list and decrements the count.
OSErr DeleteMarkerAt(Handle list, int32_t offset);
