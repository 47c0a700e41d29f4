// Recording: the events that reach an input destination during a record
// pass become events of the record track. The input threads only queue
// (midi/input/input_queues.h) and hand over whole SysEx messages; the record
// buffer, its notes and its merge into the track are the user-interface
// thread's alone. Whether a pass runs is the transport's state (gRecording
// in midi/clock/transport_state.h).
#pragma once
#include <cstdint>

#include "platform/types.h"

struct MidiInputQueue;
struct InputEvent;

// Record criteria (gRecordCriteria, midi/ports/midi_settings.h): what is recorded,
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
// The kinds the Record Criteria dialog offers (bits 0 to 8, audio and
// video): what the preferences keep. The other bits are run-time state.
constexpr int32_t kRecordCriteriaKept = 0x105FF;

// The record and play setup's options: the count-off mode (bits 0-2, in
// gCountOffMode), overdub and automation.
extern uint8_t gRecordOptions;
constexpr uint8_t kRecordOverdub = 0x10;
// Audio inputs each take one pass of a loop recording: input k the k-th.
constexpr uint8_t kRecordInputPerPass = 0x01;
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

// An event the remote control put into the input queue.
constexpr uint8_t kRemoteMarkerStatus = 0xFD;
// The spare byte of a queued event the program made rather than a device
// sent (a device's events leave it 0): a tempo the sync input measured, or
// an event prepared whole, a note with its duration.
constexpr uint8_t kQueuedTempo = 0x01;
constexpr uint8_t kQueuedPrepared = 0x02;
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
// Turns the notes still open in the buffer into notes that sound to the
// punch-out (gPunchOutHitTick when set, else the punch-out locator).
void EndOpenRecordedNotes(MidiInputQueue* queue);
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
// Writes a whole message (its bytes after the 0xF0, through the 0xF7) as a
// SysEx event; false when the buffer is full.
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
// Ends a pass of one input: closes its buffer, merges it into the track
// (by index) and, unless recording ends, opens a new buffer. True on
// overflow, which ends the recording.
bool EndRecordPass(MidiInputQueue* queue, int32_t trackIndex, bool recordingEnds);

// The tempo list: a tempo the sync input queued is kept (true when the
// event was one), and the merge makes the list's tempos the conductor's
// over the punch window when tempos are recorded against an external clock.
bool TakeRecordedTempo(MidiInputQueue* queue, const InputEvent& event);
void MergeRecordedTempos(MidiInputQueue* queue);

// While a recording waits for its first note: takes what the first input
// received until a note-on (its pitch and velocity, true) or the punch
// window opens. Nothing without a record or punch request.
bool PollInputForFirstNote(uint8_t* pitch, uint8_t* velocity);

// Records an event the program prepared whole (the arpeggiator's notes come
// with their durations): any thread, handed over through the first input
// destination's queue. Kept inside the punch window, or at the punch-in
// while the count-in waits for the first note; never while recording is
// muted or no pass runs. False when it was not kept.
bool RecordPreparedEvent(int32_t tick, uint8_t status, uint8_t data1, uint8_t data2, uint16_t duration);
// The user-interface thread's side: writes the prepared event at the write
// position when it fits (false when the buffer is full).
bool AppendRecordedBytes(MidiInputQueue* queue, const InputEvent& event);

// Steps of SysEx recording: 1 gives the first destination its SysEx buffer
// (when SysEx is recorded), 2 takes it back, 3 also takes the device
// buffers back.
void SetSysExRecording(int32_t step);
// The bytes of the ring that hands whole SysEx messages over to recording,
// for the SysEx input buffer size setting.
int32_t SysexHandOverRingSize(int32_t setting);

// The transport settings byte's punch and range bits (gTransportSettings):
// punch in/out on, stop playing at the punch-out, and the cue range mode.
constexpr uint8_t kTransportSettingPunchOn = 0x01;
constexpr uint8_t kTransportSettingStopAtPunchOut = 0x02;
constexpr uint8_t kTransportSettingCueRange = 0x20;
constexpr uint8_t kTransportSettingRangeModes = 0x31;

// Loop recording, its song-building mode, and overdub (else replace).
bool IsLoopRecording();
bool IsSongBuilding();
bool IsOverdub();
// Punch in/out is on.
bool IsPunchOn();

// Where a pass starts and the end play is prepared to; stop when loop
// recording found no range to cycle over.
struct RecordRange {
  int32_t start;
  int32_t end;
  bool stop;
};
// Computes the pass's range and sets the punch locators and the song
// position from the punch settings, the range mode and loop recording.
RecordRange ComputeRecordRange();

// The punch times of the "Punch In/Out" dialog: the punch-out, the punch-in
// (1 when below 2) and punch on; the current section keeps a copy.
void SetPunchTimes(int32_t in, int32_t out, bool on);

// The transport's start routine of a record request: checks the record
// track, computes the range, prepares the takes and begins the pass. Its
// errors are shown and leave the current track as it was.
void StartRecordingRoutine();
// Starts play for a pass over the record range (unless play runs already),
// clearing the armed tracks over what the pass replaces.
void BeginRecordPass(int32_t recordTrack, int32_t previousTrack);
// Recording over a cue range replaces what the track held: its events are
// kept silent (event flag bit 7, which playback never sends) while the
// passes run, and the track is marked (bit 2 of its word 14) so that the
// end of play gives them their voice back.
constexpr uint8_t kEventSilencedForRecording = 0x80;
constexpr uint16_t kTrackEventsSilenced = 0x0004;
void SilenceTrackEventsForRecording(Track* track);
void RestoreSilencedTrackEvents(Track* track);
// Gives every armed track's input a record buffer and starts the clock.
void StartRecordPasses();
// The record buffer of the input destination the armed track records from;
// false when it could not be had.
bool RecordPassForInput(Track* track, bool firstUse);
// The input destination at an index of the list (null: none).
MidiInputQueue* InputDestinationAt(int32_t index);

// The record procedures: pushed once the pass starts, polled while it runs,
// and at the bottom when recording ends.
void RecordRunningProcedure();
void RecordPassEndProcedure();
void RecordTakeProcedure();
// The index of the current section's record track, -1 when it has none.
int32_t RecordTrackIndex();
// Puts back the section's last bar that a pass lifted out of the way.
void RestoreSectionLastBar();
// Sets the current track's audible bit, clears its mute bit and redraws.
void UnmuteTrackAndRedraw();

// The input thread's hand-over of a whole SysEx message (its bytes after the
// leading 0xF0, through the 0xF7) received by the destination: the message
// is queued for the user-interface thread, which writes it into the record
// buffer in arrival order.
void RecordReceivedSysEx(MidiInputQueue* destination, const uint8_t* bytes, int32_t count);
