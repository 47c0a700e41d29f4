// The remembered folders and the file and folder choosers: every open, save
// and folder chooser starts where the user last chose for the same purpose
// (one slot per purpose, titled by the "Navigation" string list), and a
// choice updates its slot. The slots come from the preferences at start-up
// and go back at quit as one record of 23 file specs.
// User-interface thread only.
#pragma once
#include <array>
#include <cstdint>
#include <memory>

#include "core/pascal_strings.h"
#include "core/stored_records.h"
#include "core/ui_hooks.h"
#include "platform/types.h"
#include "platform/win/manager/win_types.h"

constexpr int16_t kRememberedFolderCount = 23;
// The record in the preferences resource file: the slots' specs in slot
// order, an empty slot all zero.
constexpr int16_t kRememberedFoldersId = kStoredRememberedFolders;
constexpr int32_t kRememberedFoldersSize = kRememberedFolderCount * int32_t(sizeof(FileSpec));
static_assert(kRememberedFoldersSize == 6026);

// Slots of the callers that start somewhere else on their first use.
constexpr int16_t kOpenFolderSlot = 1, kEncoderLibrarySlot = 2, kImportMidiSlot = 5, kBundleFolderSlot = 12,
                  kPresetFolderSlot = 14, kAudioFolderSlot = 17, kPluginFolderSlot = 18, kArtistPresetSlot = 22;

// A slot is empty until first set and then lives for the rest of the run.
extern std::array<std::unique_ptr<FileSpec>, kRememberedFolderCount> gRememberedFolders;

// Copies the spec into the slot (allocated when empty): 0; -50 for a slot
// outside 0..22; -108 when the slot cannot be allocated (nothing stored).
OSErr SetRememberedFolder(const FileSpec* spec, int16_t slot);
// The record's slots: a record of 6026 bytes gives 23 slots, another
// multiple of 262 bytes that many, any other size none; an entry with an
// empty name leaves its slot as it is.
void ReadRememberedFoldersRecord(const uint8_t* record, int32_t size);
// The 6026-byte record of the slots.
void WriteRememberedFoldersRecord(uint8_t* record);
// Reads the record from the preferences resource file (start-up) and
// writes it back (quit), opening the file when needed; the current
// resource file stays current. Saving gives the resource error, or
// kErrPermission in an instance that does not own the preferences.
void LoadRememberedFolders();
OSErr SaveRememberedFolders();

// The choosers (see gUserInterface in core/ui_hooks.h for their contracts).
// Presets start in their preset folders the first time in a run; a song
// chosen in the "Open" chooser remembers its folder for bundles or MIDI
// files when it is one.
OSErr ChooseFileToOpen(const OSType* types, int16_t typeCount, FileReply* reply, int16_t slot);
OSErr ChooseFileToSave(const OSType* types, int16_t typeCount, int16_t titleIndex, ConstStringPtr defaultName,
                       FileReply* reply, const FileSpec* startSpec, int16_t slot, SaveRoutine save,
                       uint8_t* context);
// Folders end in '/' when there is room. A folder without a path on disk is
// refused with "Please select a valid folder" and the chooser opens again.
OSErr ChooseFolderDialog(FileReply* reply, int16_t slot);
// The older folder chooser's callback: selects the slot's folder (data)
// once the dialog is up.
int32_t BrowseFolderCallback(HWND dialog, UINT message, LPARAM lParam, LPARAM data);

// What the choosers need of the main windows: the preset folder ("Presets"
// in the program's documents folder, or the named folder inside it, ending
// in '/'); 0, or -43 when a part cannot be added.
// The folder of the arpeggiator presets inside the preset folder.
constexpr auto kArpeggiatorPresetFolder = PStringLiteral("Real Time Arp Presets");
// The folder of the generator presets inside the preset folder.
constexpr auto kGeneratorPresetFolder = PStringLiteral("Cadrille Presets");
struct PresetFolderHooks {
  OSErr (*MakePresetFolderSpec)(FileSpec* out, ConstStringPtr subfolder);
};
extern PresetFolderHooks gPresetFolders;
