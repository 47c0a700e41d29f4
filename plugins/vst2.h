// The binary interface between a host and a VST 2.4 plug-in, as both sides
// of it see it on 64-bit Linux: the effect record the plug-in hands out,
// the host callback, the event records and the opcode numbers. Every
// record uses the natural C layout of this platform (pointers and
// pointer-sized integers are 8 bytes), so that plug-ins built by others
// load. Numbers are the interface's published values; nothing here belongs
// to either side's implementation.
#pragma once
#include <cstddef>
#include <cstdint>

#include "plugins/plugin_events.h"

struct AEffect;

// The host's side: every request of the plug-in to its host goes through
// this one routine, with an audioMaster opcode.
using audioMasterCallback = intptr_t (*)(AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr,
                                         float opt);
using AEffectDispatcherProc = intptr_t (*)(AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr,
                                           float opt);
using AEffectProcessProc = void (*)(AEffect* effect, float** inputs, float** outputs, int32_t sampleFrames);
using AEffectProcessDoubleProc = void (*)(AEffect* effect, double** inputs, double** outputs, int32_t sampleFrames);
using AEffectSetParameterProc = void (*)(AEffect* effect, int32_t index, float parameter);
using AEffectGetParameterProc = float (*)(AEffect* effect, int32_t index);
// The plug-in's entry ("VSTPluginMain", older hosts "main").
using VstPluginMainProc = AEffect* (*)(audioMasterCallback host);

// Four-character codes as the interface stores them: the first character
// in the most significant byte.
constexpr int32_t VstFourCharCode(const char (&code)[5]) {
  return int32_t(uint32_t(uint8_t(code[0])) << 24 | uint32_t(uint8_t(code[1])) << 16 |
                 uint32_t(uint8_t(code[2])) << 8 | uint32_t(uint8_t(code[3])));
}
constexpr int32_t kEffectMagic = VstFourCharCode("VstP");

// The effect record: the plug-in fills it and the host calls through it.
struct AEffect {
  int32_t magic;
  AEffectDispatcherProc dispatcher;
  AEffectProcessProc process;  // the old accumulating form
  AEffectSetParameterProc setParameter;
  AEffectGetParameterProc getParameter;
  int32_t numPrograms;
  int32_t numParams;
  int32_t numInputs;
  int32_t numOutputs;
  int32_t flags;
  intptr_t resvd1;
  intptr_t resvd2;
  int32_t initialDelay;
  int32_t realQualities;
  int32_t offQualities;
  float ioRatio;
  void* object;  // the plug-in's own object
  void* user;    // the host's
  int32_t uniqueID;
  int32_t version;
  AEffectProcessProc processReplacing;
  AEffectProcessDoubleProc processDoubleReplacing;
  char future[56];
};
static_assert(offsetof(AEffect, dispatcher) == 8 && offsetof(AEffect, numPrograms) == 40 &&
                  offsetof(AEffect, resvd1) == 64 && offsetof(AEffect, initialDelay) == 80 &&
                  offsetof(AEffect, object) == 96 && offsetof(AEffect, uniqueID) == 112 &&
                  offsetof(AEffect, processReplacing) == 120 && sizeof(AEffect) == 192,
              "the effect record keeps the interface's 64-bit layout");

// AEffect::flags.
constexpr int32_t effFlagsHasEditor = 1 << 0, effFlagsCanReplacing = 1 << 4, effFlagsProgramChunks = 1 << 5,
                  effFlagsIsSynth = 1 << 8, effFlagsNoSoundInStop = 1 << 9, effFlagsCanDoubleReplacing = 1 << 12;

// Events handed to the plug-in with effProcessEvents: the host's own event
// records (plugins/plugin_events.h) have this interface's layout, so the
// engine builds a block's list in them and an instrument takes it as it
// stands.
using VstEvent = PluginEvent;
using VstMidiEvent = PluginMidiEvent;
using VstEvents = PluginEventList;  // the array runs on for numEvents entries
using VstMidiSysexEvent = PluginSysexEvent;
constexpr int32_t kVstMidiType = kPluginMidiEventType, kVstSysExType = kPluginSysexEventType;
// VstMidiEvent::flags: the event is played live (not from a sequence).
constexpr int32_t kVstMidiEventIsRealtime = 1;

// The time information a plug-in asks for with audioMasterGetTime.
struct VstTimeInfo {
  double samplePos;  // at the start of the block
  double sampleRate;
  double nanoSeconds;
  double ppqPos;  // in quarter notes
  double tempo;   // BPM
  double barStartPos;
  double cycleStartPos;
  double cycleEndPos;
  int32_t timeSigNumerator;
  int32_t timeSigDenominator;
  int32_t smpteOffset;
  int32_t smpteFrameRate;
  int32_t samplesToNextClock;
  int32_t flags;  // kVst... bits
};
static_assert(offsetof(VstTimeInfo, timeSigNumerator) == 64 && offsetof(VstTimeInfo, flags) == 84 &&
                  sizeof(VstTimeInfo) == 88,
              "the time information keeps the interface's layout");
// VstTimeInfo::flags: the transport bits, then which fields are valid.
constexpr int32_t kVstTransportChanged = 1, kVstTransportPlaying = 1 << 1, kVstTransportCycleActive = 1 << 2,
                  kVstTransportRecording = 1 << 3, kVstAutomationWriting = 1 << 6, kVstAutomationReading = 1 << 7,
                  kVstNanosValid = 1 << 8, kVstPpqPosValid = 1 << 9, kVstTempoValid = 1 << 10,
                  kVstBarsValid = 1 << 11, kVstCyclePosValid = 1 << 12, kVstTimeSigValid = 1 << 13,
                  kVstSmpteValid = 1 << 14, kVstClockValid = 1 << 15;

// What the host asks of an input or output pin (effGetInputProperties,
// effGetOutputProperties).
struct VstPinProperties {
  char label[64];
  int32_t flags;  // kVstPin... bits
  int32_t arrangementType;
  char shortLabel[8];
  char future[48];
};
static_assert(offsetof(VstPinProperties, flags) == 64 && sizeof(VstPinProperties) == 128,
              "the pin properties keep the interface's layout");
constexpr int32_t kVstPinIsActive = 1, kVstPinIsStereo = 1 << 1, kVstPinUseSpeaker = 1 << 2;

// What the host asks of a parameter (effGetParameterProperties).
struct VstParameterProperties {
  float stepFloat;
  float smallStepFloat;
  float largeStepFloat;
  char label[64];
  int32_t flags;  // kVstParameter... bits
  int32_t minInteger;
  int32_t maxInteger;
  int32_t stepInteger;
  int32_t largeStepInteger;
  char shortLabel[8];
  int16_t displayIndex;
  int16_t category;
  int16_t numParametersInCategory;
  int16_t reserved;
  char categoryLabel[24];
  char future[16];
};
static_assert(offsetof(VstParameterProperties, flags) == 76 && offsetof(VstParameterProperties, displayIndex) == 104 &&
                  sizeof(VstParameterProperties) == 152,
              "the parameter properties keep the interface's layout");
constexpr int32_t kVstParameterIsSwitch = 1, kVstParameterUsesIntegerMinMax = 1 << 1,
                  kVstParameterUsesFloatStep = 1 << 2, kVstParameterUsesIntStep = 1 << 3,
                  kVstParameterSupportsDisplayIndex = 1 << 4, kVstParameterSupportsDisplayCategory = 1 << 5,
                  kVstParameterCanRamp = 1 << 6;

// The editor's rectangle (effEditGetRect).
struct ERect {
  int16_t top;
  int16_t left;
  int16_t bottom;
  int16_t right;
};
static_assert(sizeof(ERect) == 8, "an editor rectangle is four 16-bit values");

// The host's opcodes (audioMasterCallback).
enum : int32_t {
  audioMasterAutomate = 0,
  audioMasterVersion = 1,
  audioMasterCurrentId = 2,
  audioMasterIdle = 3,
  audioMasterPinConnected = 4,
  audioMasterWantMidi = 6,
  audioMasterGetTime = 7,
  audioMasterProcessEvents = 8,
  audioMasterTempoAt = 10,
  audioMasterGetNumAutomatableParameters = 11,
  audioMasterIOChanged = 13,
  audioMasterNeedIdle = 14,
  audioMasterSizeWindow = 15,
  audioMasterGetSampleRate = 16,
  audioMasterGetBlockSize = 17,
  audioMasterGetInputLatency = 18,
  audioMasterGetOutputLatency = 19,
  audioMasterGetCurrentProcessLevel = 23,
  audioMasterGetAutomationState = 24,
  audioMasterGetVendorString = 32,
  audioMasterGetProductString = 33,
  audioMasterGetVendorVersion = 34,
  audioMasterVendorSpecific = 35,
  audioMasterCanDo = 37,
  audioMasterGetLanguage = 38,
  audioMasterGetDirectory = 41,
  audioMasterUpdateDisplay = 42,
  audioMasterBeginEdit = 43,
  audioMasterEndEdit = 44,
};

// The plug-in's opcodes (AEffect::dispatcher).
enum : int32_t {
  effOpen = 0,
  effClose = 1,
  effSetProgram = 2,
  effGetProgram = 3,
  effSetProgramName = 4,
  effGetProgramName = 5,
  effGetParamLabel = 6,
  effGetParamDisplay = 7,
  effGetParamName = 8,
  effSetSampleRate = 10,
  effSetBlockSize = 11,
  effMainsChanged = 12,
  effEditGetRect = 13,
  effEditOpen = 14,
  effEditClose = 15,
  effEditDraw = 16,
  effEditMouse = 17,
  effEditKey = 18,
  effEditIdle = 19,
  effEditTop = 20,
  effIdentify = 22,
  effGetChunk = 23,
  effSetChunk = 24,
  effProcessEvents = 25,
  effCanBeAutomated = 26,
  effString2Parameter = 27,
  effGetNumProgramCategories = 28,
  effGetProgramNameIndexed = 29,
  effGetInputProperties = 33,
  effGetOutputProperties = 34,
  effGetPlugCategory = 35,
  effSetSpeakerArrangement = 42,
  effSetBypass = 44,
  effGetEffectName = 45,
  effGetVendorString = 47,
  effGetProductString = 48,
  effGetVendorVersion = 49,
  effVendorSpecific = 50,
  effCanDo = 51,
  effGetTailSize = 52,
  effIdle = 53,
  effGetParameterProperties = 56,
  effGetVstVersion = 58,
  effEditKeyDown = 59,
  effEditKeyUp = 60,
  effSetEditKnobMode = 61,
  effGetMidiProgramName = 62,
  effGetCurrentMidiProgram = 63,
  effGetMidiKeyName = 66,
  effBeginSetProgram = 67,
  effEndSetProgram = 68,
  effGetSpeakerArrangement = 69,
  effShellGetNextPlugin = 70,
  effStartProcess = 71,
  effStopProcess = 72,
  effSetTotalSampleToProcess = 73,
  effSetProcessPrecision = 77,
  effGetNumMidiInputChannels = 78,
  effGetNumMidiOutputChannels = 79,
};

// Plug-in categories (effGetPlugCategory).
constexpr intptr_t kPlugCategUnknown = 0, kPlugCategEffect = 1, kPlugCategSynth = 2, kPlugCategAnalysis = 3,
                   kPlugCategMastering = 4, kPlugCategSpacializer = 5, kPlugCategRoomFx = 6,
                   kPlugCategSurroundFx = 7, kPlugCategRestoration = 8, kPlugCategOfflineProcess = 9,
                   kPlugCategShell = 10, kPlugCategGenerator = 11;

// Text lengths the interface allows, the NUL included.
constexpr size_t kVstMaxProgNameLen = 24, kVstMaxParamStrLen = 8, kVstMaxVendorStrLen = 64,
                 kVstMaxProductStrLen = 64, kVstMaxEffectNameLen = 32, kVstMaxKeyNameLen = 64;

// effGetMidiKeyName (index: the MIDI channel from 0): the host names the
// program and the key, the plug-in fills the name and answers non-zero
// when it has one.
struct MidiKeyName {
  int32_t thisProgramIndex;
  int32_t thisKeyNumber;
  char keyName[kVstMaxKeyNameLen];
  int32_t reserved;
  int32_t flags;
};
static_assert(offsetof(MidiKeyName, keyName) == 8 && sizeof(MidiKeyName) == 80, "the interface's key-name record");
