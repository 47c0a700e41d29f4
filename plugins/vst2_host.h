// The host's side of the VST 2 interface: the callback every plug-in calls,
// the one road of every dispatcher call, the time information handed to
// plug-ins, and the creation of an instance from a plug-in's entry (shell
// containers included). The callback runs on any thread a plug-in calls
// from and never blocks.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/types.h"
#include "plugins/plugin_call_guard.h"
#include "plugins/vst2.h"

struct PluginInstance;
struct PluginListEntry;
struct PluginReference;

// The instance on whose behalf this thread is inside a plug-in call; the
// entry marker while a plug-in's entry runs; null otherwise.
extern thread_local PluginInstance* gPluginTlsIndex;
PluginInstance* const kPluginTlsEntryRunning = reinterpret_cast<PluginInstance*>(intptr_t(-1));

// The member id of the shell being created (audioMasterCurrentId).
extern int32_t gCurrentShellId;
// The block size the plug-in being created is given (audioMasterGetBlockSize
// before the plug-in has an instance); 0 outside creation.
extern int32_t gCreationBlockSize;
// 1 while an entry runs, 2 when the plug-in asked for idle calls meanwhile.
extern uint8_t gNeedIdleDuringCreate;
// Opcodes a plug-in asked for that the host did not answer: bit n of the
// first word for opcode n below 32, of the second for opcode n - 32.
extern uint32_t gUnansweredOpcodes[2];
// The time information of callers that are not matched to an instance.
extern VstTimeInfo gSharedTimeInfo;

// The most events of one list a plug-in hands to the host that are read; a
// larger count is taken as this many.
constexpr int32_t kMaxPluginEventsPerList = 4096;

intptr_t HostCallbackVst2(AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt);
// 0 without an effect or dispatcher, or when the plug-in threw; the
// dispatcher's answer otherwise. Through the call guard, under the
// instance's lock when asked.
intptr_t CallPluginDispatcher(PluginInstance* instance, int32_t opcode, int32_t index, intptr_t value, void* ptr,
                              float opt, PluginCallLock lock = PluginCallLock::kFree);
PluginInstance* FindInstanceForEffect(const AEffect* effect);
// The map from effect to instance that FindInstanceForEffect reads, kept
// by creation and release.
void RegisterPluginEffect(const AEffect* effect, PluginInstance* instance);
void UnregisterPluginEffect(const AEffect* effect);

// Creates the instance of a plug-in entry and appends it to the rack; the
// unique id to record for the entry (0 on failure, with *error set).
int32_t CreateVst2Instance(const PluginReference* shellSelection, VstPluginMainProc entry, float sampleRate,
                           int32_t blockSize, PluginInstance** rackHead, int32_t listIndex, PluginListEntry* listEntry,
                           int32_t options, AEffect* existingEffect, OSErr* error);
// The entries a VST 2 library exports, the current one first.
constexpr const char* kVstEntryNames[] = {"VSTPluginMain", "main"};
// More members than any shell offers: a container that never ends its
// list is read this far.
constexpr int32_t kMaxShellMembers = 256;
// A shell member's name as the interface allows it (64 with its NUL), and
// the room given to plug-ins that write past the limit.
constexpr size_t kShellNameLimit = 64;
constexpr size_t kShellNameRoom = 256;
// Calls into an effect or an entry before the effect belongs to an
// instance; a C++ exception from the plug-in counts as an answer of 0 (or
// no effect).
intptr_t CallEffect(AEffect* effect, int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr,
                    float opt = 0);
AEffect* CallEntry(VstPluginMainProc entry);
// Closes an effect the host does not keep and clears the pointer.
void CloseUnkeptEffect(AEffect*& effect);
// The shell's next member: its id (0 at the end) and its name, in a
// buffer of kShellNameLimit bytes.
int32_t NextShellMember(AEffect* container, char* name);
const VstTimeInfo* GetPluginTimeInfo(int32_t filter, PluginInstance* instance);
// Reads the parameter count again from the effect.
void RefreshPluginParameterCount(PluginInstance* instance);
