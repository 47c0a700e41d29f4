// The event filter of the editors and the selection bits of event records:
// which kinds (and controllers) a window shows, selecting one event, and
// selecting the events of a track inside the edit range.
#pragma once
#include <cstdint>

#include "model/track_event.h"

extern uint16_t gEventFilterMask;    // one bit per filter class
extern uint8_t gControllerFilter[16];  // one bit per controller number
extern const int8_t kEventFilterClass[16];  // by kind nibble, -1 never shown
// The selected pitch range that note selections widen.
extern int32_t gSelectedPitchMin;
extern int32_t gSelectedPitchMax;

// An event test of a selection walk, applied to gCurrentEvent.
using EventTest = bool (*)();

bool IsEventShownByFilter(const TrackEvent* e);
bool IsCurrentEventShownByFilter();
void DeselectTrackEvents();
bool IsPlainSelected();

constexpr uint32_t kSelectDeselect = 0x01;
constexpr uint32_t kSelectSelect = 0x02;
constexpr uint32_t kSelectDrumRows = 0x04;
constexpr uint32_t kSelectNoteSpan = 0x08;
// 0 unchanged, 1 deselected, 2 selected.
int32_t ApplyEventSelection(int32_t eventTime, uint32_t flags);
void ExtendRangeToCurrentEvent(int32_t tick, bool useDrumRows);
void RangeFromSelectedEvents();
// 1 accept, 0 reject, -1 stop.
int32_t TestEventInRange(EventTest test);
void SelectFilteredEvents(bool toggle);
