// Generator preset files ("Cadrille File", in the "Cadrille Presets"
// folder): the 328-byte settings record with its multi-byte fields
// big-endian, then the lead-data block and the music-code block, each a
// big-endian length and its bytes. Older presets hold a shorter record, its
// length given by the version in its first word. User-interface thread.
#pragma once
#include <cstdint>
#include <string>

#include "platform/files.h"
#include "platform/types.h"
#include "platform/win/manager/menu.h"

constexpr OSType kGeneratorPresetFileType = FourCC("KCA ");

// The record's bytes a preset of this version holds (0 for a version no
// preset has).
int32_t GeneratorPresetRecordSize(uint16_t version);
// Reads the preset at `path` into the working settings: its record over the
// working one (an older, shorter record over its first bytes), its two
// blocks as the lead data and the music code, the insert range derived for
// the current track's type when it holds none, then brought to the current
// version. A file that is damaged (too short for its record, a block running
// past its end, a version no preset has) is refused with a message naming
// it and the working settings stay as they were.
OSErr ReadGeneratorPresetFile(const std::string& path);
// Writes the working settings as a preset. The file is replaced only once
// all of it is written; a failed write leaves it as it was and is reported
// naming it.
OSErr WriteGeneratorPresetFile(const FileSpec* spec);
// Loads a preset keeping what belongs to the song rather than the preset:
// the stored generation range, the link flag and the play flags; the key
// of the lead's scale is cleared.
OSErr LoadGeneratorPresetFile(const std::string& path);
// The name of the preset last loaded or saved (its file's name without
// the extension); empty before any.
const std::string& SelectedGeneratorPreset();
// "Save As...": asks where to save in the generator presets' remembered
// folder, proposing the selected preset's name (else "Untitled"), and
// writes the working settings there; the file saved becomes the selected
// preset. kErrUserCanceled when cancelled.
OSErr SavePresetAs();
// The presets popup: "Save As..." (string kSavePresetAsString), a
// separator, then the preset files of the generator presets' folder in name
// order (a file is a preset when its stored type or its extension says so),
// each by its name without the extension, the one named `selectedFile`
// checked. The menu is emptied first; the count of presets listed.
constexpr UINT kSavePresetAsString = 501;
constexpr int16_t kPresetsMenuSaveAsItem = 1, kPresetsMenuFirstPreset = 3;
int16_t BuildPresetsMenu(HMENU menu, const std::string& selectedFile);
// Loads preset `index` (from 0) of those the popup last listed, as
// LoadGeneratorPresetFile does; kErrParam for an index it did not list.
OSErr LoadPreset(int32_t index);
// The insert range a track type plays in (a Bass draws one of its two),
// set unless `force` is clear and the current range is a range.
void DeriveInsertRange(uint8_t trackType, bool force);
