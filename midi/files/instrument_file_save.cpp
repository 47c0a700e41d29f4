/*
 * Saves the current destination's program names as a text instrument definition file. The public
 * function checks that there is something to save, builds a proposed name and hands
 * SaveInstrumentFile to the save dialog; that callback has WriteDestinationNames write the file.
 * The destination is not passed along: check, label and writer all read gProgramDestinationType
 * and gProgramDestinationPort, so these must not change until the dialog returns.
 */
#include "midi/files/instrument_file_save.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "core/pascal_strings.h"
#include "core/ui_hooks.h"
#include "docs/callback_files.h"
#include "midi/files/instrument_files.h"
#include "midi/files/program_names.h"
#include "midi/ports/output_type_labels.h"
#include "model/program_name_lists.h"
#include "platform/files.h"

namespace {

constexpr OSType kInstrumentFileType = FourCC("TEXT");
constexpr int16_t kInstrumentFileSlot = 15;
constexpr char kInstrumentExtension[] = ".ins";

bool DestinationHasNames() {
  const ProgramNameEntry* entries = ProgramEntries(gProgramNameList);
  for (int32_t i = 0; i < ProgramEntryCount(gProgramNameList); ++i) {
    if (entries[i].names != 0 && EntryMatchesDestination(entries[i], gProgramDestinationPort, gProgramDestinationType)) {
      return true;
    }
  }
  return false;
}

void WriteDestinationNames(void*) { WriteInstrumentFile(gProgramDestinationType, gProgramDestinationPort); }

OSErr SaveInstrumentFile(FileReply* reply, uint8_t*) {
  return WriteFileWithCallback(&reply->spec, kInstrumentFileType, WriteDestinationNames, nullptr);
}

}  // namespace

bool SaveProgramNamesAsInstrumentFile() {
  if (gProgramNameList == 0 || !DestinationHasNames()) return false;
  Str255 proposed;
  CopyPascalString(GetOutputTypeLabel(gProgramDestinationType, gProgramDestinationPort, false, 0), proposed);
  // The extension without its closing NUL is 4 characters; a label of 253 leaves room for 2, so
  // the length byte never passes 255.
  const int32_t room = std::min<int32_t>(int32_t(sizeof kInstrumentExtension) - 1, 255 - proposed[0]);
  std::memcpy(proposed + 1 + proposed[0], kInstrumentExtension, size_t(room));
  proposed[0] = uint8_t(proposed[0] + room);
  static const OSType kTypes[] = {kInstrumentFileType};
  FileReply reply = {};
  uint8_t context = 0;
  const OSErr status = gUserInterface.ChooseFileToSave(kTypes, 1, 0, proposed, &reply, nullptr, kInstrumentFileSlot,
                                                       SaveInstrumentFile, &context);
  if (status != noErr) return false;
  // gPascalScratch is overwritten only after a successful save.
  const std::string name = SpecFileName(&reply.spec);
  const size_t length = std::min<size_t>(name.size(), 255);
  gPascalScratch[0] = uint8_t(length);
  std::memcpy(gPascalScratch + 1, name.data(), length);
  return true;
}
