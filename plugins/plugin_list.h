// The list of every plug-in the program knows: one entry per plug-in file
// or shell member, held in one relocatable block. Instances, menus and
// documents name a plug-in by its index in this list; indexes stay valid
// until the list is rebuilt.
#pragma once
#include <cstdint>

#include "platform/types.h"

struct PluginInstance;
struct PluginReference;
struct PluginInfo;
struct FileSpec;

struct PluginListEntry {
  Handle fileReference;  // alias record of the plug-in file
  uint32_t unused;
  int16_t windowSlot;  // -1 when created
  uint8_t stateFlags;  // kPluginState... bits
  uint8_t kind;        // kPluginKind...
  int32_t liveInstances;
  void* module;       // the loaded library, else null
  void* entryPoint;   // "VSTPluginMain", "main" or "clap_entry"
  int32_t cacheIndex;  // of the matching cache record + 1; 0 none
  uint32_t uniqueId;
  uint32_t reserved;
  uint8_t name[58];  // length-prefixed, at most 57 characters
  double discoveredTime;
  uint32_t optionFlags;  // kPluginOption... bits
  int32_t category;
  uint8_t synthPort;
  uint8_t displayClass;
  int16_t inputCount;
  int16_t outputCount;
  uint32_t version;
  uint32_t instantiationCount;
  uint8_t vendorSplit;  // length of the vendor part with its hyphen; 0 none
  uint8_t fileVersionMinor;
};

// What a document keeps of one rack position, as far as creation reads
// it: the plug-in's unique id, the shell member's id (non-zero for a member
// of a shell library), the kind (minus one) and the library's file
// references.
struct PluginReference {
  uint32_t uniqueId;
  uint32_t shellMemberId;
  uint8_t kindMinusOne;
  uint8_t savedState;
  uint16_t pad;
  Handle fileReference;
  Handle secondFileReference;
};

// The list: gPluginList holds gPluginCount entries.
extern Handle gPluginList;
extern int32_t gPluginCount;
// The entry of a list index; null outside the list.
PluginListEntry* PluginEntryAt(int32_t index);

// Kinds.
constexpr uint8_t kPluginKindVst = 0, kPluginKindVstInstrument = 4, kPluginKindInvalid = 13, kPluginKindClap = 16,
                  kPluginKindShellMember = 17;
bool IsVstFamilyKind(int32_t kind);
bool IsBridgedKind(int32_t kind);
bool IsAudioUnitKind(int32_t kind);

// State flags.
constexpr uint8_t kPluginStateSelected = 1 << 0, kPluginStateHasEditor = 1 << 1, kPluginStateListed = 1 << 2,
                  kPluginStateInstrument = 1 << 5, kPluginStateSendsMidi = 1 << 7;

// Option flags.
constexpr uint32_t kPluginOptionManagesPresets = 1u << 1, kPluginOptionMultitimbral = 1u << 2,
                   kPluginOptionHidden = 1u << 3, kPluginOptionCanReplace = 1u << 4,
                   kPluginOptionLetResize = 1u << 5, kPluginOptionInstrument = 1u << 6,
                   kPluginOptionComposited = 1u << 8, kPluginOptionTempoEarly = 1u << 9,
                   kPluginOptionFloatingEditor = 1u << 10, kPluginOptionStereoOutput = 1u << 11,
                   kPluginOptionFixEditControls = 1u << 13, kPluginOptionExposeShell = 1u << 14,
                   kPluginOptionResetOnce = 1u << 15, kPluginOptionFlag16 = 1u << 16,
                   kPluginOptionFilenamePresets = 1u << 17, kPluginOptionNoProgramOnOpen = 1u << 19,
                   kPluginOptionRetainEditor = 1u << 20, kPluginOptionVendorFromPlugin = 1u << 21,
                   kPluginOptionResumeBeforeProgram = 1u << 22, kPluginOptionDisposeEditorOnClose = 1u << 23,
                   kPluginOptionNotMultiCore = 1u << 24, kPluginOptionBridged = 1u << 25,
                   kPluginOptionVendorVersion = 1u << 26, kPluginOptionDeferSetChunk = 1u << 27,
                   kPluginOptionDisposeEditorFirst = 1u << 28, kPluginOptionEditorMustOpen = 1u << 29,
                   kPluginOptionHide = 1u << 30, kPluginOptionOutputsConnected = 1u << 31;

// Appends one entry for a plug-in file found by a scan or named by a
// document; 0 or a status.
OSErr AddPluginFile(const FileSpec* spec, Handle fileReference, int32_t existingEntry, uint8_t kind,
                    Handle cacheBlock, ConstStringPtr fileName, const char* fullPath, uint32_t shellMemberId,
                    double fileTime);
// Loads the entry's library when needed and appends a new instance of it
// to the chain; 0 or a status (77 when it cannot be loaded). Flags bit 2
// keeps the failure silent.
OSErr InstantiatePlugin(const PluginReference* reference, int32_t listIndex, float sampleRate, int32_t blockSize,
                        PluginInstance** chainHead, int32_t flags);
// The cache record of the entry ('S' stores it); the record's index or -1.
int32_t FindOrStorePluginInfo(PluginListEntry* entry, int32_t operation, PluginInfo* record, Handle records);
void NoteRecentlyUsedPlugin(int32_t listIndex);
