// MIDI chase: when play or recording starts in the middle of a song, the
// instruments are put into the state the song has reached there. For each
// destination (a send routine and a port) the last program, controller
// values, pitch bend, pressure and SysEx before the start are collected from
// every track and sent in time order before the clock starts.
// User-interface thread.
#pragma once
#include <cstddef>
#include <cstdint>

#include "model/output_channel.h"
#include "model/section.h"
#include "model/send_routines.h"
#include "model/track_event.h"
#include "platform/types.h"

// gChaseOptions (kept with the preferences).
extern uint16_t gChaseOptions;
constexpr uint16_t kChaseOn = 0x0001;
constexpr uint16_t kChaseAllPrograms = 0x0002;
constexpr uint16_t kChaseOnPlay = 0x0004;
constexpr uint16_t kChaseOnRecord = 0x0008;
constexpr uint16_t kChaseOptionsSet = 0x0010;
constexpr uint16_t kChasePolyPressure = 0x0400;
constexpr uint16_t kChaseControllers = 0x0800;
constexpr uint16_t kChasePrograms = 0x1000;
constexpr uint16_t kChaseChannelPressure = 0x2000;
constexpr uint16_t kChasePitchBend = 0x4000;
constexpr uint16_t kChaseSysex = 0x8000;
constexpr uint16_t kChaseTypeBits = 0xFC00;
// The SysEx delay (60ths of a second, 0..127) and the controller range whose
// controllers are chased in every instance when SysEx is chased.
extern uint16_t gChaseSysexDelay;
extern uint8_t gChaseControllerLow;
extern uint8_t gChaseControllerHigh;

// Chase modes.
constexpr int32_t kChaseModePlay = 1;   // play or record, by the options
constexpr int32_t kChaseModeForced = 2;

constexpr int32_t kChaseEndOpen = 0x7FFFFFFF;
constexpr int32_t kChaseSlotDone = 0x7FFFFFFF;
constexpr int8_t kChaseNoData2 = -1;

#pragma pack(push, 1)
// One chased state: a channel message (data 2 negative: two bytes only) or
// a SysEx event of a track.
struct ChaseSlot {
  uint8_t status;
  uint8_t data1;
  int8_t data2;
  uint8_t spare;
  int32_t time;
  uint8_t event[8];  // the SysEx event (run time)
  uint8_t track[8];  // its track (run time)
};
// One destination of the chase list; its slots live in their own block.
struct ChaseListEntry {
  uint32_t routine;  // send routine id, 0 ends the list
  Handle slots;
  uint16_t deviceType;
  uint16_t port;
};
#pragma pack(pop)
static_assert(sizeof(ChaseSlot) == 24);
static_assert(offsetof(ChaseSlot, time) == 4);
static_assert(sizeof(ChaseListEntry) == 12);

extern Handle gChaseList;    // ChaseListEntry records, ended by routine 0
extern int32_t gChaseEndTick;     // events at or after it are not chased
extern int32_t gChaseTimeOffset;  // added to event times (a subsection's)

// A slot finder: the slot that takes the event, or null.
using ChaseSlotFinder = ChaseSlot* (*)(ChaseListEntry* entry, uint8_t status, uint8_t data1);

// The whole chase: sends every collected destination, waits `delay`
// platform ticks when something was sent.
void ChaseToPosition(int32_t delay, bool resetFirst);
// Collects the current track's state before tick (mode 1 play or record,
// 2 forced); returns the first event at or after tick.
TrackEvent* ChaseTrack(int32_t tick, TrackEvent* events, int32_t mode);
TrackEvent* CollectChaseEvents(int32_t tick, TrackEvent* events, MidiSendRoutine routine,
                               int32_t deviceType, int32_t port, OutputChannel* output,
                               bool enabled, bool midiControl, int32_t mode);
TrackEvent* ScanTrackForChase(int32_t deviceType, int32_t port, int32_t tick, TrackEvent* events,
                              OutputChannel* output, int32_t channel, bool midiControl, int32_t mode);
void AddChaseEvent(int32_t deviceType, int32_t port, const TrackEvent* event, ChaseSlotFinder finder,
                   int32_t time, uint8_t status, int8_t data2, bool midiControl);
ChaseSlot* FindProgramSlot(ChaseListEntry* entry, uint8_t status, uint8_t data1);
ChaseSlot* FindControllerSlot(ChaseListEntry* entry, uint8_t status, uint8_t data1);
ChaseSlot* NewChaseSlot(ChaseListEntry* entry);
ChaseListEntry* NewChaseDestination(MidiSendRoutine routine, int32_t deviceType, int32_t port);
// The chase list's destinations in order, the entry of (device type, port)
// (made when missing), a SysEx slot of a track, and the list's end.
int32_t ChaseDestinationCount();
ChaseListEntry* ChaseDestinationAt(int32_t index);
ChaseListEntry* ChaseDestinationOf(MidiSendRoutine routine, int32_t deviceType, int32_t port);
ChaseSlot* AddSysexChaseSlot(int32_t deviceType, int32_t port, const TrackEvent* event, const Track* track,
                             int32_t time);
void DisposeChaseList();
// Sends one destination's slots in time order; returns how many were sent,
// -1 after a logic error of the list (shown).
int32_t SendChaseList(ChaseListEntry* entry);
void ResetOutputsForChase();
void SendMasterVolumeToOutputs(int32_t master);
// The destination index of the track: its own (useOutput false) or slot
// `index` of its output; false when there is none.
bool GetChaseDestination(const Track* track, bool useOutput, int32_t index, int32_t* portOut,
                         int32_t* deviceTypeOut, int32_t* outputIndexOut);

// The "MIDI Data Chasing" dialog's result: the options built from its items.
struct ChaseDialogValues {
  bool types[6];  // poly aftertouch, controllers, programs, aftertouch, pitch bend, SysEx
  bool allPrograms;
  bool onPlay;
  bool onRecord;
  int32_t sysexDelay;
  int32_t controllerLow;
  int32_t controllerHigh;
};
void ChaseOptionsFromDialog(const ChaseDialogValues* values);
void ChaseOptionsToDialog(ChaseDialogValues* values);
