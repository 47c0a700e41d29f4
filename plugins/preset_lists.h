// An instance's presets in memory: two lists, the plug-in's own programs
// (its factory slots, the instance's presetList) and the presets read from
// files or saved in this run (secondPresetList). The preset popup shows
// both as one list, factory slots first, and the instance's current
// program index is the current preset's place in it (-1: none). Entries
// vary in length (their parameters follow them), so every walk is bounded
// by the block. User-interface thread only.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/types.h"

struct PluginInstance;

// One preset: 64 bytes, then parameterCount floats.
// A CLAP list's entries carry no parameters and a location block as data.
struct PresetEntry {
  uint32_t uniqueId;
  int32_t parameterCount;
  uint8_t name[32];  // length-prefixed, at most 31 characters
  Handle data;       // the chunk, or the file's path for a reference
  uint32_t flags;
  uint8_t pad[16];
};
static_assert(sizeof(PresetEntry) == 64 && offsetof(PresetEntry, name) == 8 && offsetof(PresetEntry, data) == 40 &&
                  offsetof(PresetEntry, flags) == 44,
              "a preset entry is 64 bytes before its parameters");
// The data is a chunk; with kPresetBankChunk a whole bank's; with
// kPresetFileNotLoaded (always with both) the data is the path of a bank
// file read only when the entry is chosen.
constexpr uint32_t kPresetChunk = 1u << 0, kPresetBankChunk = 1u << 1, kPresetFileNotLoaded = 1u << 3;
constexpr int32_t kPresetEntryNameLimit = 31;

// An entry read out of a list, its parameters beside it.
struct PresetItem {
  PresetEntry entry{};
  std::vector<float> parameters;
  std::string Name() const { return std::string(reinterpret_cast<const char*>(entry.name + 1), entry.name[0]); }
};

// The number of whole entries the list holds (its count bounded by its
// bytes); 0 for no list.
int32_t PresetListCount(Handle list);
// The entry at index; false past the list's whole entries.
bool GetPresetEntry(Handle list, int32_t index, PresetItem* out);
// Appends an entry (the list made when *list is 0); the list then owns the
// entry's data. Out of memory: kErrMemFull, the list as it was.
OSErr AppendPresetEntry(Handle* list, const PresetItem& item);
// An item named and owned as the caller gives it.
PresetItem MakePresetItem(uint32_t uniqueId, const std::string& name, std::vector<float> parameters);
// One list of both, factory slots first. The entries' data stays the two
// lists' own: the combined list is freed with TbHandleDispose alone.
Handle CombinePresetLists(Handle factory, Handle additional);
// Enters a saved preset into the list: it replaces the entry of the same
// name (whose data is freed) or is appended; its index, or -1 when it
// could not be stored (its data then freed).
int32_t StorePresetByName(Handle* list, const PresetItem& item);

// Compares two file types on their last three characters, without regard
// to case: 'AFxP' and 'BFXP' are both presets.
bool PresetFileTypeMatches(OSType type, OSType wanted);
// A file's type by its extension: 'AFxP' for "fxp", 'AFxB' for "fxb", else 0.
OSType PresetFileTypeOfPath(const std::string& path);
constexpr OSType kPresetType = FourCC("AFxP"), kBankType = FourCC("AFxB");

// What one file read into a list needs and gives back.
struct PresetReadContext {
  std::string path;
  uint32_t uniqueId = 0;
  int32_t parameterCount = 0;
  Handle* list = nullptr;
  // A bank is read program by program; else it is entered as a reference.
  bool loadAllPrograms = false;
  OSErr status = noErr;
  std::string problem;  // names the file
};
// Reads the file's presets into the context's list; in scanning mode a
// file of another plug-in is skipped without a word.
OSErr ReadPresetFile(PresetReadContext* context, bool scanning);
// The preset and bank files in the folder and below it (five levels), by
// path.
std::vector<std::string> ListPluginPresetFiles(const std::string& folder);
// Reads every preset and bank file of the folder and below it (five
// levels) into the list, by file name; the number of files entered. Once
// the work begun at startedAt (ticks) has taken longer than a second, the
// progress window shows each file; its cancel stops the scan and sets
// *cancelled (when given).
constexpr uint32_t kPresetScanProgressDelay = 60;
int32_t ScanPresetFolder(const std::string& folder, uint32_t uniqueId, int32_t parameterCount, Handle* additional,
                         uint32_t startedAt, bool* cancelled = nullptr);

// Makes the factory list from the plug-in's programs (after dropping the
// old lists when asked) and, with a folder given, scans it into the
// additional list, unless the plug-in's options say it manages its own
// presets; a scan the user cancelled sets that option and keeps it in the
// plug-in cache, so that later lists skip the scan. The plug-in's program
// is kept; with takeCurrent the current preset becomes its program.
OSErr BuildPresetList(PluginInstance* instance, bool dropOld, const std::string& scanFolder, bool takeCurrent);
// True when the factory list still names the plug-in's first and last four
// programs as the plug-in does.
bool ProgramsMatchPresets(PluginInstance* instance);
// Makes the entry at the index of both lists the current preset: the
// instance's current program index and the program name shown.
void SetCurrentPreset(PluginInstance* instance, int32_t index);
// Gives the instance's current preset to it (the program selected when
// asked and the index is one); a file not yet loaded is loaded first.
OSErr ApplyPresetEntry(PluginInstance* instance, bool setProgram);
// Reads a bank file into the additional list and sets each program of
// the plug-in from it; a file refused is reported naming it (or, with
// problem given, the message is left there) and nothing changes.
OSErr LoadPresetFromFile(PluginInstance* instance, const std::string& path, std::string* problem = nullptr);
// After a plug-in is loaded: the factory list rebuilt when asked, else
// checked against the plug-in; a recorded program is selected again and,
// with "Map to presets", the program-name lists made again.
void RestorePluginPreset(PluginInstance* instance, bool rebuild);
// "Map to presets": the presets of both lists, 128 to a list, become the
// program-name lists of the plug-in's soft-synth port, named after the
// plug-in (" 1", " 2"... after the first), so that bank b, program p
// names preset b * 128 + p. Lists made before for the port, and lists of
// the same names, are replaced. The number of lists made.
int32_t MapPresetsToProgramNames(PluginInstance* instance);
