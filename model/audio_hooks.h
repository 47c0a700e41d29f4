// What the song model and the transport need of the audio engine: its nodes
// and drivers as track outputs reach them, starting and stopping it around
// playback, its input streams and recording list as the MIDI clock steps
// them, and the notices around a track edit. The engine lives above the MIDI
// layer, so both reach it through this record, which the engine fills at
// start-up. Until then the defaults answer (see model/standin_audio.cpp).
// The MIDI clock thread calls the entries of the input streams, the punch-in,
// the cycle re-positioning and AudioChannelNodesExist: whatever fills them
// never allocates or takes a lock there.
#pragma once
#include <cstdint>

#include "model/audio_records.h"
#include "model/output_channel.h"
#include "model/position_record.h"
#include "model/send_routines.h"
#include "platform/types.h"

// Modes of StartAudioEngine, the full stop of StopAudioEngine, and the
// stream states of LiveTrackEdit around an edit of a playing track.
constexpr int32_t kAudioPlayMode = 0;
constexpr int32_t kAudioPrimeMode = 5;
constexpr int32_t kAudioStopRelease = 0;
constexpr int32_t kAudioEditStopTrack = 3;
constexpr int32_t kAudioEditTrackChanged = 9;
// The engine's state (AudioEngineMode): -1 while it does not run; after a
// stop, the stop mode (paused: the engine still runs); after a start, what
// the run does: plays (start modes 0 and 1), starts the jukebox, or any
// other run (offline, backwards, priming, busses only).
constexpr int32_t kEngineStateNotRunning = -1;
constexpr int32_t kEngineStateReleased = 0;
constexpr int32_t kEngineStatePaused = 1;
constexpr int32_t kEngineStatePlaying = 2;
constexpr int32_t kEngineStateOtherRun = 3;
constexpr int32_t kEngineStateJukebox = 4;

// The rate a device that has not told its own plays at.
constexpr float kDefaultDeviceSampleRate = 44100.0f;

// An audio driver record of the engine (ASIO, Windows audio).
struct AudioChannelNode;
struct AudioDriverOps;
// The driver slots that serve track outputs: ASIO first, then the Windows
// audio driver.
constexpr int32_t kTrackOutputDrivers = 2;

struct AudioEngineHooks {
  // The index of the track that owns the soft-synth port, or -1.
  int32_t (*GetSynthPortTrack)(int32_t portId);
  // Every node of the engine's node table that plays the section block loses
  // its reference to it.
  void (*ForgetSectionInAudioNodes)(Handle section);
  // The driver record in a slot (0 .. kTrackOutputDrivers - 1); null when
  // the slot is empty.
  AudioDriverOps* (*GetTrackOutputDriver)(int32_t slot);
  uint8_t (*AudioDriverDeviceType)(const AudioDriverOps* driver);
  // The driver's name of its output pair (an empty string when it names
  // none): what an output of that device and pair is labelled by.
  void (*AudioDriverOutputName)(const AudioDriverOps* driver, int32_t pair, Str255 name);
  // How many output pairs the driver has.
  int32_t (*AudioDriverOutputPairCount)(const AudioDriverOps* driver);
  // Frames per device buffer of the driver (its block length).
  int32_t (*AudioDriverBlockFrames)(const AudioDriverOps* driver);
  // Whether the driver can clock the song itself (its sync operation).
  bool (*AudioDriverHasSync)(const AudioDriverOps* driver);
  // The routine that delivers a track's events to an output of the driver.
  MidiSendRoutine (*AudioDriverEventCallback)(const AudioDriverOps* driver);
  // Device type 21: into the ReWire channel's ring of events.
  void (*DeliverToRewireChannel)(const MidiPacket* packet, uint8_t port);
  // The name of the ReWire channel numbered as program channel n, the label
  // of an output of device type 21.
  void (*GetReWireChannelName)(int32_t programChannel, Str255 name);
  // False when the output's channels do not fit its audio device.
  bool (*OutputLayoutFitsDevice)(const OutputChannel* output);
  // After a change of an output's settings: its vibrato state (a soft
  // synth's node's, or the MIDI port's the clock steps) takes them; 0 or a
  // memory error.
  OSErr (*SetupOutputVibrato)(OutputChannel* output);

  // Builds the engine's graph over the locator range in the mode (flags bit
  // 0: the caller selected what plays; driver null: each output's own); 0
  // or a status.
  OSErr (*StartAudioEngine)(const PositionRecord* start, const PositionRecord* end, int32_t flags,
                            AudioDriverOps* driver, int32_t mode);
  // Stops every driver in use and releases the nodes (mode 1 pauses; quick
  // skips stopping the streams), then shows the run's pending error once.
  void (*StopAudioEngine)(int32_t mode, bool quick);
  // Starts every driver in use that has its clock flag; 0 or a status.
  OSErr (*StartActiveDrivers)();
  // The engine's state (kEngineState...).
  int32_t (*AudioEngineMode)();
  bool (*AudioChannelNodesExist)();
  // Whether the audio option lets a freshly opened song prime the engine and
  // no render to file runs.
  bool (*AudioPrimingAllowed)();
  // Whether an active driver in use provides a clock.
  bool (*ActiveDriverHasClock)();
  // The sample rate of the audio device in use.
  float (*AudioDeviceSampleRate)();
  // The device type of the audio driver in use (13, 23, 24...), 0 none.
  uint8_t (*AudioDriverTypeInUse)();
  // Whether any track needs the audio engine to play.
  bool (*AnyTrackNeedsAudioEngine)();

  // Whether the engine mixes on several cores, and whether it is rendering a
  // block now (not negative while one is in flight).
  bool (*AudioEngineMulticore)();
  int32_t (*AudioEngineBusyIndex)();
  // Waits at most that long for the engine's render-done event; true when it
  // was signalled.
  bool (*WaitForRenderDone)(uint32_t milliseconds);
  // Before (kAudioEditStopTrack) and after (kAudioEditTrackChanged, with the
  // caller's byte) an edit of the current track's audio while it plays;
  // every wait is bounded, and a wait that runs out ends the edit with a
  // status.
  OSErr (*LiveTrackEdit)(int32_t streamState, uint8_t phase);
  // Puts a new automation list in place of the owner's (a handle to an
  // AudioChannelData) and hands it to the node that plays the owner; the old
  // list is freed. A list a node plays is never edited in place: an edit
  // builds a new one and hands it over here. On failure the owner keeps its
  // list and the new one is freed.
  OSErr (*ReplaceChannelAutomation)(Handle owner, Handle list);
  // The current track's loop was switched while the song plays: the node
  // that streams its audio reads on with the track's loop as it now stands
  // (the loop's end, or the track's own end, where its reading turns back
  // or stops), and a node that had run out plays on from the song's place
  // in its loop. Nothing when no node plays the track.
  OSErr (*RestartStreamForRange)();

  // The engine's sample rate, 0 when it does not run.
  double (*AudioEngineSampleRate)();
  // Frames of the blocks the engine passes: those of the driver of the run
  // (a render's own), else of the driver in use; 0 when there is none.
  int32_t (*AudioEngineBlockFrames)();
  // Clock thread. Steps every selected input stream for gTickCount; nothing
  // while the count-in runs or the streams are suspended.
  void (*StepSourceStreams)();
  // Resets every selected input stream and primes it for the tick.
  void (*ResyncSourceStreams)(int32_t tick);
  // The index of the first main output whose slot 0 has the device type and
  // port (and the channel, with matchChannel), or -1.
  int16_t (*FindMatchingOutput)(uint8_t deviceType, uint8_t port, uint8_t channel, int32_t value, bool matchChannel,
                                bool flag);
  // Frames a take of the device type is shifted earlier when it is placed:
  // the audio setup's track-to-track alignment (samples plus packets of
  // the driver's block length). 0 without a driver for the type.
  int32_t (*RecordAlignmentFrames)(int16_t deviceType);
  // Sets or clears bits of the engine's warning word (the graphic editor
  // lists them); the caller asks for the editor's refresh.
  void (*SetEngineWarning)(uint32_t bits, bool on);

  // What plug-ins are told of the engine. Whether an offline render (to a
  // file, or Apply Effects) runs now.
  bool (*OfflineRenderRunning)();
  // User-interface thread. A plug-in's latency changed after the graph read
  // it: a running engine compares every track's rack latency with the one
  // its start made up and delays the tracks so that they meet again from
  // their next block; a stopped one reads it at its next start.
  void (*PluginLatencyChanged)(void* instance);
  // User-interface thread. A plug-in now has fewer output channels: every
  // node whose rack holds the instance uses no more than that many of its
  // chain's outputs.
  void (*LowerRackOutputChannels)(void* instance, int32_t outputs);

  // User-interface thread, engine stopped. Mode 0 makes a node that
  // converts the record's source into the slot (a running jukebox and
  // engine are stopped first); mode 1 lets the slot's node go; other modes
  // -108.
  OSErr (*SetupConversionNode)(ConversionRecord* record, AudioChannelNode** slot, int32_t mode);
  // The conversion node's next half: it takes the source frames the half
  // needs from `pull` and writes its frames of native engine samples (at
  // most the node's half) into `output`, their count in *frames. The
  // source's end gives the half's rest as zeros.
  using ConversionPull = OSErr (*)(void* context, void* buffer, int32_t frames, int32_t* got);
  OSErr (*ConvertNodeHalf)(AudioChannelNode* node, ConversionPull pull, void* context, void* output,
                           int32_t* frames);
};
extern AudioEngineHooks gAudioEngine;
