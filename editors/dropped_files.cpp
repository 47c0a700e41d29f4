// The files dropped on the program wait here until the frame's command
// opens them, outside the drop: one MIDI file dropped on the graphic editor
// becomes new tracks of the current section, anything else is opened as a
// document would be from the File menu.
#include "editors/dropped_files.h"

#include <new>
#include <vector>

#include "core/ui_hooks.h"
#include "core/user_feedback.h"
#include "docs/file_types.h"
#include "midi/files/smf_import.h"
#include "midi/playback/edit_while_playing.h"
#include "midi/playback/song_position.h"
#include "model/editors_hooks.h"
#include "ui/window_layout.h"
#include "ui/window_records.h"

namespace {

struct PendingDrop {
  FileSpec spec;
  int16_t kind;
};

std::vector<PendingDrop>& PendingDrops() {
  static std::vector<PendingDrop> drops;
  return drops;
}

// OpenOrDeferFile's modes: the first file of a batch replaces the song, the
// others add to it.
constexpr int32_t kOpenReplacing = 1, kOpenAdding = 0;

// Opens each file in turn until the user cancels one; true when one of them
// was opened there and then.
bool OpenAsDocuments(const std::vector<FileSpec>& files) {
  bool opened = false;
  for (size_t i = 0; i < files.size(); ++i) {
    const FileOpenResult result = gProgram.OpenOrDeferFile(&files[i], i == 0 ? kOpenReplacing : kOpenAdding, 0);
    if (result == FileOpenResult::kCancelled) break;
    opened = opened || result == FileOpenResult::kOpened;
  }
  return opened;
}

// What the editor showed is kept with its section; after a batch that
// opened something the song starts over at its start section, as after
// any open.
void FinishDroppedDocuments(bool opened) {
  gEditors.StoreEditorTracksInSection();
  if (opened) ActivateStartSection(true);
}

}  // namespace

OSErr QueueDroppedFile(int16_t kind, int16_t, const FileSpec* file) {
  if (file == nullptr) return kErrParam;
  try {
    PendingDrops().push_back({*file, kind});
  } catch (const std::bad_alloc&) {
    return kErrMemFull;
  }
  return noErr;
}

void ImportDroppedFiles(const std::vector<FileSpec>& files) {
  if (files.size() != 1 || ClassifyFile(&files[0], nullptr) != kFileClassMidiFile) {
    FinishDroppedDocuments(OpenAsDocuments(files));
    return;
  }
  // New tracks change the section's structure, which the clock thread
  // must not be walking.
  StopPlaybackForEdit(1);
  const OSErr status = ImportMidiFile(&files[0], true, SetUndoKindImport, 0);
  if (status == kMsgNotMidiFile) {
    // A file of another kind under a name the classes do not know: its
    // opener may still know it.
    FinishDroppedDocuments(OpenAsDocuments(files));
    return;
  }
  if (status != noErr) ReportFileError(&files[0], status);
  // The new tracks are the section's: the editor that took the drop is
  // kept with it and shown.
  gEditors.StoreEditorTracksInSection();
  ShowAndActivateWindow(gGraphicEditorWindow);
  gEditors.RedrawTrackViews(true);
  gEditors.InvalidateGraphicEditor();
}

void OpenQueuedDocuments() {
  // Opening may queue further files (a drop while a dialog runs): take the
  // list first so that those wait for the next round.
  std::vector<PendingDrop> drops;
  drops.swap(PendingDrops());
  std::vector<FileSpec> onEditor, elsewhere;
  for (const PendingDrop& drop : drops) (drop.kind == kKindGraphicEditor ? onEditor : elsewhere).push_back(drop.spec);
  if (!onEditor.empty()) ImportDroppedFiles(onEditor);
  OpenAsDocuments(elsewhere);
}
