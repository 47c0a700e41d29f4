// Every slot the user-interface layer fills, by name.
#include "ui/wiring.h"

#include "core/ui_hooks.h"
#include "midi/playback/section_view_hooks.h"
#include "model/audiofiles_hooks.h"
#include "ui/bitmap_hooks.h"
#include "ui/bitmaps.h"
#include "ui/file_choosers.h"
#include "ui/layout_sizes.h"
#include "ui/missing_file_dialog.h"
#include "ui/modal_dialogs.h"
#include "ui/preference_settings.h"
#include "ui/progress_window.h"
#include "ui/toolkit/modal_dialog_hooks.h"
#include "ui/window_layout.h"
#include "ui/window_layout_hooks.h"
#include "ui/window_panes.h"

// Stores function addresses in the hook records declared by other layers, so that code there can
// reach the dialogs, the progress window, the layout and the drawing through a slot instead of
// calling this layer by name. Nothing but assignments happens here, so their order does not matter
// and a second call stores the same values again. A slot has to be filled before anything calls
// through it, which is why this runs ahead of the work that uses the hooks.
void WireUi() {
  // The encoder library's path is kept in the MP3 settings the preferences save.
  gAudioFilesHooks.GetMp3EncoderPath = Mp3EncoderPath;
  gAudioFilesHooks.GetMp3EncoderSettings = GetMp3EncoderSettings;
  gModalDialogs.RunModalDialog = RunModalDialog;
  gUserInterface.ChooseFileToOpen = ChooseFileToOpen;
  gUserInterface.ChooseFileToSave = ChooseFileToSave;
  gUserInterface.ChooseFolderDialog = ChooseFolderDialog;
  gUserInterface.AskMissingFile = AskMissingFile;
  gUserInterface.LoadRememberedFolders = LoadRememberedFolders;
  gUserInterface.BeginProgressDefault = BeginProgressDefault;
  gUserInterface.UpdateProgress = UpdateProgress;
  gUserInterface.EndProgress = EndProgress;
  gUserInterface.SetProgressFileText = SetProgressFileText;
  gUserInterface.SetProgressText = SetProgressText;
  gSectionView.ApplySectionView = ApplySectionView;
  gSectionView.ApplyZoomStep = ApplyZoomStep;
  gWindowLayoutHooks.SetTrackRowHeight = SetTrackRowHeight;
  gBitmapDrawing.DrawBitmapAt = DrawBitmapAt;
  gWindowLayoutHooks.UpdateScrollBarsByKind = UpdateScrollBarsByKind;
  // The slot takes three arguments and ResizeAndLayout a fourth, which is fixed to false here. The
  // lambda captures nothing, so it converts to a plain function pointer.
  gWindowLayoutHooks.ResizeAndLayout = [](WindowRecord* record, int16_t width, int16_t height) {
    ResizeAndLayout(record, width, height, false);
  };
  gSchemeLayout.CountVisibleTrackRows = CountVisibleTrackRows;
  gSchemeLayout.CountVisibleSectionRows = VisibleSectionRows;
}
