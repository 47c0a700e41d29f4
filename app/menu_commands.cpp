// MenuCommand and the handlers of the File, Windows, Special and Setup
// menus and of the small submenus. What a command does deep down belongs
// to the module named at each call; here is only which command runs.
#include "app/menu_commands.h"

#include <vector>

#include "app/document_commands.h"
#include "app/file_commands.h"
#include "app/menu_bar.h"
#include "app/program_shell.h"
#include "app/window_kinds.h"
#include "audio/audio_commands.h"
#include "audiofiles/audio_edit_commands.h"
#include "commands/edit_commands.h"
#include "core/core_helpers.h"
#include "core/memory_helpers.h"
#include "core/menu_helpers.h"
#include "core/style_pictures.h"
#include "core/ui_hooks.h"
#include "core/win32_helpers.h"
#include "docs/document_save.h"
#include "docs/document_track_flags.h"
#include "docs/import_commands.h"
#include "docs/preferences_resources.h"
#include "docs/recent_files.h"
#include "editors/editor_views.h"
#include "midi/midi_setup_dialog.h"
#include "midi/outputs_file.h"
#include "midi/outputs_file.h"
#include "midi/record_play_setup_dialog.h"
#include "midi/recording_hooks.h"
#include "midi/setup_dialogs.h"
#include "midi/song_position.h"
#include "model/current_state.h"
#include "model/document_header.h"
#include "model/audiofiles_hooks.h"
#include "model/editors_hooks.h"
#include "model/locators.h"
#include "model/loops.h"
#include "model/menu_switches.h"
#include "model/selection_range.h"
#include "model/undo_menu.h"
#include "model/undo_wrappers.h"
#include "model/windows_hooks.h"
#include "platform/resources.h"
#include "platform/win/menu.h"
#include "platform/win/message.h"
#include "platform/win/paint.h"
#include "platform/win/window.h"
#include "platform/win/win_messages.h"
#include "platform/win/window_ports.h"
#include "plugins/plugin_menus.h"
#include "ui/colour_schemes.h"
#include "ui/preferences_dialog.h"
#include "ui/record_dialogs.h"
#include "ui/shell_commands.h"
#include "ui/transport_docking.h"
#include "ui/window_layout.h"
#include "ui/window_records.h"
#include "windows/main_windows.h"

namespace {

constexpr ResType kColorSchemeType = FourCC("KSTL");
// The ending of the "Save?" question that New asks.
constexpr int16_t kConfirmNew = 3;
constexpr int16_t kWindowsMenuPluginsSearch = 17;
constexpr int16_t kAudioSetupFlagsOneMissing = 7, kAudioSetupFlagsMissing = 3;
constexpr uint32_t kOneMissingDeviceTypes = 0x018A0000;

void TrackTypeCommand(int16_t item);

void ClearLoopsOperation() {
  MarkUndoStep(kUndoKindClear);
  DeleteLoopsOfSelectedTracks(gSelectionStartTick, gSelectionEndTick);
  gDocumentDirty = 1;
}

}  // namespace

HMENU gLastPluginMenu = 0;
int16_t gLastPluginItem = -1;

OSErr MenuCommand(int16_t menuNumber, int16_t item) {
  const uint8_t beepPending = gBeepPending;
  gBeepPending = 1;
  OSErr result = noErr;
  switch (menuNumber) {
    case kMenuFile: DoFileMenuCommand(item); break;
    case kMenuEdit: result = DoEditMenuCommand(item); break;
    case kMenuOptions: RunOptionsCommand(item, 0); break;
    case kMenuSwitches: SwitchesMenuCommand(item); break;
    case kMenuWindows: WindowsMenuCommand(item); break;
    case kMenuSpecial: SpecialMenuCommand(item); break;
    case kMenuSetup: result = SetupMenuCommand(item); break;
    case kMenuRecentDocuments: RecentMenuCommand(kRecentDocuments, item); break;
    case kMenuRecentAudio: RecentMenuCommand(kRecentAudioFiles, item); break;
    case kMenuRecentMidi: RecentMenuCommand(kRecentMidiFiles, item); break;
    case kMenuTrackOperation: TrackOperationCommand(item); break;
    case kMenuTrackType: TrackTypeCommand(item); break;
    case kMenuAudio: AudioMenuCommand(item); break;
    case kMenuPlugins: ApplyAudioPluginToSelection(0, item); break;
    case kMenuExpand: ExpandCommand(item); break;
    case kMenuMidiMessages: SendMidiMessageCommand(item); break;
    case kMenuPlaybackScrolling: PlaybackScrollingCommand(item); break;
    case kMenuZeroCrossing: gZeroCrossingMode = uint8_t(item - 1); break;
    case kMenuQuantizeMode:
      if (item == 6) {
        gSettingsBlock[kSettingSnapDrags] = gSettingsBlock[kSettingSnapDrags] ? 0 : 1;
      } else {
        gChosenQuantizeMode = uint8_t(item);
        if (gNoteEditorQuantize != 0) gNoteEditorQuantize = uint8_t(item);
      }
      break;
    case kMenuGrids:
      if (item >= 1 && item <= 4) gSettingsBlock[kSettingGridKind] = uint8_t(item - 1);
      if (item == 6) gSettingsBlock[kSettingVerticalGrid] = gSettingsBlock[kSettingVerticalGrid] ? 0 : 1;
      gEditors.InvalidateGraphicEditor();
      break;
    case kMenuColorSchemes: ChooseColorScheme(item); break;
    case kMenuSetCue: StoreOrRecallLocator(item - 1, true); break;
    case kMenuRestoreCue: StoreOrRecallLocator(item - 1, false); break;
    case kMenuRewire: RewireCommand(item); break;
    case kMenuHelp:
      gUserInterface.OpenHelpPage(item, 0, int16_t(gSettingsBlock[kSettingHelpPage] << 8 |
                                                   gSettingsBlock[kSettingHelpPage + 1]));
      break;
    case kMenuTextStyle: ToggleJukeboxTextStyle(item); break;
    case kMenuJustification: SetParagraphAlignment(item); break;
    case 10:
    case 84: break;
    default: result = kErrNotHandled; break;
  }
  ShowArrowCursor();
  gBeepPending = beepPending;
  return result;
}

void DoFileMenuCommand(int16_t item) {
  switch (item) {
    case 1:
      if (!ConfirmSaveChanges(kConfirmNew)) NewDocumentCommand(1);
      break;
    case 2: OpenCommand(); break;
    case 4: CloseFrontWindow(); break;
    case 6: SaveCommand(); break;
    case 7: SaveAsDialog(); break;
    case 10: RevertCommand(); break;
    case 12: ImportAudioCommand(); break;
    case 13:
      GetEditFocusKind(1);
      if (RequireTimeSelection()) RunRenderToFile(kRenderDialog);
      break;
    case 16:
      ImportMidiFileCommand();
      ActivateStartSection(true);
      break;
    case 18: ImportSysexFile(); break;
    case 19: ImportLyricsFile(); break;
    case 21: {
      gAudioFiles.PurgeAudioFileTable();
      const int32_t linked = CountLinkedFiles();
      if (linked != 0) RunLinksDialog(linked);
      break;
    }
    case 22: {
      std::vector<uint8_t> state(kPreferencesPageStateRoom, 0);
      ShowPreferencesDialog(state.data());
      break;
    }
    case 24: ConfirmQuit(); break;
    default: break;
  }
  UpdateEventEditorScrollBar();
}

void WindowsMenuCommand(int16_t item) {
  static constexpr int16_t kWindowOfItem[] = {0, kKindTransport, kKindJukebox, kKindKeyboard, 0,
                                              kKindSections, kKindTracks, kKindGraphicEditor, kKindEventEditor,
                                              kKindSectionEventEditor, kKindMixer, kKindMarkers, 0,
                                              kKindRemoteControl, 0, kKindGenerator, 0, kKindPlugins, kKindEffects};
  switch (item) {
    case 14: gRecordingHooks.ShowRecordLoopWindow(); return;
    case 16: ShowNotePad(); return;
    default: break;
  }
  if (item < 1 || item >= int16_t(sizeof kWindowOfItem / sizeof kWindowOfItem[0])) {
    ShowPluginWindowForItem(item, 0);
    return;
  }
  WindowRecord* record = GetWindowByKind(kWindowOfItem[item]);
  if (record == nullptr) return;
  ShowAndActivateWindow(record);
  if (item == kWindowsMenuPluginsSearch) FocusPluginsSearchField();
}

void SpecialMenuCommand(int16_t item) {
  switch (item) {
    case 3: RunLoopingOptions(1); break;
    case 4: RunUndoable(ClearLoopsOperation); break;
    case 6: RunModifyOutputsDialog(11); break;
    case 7: RunGroupOutputsDialog(); break;
    case 8: ApplyModifiedOutputs(); break;
    case 9: NormalizeMixerFaders(); break;
    case 10:
      ReadOutputsFile(true);
      FinishDocumentOpen();
      break;
    case 15: ZoomFrontView(0, 0, 0); break;
    case 16: ZoomFrontView(1, 0, 0); break;
    case 18: SetTrackNamesFromPrograms(); break;
    case 20: ResetWindowPositions(); break;
    default: break;
  }
}

OSErr SetupMenuCommand(int16_t item) {
  switch (item) {
    case 1: EditRecordCriteria(); break;
    case 2: RunRecordPlaySetupDialog(); break;
    case 6: FontCommand(); break;
    case 8: EditChaseOptions(); break;
    case 9: RunChangePortsDialog(1); break;
    case 10: RunProgramNamesDialog(); break;
    case 11: RunDrumSetEditor(); break;
    case 12: RunFavoriteControllersDialog(); break;
    case 13: RunNudgingDialog(); break;
    case 15: {
      RunDigitalAudioDialog();
      uint32_t deviceTypes = 0;
      const int32_t missing = HasMissingDestinations(&deviceTypes);
      if (missing != 0)
        RunChangePortsDialog(missing == 1 && (deviceTypes & kOneMissingDeviceTypes) ? kAudioSetupFlagsOneMissing
                                                                                    : kAudioSetupFlagsMissing);
      break;
    }
    case 17: RunMidiSetupFromMenu(); break;
    default: break;
  }
  return noErr;
}

void ChooseColorScheme(int16_t item) {
  const HMENU schemes = GetMenuHandle(kMenuColorSchemes);
  Str255 name;
  GetMenuItemPString(schemes, item, name);
  const ResFileRef saved = TbResourceFileCurrent();
  if (gAddOnResFile >= 0) TbResourceFileUse(gAddOnResFile);
  const Handle scheme = name[0] != 0 ? TbResourceGetNamed(kColorSchemeType, name) : 0;
  if (scheme == 0) {
    ShowMemoryAlert(TbResourceLastError() != noErr ? TbResourceLastError() : kErrResNotFound);
  } else {
    int16_t id = 0;
    ResType type = 0;
    TbResourceInfoGet(scheme, &id, &type, nullptr);
    // The scheme is a setting of the program, kept with the preferences,
    // not part of the song: the song stays as it was.
    if (id != gColorSchemeId) {
      gColorSchemeId = id;
      ApplyColorSchemeById(true, true);
    }
  }
  TbResourceFileUse(saved);
}

void RefreshMenusAndWindows() {
  const HWND frame = gProgram.GetFrameWindow();
  if (frame == 0) return;
  DrawMenuBar(frame);
  constexpr UINT kEverything = RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW;
  RedrawWindow(frame, nullptr, kEverything);
  // Floating windows (the Transport or the Mixer when they float) are the
  // frame's own windows on the screen, not its children.
  for (HWND w = GetWindow(frame, GW_HWNDFIRST); w != 0; w = GetWindow(w, GW_HWNDNEXT))
    if (w != frame && GetWindow(w, GW_OWNER) == frame) RedrawWindow(w, nullptr, kEverything);
}

namespace {

void TrackTypeCommand(int16_t item) {
  AdvanceBusyCursor();
  ForEachSelectedTrackInPlace(
      [](void* data) {
        const auto item = *static_cast<int16_t*>(data);
        if (item == 1) gCurrentTrack->audioFlags = 0;
        if (item == 2) gCurrentTrack->audioFlags |= 0x01;
      },
      &item);
  PropagateTrackFlag(1);
  gWindows.InvalidateTracksWindow();
  gDocumentDirty = 1;
  InvalidateTrackRows();
}

}  // namespace
