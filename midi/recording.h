// Recording: the events that reach an input destination during a record
// pass become events of the record track. The input threads only queue
// (midi/input_queues.h) and hand over whole SysEx messages; the record
// buffer, its notes and its merge into the track are the user-interface
// thread's alone. Whether a pass runs is the transport's state (gRecording
// in midi/transport_state.h).
#pragma once
#include <cstdint>

#include "platform/types.h"

struct MidiInputQueue;
struct InputEvent;

// Record criteria (gRecordCriteria, midi/midi_settings.h): what is recorded,
// and the run-time bits of the same word.
constexpr int32_t kRecordNotes = 0x0001;
constexpr int32_t kRecordPolyPressure = 0x0002;
constexpr int32_t kRecordControllers = 0x0004;
constexpr int32_t kRecordPrograms = 0x0008;
constexpr int32_t kRecordChannelPressure = 0x0010;
constexpr int32_t kRecordPitchBend = 0x0020;
constexpr int32_t kRecordTempo = 0x0040;
constexpr int32_t kRecordModWheel = 0x0080;
constexpr int32_t kRecordAudio = 0x0400;
constexpr int32_t kRecordMuted = 0x0800;
constexpr int32_t kRecordFirstEventSetsPunchOut = 0x1000;
constexpr int32_t kRecordTempoOnly = 0x2000;
constexpr int32_t kRecordEventTaken = 0x4000;
constexpr int32_t kRecordInsidePunch = 0x8000;
// Everything a file import replays.
constexpr int32_t kRecordEverything = 0x1BF;

// The record and play setup's options: the count-off mode (bits 0-2, in
// gCountOffMode), overdub and automation.
extern uint8_t gRecordOptions;
constexpr uint8_t kRecordOverdub = 0x10;
constexpr uint8_t kRecordEnablesAutomation = 0x20;
// The input-quantize options; bit 2: recorded notes are quantized.
extern uint8_t gInputQuantizeOptions;
constexpr uint8_t kInputQuantizeOn = 0x04;
// Pair a note-off with the oldest open note of its pitch, not the newest.
extern bool gPairOldestNote;
// The tempo word when the pass's punch window opened.
extern uint16_t gPassTempo;
// The tick the punch-out was hit at (0: not hit, the punch-out locator
// counts).
extern int32_t gPunchOutHitTick;
// The tick a note of the count-in moved "now" to.
extern int32_t gCountInNow;
// The track a pass records into: made inaudible inside the punch window.
struct Track;
extern Track* gRecordTrack;

// The kind of an open note in the record buffer.
constexpr uint8_t kOpenNoteKind = 0x60;
// A note a loop recording's pass left open, in its take.
constexpr uint8_t kHeldOverFlags = 0x70;
// Room kept free at the end of a record buffer.
constexpr int32_t kRecordBufferReserve = 28;
constexpr int32_t kMinimumRecordMemory = 32768;

// Sizes and allocates the destination's record buffer, a share
// numerator / denominator of the memory free, and its tempo list.
// kErrRecordBufferExists when it has one; kErrMemFull (with the memory
// alert) when too little memory is free.
OSErr AllocateRecordBuffer(MidiInputQueue* queue, int32_t numerator, int32_t denominator);
// A buffer of exactly `bytes` bytes (the file import's, and tests').
OSErr AllocateRecordBufferOfSize(MidiInputQueue* queue, int32_t bytes);
OSErr AllocateRecordBufferFor(MidiInputQueue* queue, bool loopOrPunch, int32_t inputs);
void OpenRecordBuffer(MidiInputQueue* queue);
// Ends the pass's events. True when the buffer overflowed; the alerts for a
// full buffer, a full input ring and dropped SysEx are shown here.
bool CloseRecordBuffer(MidiInputQueue* queue);
// Closes the notes still open, sorts the events and merges them into the
// current track over [start, end): replacing what lay there, or with
// overdub adding to it.
OSErr MergeRecordBuffer(MidiInputQueue* queue, int32_t start, int32_t end, bool overdub);
// Frees the buffer and the tempo list.
void DisposeRecordBuffer(MidiInputQueue* queue);
// The buffer's events so far (without an end record): [start, write).
int32_t RecordedBytes(const MidiInputQueue* queue);

// Stores one received event; false when the buffer is full.
bool RecordEvent(int32_t tick, const InputEvent* event, MidiInputQueue* queue, bool pairNotes);
// Writes a whole message (0xF0 through 0xF7) as a SysEx event; false when
// the buffer is full.
bool WriteRecordedSysex(MidiInputQueue* queue, int32_t tick, const uint8_t* message, int32_t count);
// The byte-stream parser: one byte of a message at its tick. False when the
// buffer is full. *complete (when given) is set when the byte ended a
// message.
bool ParseRecordByte(MidiInputQueue* queue, uint8_t byte, int32_t tick, bool* complete = nullptr);
// Forgets a message the parser was building (a new stream starts).
void ResetRecordParser();
// The status the parser runs with (0: none).
uint8_t RecordParserStatus();
// True while the parser is in the middle of a message.
bool RecordParserInMessage();
// Ends a SysEx the parser is building (as a status byte would).
bool FinishParsedSysex(MidiInputQueue* queue);

// The per-service-pass transfer from the destination's ring into its record
// buffer, applying the count-in and the punch window. True when the pass is
// over (buffer full, or the clock no longer plays).
bool DrainInputQueueIntoBuffer(MidiInputQueue* queue);

// Loop recording's takes: the record track first, then the tracks made
// for the passes after it (as track indices), and the one recorded now.
struct TakeList {
  int32_t count;
  int32_t index;
  uint8_t tracks[32];
};
extern TakeList gTakeList;
// The most takes a multiple-take loop recording makes.
extern int32_t gMaxTakeTracks;
// The take list from the section's record track; in multiple-take loop
// recording (no overdub, no song building) the take tracks are made, muted
// and named. kMsgNoRecordTrack without a record track.
OSErr PrepareRecordTracks();
int32_t CurrentTakeTrack();
// The next take; the one just recorded is muted unless overdubbing or
// building a song.
void NextTake();
// Merges the closed buffer into the track over the punch window.
OSErr MergeIntoTrack(MidiInputQueue* queue, int32_t trackIndex);
// Ends a pass: closes the buffer, merges it into the current take, steps
// the take and, unless recording ends, opens a new buffer. True on overflow.
bool EndRecordPass(MidiInputQueue* queue, bool recordingEnds);

// Steps of SysEx recording: 1 gives the first destination its SysEx buffer
// (when SysEx is recorded), 2 takes it back, 3 also takes the device
// buffers back.
void SetSysExRecording(int32_t step);

// The transport's start routine of a record request.
void StartRecordingRoutine();

// The input thread's hand-over of a whole SysEx message (its bytes after the
// leading 0xF0, through the 0xF7) received by the destination: the message
// is queued for the user-interface thread, which writes it into the record
// buffer in arrival order.
void RecordReceivedSysEx(MidiInputQueue* destination, const uint8_t* bytes, int32_t count);
