// The fields of sections and tracks that playback reads and writes while the
// song plays, named once. Section: the next section of the chain (348; the
// chain, running subsections included, is linked through this one field),
// the conductor position (364), the run-time bits of the flags byte (17),
// the subsection countdown (34), base tick (210), end tick (344) and end
// marker (336, a double). Track: the play flags (16), the track flags (13),
// the state flags (59), the play tick (18), the next-event position (192),
// and the transpose (104), playback quantum (108) and velocity offset (110)
// that the tracks window edits. All are rebuilt when play is prepared.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "model/conductor_event.h"
#include "model/section.h"
#include "model/section_flags.h"
#include "model/track_event.h"

// Section flags byte (17), run-time bits.
constexpr uint8_t kChainSectionSounds = 0x01;
constexpr uint8_t kChainSectionFlushNotes = 0x02;
constexpr uint8_t kChainSectionLinked = 0x04;  // linked in as a running subsection
constexpr uint8_t kChainSectionReseekConductor = 0x08;
constexpr uint8_t kChainSectionConductorReseeked = 0x10;

// Track play flags (Track byte 16): kPlayCountOnly and the others of
// model/section_flags.h, which the edit brackets share.
// Track flags (Track byte 13): kTrackAudible, kTrackMultiOutput, kTrackLoops
// and kTrackFlushNotes of model/section_flags.h.
// Track state flags (Track byte 59).
constexpr uint8_t kTrackStateDrumFilter = 0x04;
constexpr uint8_t kTrackStateRepeatPass = 0x08;
// The user-interface thread reads the state flags while the clock marks a
// track's repeat pass in them: the clock's changes are atomic.
inline void SetTrackRepeatPass(Track* t, bool repeat) {
  if (repeat) {
    __atomic_fetch_or(&t->stateFlags, kTrackStateRepeatPass, __ATOMIC_RELAXED);
  } else {
    __atomic_fetch_and(&t->stateFlags, uint8_t(~kTrackStateRepeatPass), __ATOMIC_RELAXED);
  }
}

// Event flags read by playback.
constexpr uint8_t kEventNotSent = 0x02 | 0x80;
constexpr uint8_t kEventControllerFirstPassOnly = 0x04;
constexpr uint8_t kEventProgramFirstPassOnly = 0x08;

inline Section* ChainNext(const Section* s) {
  return static_cast<Section*>(LoadRunTimePointer(s->playChainNext));
}
inline void SetChainNext(Section* s, const Section* next) { StoreRunTimePointer(s->playChainNext, next); }
inline ConductorEvent* ChainConductorPosition(const Section* s) {
  return static_cast<ConductorEvent*>(LoadRunTimePointer(s->conductorPosition));
}
inline void SetChainConductorPosition(Section* s, const ConductorEvent* e) {
  StoreRunTimePointer(s->conductorPosition, e);
}
// A 32-bit field of a packed record, read and written by value (a plain
// reference to it could be misaligned).
class PackedInt32Field {
 public:
  explicit PackedInt32Field(uint8_t* at) : at_(at) {}
  operator int32_t() const {
    int32_t v;
    std::memcpy(&v, at_, sizeof v);
    return v;
  }
  PackedInt32Field& operator=(int32_t v) {
    std::memcpy(at_, &v, sizeof v);
    return *this;
  }

 private:
  uint8_t* at_;
};
inline PackedInt32Field SubsectionCountdown(Section* s) {
  return PackedInt32Field(reinterpret_cast<uint8_t*>(s) + offsetof(Section, subsectionCountdown));
}
inline PackedInt32Field SubsectionBaseTick(Section* s) {
  return PackedInt32Field(reinterpret_cast<uint8_t*>(s) + offsetof(Section, subsectionBaseTick));
}
// The base tick of a running subsection is the song tick before its own
// tick 1, whatever tick of the parent track started it (that track may loop,
// or the start may lie some bars into the subsection): a track of it that
// is sought again from the song tick finds its own tick as the song tick
// minus the base. From the song tick last played and the subsection's tick
// its tracks last played then.
inline int32_t SubsectionBaseTickFor(int64_t songTick, int64_t subsectionTick) {
  const int64_t base = songTick - subsectionTick;
  return int32_t(base < INT32_MIN ? INT32_MIN : base > INT32_MAX ? INT32_MAX : base);
}
inline int32_t SubsectionEndTick(const Section* s) { return s->subsectionEndTick; }
inline void SetSubsectionEndTick(Section* s, int32_t tick) { s->subsectionEndTick = tick; }
inline double SubsectionEndMarker(const Section* s) { return s->subsectionEndMarker; }
inline void SetSubsectionEndMarker(Section* s, double marker) { s->subsectionEndMarker = marker; }

inline TrackEvent* TrackPlayPosition(const Track* t) {
  return static_cast<TrackEvent*>(LoadRunTimePointer(t->playPointer));
}
inline void SetTrackPlayPosition(Track* t, const TrackEvent* e) { StoreRunTimePointer(t->playPointer, e); }

inline int16_t TrackTranspose(const Track* t) { return t->transpose; }
inline int16_t TrackPlaybackQuantum(const Track* t) { return t->playbackQuantum; }
inline int16_t TrackVelocityOffset(const Track* t) { return t->velocityOffset; }
inline void SetTrackTranspose(Track* t, int16_t v) { t->transpose = v; }
inline void SetTrackPlaybackQuantum(Track* t, int16_t v) { t->playbackQuantum = v; }
inline void SetTrackVelocityOffset(Track* t, int16_t v) { t->velocityOffset = v; }

// Whether a track only counts ticks this playback.
inline bool TrackOnlyCounts(const Track* t) { return (t->trackFlags & (kPlayCountOnly | kPlayCountOnlyToo)) != 0; }
