// Every slot the windows fill, by name.
#include "windows/wiring.h"

#include "audio/audio_dialog_hooks.h"
#include "commands/edit_targets.h"
#include "core/win32_helpers.h"
#include "editors/editor_rows.h"
#include "editors/editor_views.h"
#include "editors/editor_window_hooks.h"
#include "editors/event_editor_window.h"
#include "editors/section_event_editor.h"
#include "editors/drum_dialog_hooks.h"
#include "editors/event_dialog_hooks.h"
#include "midi/files/port_changes.h"
#include "midi/ports/output_edits.h"
#include "model/audiofiles_hooks.h"
#include "model/generators_hooks.h"
#include "model/current_state.h"
#include "model/outputs_table_records.h"
#include "model/windows_hooks.h"
#include "platform/win/manager/paint.h"
#include "plugins/plugin_insert.h"
#include "ui/colour_hooks.h"
#include "ui/colours.h"
#include "ui/drawing_ports.h"
#include "ui/file_choosers.h"
#include "ui/popup_menu_hooks.h"
#include "ui/track_rows.h"
#include "ui/window_hooks.h"
#include "ui/window_layout_hooks.h"
#include "ui/window_records.h"
#include "windows/audio_setup_dialogs.h"
#include "windows/change_ports_dialog.h"
#include "windows/drag_drop.h"
#include "windows/effects_presets.h"
#include "windows/effects_window.h"
#include "windows/favorite_controllers_dialog.h"
#include "windows/generator_window.h"
#include "generators/generator_window.h"
#include "windows/jukebox_commands.h"
#include "windows/jukebox_window.h"
#include "windows/keyboard_focus.h"
#include "windows/looping_options_dialog.h"
#include "windows/main_windows.h"
#include "windows/marker_dialogs.h"
#include "windows/mixer_parameter_edits.h"
#include "windows/mixer_program_names.h"
#include "windows/mixer_values.h"
#include "ui/window_panes.h"
#include "windows/mixer_window_layout.h"
#include "windows/markers_window.h"
#include "windows/movie_window.h"
#include "windows/note_edit_dialog.h"
#include "windows/program_edit_dialog.h"
#include "windows/plugins/plugin_manager_window.h"
#include "windows/plugins/plugin_menus.h"
#include "windows/plugins/plugin_screen_wiring.h"
#include "windows/profile_report_dialog.h"
#include "windows/region_edit_dialog.h"
#include "windows/remote_control_window.h"
#include "windows/render_dialog.h"
#include "windows/sections_window.h"
#include "windows/track_context_menu.h"
#include "windows/track_list_clicks.h"
#include "windows/subsection_event_dialog.h"
#include "windows/sysex_edit_dialog.h"
#include "windows/track_meters.h"
#include "windows/track_output_popup.h"
#include "windows/track_overviews.h"
#include "windows/track_row_drags.h"
#include "windows/tracks_bars_area.h"
#include "windows/tracks_panes.h"
#include "windows/drum_poly_row_menu.h"
#include "windows/drum_set_dialogs.h"
#include "windows/spray_dialogs.h"
#include "windows/tracks_window.h"
#include "windows/tracks_window_hooks.h"
#include "windows/transport_backdrop.h"
#include "windows/transport_counters.h"
#include "windows/keyboard_notes.h"
#include "windows/keyboard_window.h"
#include "windows/remote_control_commands.h"
#include "midi/input/input_ring.h"
#include "midi/recording/recording_hooks.h"
#include "windows/remote_control_matching.h"
#include "windows/remote_control_storage.h"
#include "windows/remote_control_window.h"
#include "windows/transport_painting.h"
#include "windows/transport_size.h"
#include "windows/transport_tempo.h"

namespace {

// The record of a window a scheme change redraws; null while it is not made.
WindowRecord* RecordOfSchemeWindow(SchemeWindow window) {
  // The globals are read on each call, so a window made after the wiring is found too. There is no
  // default label, which lets a compiler warn when a new SchemeWindow value is added without a
  // case here.
  switch (window) {
    case SchemeWindow::kTransport: return gTransportWindow;
    case SchemeWindow::kGraphicEditor: return gGraphicEditorWindow;
    case SchemeWindow::kTracks: return gTrackWindow;
    case SchemeWindow::kEventEditor: return gEventEditorWindow;
    case SchemeWindow::kSections: return gSectionsWindow;
    case SchemeWindow::kNotePad: return gNotePadWindow;
    case SchemeWindow::kMixer: return gMixerWindow;
    case SchemeWindow::kMarkers: return gMarkersWindow;
    case SchemeWindow::kRemoteControl: return gRemoteControlWindow;
    case SchemeWindow::kEffects: return gEfxWindow;
    case SchemeWindow::kGenerator: return gGeneratorWindow;
    case SchemeWindow::kJukebox: return gJukeboxWindow;
    case SchemeWindow::kPlugIns: return gPluginsWindow;
    case SchemeWindow::kSectionEventEditor: return gSectionEventEditorWindow;
  }
  // Reached by a value that has no case above. The callers that test the record treat it like a
  // window that is not made and do nothing.
  return nullptr;
}

// The Note Pad's content is its edit control, which paints itself: it is
// asked as well, so that its text takes the scheme's colours.
void InvalidateSchemeWindowContent(SchemeWindow window) {
  const WindowRecord* record = RecordOfSchemeWindow(window);
  if (record == nullptr) return;
  InvalidateWindowContent(record);
  // The handle must be tested first: InvalidateRect with a null window handle does not fail but
  // invalidates every window on the screen. The last argument, true, has the background erased
  // too, so no old colour stays behind the text.
  if (window == SchemeWindow::kNotePad && gNotePadEdit != 0 && IsWindowRecordVisible(record))
    InvalidateRect(gNotePadEdit, nullptr, true);
}

// The whole port is marked for repainting as well, so that what follows
// draws into a window that will be painted in the new colours anyway.
void ClipSchemeWindowToPort(SchemeWindow window) {
  const WindowRecord* record = RecordOfSchemeWindow(window);
  // The port is tested as well as the record, because both the bounds and the clipping below
  // depend on it.
  if (record == nullptr || record->port == nullptr) return;
  // The order matters: the port is made current, its bounds are written to the shared
  // gScratchRect, and ClipToScratchRect, which takes no argument, then works from that rectangle.
  // Whatever a caller had in gScratchRect is overwritten. The port is not switched back here, so
  // the caller carries on with this window's port current.
  SetPortToWindow(record);
  GetPortBoundsLocal(record->port, &gScratchRect);
  ClipToScratchRect();
}

// The lists whose row heights follow the scheme's font: their scroll
// ranges are worked out again before they are drawn.
void RedrawSchemeWindowWithScrollBar(SchemeWindow window) {
  // Three lists get their scroll bar updated and are then redrawn with their own painting
  // function, while the Event Editor has one call for the whole job. A new list whose rows depend
  // on the font needs a case here; without one it falls to the default and is only invalidated,
  // with its scroll range left as it was.
  switch (window) {
    case SchemeWindow::kEventEditor: RedrawEventEditor(); return;
    case SchemeWindow::kMarkers:
      UpdateMarkersScrollBar();
      RedrawWindowWith(gMarkersWindow, DrawMarkersWindow);
      return;
    case SchemeWindow::kSectionEventEditor:
      UpdateSectionEventEditorScrollBar();
      RedrawWindowWith(gSectionEventEditorWindow, PaintSectionEventEditor);
      return;
    case SchemeWindow::kRemoteControl:
      UpdateRemoteControlScrollBar();
      // The lambda captures nothing and so can stand in for a plain drawing function like the two
      // above. Its steps run in order: the list is drawn before UseButtonFaceColors changes the
      // colours.
      RedrawWindowWith(gRemoteControlWindow, [] {
        DrawRemoteControlList();
        ShowRemoteControlWindow();
        UseButtonFaceColors();
      });
      return;
    // Windows without a case are only marked for repainting, and one that is not made is skipped
    // by the null test in InvalidateSchemeWindowContent.
    default: InvalidateSchemeWindowContent(window); return;
  }
}

}  // namespace

// Puts the windows' functions into hook tables that the model, editor, ui, audio and generator
// headers declare, so code there can reach a window without including its header. It has to run
// before anything calls through these slots. The lambdas read window pointers and other globals
// when they are called, not here, so the windows need not exist yet. Where a slot's parameters
// differ from the function's, a lambda converts them or fills in the fixed ones.
void WireWindows() {
  gWindows.ShowMovieWindow = ShowMovieWindow;
  gPresetFolders.MakePresetFolderSpec = MakePresetFolderSpec;
  // These three slots take a SchemeWindow value and not a record, so the caller can name a window
  // without knowing whether it exists; the helpers above look the record up.
  gSchemeWindows.ClipWindowToPort = ClipSchemeWindowToPort;
  gSchemeWindows.InvalidateWindowContent = InvalidateSchemeWindowContent;
  gSchemeWindows.RedrawWindowWithScrollBar = RedrawSchemeWindowWithScrollBar;
  gWindows.InvalidateMovieWindow = InvalidateMovieWindow;
  // Jukebox commands arrive from two tables and end in the same handler. This slot passes its
  // argument on, while the one for the edit targets below has none to give and passes 0.
  gAudioFilesHooks.HandleJukeboxCommand = [](int32_t command, int32_t argument) {
    HandleJukeboxCommand(command, argument);
  };
  gEditTargets.RunJukeboxCommand = [](int16_t command) { HandleJukeboxCommand(command, 0); };
  gEditTargets.ClearEffectsRackSelection = ClearEffectsRackSelection;
  gWindows.GetEffectsWindowFrame = GetEffectsWindowFrame;
  gWindows.SetEffectsWindowFrame = SetEffectsWindowFrame;
  // The slot carries untyped pointers, and static_cast gives them their types back without any
  // check. A caller must therefore pass a real PluginInstance and a real PluginInstanceSettings.
  gWindows.ApplyNewPluginDefaults = [](void* instance, const void* settings) {
    ApplyNewPluginDefaults(static_cast<PluginInstance*>(instance), static_cast<const PluginInstanceSettings*>(settings));
  };
  gEditTargets.ClearRemoteControlEntries = ClearMarkedRemoteEntries;
  gEditTargets.ClearSelectedAuxChannels = [] {
    DeleteSelectedOutputs();
    // Deleting comes first, so that the layout is worked out from the outputs that remain. The
    // call goes through a slot that is filled further down, which works because the slot is read
    // only when this lambda runs.
    gWindows.RefreshMixerLayout();
  };
  gGenerators.PollKeyboardMap = ScanComputerKeyboard;
  gGeneratorWindowCalls.UpdateGeneratorControls = UpdateGeneratorWindowControls;
  gGenerators.KeyboardWindowExists = KeyboardWindowExists;
  // The generator follows playback from its window's idle pass (JamIdle),
  // which reads whether the song plays and where: play starting or ending
  // tells it nothing more.
  gGenerators.GeneratorPlayStarts = [] {};
  // An empty function, like the one above, keeps the slot callable: a call through it is valid and
  // does nothing.
  gGenerators.GeneratorPlayEnds = [] {};
  gGenerators.MatchRemoteControlInput = MatchRemoteControl;
  gGenerators.RemoteControlStopHook = RemoteDisplayAndFeedback;
  gGenerators.RefreshRemoteControlPorts = RefreshRemoteControlPorts;
  // A command record read from an input queue runs like one from the
  // remote control's own ring; recording takes nothing of it.
  gRecordingHooks.RemoteControlMouseButton = [](const InputEvent* record) { ExecuteRemoteCommand(*record); };
  gGenerators.WriteDocumentRemoteList = WriteDocumentRemoteList;
  gGenerators.ReadDocumentRemoteList = ReadDocumentRemoteList;
  gEventDialogs.RunSysExEditDialog = RunSysExEditDialog;
  gEventDialogs.RunSubsectionEventDialog = RunSubsectionEventDialog;
  gEventDialogs.ChooseProgramByName = [](int32_t entry, int32_t program) {
    // The popup gets a copy of the current track's output, so setting the program below leaves the
    // outputs table untouched. With no current track, or a track without an output, the copy stays
    // zero-initialised and only its program is filled in.
    OutputChannel shown{};
    if (const OutputChannel* output = gCurrentTrack != nullptr ? TrackTableOutput(gCurrentTrack) : nullptr)
      shown = *output;
    // Only the low eight bits are kept: 127 stays 127, but 256 would become 0 and -1 would become
    // 255.
    shown.startProgram = uint8_t(program);
    return RunProgramNamesPopup(entry, shown);
  };
  // The five functions are matched to the members of DrumDialogHooks by position, so their order
  // must follow the declaration. Two entries of the same type could be swapped without a compile
  // error. The assignment replaces the whole table, including anything put into it earlier.
  gDrumDialogs =
      DrumDialogHooks{RunNewDrumDialog, AskDrumSetName, AskReplaceDrumSetDialog, RunDrumPolyRowMenu, RunSprayDialog};
  gWindows.UpdateTransportStatus = UpdateTransportStatus;
  gWindows.MixerMinWidth = MixerMinWidth;
  gWindows.MixerMaxWidth = MixerMaxWidth;
  gMixerPane.MainStripsInWidth = MixerVisibleStrips;
  // A changed outputs table (a strip moved, added or taken away) shows at
  // the window's next paint.
  gWindows.InvalidateMixerWindow = [] { InvalidateWindowContent(gMixerWindow); };
  gWindows.RefreshMixerLayout = RefreshMixerLayout;
  gWindows.LayoutMixerPanes = LayoutMixerPanes;
  gWindows.FitEfxWindowToRack = FitEfxWindowToRack;
  gWindows.WritePendingAutomationRange = WritePendingAutomationRange;
  gWindows.FlushParameterEditRecording = FlushParameterEditRecording;
  gWindows.ResetParameterEditRecording = ResetParameterEditRecording;
  gWindows.RedrawTransportLocators = RedrawTransportLocators;
  gWindows.RedrawTransportSyncField = RedrawTransportSyncField;
  gWindows.RefreshTransportPart = RefreshTransportPart;
  gWindows.InvalidateTransportRecordButton = InvalidateTransportRecordButton;
  gWindows.UpdateTempoSlider = UpdateTempoSlider;
  gWindows.RunChangePortsDialog = RunChangePortsDialog;
  gWindows.RunLoopDialogForLoop = RunLoopDialogForLoop;
  // A table that cannot grow has shown the memory alert already.
  gWindows.AssignOutputToTrack = [](Track* track, int32_t type, int32_t port, bool forSlot7) {
    // Type and port are narrowed to one byte: 0 to 255 pass unchanged, while -1 arrives as 255 and
    // 256 as 0. Any result of the call is dropped, so the slot's caller does not learn of a
    // failure.
    AssignOutputToTrack(track, uint8_t(type), uint8_t(port), forSlot7);
  };
  gWindows.AssignNewOutputToTrack = [](Track* track, int32_t type, int32_t port, int32_t channel) {
    // Type and port are narrowed as above, but the channel is passed on at its full width.
    AssignNewOutputToTrack(track, uint8_t(type), uint8_t(port), channel);
  };
  gWindows.RedrawMarkersWindow = RedrawMarkersWindow;
  gWindows.BuildTrackEventSummary = BuildTrackEventSummary;
  gWindows.RebuildAllTrackSummaries = RebuildAllTrackSummaries;
  gWindows.DrawTrackMeterLevels = ShowTrackActivityLevels;
  gWindows.StartTrackMeterPass = StartTrackMeterPass;
  gWindows.EndTrackMeterPass = EndTrackMeterPass;
  gWindows.TrackMetersShown = TrackMetersShown;
  gWindows.UpdateTrackActivity = UpdateTrackActivity;
  gWindows.RenumberTrackReference = RenumberTrackReference;
  gWindows.TracksFollowPlayback = TracksFollowPlayback;
  gWindows.EraseTrackPlayCursors = EraseTrackPlayCursors;
  gWindows.TracksWindowPlayStarts = TracksWindowPlayStarts;
  gWindows.RevealTracksTime = RevealTracksTime;
  gWindows.InvalidateTracksWindow = [] {
    // The pointer is tested when the slot is called, so a request that comes while there is no
    // Tracks window does nothing.
    if (gTrackWindow != nullptr) InvalidateWindowContent(gTrackWindow);
  };
  WireSectionsWindow();
  gWindowLayoutHooks.ResetTracksControls = ResetTracksControls;
  gWindowLayoutHooks.UpdateKeyboardFocusFlag = UpdateKeyboardFocusFlag;
  gWindowLayoutHooks.KeyboardStripWidth = KeyboardStripWidth;
  gWindowLayoutHooks.SetTransportSize = SetTransportSize;
  // The generator window is always created as one of the floating tool
  // windows, beside the Transport and the Keyboard: whether it is shown is
  // kept with theirs.
  gWindowLayoutHooks.IsGeneratorToolWindow = [] { return true; };
  // The colour schemes carry no highlight colours of their own: a
  // highlighted popup item takes the system's selection colours, as the
  // selections of the Tracks window and the editors do.
  gHighlightColours.PaintHighlightTextColor = UseSystemHighlightColors;
  gSchemeLayout.ClearTransportCache = ReleaseCounterDrawing;
  gSchemeLayout.LayoutToolBar = LayoutToolBar;
  gSchemeLayout.RefreshJukeboxList = RefreshJukeboxWindow;
  gSchemeLayout.SetPluginListBackground = SetPluginListBackground;
  // The graphic editor's tools live in its header band, which its own
  // layout places: only the effects window and the mixer's panes follow.
  gSchemeLayout.FitWindowsToFont = [] {
    // The effects window is fitted by a direct call, the mixer through its slot, so whatever
    // gWindows.LayoutMixerPanes holds at that moment is what runs.
    FitEfxWindowToRack();
    gWindows.LayoutMixerPanes();
  };
  gDropTargets.RegisterDropTarget = RegisterDropTarget;
  gDropTargets.IsDragOverProgram = IsDragOverProgram;
  // These calls do their wiring in functions of their own, so a slot not found in this list may be
  // filled there. If a slot were set in two places, the later assignment would win.
  WireTracksPanes();
  WireTracksWindow();
  WirePluginScreen();
  gAudioDialogs.RunAudioSetupDialog = RunAudioSetupDialog;
  gAudioDialogs.RunWinAudioSetupDialog = RunWinAudioSetupDialog;
  gAudioDialogs.RunAsioSetupDialog = RunAsioSetupDialog;
  gAudioDialogs.ShowProfileReport = RunProfileReportDialog;
  WireRenderProgress();
  gEditorWindows.OpenNoteEditDialog = OpenNoteEditDialog;
  gEditorWindows.OpenProgramEditDialog = OpenProgramEditDialog;
  gEditorWindows.EditMarker = [](int32_t time, int32_t index, bool existing) {
    // The slot has no fourth parameter, so calls through it always pass false. The M key in
    // HandleWindowKey calls EditMarker directly with true there, to place a new marker at the song
    // position.
    EditMarker(time, index, existing, false);
  };
  // The menu's result is reduced to yes or no: true for kTrackMenuRename and false for any other
  // outcome. The menu is opened with kTrackMenuFromTracks whichever editor calls the slot.
  gEditorWindows.RunTrackContextMenu = [] { return RunTrackContextMenu(kTrackMenuFromTracks) == kTrackMenuRename; };
  gEditorWindows.RenameTrackInPlace = RenameTrackInPlace;
  gEditorWindows.RunTrackOutputPopup = RunTrackOutputPopup;
  gEditorWindows.RunTrackInsertPluginMenu = [](int32_t track, bool shift) {
    // The target kind is fixed here, so the number the slot receives is taken as a track.
    RunInsertPluginMenu(kInsertTargetTrack, track, shift);
  };
  gEditorWindows.RunFavoriteControllersDialog = RunFavoriteControllersDialog;
  gEditorWindows.OpenRegionEditDialog = OpenRegionEditDialogAt;
  gEditorWindows.DragTrackBars = DragTrackBars;
  gEditorWindows.RunSelectionDrag = RunEditorSelectionDrag;
  // The relaxed load reads the velocity whole but orders nothing else: a caller must not conclude
  // from the value that other data written by another thread is visible yet.
  gEditorWindows.KeyboardVelocity = [] { return gKeyboardVelocity.load(std::memory_order_relaxed); };
  // The strip functions take no output number and work on gCurrentOutputIndex, so the index is
  // lent to them for one call. With output 2 current and a call for output 5, the index is 5
  // during the change and 2 again afterwards. Neither the output nor the value is range-checked
  // here.
  gEditorWindows.SetOutputLevel = [](int32_t output, bool pan, int32_t value) {
    const int32_t kept = gCurrentOutputIndex;
    gCurrentOutputIndex = output;
    if (pan) {
      ChangeStripPan(value, 0, true, true, false);
    } else {
      ChangeStripLevel(value, false);
    }
    // Every path has to reach this line. A return added above it would leave the wrong output
    // current for whatever reads the index next.
    gCurrentOutputIndex = kept;
  };
}
