// The Options commands that rewrite the values of the events in the edit
// range of every selected track: Limit clamps them into a range, Velocity
// rewrites note velocities by one of five rules, Thin Data removes events
// too close to the previous one, Channel moves events to another channel.
// Their settings persist between uses. User-interface thread only.
#pragma once
#include <cstdint>

// ---- Limit ---------------------------------------------------------------
enum class LimitMode : uint8_t { kNoteOnVelocity = 0, kNoteOffVelocity = 1, kAftertouch = 2, kControllers = 3 };
struct LimitSettings {
  LimitMode mode = LimitMode::kNoteOnVelocity;
  int32_t low = 0;
  int32_t high = 127;
  int32_t controller = 7;  // the one controller of "Only"
};
extern LimitSettings gLimitSettings;
// Data filter bits shared by Limit and Thin Data.
extern uint8_t gDataFilterFlags;
constexpr uint8_t kDataFilterOnlyController = 0x02;  // only controller gLaneController

// ---- Velocity ------------------------------------------------------------
enum VelocityRule : uint8_t {
  kVelocitySet = 0,
  kVelocityAdd = 1,
  kVelocityScale = 2,
  kVelocityGradualValues = 3,
  kVelocityGradualPercent = 4,
};
constexpr uint8_t kVelocityRuleMask = 0x07;
constexpr uint8_t kVelocitySetsRandomMark = 0x10;  // also set the random-velocity mark
constexpr uint8_t kVelocityRandomMarkOn = 0x20;    // the mark's value
constexpr uint8_t kVelocityRelease = 0x40;         // release velocities, not attack
struct VelocitySettings {
  uint8_t flags = kVelocitySet;
  int32_t setValue = 100;
  int32_t addValue = 0;
  float scalePercent = 100.0f;
  int32_t gradualFrom = 0, gradualTo = 127;
  int32_t percentFrom = 100, percentTo = 100;
};
extern VelocitySettings gVelocitySettings;
// The random-velocity mark: bit 7 of a note's attack velocity byte.
constexpr uint8_t kRandomVelocityMark = 0x80;

// ---- Thin Data -----------------------------------------------------------
constexpr uint8_t kThinPitchBend = 0x01;
constexpr uint8_t kThinAftertouch = 0x02;
constexpr uint8_t kThinPolyAftertouch = 0x04;
constexpr uint8_t kThinControllers = 0x08;
constexpr uint8_t kThinByValue = 0x10;  // "Values closer than"
constexpr uint8_t kThinByTime = 0x20;   // "Times closer than"
// A time distance at or above this is stored as it and never thins.
constexpr int32_t kThinTimeLimit = 255;
struct ThinSettings {
  uint8_t kinds = kThinControllers | kThinByValue;
  uint8_t valueDistance = 2;  // 0..127, in data steps (pitch bend: of its top 7 bits)
  uint8_t timeDistance = 10;  // clocks, 0..255
  int32_t controller = 1;     // the one controller of "Only"
};
extern ThinSettings gThinSettings;

// ---- Channel -------------------------------------------------------------
extern int32_t gEditChannel;  // 0..15

// Byte v clamped to a MIDI data value.
int32_t ClampMidi7(int32_t v);

// The walkers on the current track, over the edit range; each is run by
// ForEachSelectedTrackWithEvents inside the command's undo step.
void LimitTrackValues(void*);
void ChangeTrackVelocities(void*);
void ThinTrackData(void*);
void SetTrackChannel(void*);

// The commands: one undo step over every selected track that has events,
// then the views redrawn. Nothing happens on an empty range.
void RunLimit();
void RunVelocity();
void RunThinData();
void RunChannel();
