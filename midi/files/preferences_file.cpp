// A damaged stream is read into nothing: the fields, the layout, the
// settings head, the outputs table and the program names each replace the
// live ones only once their own part was read whole, and what a damaged
// file had not yet delivered keeps its default.
#include "midi/files/preferences_file.h"

#include <cstring>

#include "core/ui_hooks.h"
#include "core/user_feedback.h"
#include "docs/companion_files.h"
#include "docs/document_save_file.h"
#include "docs/file_layer.h"
#include "docs/file_stream.h"
#include "docs/output_records.h"
#include "docs/preference_fields.h"
#include "docs/preferences_resources.h"
#include "docs/program_name_blocks.h"
#include "docs/window_layout.h"
#include "midi/files/outputs_file.h"
#include "midi/input/input_queues.h"
#include "midi/ports/midi_settings.h"
#include "midi/recording/recording.h"
#include "model/audiofiles_hooks.h"
#include "model/document_header.h"
#include "model/port_table_records.h"
#include "model/track_outputs.h"
#include "model/undo_store.h"
#include "platform/bytes.h"
#include "platform/memory.h"

uint16_t gPreferredColourScheme = kDefaultColourScheme;

namespace {

constexpr uint8_t kPortTableRecordName[] = "\x03OMS";
constexpr int32_t kMaxUndoLevels = 999;

// The version from which each gated field is in the stream; 0: always.
uint16_t FieldSince(int32_t field) {
  struct Gate {
    int32_t first, last;
    uint16_t since;
  };
  static constexpr Gate kGates[] = {
      {76, 80, 903},  {82, 83, 905},  {84, 84, 912},  {85, 88, 915},   {89, 90, 917},   {91, 95, 918},
      {96, 98, 919},  {99, 100, 920}, {101, 101, 925}, {102, 102, 926}, {103, 103, 927}, {104, 104, 928},
      {105, 105, 930}, {106, 106, 931}, {107, 107, 932}, {108, 108, 933},
  };
  for (const Gate& gate : kGates)
    if (field >= gate.first && field <= gate.last) return gate.since;
  return 0;
}

constexpr int32_t kLastFieldOfOldStreams = 84;
constexpr uint16_t kFullFieldListSince = 912;
constexpr uint16_t kSkippedWhenOlder = 903;  // fields 76 to 80 are in the file, unread

static_assert(kDefaultRecordCriteria == uint32_t(kRecordEverything | kRecordAudio));

// The record criteria live in their field while the stream is read or
// written; between the two, recording reads and the dialog changes the
// engine's word.
void TakeRecordCriteriaField() {
  gRecordCriteria.store(int32_t(GetPreferenceField(kFieldRecordCriteria) & uint32_t(kRecordCriteriaKept)));
}

void WriteStream(uint8_t clockSource) {
  SetPreferenceField(kFieldVersion, kPreferencesVersion);
  const uint32_t kept = uint32_t(kRecordCriteriaKept);
  SetPreferenceField(kFieldRecordCriteria,
                     (GetPreferenceField(kFieldRecordCriteria) & ~kept) | (uint32_t(gRecordCriteria.load()) & kept));
  SetPreferenceField(kFieldWindowSettingCopy, GetPreferenceField(kFieldWindowSetting8));
  SetPreferenceField(kFieldAlwaysZero, 0);
  SetPreferenceField(kFieldClockSource, clockSource);
  WriteCurrentFile(gPreferenceFields, kPreferenceFieldBytes);
  WriteWindowLayoutBlock(false);
  WriteCurrentFile(gSettingsHead, kSettingsHeadBytes);
  RefreshOutputPortMasks();
  WriteOutputTable(false);
  WriteProgramNameBlocks();
}

uint16_t OutputTableVersionFor(uint16_t version) {
  if (version > 928) return 1617;
  if (version >= 914) return 1121;
  return 1104;
}

// Reads fields 2 to 108 as the version has them into a copy; false when
// the file ended early.
bool ReadFields(uint16_t version, uint8_t* fields) {
  const bool oldList = version < kFullFieldListSince;
  for (int32_t field = 2; field <= kPreferenceFieldCount; ++field) {
    if (oldList && field > kLastFieldOfOldStreams) break;
    uint8_t* at = fields + PreferenceFieldOffset(field);
    const int32_t width = PreferenceFieldWidth(field);
    const uint16_t since = FieldSince(field);
    if (since == kSkippedWhenOlder && version < since) {
      uint8_t skipped[4];
      ReadCurrentFile(skipped, width);
    } else if (version >= since) {
      ReadCurrentFile(at, width);
    }
    if (gFileError != noErr) return false;
  }
  return true;
}

void ApplyUndoLevels(uint16_t version) {
  if (version < FieldSince(kFieldUndoLevels)) return;
  const auto levels = int32_t(GetPreferenceField(kFieldUndoLevels));
  if (levels >= 0 && levels <= kMaxUndoLevels && levels != gUndoLevels) AllocUndoStore(levels);
}

// The stream after its version word; the status of the first part that
// could not be read.
OSErr ReadStreamBody(uint16_t version) {
  uint8_t fields[kPreferenceFieldBytes];
  std::memcpy(fields, gPreferenceFields, sizeof fields);
  if (!ReadFields(version, fields)) return gFileError;
  std::memcpy(gPreferenceFields, fields, sizeof fields);
  SetPreferenceField(kFieldVersion, version);
  NormalisePreferenceFields(version);
  TakeRecordCriteriaField();
  gDocHeader.eventListDisplay = uint8_t(GetPreferenceField(kFieldEventListDisplay));
  ApplyUndoLevels(version);
  if (version > kPreferencesVersion) return noErr;
  int16_t frame[4];
  int16_t show = 0;
  const LayoutReadOptions layout{true, version < 787, version < 904, version < 921, false};
  if (OSErr status = ReadWindowLayoutBlock(layout, frame, &show); status != noErr) return status;
  uint8_t head[kSettingsHeadBytes];
  ReadCurrentFile(head, kSettingsHeadBytes);
  if (gFileError != noErr) return gFileError;
  std::memcpy(gSettingsHead, head, sizeof head);
  // No input passes thru to an output while the table is replaced; the
  // first input's pass-thru bits come back to every input afterwards.
  const uint8_t inputFlags = TakeFirstMidiInputFlags();
  const OSErr table = ReadOutputTableBlock(OutputTableVersionFor(version), false);
  SetMidiInputFlags(0xFF, uint8_t(inputFlags & kInputFlagsOfEdits));
  if (table != noErr) return table;
  MoveTracksOffDroppedOutputs();
  return ReadProgramNameBlocks();
}

}  // namespace

OSErr WritePreferences(uint8_t clockSource) {
  UsePreferencesFileReadWrite();
  if (!OwnsPreferences()) return kErrPermission;
  OSErr status = WriteFileWhole(GetPreferencesFileSpec(), kPreferencesFileType, [clockSource] { WriteStream(clockSource); });
  if (status == noErr) {
    const Handle ports = gMidiPorts;
    if (ports != 0) status = SaveBmidRecord(kPortTableRecordId, TbHandleDeref(ports), TbHandleSize(ports), kPortTableRecordName);
  }
  if (status == noErr) status = WriteOutputsFile();
  if (status != noErr) {
    gFileError = status;
    ReportFileIoError();
  }
  return status;
}

OSErr ReadPreferences(uint16_t* version) {
  *version = 0;
  SetPreferenceDefaults();
  TakeRecordCriteriaField();
  NativeFile file = kNoNativeFile;
  if (OpenFileSpec(GetPreferencesFileSpec(), kOpenRead, &file) != noErr) {
    UsePreferencesFile(kResPermReadWrite);
    gUserInterface.LoadRememberedFolders();
    gPreferredColourScheme = RememberedColourScheme(0);
    return noErr;
  }
  const NativeFile previous = gCurrentFile;
  gCurrentFile = file;
  gFileError = noErr;
  gFileFullError = noErr;
  // Opening the resource part on a first run leaves an empty stream beside
  // it: that is no damage, only a file never written.
  uint64_t size = 0;
  const bool empty = GetFileSize64(file, &size) == noErr && size == 0;
  uint8_t word[2];
  if (!empty) ReadCurrentFile(word, sizeof word);
  OSErr status = gFileError;
  if (status == noErr && !empty) {
    const uint16_t stored = LoadField<uint16_t>(word, 0);
    if (stored >= kOldestPreferences) {
      *version = stored;
      status = ReadStreamBody(stored);
    }
  }
  CloseFile(file);
  gCurrentFile = previous;
  gFileError = noErr;
  if (status != noErr) ReportError(status);
  ReportPendingMemoryError();
  UsePreferencesFile(kResPermReadWrite);
  gUserInterface.LoadRememberedFolders();
  gPreferredColourScheme = RememberedColourScheme(*version);
  gAudioFilesHooks.SelectJukeboxOutputByIndex();
  return status;
}
