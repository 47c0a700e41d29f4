// Automation lists: relocatable blocks of 16-byte events sorted by time
// (unsigned), ended by a terminator. The mixer and the lanes edit them on
// the user-interface thread; the audio engine plays a private copy.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/types.h"

// What an event automates.
enum AutomationKind : uint8_t {
  kAutomationTerminatorKind = 0,  // the terminator; matches like volume and pan
  kAutomationVolume = 1,
  kAutomationPan = 2,
  kAutomationEffect = 3,  // a plug-in parameter: volume and pan form the effect id
  kAutomationSendVolume = 4,
  kAutomationSendPan = 5,
};

// In memory in the machine's order; documents store it big-endian
// (SwapAutomationList). Read as one 32-bit word at 8, volume is the low half
// and pan the high half, which is how the engine reads a pan event's level.
struct AutomationEvent {
  uint32_t time;   // frames at the owning channel's rate
  float value;     // plug-in parameters, 0.0 to 1.0
  uint16_t volume; // fader-law position
  uint16_t pan;    // 0 to 127, centre 64
  uint8_t kind;    // AutomationKind
  uint8_t flags;   // kAutomationEventOff
  uint16_t index;  // parameter index, or send number
};
static_assert(sizeof(AutomationEvent) == 16);
static_assert(offsetof(AutomationEvent, volume) == 8);
static_assert(offsetof(AutomationEvent, kind) == 12);
static_assert(offsetof(AutomationEvent, index) == 14);

// A plug-in parameter event names its instance by its position in the
// owner's rack: volume holds the low half, pan the high half.
inline uint32_t AutomationEffectPosition(const AutomationEvent& event) {
  return uint32_t(event.volume) | uint32_t(event.pan) << 16;
}
inline void SetAutomationEffectPosition(AutomationEvent* event, uint32_t position) {
  event->volume = uint16_t(position & 0xFFFF);
  event->pan = uint16_t(position >> 16);
}

// The flag the mixer shows as the event's selection and the engine reads as
// the event switched off.
constexpr uint8_t kAutomationEventOff = 0x01;

constexpr int32_t kAutomationEventSize = int32_t(sizeof(AutomationEvent));
constexpr int32_t kAutomationKindOffset = int32_t(offsetof(AutomationEvent, kind));
constexpr uint32_t kAutomationEnd = 0xFFFFFFFF;
// Every walk stops at the first time at or above this: real times stay below 2^31.
constexpr uint32_t kAutomationScanLimit = 0x7FFFFFFF;

// The first record of the list whose time is at or after the position, by
// binary search over every whole record (the terminator included): a
// negative position gives the first record, one of 2^32 or more the end of
// the list (one past its last record). Null for a null or empty list.
AutomationEvent* SearchTimeIndex(Handle list, int64_t position);

// Opens a zeroed record in the list at the byte offset (below 0: just
// before the terminator), making the list (the terminator alone) when *list
// is null. With `record`, returns the new record and moves *offset past it;
// without, only makes the list. An offset that is not a record boundary
// before the terminator is -50 and changes nothing. The memory status (0
// or -108; the list is then as it was).
OSErr NewAutomationSlot(Handle* list, AutomationEvent** record, int32_t* offset);

// Whether two events automate the same thing: the same kind and, for a
// plug-in parameter, the same index and effect; for a send, the same send.
// Volume and pan (and the terminator's kind) always match their kind.
bool AutomationEventsMatch(const AutomationEvent& a, const AutomationEvent& b);
// Modes of InsertAutomationEvent.
constexpr int16_t kAutomationOverwrite = 0, kAutomationKeepExisting = 1;
// Puts the event into the list at its time, after the events of the same
// time: an event that matches it at that very time is overwritten instead
// (or, with kAutomationKeepExisting, kept, and the answer is -128). Makes
// the list when *list is null. 0, -128 or the memory status.
OSErr InsertAutomationEvent(Handle* list, const AutomationEvent& event, int16_t mode);

// An event with value 0.0 and no flags, put in with kAutomationOverwrite:
// the low 32 bits of the time are its time. 0 or the memory status.
OSErr AddAutomationPoint(Handle* list, uint16_t volume, int64_t time, uint16_t pan, uint8_t kind, uint16_t index);

// The last plug-in parameter event of the effect and index before the
// time, its value written to *value; when there is none, the list's first
// record, *value left as the caller set it (callers preset -1.0: no value
// before). Null for a null or empty list.
const AutomationEvent* FindLastEffectValueBefore(Handle list, uint32_t effect, uint16_t index, int64_t time,
                                                 float* value);

// Every time below the scan limit multiplied by newRate / oldRate (frames
// at one rate to frames at the other), rounded down.
void RescaleAutomationTimes(Handle list, double oldRate, double newRate);

// Takes out of the list every event that matches the key with a time in
// [start, end); the others keep their order. The list shrinks in place:
// never the list a playing node holds.
void CutAutomationRange(Handle list, int64_t start, int64_t end, const AutomationEvent& key);
// The same for every event in [start, end) that passes the filter
// (MatchesAutomationFilter with the mask and reference below).
void CutAutomationRange(Handle list, int64_t start, int64_t end, uint32_t mask, const AutomationEvent* reference);

// Time taken out of the list: every event, of any kind, with a time in
// [start, end) goes and every later one moves back by end - start. In
// place, like CutAutomationRange.
void CloseAutomationRange(Handle list, int64_t start, int64_t end);
// Time put into the list: every event at or after `from` moves to its time
// plus to - from, kept below the scan limit so the order stays. In place.
void ShiftAutomationFrom(Handle list, int64_t from, int64_t to);

// Sorts the events by time, events of equal time keeping their order (after
// a paste appended events out of order); the terminator stays last.
void SortAutomationList(Handle list);

// The controller of the editor's data lane: the lane's automation filters
// and the MIDI range commands' walk match it.
extern int32_t gLaneController;

// Filters over events, as a mask: bit k lets kind k through (kind 0, the
// terminator's, always passes). With kAutomationFilterLaneController an
// event's index must be gLaneController too; with kAutomationFilterSameTarget
// and a reference event, its target (volume and pan read as one word) must
// be the reference's.
constexpr uint32_t kAutomationFilterLaneController = 1u << 29;
constexpr uint32_t kAutomationFilterSameTarget = 1u << 30;
// Every kind, nothing else tested: what edits of a whole range use.
constexpr uint32_t kAutomationFilterAllKinds = 0x9FFFFFFEu;
// Every parameter of the reference's effect, whatever its index.
constexpr uint32_t kAutomationFilterEffectAllParameters = kAutomationFilterSameTarget | (1u << kAutomationEffect);
bool MatchesAutomationFilter(const AutomationEvent& event, uint32_t mask, const AutomationEvent* reference);
// Adds delta to the time of every event in [start, end) that passes the
// filter; a time is kept within [0, the scan limit), so an event moved
// before the start stays at 0 rather than leaving the list's reach. The
// order is the caller's to restore. In place.
void ShiftAutomationRange(Handle list, int64_t delta, int64_t start, int64_t end, uint32_t mask,
                          const AutomationEvent* reference);
