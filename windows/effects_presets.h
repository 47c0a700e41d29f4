// A rack row's preset button: its popup lists the plug-in's own programs,
// the preset and bank files saved for it and those found in the plug-in's
// own folder, and saves the current program as a preset or every program
// as a bank. User-interface thread
// only.
#pragma once
#include <string>
#include <vector>

#include "platform/types.h"

struct PluginInstance;
struct PluginInstanceSettings;

// The popup's command ids: the two saves, then one id per program from
// kPresetProgramItems, one per file from kPresetFileItems, and one per
// entry of the additional list that no listed file names (presets found
// next to the plug-in, a bank's programs) from kPresetAdditionalItems.
constexpr uint32_t kPresetSaveItem = 1, kPresetSaveBankItem = 2;
constexpr uint32_t kPresetProgramItems = 0x100, kPresetFileItems = 0x4000, kPresetAdditionalItems = 0x8000;
// At most this many programs are listed.
constexpr int32_t kPresetMenuLimit = 1024;

// The program's presets folder ("Presets" in the company folder of the
// shared documents), or the named folder inside it ending in '/'; 0, or
// -43 when a part cannot be added. Every kind of preset is kept there.
OSErr MakePresetFolderSpec(FileSpec* out, ConstStringPtr subfolder);
// The folder the plug-in's presets are saved in: the plug-in's name and
// " Presets" inside the presets folder (made when missing; empty when
// there is none).
std::string PluginPresetFolder(PluginInstance* instance);
// Reads the file and gives it to the plug-in, its presets entered into the
// plug-in's additional list by name; a file refused is reported naming it
// and the plug-in keeps its values.
OSErr LoadPluginPresetFile(PluginInstance* instance, const std::string& path);
// The save chooser for a preset (or, with bank, every program), starting
// in the plug-in's preset folder and proposing the program's name.
OSErr SavePluginPresetAs(PluginInstance* instance, bool bank);
// The folder of the plug-in's library, which the popup scans for presets
// (empty when the library cannot be found).
std::string PluginLibraryFolder(PluginInstance* instance);
// The popup at the screen point; true when it changed the plug-in.
bool RunPresetPopup(PluginInstance* instance, int32_t screenX, int32_t screenY);
// A program the plug-in switched to by itself, found among its presets by
// name: the settings taken with that program become the instance's, and
// the preset at the program its current preset, under the preset's name.
void ApplyNewPluginDefaults(PluginInstance* instance, const PluginInstanceSettings* settings);
