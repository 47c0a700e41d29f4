// Opening files by their class. A MIDI file goes into the current section
// only when that section is still the untouched one a new document starts
// with; otherwise into the next free section slot, so an import never
// overwrites what the user made. A MIDI import that finds no MIDI file may
// hand the file on to the audio and movie importers, and a file without an
// extension that no importer takes is tried once as a song document.
#include "app/file_opening.h"

#include <cstring>

#include "app/program_shell.h"
#include "audiofiles/jukebox_files.h"
#include "audiofiles/track_audio_files.h"
#include "core/hook_slots.h"
#include "core/ui_hooks.h"
#include "docs/document_reader.h"
#include "docs/document_save.h"
#include "docs/document_save_state.h"
#include "docs/file_types.h"
#include "docs/media_import.h"
#include "docs/recent_files.h"
#include "midi/files/smf_import.h"
#include "midi/playback/play_procedures.h"
#include "midi/playback/playback.h"
#include "midi/playback/song_position.h"
#include "midi/playback/transport.h"
#include "model/audiofiles_hooks.h"
#include "model/current_state.h"
#include "model/document_header.h"
#include "model/event_list.h"
#include "model/generators_hooks.h"
#include "model/iterators.h"
#include "model/section_lifecycle.h"
#include "model/section_slots.h"
#include "model/section_stack.h"
#include "model/track_records.h"
#include "model/undo_menu.h"
#include "model/windows_hooks.h"
#include "platform/memory.h"
#include "platform/win/manager/activation.h"
#include "ui/alerts.h"

PendingOpen gPendingOpen = {};
bool gOpenInProgress = false;
bool gAwaitingFrameActivation = false;
namespace {

constexpr auto kFileOpenersSlots = [](auto&& slot) {
  slot("ReadDocument", &FileOpeners::ReadDocument, ReadDocument);
  slot("ImportMidiFile", &FileOpeners::ImportMidiFile, ImportMidiFile);
  slot("ImportAudioFile", &FileOpeners::ImportAudioFile, ImportAudioFileForOpen);
  slot("ImportMovieFile", &FileOpeners::ImportMovieFile, ImportMovieFileForOpen);
  slot("OpenJukeboxFile", &FileOpeners::OpenJukeboxFile, OpenJukeboxFile);
};
static_assert(ListsEverySlotOnce<FileOpeners>(kFileOpenersSlots));

}  // namespace

FileOpeners gFileOpeners = RecordBySlotName<FileOpeners>(kFileOpenersSlots);

namespace {

constexpr int32_t kLastImportSlot = 7;  // slots 1 to 8
constexpr int32_t kFreshSectionSize = kSectionHeaderSize + kTrackRecordSize;
constexpr int16_t kInvalidMidiFileAlert = 520;
constexpr char kInvalidMidiFileText[] = "MIDI file is not valid or complete: ";
// An opened MIDI file comes in as tracks of their own from the song's start;
// any other start tick pours every track of the file into the current one.
constexpr int32_t kImportAsTracks = 0;

bool IsFreshDefaultSection() {
  if (gCurrentSection == nullptr || gCurrentSectionHandle == 0) return false;
  if (gCurrentSection->trackCount != 1 || gCurrentSection->name[0] != 0) return false;
  if (TbHandleSize(gCurrentSectionHandle) != kFreshSectionSize) return false;
  bool touched = false;
  ForEachTrack(SectionIsUntouched, &touched);
  return !touched;
}

// Makes the section a MIDI file goes into current; *made tells that it
// was created for the import.
OSErr TakeSectionForImport(bool* made) {
  *made = false;
  if (IsFreshDefaultSection()) return noErr;
  for (int32_t slot = gCurrentSectionIndex + 1; slot <= kLastImportSlot; ++slot) {
    if (slot >= SectionSlotCount()) {
      if (OSErr status = ResizeSectionArray(slot + 1); status != noErr) return status;
    }
    SelectSectionByIndex(slot);
    if (gCurrentSectionHandle == 0) {
      FindFreeSectionNumber();
      *made = true;
      return CreateSection(kFreshSectionSize);
    }
    if (IsFreshDefaultSection()) return noErr;
  }
  return kErrUnimplemented;
}

// A refused file leaves the song as it was: the section made for it goes
// again while nothing went into it (an import that read anything names the
// section after the file).
void DropSectionMadeForImport(bool made) {
  if (made && gCurrentSectionIndex > 0 && gCurrentSection != nullptr && gCurrentSection->name[0] == 0) {
    bool touched = false;
    ForEachTrack(SectionIsUntouched, &touched);
    if (!touched) DisposeCurrentSection(nullptr);
  }
  PopCurrentSection();
}

bool HasExtension(const FileSpec* spec) {
  const int32_t length = spec->name[0];
  for (int32_t i = length; i >= 1 && spec->name[i] != '/'; --i) {
    if (spec->name[i] == '.') return true;
  }
  return false;
}

void ReportOpenStatus(OSErr status) {
  if (status == noErr || status == kMsgCompressedAudio) return;
  if (status != kMsgMidiFileError) {
    ShowFileErrorAlert(&gPendingOpen.spec, status);
    return;
  }
  Str255 text = {};
  const size_t prefix = sizeof kInvalidMidiFileText - 1;
  std::memcpy(text + 1, kInvalidMidiFileText, prefix);
  text[prefix + 1] = '\r';
  text[prefix + 2] = '\r';
  size_t length = prefix + 2;
  // The file's name: what follows the last '/' of its path.
  const uint8_t* name = gPendingOpen.spec.name;
  int32_t start = name[0];
  while (start > 0 && name[start] != '/') --start;
  for (int32_t i = start + 1; i <= name[0] && length < 255; ++i) text[++length] = name[i];
  text[0] = uint8_t(length);
  SetAlertParams(text, nullptr, nullptr, nullptr);
  ShowAlert(kInvalidMidiFileAlert, 0);
}

// The status of a document read in this open: the read shows its own
// failure, the caller only learns of it.
OSErr gDocumentOpenStatus = noErr;

void ReadAsDocument(bool bundle) {
  ShowDefaultDocumentTitle();
  gDocumentReadStatus = noErr;
  gFileOpeners.ReadDocument(&gPendingOpen.spec, bundle, true);
  gDocumentOpenStatus = gDocumentReadStatus;
  gPendingOpen.confirmed = kOpenConfirmed;
}

// The movie importer, and the song document for a file it does not take
// either when the file could be anything (no extension).
OSErr OpenAsMovie(int16_t fileClass, bool* opened) {
  const OSErr status = gFileOpeners.ImportMovieFile(&gPendingOpen.spec);
  if (status == noErr) {
    AddRecentFile(kRecentAudioFiles, &gPendingOpen.spec, 0);
    *opened = true;
  } else if (fileClass == kFileClassMidiFile && !HasExtension(&gPendingOpen.spec)) {
    if ((gPendingOpen.confirmed & kOpenConfirmed) == 0 && ConfirmSaveChanges(kReplaceDocumentQuestion)) return noErr;
    StopTransportIfRunning(false);
    ReadAsDocument(false);
    *opened = true;
    return noErr;
  }
  gWindows.InvalidateTracksWindow();
  return status;
}

OSErr OpenAsMidiFile(int32_t mode, bool* opened, bool* fallBack) {
  gGenerators.ResetTrackGenerator(0);
  // Into a song nobody has touched or named, the file makes a new song,
  // which is titled after it.
  const bool newSong = mode == 0 && gSaveSpec.name[0] == 0 && IsFreshDefaultSection();
  PushCurrentSection();
  bool made = false;
  OSErr status = TakeSectionForImport(&made);
  if (status == noErr) status = gFileOpeners.ImportMidiFile(&gPendingOpen.spec, mode != 0, SetUndoKindDrag, kImportAsTracks);
  if (status == kMsgNotMidiFile && gPendingOpen.fallBack != 0) {
    DropSectionMadeForImport(made);
    *fallBack = true;
    return noErr;
  }
  if (status != noErr) {
    DropSectionMadeForImport(made);
    return status;
  }
  DropCurrentSection();
  *opened = true;
  if (newSong) {
    ResetToUntitledDocumentFrom(&gPendingOpen.spec);
  } else {
    ResetToUntitledDocument();
  }
  return noErr;
}

}  // namespace

void SectionIsUntouched(void* data) {
  const Track* track = gCurrentTrack;
  bool named = false;
  for (uint8_t c : track->name) named = named || (c != ' ' && c != 0);
  if (named || !IsTrackEventListEmpty() || track->audioData != 0) *static_cast<bool*>(data) = true;
}

bool OpenFileByType(int32_t mode) {
  const bool intoCurrentTrack = mode != 0 || gAudioFilesHooks.IsCurrentTrackAudio();
  OSType type = 0;
  const int16_t fileClass = ClassifyFile(&gPendingOpen.spec, &type);
  if (fileClass < 0) {
    gPendingOpen.status = fileClass;
    ShowFileErrorAlert(&gPendingOpen.spec, fileClass);
    return true;
  }
  gDocumentOpenStatus = noErr;
  if (fileClass == kFileClassPreset || fileClass == kFileClassNothing) return true;
  const bool replacesDocument =
      fileClass == kFileClassDocument || fileClass == kFileClassBundle || fileClass == kFileClassMovie;
  if (replacesDocument && (gPendingOpen.confirmed & kOpenConfirmed) == 0 &&
      ConfirmSaveChanges(kReplaceDocumentQuestion)) {
    // Whoever opens a batch of files stops at the user's cancel.
    gPendingOpen.status = kErrUserCanceled;
    return true;
  }
  if (fileClass != kFileClassAudioFile) StopTransportIfRunning(false);

  bool opened = false;
  OSErr status = noErr;
  switch (fileClass) {
    case kFileClassDocument:
    case kFileClassBundle:
      ReadAsDocument(fileClass == kFileClassBundle);
      opened = true;
      break;
    case kFileClassMidiFile: {
      bool fallBack = false;
      status = OpenAsMidiFile(mode, &opened, &fallBack);
      if (fallBack) status = OpenAsMovie(fileClass, &opened);
      break;
    }
    case kFileClassAudioFile:
      status = gFileOpeners.ImportAudioFile(&gPendingOpen.spec, intoCurrentTrack);
      if (status == kErrAudioDataSize && type == FourCC("TEXT")) status = OpenAsMovie(fileClass, &opened);
      opened = opened || status == noErr;
      break;
    case kFileClassMovie:
      status = OpenAsMovie(fileClass, &opened);
      break;
    case kFileClassJukebox:
      status = gFileOpeners.OpenJukeboxFile(&gPendingOpen.spec);
      opened = status == noErr;
      break;
    default:
      break;
  }
  ReportOpenStatus(status);
  gPendingOpen.status = status != noErr ? status : gDocumentOpenStatus;
  return !opened;
}

FileOpenResult OpenOrDeferFile(const FileSpec* spec, int32_t mode, int32_t flag) {
  gOpenInProgress = true;
  gAudioFilesHooks.WaitForEngineIdle();
  gPendingOpen.spec = *spec;
  // A confirmation holds for the file it was given for, never for the next
  // one: the document may have changed since.
  gPendingOpen.confirmed = 0;
  gPendingOpen.status = noErr;
  const bool replaces = mode == 1 || gDocumentDirty != 0;
  if (replaces && gAwaitingFrameActivation) {
    RunPlayProcedures();
    if (PushPlayProcedure(DeferredOpen) != noErr) {
      StopWithMessage(kMsgPlayProcedureOverflow);
      return FileOpenResult::kNotOpened;
    }
    return FileOpenResult::kDeferred;
  }
  const bool nothingOpened = OpenFileByType(flag);
  gOpenInProgress = false;
  if (gPendingOpen.status == kErrUserCanceled) return FileOpenResult::kCancelled;
  return nothingOpened ? FileOpenResult::kNotOpened : FileOpenResult::kOpened;
}

void DeferredOpen() {
  if (gAwaitingFrameActivation) {
    if (gFrameWindow != 0) SetForegroundWindow(gFrameWindow);
    gAwaitingFrameActivation = false;
    return;
  }
  PopPlayProcedure();
  if (OpenFileByType(0)) ActivateStartSection(true);
  gOpenInProgress = false;
}
