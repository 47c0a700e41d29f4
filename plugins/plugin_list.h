// The list of every plug-in the program knows: one entry per plug-in file
// or shell member, held in one relocatable block. Instances, menus and
// documents name a plug-in by its index in this list; indexes stay valid
// until the list is rebuilt.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/types.h"

struct PluginInstance;
struct PluginReference;
struct PluginInfo;
struct FileSpec;
struct AEffect;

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

// What a document keeps of one rack position, as far as creation and the
// resolution of a song's plug-ins read it: the plug-in's unique id, the
// shell member's id (non-zero for a member of a shell library), the kind
// (minus one), the saved state (cleared when the plug-in changes between a
// bridged and an unbridged variant) and the library's file references.
struct PluginReference {
  uint32_t uniqueId;
  uint32_t shellMemberId;
  uint8_t kindMinusOne;
  uint8_t savedState;
  uint16_t pad;
  Handle fileReference;
  Handle secondFileReference;
};

// The cache record of one plug-in: a file format, 136 bytes, numbers
// little-endian. The name after the vendor part is the lookup key.
struct PluginInfo {
  uint8_t vendorPrefix[32];  // length-prefixed, at most 31 characters
  uint8_t name[32];          // length-prefixed, at most 31 characters
  uint8_t categoryName[32];  // length-prefixed
  uint32_t optionFlags;
  uint32_t uniqueId;  // 0 not yet known
  int16_t inputCount;
  int16_t outputCount;
  uint32_t version;
  uint8_t kindPlusOne;  // 0 kind not recorded
  uint8_t unused[3];
  uint32_t instantiationCount;
  double discoveredTime;  // FILETIME count
  double fileTime;        // FILETIME count of the file when its version was read; 1.0 for a time of 0
};
static_assert(sizeof(PluginInfo) == 136 && offsetof(PluginInfo, optionFlags) == 96 &&
                  offsetof(PluginInfo, kindPlusOne) == 112 && offsetof(PluginInfo, discoveredTime) == 120,
              "a cache record keeps its file layout");

// The list: gPluginList holds gPluginCount entries.
extern Handle gPluginList;
extern int32_t gPluginCount;
// Advances whenever the list is disposed or brought up to date after a
// scan or an addition: what keeps list indexes of its own (the manager's
// rows) takes them afresh.
extern uint32_t gPluginListGeneration;
// The entry of a list index; null outside the list.
PluginListEntry* PluginEntryAt(int32_t index);

// The file of the entry's reference; false when it does not resolve.
bool ResolvePluginEntryFile(const PluginListEntry* entry, FileSpec* spec);
// The entry's name becomes the text, cut to the longest name it keeps.
void SetPluginEntryName(PluginListEntry* entry, const std::string& text);

// Kinds: the index of the kind's text in the kind list.
constexpr uint8_t kPluginKindVst = 0, kPluginKindPremiere = 1, kPluginKindCakewalk = 2, kPluginKindAsio = 3,
                  kPluginKindVstInstrument = 4, kPluginKindAudioUnit = 5, kPluginKindMusicDevice = 6,
                  kPluginKindAudioUnitV2 = 7, kPluginKindMusicDeviceV2 = 8, kPluginKindMusicEffectV2 = 9,
                  kPluginKindVstOsx = 10, kPluginKindAuFormatConverter = 11, kPluginKindAuGenerator = 12,
                  kPluginKindInvalid = 13, kPluginKindBridgedVst = 14, kPluginKindBridgedVstInstrument = 15,
                  kPluginKindClap = 16, kPluginKindShellMember = 17;
bool IsVstFamilyKind(int32_t kind);
bool IsBridgedKind(int32_t kind);
bool IsAudioUnitKind(int32_t kind);
// The kind shown to the user: an instrument's VST kinds show as their
// instrument variants.
int32_t GetDisplayKind(const PluginListEntry* entry);

// State flags.
constexpr uint8_t kPluginStateSelected = 1 << 0, kPluginStateHasEditor = 1 << 1, kPluginStateListed = 1 << 2,
                  kPluginStateInstrument = 1 << 5, kPluginStateLongNames = 1 << 6, kPluginStateSendsMidi = 1 << 7;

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

// Instantiation flags.
constexpr int32_t kInstantiateNoSettings = 1 << 1, kInstantiateSilent = 1 << 2, kInstantiateProbeOnly = 1 << 3,
                  kInstantiateNoProbing = 1 << 5;

// Loading and probing.
// Loads the entry's library when needed and appends a new instance of it
// to the chain, probes it and updates the entry and its cache record; 0,
// 103 (no audio inputs in the middle of a chain: a warning), 77, -128 or a
// file status.
OSErr InstantiatePlugin(const PluginReference* reference, int32_t listIndex, float sampleRate, int32_t blockSize,
                        PluginInstance** chainHead, int32_t flags);
// True when the registry names a proxy library (buffer of 1024 bytes).
bool FindJBridgeProxyPath(char* buffer);
// The effect record the proxy made for the library, or null; *module is
// the proxy library when one was loaded, else null.
AEffect* LoadPluginThroughJBridge(const char* libraryPath, void** module);
// For an entry neither invalid nor loaded: loads and releases its library
// once, turning it bridged when only the proxy can load it.
void CheckPluginLoadable(PluginListEntry* entry);
void ReadPluginFileVersion(const FileSpec* spec, PluginListEntry* entry);
// The entry whose unique id is the given one (its index + 1 recorded in
// the instance's alternative entry), else the given entry.
PluginListEntry* FindListEntryByUniqueId(PluginInstance* instance, PluginListEntry* entry, uint32_t uniqueId);
// The index of the entry whose file is the file; -1 none.
int32_t FindPluginEntryByFile(const FileSpec* spec);
// The vendor part and the plug-in part of the entry's name (Str255 each).
void SplitPluginName(PluginListEntry* entry, StringPtr vendor, StringPtr name, int32_t kind);
// Appends one entry for a plug-in file found by a scan or named by a
// document; 0 or a status. A library a walk found (its FileSpec and
// full path both given) as kind 0 or 16 takes its kind from a current cache
// record, or else from a probe in a child process (13 when it has no
// entry); a library named by its path alone keeps the kind given.
OSErr AddPluginFile(const FileSpec* spec, Handle fileReference, int32_t existingEntry, uint8_t kind,
                    Handle cacheBlock, ConstStringPtr fileName, const char* fullPath, uint32_t shellMemberId,
                    double fileTime);
// Tells the user, once, of the libraries this scan could not probe (the
// probe ran out of time): they are unusable in this session, and kept out
// of the cache, so that the next scan probes them again.
void ReportUnansweredProbes();
// Lists every member of a VST 2 shell library as an entry of kind 17.
OSErr ExposeShellContents(int32_t listIndex, const FileSpec* spec, Handle cacheBlock);
void RestoreOleAfterUnload(PluginListEntry* entry);
// Frees an instance's preset list and clears the slot.
void DisposePresetList(Handle* slot);

// The list's lifecycle (the plug-in manager's list side).
// Brings what depends on the list up to date after a scan or an addition:
// the asked list emptied, settings and the recent list read, categories
// from names, the recent list matched.
void LoadPluginList(int16_t mode, bool keepText);
// Disposes every entry's file reference and module and the list itself.
void DisposePluginList(int32_t count);
// Gets the plug-in list ready before the Plug-Ins window's list is built;
// start-up passes 2.
void PreparePluginList(int16_t flag);
// Builds the list after a scan; start-up passes (1, 0).
void BuildPluginList(int16_t rebuild, int16_t keepSelection);
// Writes the plug-in list and its cache at quit.
void SavePluginInfo();
// Set when what the plug-in menus show changed (new channel counts, a
// scan, a category); the menus are rebuilt before they are next shown.
extern bool gPluginMenusNeedRebuild;

// How GetPluginListEntry reads its identifier: a list index or an instance.
constexpr int16_t kPluginEntryByIndex = 0, kPluginEntryByInstance = 1;
// The plug-in's entry, or null when the index lies outside the list or the
// instance has none.
const PluginListEntry* GetPluginListEntry(intptr_t identifier, int16_t lookup);
// The entry's display name, length-prefixed: the vendor part, a hyphen and
// the plug-in's name when a vendor is known.
ConstStringPtr PluginListEntryName(const PluginListEntry* entry);

// The forms of a plug-in's shown name: the list name when the entry keeps
// long names and the name is long, else the built name; the built name
// (the plug-in part of the list name, as the entry's kind splits it); the
// list name.
enum PluginNameForm : int16_t { kPluginNameShort = 0, kPluginNameBuilt = 1, kPluginNameListed = 2 };
// The name shown for an instance in a form (Str255; control characters of
// the short form's list name as blanks). For the built and the listed form
// the instance's own name, when it has one, stands instead (even while no
// plug-in list is loaded); empty when neither names it.
void GetPluginDisplayName(StringPtr out, const PluginInstance* instance, int16_t form);
