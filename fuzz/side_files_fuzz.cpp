// Side files from arbitrary bytes: the first byte picks the reader (a SysEx
// dump, a lyrics text, a drum set, a program-names file of either form),
// the rest is the file the chooser gives it. Whatever the file holds, the
// reader stays inside its buffers, hands out no block larger than the file,
// gives the stream's current file back, and leaves the track's event list
// valid and sorted and the marker list sound and in time order.
#include <cstdint>
#include <string>

#include "core/ui_hooks.h"
#include "docs/file_stream.h"
#include "docs/import_commands.h"
#include "docs/side_files.h"
#include "fuzz/event_list_checks.h"
#include "fuzz/fuzz_target.h"
#include "fuzz/preferences_fuzz.h"
#include "midi/files/program_name_import.h"
#include "model/current_state.h"
#include "model/event_list.h"
#include "model/markers.h"
#include "model/markers_list.h"
#include "model/selection_range.h"
#include "model/track_event.h"
#include "model/undo_store.h"
#include "platform/memory.h"
#include "tests/support/song_support.h"

namespace {

std::string gPath;
OSErr ChooseTheInput(const OSType*, int16_t, FileReply* reply, int16_t) {
  reply->good = 1;
  TbPathToFileSpec(gPath.c_str(), &reply->spec);
  return noErr;
}

void FreshSong() {
  static const bool started = [] {
    StartPreferencesFuzz();
    gDocClocksPerQuarter = 384;
    gClocksPerSixteenth = 96;
    gUserInterface.ChooseFileToOpen = ChooseTheInput;
    return AllocUndoStore(kDefaultUndoLevels) == noErr;
  }();
  FuzzCheck(started);
  ClearUndoHistory();
  FreshDocumentSection();
  CreateTrackEventList();
  gSelectionStartTick = 1;
}

void CheckMarkers() {
  FuzzCheck(ScanMarkerList(gCurrentSection->markerList).status == noErr);
  for (int32_t i = 1; i < GetMarkerCount(); ++i) FuzzCheck(GetMarker(i - 1)->time <= GetMarker(i)->time);
}

void CheckBlock(Handle block, size_t fileSize) {
  if (block == 0) return;
  FuzzCheck(size_t(TbHandleSize(block)) <= fileSize);
  TbHandleDispose(block);
}

}  // namespace

KESTEL_FUZZ_TARGET(side_files_fuzz) {
  if (size < 1 || size > (1 << 16)) return 0;
  FreshSong();
  const uint8_t reader = data[0] % 5;
  static const char* const kNames[] = {"dump.syx", "words.txt", "kit.kdrm", "names.kpnm", "names.kpn2"};
  gPath = std::string(getenv("KESTEL_HOME")) + "/" + kNames[reader];
  PutFile(gPath, data + 1, size - 1);
  const NativeFile before = gCurrentFile;
  switch (reader) {
    case 0:
      ImportSysexFile();
      break;
    case 1:
      ImportLyricsFile();
      break;
    case 2:
      CheckBlock(ImportDrumSetFile(), size - 1);
      break;
    default: {
      Handle names = 0, events = 0;
      ImportProgramNameFile(&names, &events);
      CheckBlock(names, size - 1);
      CheckBlock(events, size - 1);
    }
  }
  FuzzCheck(gCurrentFile == before);
  CheckTrackSorted(gCurrentTrack);
  CheckMarkers();
  return 0;
}
