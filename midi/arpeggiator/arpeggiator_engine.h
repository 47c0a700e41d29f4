// The real-time arpeggiators: the notes held on the inputs that name an
// arpeggiator become the pattern of its current page, played on the MIDI
// clock thread once per tick. The input threads only mark notes held and
// released (atomics); the clock thread walks the pages, chooses the notes of
// each step and sends them with their note-offs queued. Nothing here
// allocates, waits or calls up into another layer on those threads.
//
// Timing: a pattern's steps follow one another by their lengths from the
// tick the pattern started, never from the tick the clock happens to run,
// so a clock that stalls and catches up plays the later steps at their own
// ticks. A page without Retrigger starts on the song's grid of its pattern
// length (counted from tick 1); with Retrigger it starts again at step 0
// whenever keys go down, once the retrigger delay has passed after the last
// of them.
#pragma once
#include <atomic>
#include <cstdint>

#include "midi/arpeggiator/arpeggiator_record.h"

struct ThruSettings;

// The page (high byte) and step (low byte) each arpeggiator played last,
// kArpNotPlaying while its pattern is at rest: the clock thread writes it,
// the Keyboard window marks that step.
constexpr uint16_t kArpNotPlaying = 0xFFFF;
constexpr int32_t kArpPlayingPageShift = 8;
extern std::atomic<uint16_t> gArpPlayingStep[kArpeggiatorCount];

// Clock thread, under the engine lock: one step of every arpeggiator that an
// input destination names (each once, however many inputs name it).
void ArpeggiatorTick();
// Every playing arpeggiator starts its pattern again from the tick (a jump
// of the transport).
void ResyncSourceStreams(int32_t tick);

// Asks the arpeggiator's pattern to start again at step 0: level 1 (keys
// went down) after the retrigger delay and only on a page with Retrigger,
// a higher level (the Keyboard window's changes) at the next tick on any
// page. A request raises a pending one's level. Any thread.
void RequestStreamService(int32_t arp, int32_t level);
// The retrigger delay: 30 ms in ticks at the tempo (1 to 255). Clock
// thread, or any thread while the song's resolution cannot change.
int32_t RetriggerDelayTicks();

// Input threads: a note of the destination's stream went down or up, or the
// pedal went up. The note hooks answer whether the note also goes thru.
bool StreamNoteOn(uint8_t stream, ThruSettings* settings, uint8_t pitch, uint8_t velocity);
bool StreamNoteOff(uint8_t stream, ThruSettings* settings, uint8_t pitch);
void StreamPedalUp(uint8_t stream, ThruSettings* settings);

// Makes `page` (0-31) the arpeggiator's current page, the page it starts
// from and the page its pattern passes on to: a pattern playing now takes
// it at the end of its page's pass. With `all` (accompaniment mode) every
// arpeggiator changes page, and those playing take it at the next bar.
// Missing pages are created with their defaults. User-interface thread;
// false when the arpeggiator or the page does not exist.
bool SwitchPatternPage(int32_t arp, int32_t page, bool all);
// Makes `page` the arpeggiator's current page. With `sync` every
// arpeggiator takes the page's sync part instead: at the next bar the even
// page of its pair becomes current, and at each end of the longest chain
// played from there the part moves on. A part begun at page 0, 8 or 16 goes
// on to the next even page once; one begun at page 6, 14 or 22 follows its
// chain until it comes back to that page, then ends its notes, lifts the
// pedal and goes on to page 2. User-interface thread.
void SelectArpeggiatorPage(int32_t page, int32_t arp, bool sync);
// The Keyboard window's "Real Time Arpeggiator On": the input streams run
// while it is on. Switching it forgets the held notes.
void SetRealTimeArpeggiatorOn(uint8_t on);
// The switch's "on": the streams start afresh (no note held) and take the
// next chord at once. The records' settings must be published first.
void StartRealTimeArpeggiators();
// Forgets every held note (the patterns stop); the streams run on only
// while the switch is on.
void StopInputStreams();
// The settings the input threads read from a record (latch, input range,
// play mode), published again after the record changed.
void PublishArpeggiatorSettings(int32_t slot);
// Fills the hook records the engine and the input side call.
void WireArpeggiators();
