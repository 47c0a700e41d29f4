// The records of a section's conductor list: the 10-byte ConductorEvent
// (time signature, tempo, key signature, master volume) and the
// ConductorState in force at a tick. A list is sorted by time and ends with a
// type-0 record at 0x7FFFFFFF; every walk stops at the first type-0 record,
// so that record must always lie inside the block (see conductor_list.h).
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/types.h"

constexpr uint8_t kConductorEnd = 0;
constexpr uint8_t kConductorTimeSignature = 1;
constexpr uint8_t kConductorTempo = 2;
constexpr uint8_t kConductorKeySignature = 3;
constexpr uint8_t kConductorMasterVolume = 4;
// Types from here on cannot occur in a sound list.
constexpr uint8_t kConductorFirstBadType = 5;

constexpr int32_t kConductorEventSize = 10;
constexpr int32_t kConductorEndTime = 0x7FFFFFFF;
// Beats per bar live in bits 0-6 of the flags byte of a time signature; bit 7
// is the edit commands' mark.
constexpr uint8_t kConductorBeatsMask = 0x7F;
constexpr uint8_t kConductorMarkBit = 0x80;

#pragma pack(push, 1)
struct ConductorEvent {
  uint8_t type;           // 0: kConductor...
  uint8_t flags;          // 1: beats per bar (type 1) and the mark bit
  int32_t time;           // 2: ticks from 1
  uint16_t value;         // 6: clocks per beat, tempo, key (first byte), volume
  uint16_t clocksPerBar;  // 8: type 1 only
};
// A key signature holds its key in the first byte of the value field, which
// the documents therefore store as bytes.
struct KeySignatureEvent {
  uint8_t type;  // kConductorKeySignature
  uint8_t flags;
  int32_t time;
  uint8_t key;
  uint8_t reserved7;
  uint16_t clocksPerBar;
};
#pragma pack(pop)
static_assert(sizeof(ConductorEvent) == kConductorEventSize);
static_assert(sizeof(KeySignatureEvent) == kConductorEventSize);
static_assert(offsetof(KeySignatureEvent, key) == offsetof(ConductorEvent, value));
static_assert(offsetof(ConductorEvent, time) == 2);
static_assert(offsetof(ConductorEvent, value) == 6);
static_assert(offsetof(ConductorEvent, clocksPerBar) == 8);

// The key is the first byte of the value field.
inline uint8_t ConductorKeyByte(const ConductorEvent* e) {
  return static_cast<uint8_t>(e->value & 0xFF);
}

// What is in force at a tick. In memory only.
struct ConductorState {
  int32_t beatsPerBar;
  int32_t clocksPerBeat;
  int32_t clocksPerBar;
  int16_t tempo;                 // tenths of BPM, as stored
  uint8_t key;
  int16_t masterVolume;          // 0..127
  ConductorEvent* volumeEvent;   // the master-volume event in force, null: outputs table
  int32_t editorValue;           // kept for the editors
  int16_t effectiveTempo;        // tempo after the tempo scale, 120..4500
};

// The program's shared conductor state.
extern ConductorState gConductorState;
