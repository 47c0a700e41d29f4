// One loaded plug-in, VST 2 or CLAP, as the host sees it, and the racks
// (singly linked chains) that string instances together. An instance lives
// on the ordinary heap, never in a relocatable block: the engine thread
// holds pointers into it. The user-interface thread creates, edits and
// releases instances; the engine thread reads bypass, counts, routing and
// filters, and takes the instance lock around processing and MIDI delivery.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

#include "platform/types.h"
#include "plugins/plugin_format.h"
#include "plugins/preset_lists.h"

// The plug-in interfaces' own records stay inside plugins/: the instance
// points at them, and keeps what it holds of them by value in its
// PluginFormatRecords (plugins/plugin_format_records.h).
struct AEffect;
struct ClapEventList;
struct ClapParameterEntry;
struct PluginFormatRecords;
struct clap_audio_buffer;
struct clap_plugin;
struct clap_plugin_entry;
struct clap_plugin_latency;

struct AudioChannelData;
struct PluginWindowPlacement;

// The limits of what the host keeps per instance.
constexpr int32_t kPluginMaxPins = 32;
constexpr int32_t kPluginMaxOutputs = 128;
constexpr int32_t kPluginMaxInputs = 128;
// A plug-in's parameter and program counts are input: no real plug-in
// comes near these, and the host allocates per parameter.
constexpr int32_t kPluginMaxParameters = 65536;
constexpr int32_t kPluginMaxPrograms = 1 << 20;
constexpr int32_t kPluginSlotTableSize = 13;
// A pin kind of a pin that is routed nowhere.
constexpr uint8_t kPinNotRouted = 11;

// The CLAP request bytes.
constexpr int32_t kClapRequestGuiCreated = 0, kClapRequestQueried = 1, kClapRequestCallback = 2,
                  kClapRequestRestart = 3, kClapRequestFlush = 4, kClapRequestStopping = 5;
// The states of a CLAP instance; a negative state processes as
// kClapProcessing does.
enum ClapState : int32_t {
  kClapInactive = 0,
  kClapActivationFailed = 1,
  kClapActive = 2,
  kClapProcessing = 3,
  kClapProcessingFailed = 4,
  kClapStopRequested = 5,
  kClapStopped = 6,
};

// Option flags. The head's lock bit ties the rack's wet and dry levels
// together (on for a new instance).
constexpr uint32_t kInstanceOptionLockWetDry = 1u << 0;
constexpr uint32_t kInstanceOptionRecordMidi = 1u << 4;
constexpr uint32_t kInstanceOptionMarked = 1u << 5;
constexpr uint32_t kInstanceOptionKeep = 1u << 2;
// Editor flags.
constexpr uint8_t kEditorOpen = 1 << 0, kEditorWantsIdle = 1 << 1, kEditorExists = 1 << 2,
                  kEditorProgramChanging = 1 << 5;
// Run flags.
constexpr uint8_t kRunSendTempoEarly = 1 << 0, kRunResetOnlyOnce = 1 << 2, kRunSwitchedOn = 1 << 3;
// Host flags.
constexpr uint8_t kHostProgramChunks = 1 << 0, kHostIntegerParameters = 1 << 1, kHostReentryGuard = 1 << 3,
                  kHostParameterText = 1 << 4, kHostOutputsAlwaysConnected = 1 << 5;
// Changed bits: what the Effects window's idle pass redraws: the row for a
// parameter value set by automation and for a bypass set by a snapshot or
// by automation; a fader for the rack's Send, Dry and Wet levels set by
// automation.
constexpr uint8_t kChangedByAutomation = 1 << 0, kChangedSend = 1 << 1, kChangedDry = 1 << 2, kChangedWet = 1 << 3,
                  kChangedBypass = 1 << 4;
constexpr uint8_t kChangedRowBits = kChangedByAutomation | kChangedBypass;
// MIDI options.
constexpr int16_t kMidiOptionProgramToHost = 1 << 0, kMidiOptionMixCarriedAudio = 1 << 1;

// No parameter chosen: below the rack's own pseudo-parameters.
constexpr int16_t kNoLaneParameter = -190;

// Run flags bits 6 and 7: the plug-in changed its program, or asked for its
// display to change (a program picked in its own editor); taken by
// CheckProgramChanged on the user-interface thread.
constexpr uint8_t kRunProgramChanged = 1 << 6;
constexpr uint8_t kRunProgramDisplayChanged = 1 << 7;

struct PluginInstance {
  PluginInstance();
  ~PluginInstance();
  PluginInstance(const PluginInstance&) = delete;
  PluginInstance& operator=(const PluginInstance&) = delete;

  PluginWindowPlacement* editorWindow = nullptr;
  // Names the instance in 32 bits where a record keeps no pointer (a
  // soft synth's program lists, an output channel): never 0, never given
  // twice while the program runs.
  const uint32_t instanceId;
  int32_t listIndex = 0;
  int32_t pearlListIndex = 0;  // 1-based entry of the shell member; 0 none
  int32_t hostWord = 0;
  uint32_t optionFlags = kInstanceOptionLockWetDry;
  float intToFloat = 1.0f / 32768.0f;
  float floatToInt = 32768.0f;
  int32_t useCount = 0;
  int32_t lentCount = 0;
  int32_t midiOutputPort = 0;
  int32_t midiOutputKind = 0;
  int32_t midiOutputExtra = 0;
  int32_t currentProgram = -1;
  char programName[32] = {};
  AEffect* effect = nullptr;
  // The operations of the instance's format, chosen when it is made.
  const PluginFormat* format = &kNoPluginFormat;
  AEffect* shellContainer = nullptr;
  // Made by ConstructPluginInstance; null before.
  std::unique_ptr<PluginFormatRecords> records;
  const clap_plugin_entry* clapEntry = nullptr;
  const clap_plugin* clapPlugin = nullptr;
  clap_audio_buffer* clapInputs = nullptr;
  clap_audio_buffer* clapOutputs = nullptr;
  ClapEventList* uiQueue = nullptr;  // 768, 16, 256; only without the gui extension
  // CLAP extensions.
  const void* extParams = nullptr;
  const void* extParameterTable = nullptr;
  const void* extQuickControls = nullptr;
  const void* extAudioPorts = nullptr;
  const void* extGui = nullptr;
  const void* extTimerSupport = nullptr;
  uint32_t timerId = 0;
  uintptr_t windowTimer = 0;  // the window layer's timer; 0 none
  const void* extPosixFdSupport = nullptr;
  const void* extThreadPool = nullptr;
  const void* extPresetLoad = nullptr;
  const void* extState = nullptr;
  const void* extNotePorts = nullptr;
  const clap_plugin_latency* extLatency = nullptr;
  const void* extNoteName = nullptr;
  // ClapState; the user-interface thread asks for a stop, the engine thread
  // performs it.
  std::atomic<int32_t> clapState{kClapInactive};
  // gui created, extensions queried, callback requested, restart
  // requested, parameter flush requested, stopping (kClapRequest...);
  // plug-ins set them from any thread.
  uint8_t clapRequests[6] = {};
  int16_t chainPosition = 0;
  uint8_t midiDialect = 0;  // 0 raw MIDI, 1 CLAP notes
  double bendDivisor = 8192.0 / 2.0;
  int32_t blockStamp = 0;
  uint32_t noteDialects = 0;
  uint32_t inPlaceOutputs = 0;
  std::atomic<int32_t> queueLock{0};
  int32_t shellId = 0;
  int32_t clapFactoryIndex = 0;
  char name[64] = {};
  uint8_t pinKinds[kPluginMaxPins] = {};
  uint8_t pinChannels[kPluginMaxPins] = {};
  uint8_t pinExtras[kPluginMaxPins] = {};
  int8_t slotTableA[kPluginSlotTableSize] = {};
  uint8_t slotTableB[kPluginSlotTableSize] = {};
  int32_t inputs = 0;
  int32_t outputs = 0;
  int32_t parameters = 0;
  int32_t programs = 0;
  int32_t chainValue = 0;
  int32_t blockSize = 0;
  // Set by automation on the engine's thread, read and cleared by the
  // user-interface thread's idle pass.
  std::atomic<uint8_t> changedBits{0};
  Handle owner = 0;  // the AudioChannelData whose rack holds the instance
  Handle presetList = 0;
  Handle secondPresetList = 0;
  Handle pendingState = 0;
  int32_t position = 0;
  std::atomic<uint8_t> bypassed{0};  // set on the user-interface thread, read by the engine
  uint8_t wantsMidi = 0;
  uint8_t editorFlags = 0;
  uint8_t runFlags = 0;
  uint8_t hostFlags = 0;
  // Switched on (effMainsChanged 1) and processing (effStartProcess) now.
  uint8_t switchedOn = 0;
  uint8_t processing = 0;
  int16_t midiKindFilter = -1;
  int16_t midiChannelMask = -1;
  int16_t midiOptions = 0;
  uint8_t controllerMask[16] = {};
  float sampleRate = 0.0f;
  ClapParameterEntry* clapParameters = nullptr;
  int32_t clapParameterCount = 0;
  float* parameterMinimums = nullptr;
  float* parameterMaximums = nullptr;
  uint32_t* parameterKinds = nullptr;
  int32_t latency = 0;
  int32_t bankSelect = 0;
  uint32_t stereoPins = 0;
  int32_t vstVersion = 0;
  uint16_t transportState = 0;
  uint8_t pinCount = 0;
  uint8_t synthPortId = 0;
  uint8_t rackColour = 0;
  // The first parameter the effects window shows of the plug-in's knobs.
  int32_t firstShownParameter = 0;
  // The parameter an EFX lane of the graphic editor last chose of the
  // instance (the rack's Send, Dry, Wet and Bypass included), which a lane
  // turned to the instance shows again; kNoLaneParameter before any.
  int16_t laneParameter = kNoLaneParameter;
  void* midiOutputTarget = nullptr;
  std::recursive_mutex lock;  // always constructed, so any record can be destroyed
  PluginInstance* next = nullptr;

  // Not in the published record: dispatcher calls of the user-interface
  // thread in progress, so that a release waits until none runs.
  std::atomic<int32_t> callsInProgress{0};
  // The channel's own audio beside the rack's output (256 is unity): 0, so
  // that an insert's output replaces what it processed; automation of the
  // dry gain mixes the channel's audio back in.
  uint16_t dryGain = 0;
  // Set by a release that found this thread inside one of those calls: the
  // call that ends last finishes the release.
  std::atomic<uint8_t> closePending{0};
};

// The host-side settings of one instance (SavePluginSettings,
// RestorePluginSettings).
struct PluginInstanceSettings {
  int32_t programs;
  int32_t parameters;
  int32_t hostWord;
  uint32_t optionFlags;
  int32_t program;
  Handle presetList;
  Handle secondPresetList;
  uint8_t stateFlags;
  uint8_t rackColour;
  int16_t midiKindFilter;
  int16_t midiChannelMask;
  int16_t midiOptions;
  int32_t bankSelect;
  void* midiOutputTarget;
  int32_t shellId;
  int32_t clapFactoryIndex;
  char programName[32];
  uint8_t controllerMask[16];
  uint8_t synthPortId;
  uint8_t midiDialect;
};

// An instance's preset list, a relocatable block that starts with this
// 32-byte record: the entry count, then, after it, one PresetEntry per
// preset owning its data block. A list that CLAP preset discovery built
// keeps each preset's location in that block: the location kind (u32), the
// location path and the load key, each ended by a NUL.
struct PresetList {
  int32_t count;
  uint8_t reserved[23];
  uint8_t discovered;  // 1 for a list that discovery built
  uint8_t pad[4];
};
static_assert(sizeof(PresetList) == 32, "a preset list starts with 32 bytes");

// A relocatable block: a 32-bit count, then one entry per taken instance,
// then one zero entry.
struct PluginChainSnapshotEntry {
  PluginInstance* instance;
  int32_t position;
  uint8_t bypassed;
  // A MIDI output that feeds a track of the song: the track number it had
  // (tracks are renumbered by steps that undo gives back).
  uint8_t feedsTrack;
  uint8_t midiTrack;
  uint8_t pad;
};
static_assert(sizeof(PluginChainSnapshotEntry) == 16, "a snapshot entry is 16 bytes");
struct PluginChainSnapshot {
  int32_t count;
  int32_t pad;
  PluginChainSnapshotEntry entries[1];
};

// Construction and release. Construction makes the format records and
// their event queues (null without memory) and keeps the rate and block
// size; opening tells them to the plug-in, after effOpen, as hosts on Linux
// do.
PluginInstance* ConstructPluginInstance(PluginInstance* instance, float sampleRate, AEffect* effect,
                                        int32_t listIndex, int32_t blockSize);
void OpenPluginInstance(PluginInstance* instance);
// 1 when the instance was closed and deleted, else 0.
int32_t ReleasePluginInstance(PluginInstance* instance);
// True while an instance's last use is being released (its plug-in closed,
// its editor and library let go); any thread.
bool PluginInstanceBeingReleased();
void DestroyPluginInstance(PluginInstance* instance);

// Chain queries.
int32_t CountPluginChain(const PluginInstance* head);
PluginInstance* GetNthPluginInChain(PluginInstance* head, int32_t n);
void GetChainChannelCounts(const PluginInstance* instance, int32_t* inputs, int32_t* outputs,
                           int32_t* largestOutputs, int32_t* lastOutputs, int32_t* largestInputs);
int32_t ChainWantsMidi(const PluginInstance* head);
PluginInstance* FindChainInstrument(PluginInstance* head);
bool IsSynthInstance(const PluginInstance* instance);
// The instance holding the effect, with its position; null when none.
PluginInstance* FindEffectInChain(PluginInstance* head, const AEffect* effect, int32_t* index);

// Chain edits.
int32_t LinkChainToOwner(PluginInstance* head, int32_t value, Handle owner);
PluginInstance* RemoveNthPluginFromChain(PluginInstance* head, int32_t n, bool* closed, bool keepLinked);
// 103 when an instance after the new head has no audio inputs, else 0.
OSErr MovePluginInChain(PluginInstance** head, int32_t from, int32_t to);
void SetChainOutputRouting(PluginInstance* head, int32_t pin, uint8_t channel, uint8_t kind, uint8_t extra);
void ToggleChainDryMix(PluginInstance* head);

// Snapshots.
Handle SnapshotPluginChain(PluginInstance* head, bool addReference, bool onlyFlagged, PluginInstance** newHead);
PluginInstance* RelinkPluginChain(Handle snapshot);
// Drops the lent uses a snapshot taken with addReference holds, and frees it.
void ReleaseChainSnapshot(Handle snapshot, Handle owner, int32_t argument);
void AppendChainToOwner(Handle owner, Handle sourceOwner, Handle snapshot);

// Per instance.
OSErr GetPluginOutputRouting(const PluginInstance* instance, int32_t pin, uint8_t* channel, uint8_t* kind,
                             uint8_t* extra, bool checked);
using PluginOutputFn = void (*)(void* context, int32_t pin, uint8_t kind, uint8_t channel, uint8_t extra);
void ForEachPluginOutput(PluginInstance* instance, PluginOutputFn callback, void* context);
int8_t AccessPluginSlotTables(PluginInstance* instance, int8_t value, int32_t position, uint8_t* companion,
                              bool set);
bool AccessPluginMidiOutput(PluginInstance* instance, int32_t* port, int32_t* kind, int32_t* extra, bool set);
// The text of the instance's MIDI output assignment, shown with its port's
// name, in a buffer of at least 256 bytes; unless useStored, the port
// record that text names becomes the instance's MIDI output target first.
// Null, with an empty buffer, when nothing is assigned.
char* ResolveMidiOutputTarget(char* buffer, PluginInstance* instance, bool useStored);
// With how kBypassMarkChanged the row is marked changed for the Effects
// window (a snapshot put back, automation); a window's own click is drawn
// by the window.
constexpr int32_t kBypassMarkChanged = 2;
void SetPluginBypass(PluginInstance* instance, bool bypassed, int32_t how);
// Switching on is followed by effStartProcess, switching off preceded by
// effStopProcess.
void ResumePlugin(PluginInstance* instance);
void SuspendPlugin(PluginInstance* instance);
void SetPluginSampleRate(PluginInstance* instance, float rate);
void SavePluginSettings(const PluginInstance* instance, PluginInstanceSettings* settings);
void RestorePluginSettings(PluginInstance* instance, const PluginInstanceSettings* settings);
uint8_t GetPluginStateFlags(const PluginInstance* instance);

// Per rack.
void SuspendChainPlugins(PluginInstance* head);
// The rate and the frames of the blocks the engine passes, each instance
// switched off for the change and on again after it.
void SetChainSampleRateAndBlockSize(PluginInstance* head, float rate, int32_t blockFrames);
