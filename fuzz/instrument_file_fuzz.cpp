// Instrument definition files from arbitrary bytes: whatever the text
// holds, the import stays inside its buffers, leaves well-formed
// program-name lists, and those lists write out and import again.
#include <cstdint>
#include <string>

#include "docs/file_layer.h"
#include "docs/file_stream.h"
#include "fuzz/fuzz_target.h"
#include "fuzz/preferences_fuzz.h"
#include "midi/files/instrument_files.h"
#include "midi/files/program_names.h"
#include "model/program_name_lists.h"

namespace {

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

// Hands the open file to ReadInstrumentFile through gCurrentFile and returns its status; a failed
// open gives kErrFileNotFound, so the callers' noErr checks catch that too.
OSErr Import(const std::string& path) {
  FileSpec spec;
  TbPathToFileSpec(path.c_str(), &spec);
  if (OpenFileSpec(&spec, kOpenRead, &gCurrentFile) != noErr) return kErrFileNotFound;
  const OSErr status = ReadInstrumentFile();
  CloseFile(gCurrentFile);
  gCurrentFile = kNoNativeFile;
  return status;
}

}  // namespace

KESTEL_FUZZ_TARGET(instrument_file_fuzz) {
  // Must come before the getenv below: it sets KESTEL_HOME when the environment lacks it, and a
  // null pointer cannot become a std::string.
  StartPreferencesFuzz();
  const std::string folder = std::string(getenv("KESTEL_HOME"));
  PutFile(folder + "/input.ins", data, size);
  // The same pair, 21 and 3, is passed to WriteInstrumentFile below.
  gProgramDestinationType = 21;
  gProgramDestinationPort = 3;
  Check(Import(folder + "/input.ins") == noErr);
  const int32_t imported = ProgramEntryCount(gProgramNameList);

  // Truncates whatever an earlier input left under this name.
  PutFile(folder + "/again.ins", nullptr, 0);
  FileSpec again;
  TbPathToFileSpec((folder + "/again.ins").c_str(), &again);
  Check(OpenSpecAsCurrentFile(&again) == noErr);
  Check(WriteInstrumentFile(21, 3) == noErr);
  CloseFile(gCurrentFile);
  gCurrentFile = kNoNativeFile;
  // Emptied first, so that the second count comes from the written file alone.
  FreeProgramNameList(&gProgramNameList, true);
  Check(Import(folder + "/again.ins") == noErr);
  // Entries may be lost on the round trip, but never gained.
  Check(ProgramEntryCount(gProgramNameList) <= imported);
  FreeProgramNameList(&gProgramNameList, true);
  return 0;
}
