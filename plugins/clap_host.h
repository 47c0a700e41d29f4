// The CLAP side of hosting: the host record and extensions each instance
// hands its plug-in, creation from a CLAP library, the plug-in extensions
// asked for, ports and parameters, the processing state machine and the
// engine's passes over it, the gui, timers, presets and teardown.
#pragma once
#include <cstdint>

#include "platform/types.h"
#include "plugins/clap.h"

struct PluginInstance;
struct PresetEntry;
struct PluginListEntry;
struct PluginReference;
struct AudioChannelNode;

// One parameter as the host keeps it: a hidden parameter has the id
// CLAP_INVALID_ID.
struct ClapParameterEntry {
  uint32_t id;
  double minimum;
  double maximum;
  void* cookie;
};
static_assert(sizeof(ClapParameterEntry) == 32, "a parameter entry is 32 bytes on this platform");

// The id every CLAP timer of an instance is known by to its plug-in.
constexpr uint32_t kClapTimerId = 14328;

// The 32-bit identity of a descriptor, standing for the plug-in in the
// list and in documents.
uint32_t ClapPluginId(const clap_plugin_descriptor* descriptor);
// Made for list entries of kind CLAP; null with *error set on failure
// (77, or -128 when the chooser was cancelled).
PluginInstance* CreateClapInstance(const PluginReference* shellSelection, const clap_plugin_entry* entry,
                                   float sampleRate, int32_t listIndex, int32_t blockSize, char* nameBuffer,
                                   PluginListEntry* listEntry, OSErr* error);
// Fills the host record the instance hands to its plug-in.
void FillClapHostRecord(PluginInstance* instance);
// The instance behind a host record; null (with a line on the debug
// output) for a record a plug-in should not have passed.
PluginInstance* ResolveClapHost(const clap_host* host);
const void* GetClapHostExtension(const clap_host* host, const char* id);
void QueryClapPluginExtensions(PluginInstance* instance);
void ScanClapPorts(PluginInstance* instance, PluginListEntry* entry);
void RescanClapParams(const clap_host* host, uint32_t flags);
void SetClapState(PluginInstance* instance, int32_t state);
void RefreshClapBendDivisor(PluginInstance* rackHead);
// Callbacks and restarts a node's CLAP instances asked for, on the
// user-interface thread.
void ClapMainThreadPass(AudioChannelNode* node);
// The gui in the editor window (an X11 window id); null when none opens.
void* OpenClapGui(PluginInstance* instance, Rect* bounds, void* window);
void CloseClapGui(PluginInstance* instance);
bool RegisterClapTimer(const clap_host* host, uint32_t periodMs, uint32_t* timerId);
bool UnregisterClapTimer(const clap_host* host, uint32_t timerId);
// Kills the instance's timer, if it has one.
void ForgetClapTimer(PluginInstance* instance);
void LoadClapPreset(PluginInstance* instance, const PresetEntry* preset);
// Builds the instance's preset list from the library's preset providers.
void DiscoverClapPresets(PluginInstance* instance);
// The preset-load extension's answer that a preset was loaded.
void ClapPresetLoaded(const clap_host* host, uint32_t locationKind, const char* location, const char* loadKey);
void TeardownClapPlugin(PluginInstance* instance);
