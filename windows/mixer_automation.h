// Mixer moves recorded while the song plays: with the mixer's recording
// switch on, each move of a strip's fader or pan knob writes a point into
// the automation of what the strip mixes (the audio tracks playing through
// a main output, or an aux bus's own list), or for a MIDI output a
// controller event into the tracks that play through it, at the playing
// tick.
// User-interface thread only.
#pragma once
#include <cstdint>

// The song's first tick: "at Start" stores there, and a strip's values
// from before a recording go there.
constexpr int32_t kSongFirstTick = 1;

// What a recording step writes: the level, the pan, or both.
constexpr int32_t kRecordLevel = 1;
constexpr int32_t kRecordPan = 2;

// The recording switch is on and the song plays.
bool IsAutomationRecording();
// The current strip's values as shown (its own, or the send of the page)
// at the tick, as points of the strip's kind (level or pan, or the page's
// send level or pan with its send number), each carrying both the fader-
// law gain and the pan. A MIDI output's own volume or pan becomes its
// controller's event on its slot-0 channel (the event already at that tick
// takes the new value), or the knob's filled SysEx template as a SysEx
// event; its sends record nothing. False when a list could not grow or the engine kept
// playing the old one: that owner keeps what it had.
bool RecordMixerAutomation(int32_t tick, int32_t which);
// A short MIDI message of the current strip (its kind on the strip's
// slot-0 channel, with its data bytes) into every track of the current
// section that plays through the strip, at the tick: an event of the same
// kind there (of a controller, of the same number) takes the new data.
// Nothing for an output on an audio driver. False when a track could not
// take it.
bool RecordMixerEvent(uint8_t kind, int32_t tick, uint8_t data1, uint8_t data2);
// The current strip's own volume and pan, at the tick, into the current
// track whatever output it plays through, as a recording step writes them:
// points of the track's automation for an output on an audio driver, else
// the knobs' controller (or SysEx template) events. A track written twice
// at one tick keeps one value of each. False when the track could not
// keep them.
bool WriteStripValuesToCurrentTrack(int32_t tick);
// The master fader's move while recording: the volume goes into the
// current section's conductor at the tick. When an event later than the
// song's first tick comes before the list's first master volume, the
// volume it had before the move (previous) goes in at the first tick
// first, so that the song played from its start begins as it did. False
// when the list could not grow.
bool RecordMasterVolume(int32_t tick, int32_t volume, int32_t previous);

// A fader or pan drag of the current strip while recording. At its start,
// for a main strip, each track playing through the strip or another member
// of its group that holds no value of the dragged control yet takes its
// strip's present value at the song's first tick; when no track plays
// through the group, a new track named "Automation" is made to play
// through the strip and takes it. Then the control's points ahead of the
// playing tick, in what the strip records into (an aux bus's own list, the
// audio tracks playing through a main output), are switched off, so the
// old automation does not pull the control back while it is held; at its
// end the switched-off points the drag passed over go (the drag's own
// points take their place) and the others play again. False when the
// section has no room for the new track: the drag then does nothing. True
// (and nothing done) when not recording.
bool BeginMixerRecording(int32_t which);
void EndMixerDragRecording();
