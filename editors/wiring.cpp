// Every slot the editors fill, by name.
#include "editors/continuous_audio_data_dialog.h"
#include "editors/wiring.h"

#include "commands/clipboard_editor_hooks.h"
#include "commands/drum_set_commands.h"
#include "commands/edit_focus_hooks.h"
#include "commands/input_quantize_store.h"
#include "commands/quantize_dialog.h"
#include "commands/time_commands_hooks.h"
#include "core/ui_hooks.h"
#include "editors/audio_record_arming.h"
#include "editors/automation_lanes.h"
#include "ui/editor_slot_state.h"
#include "editors/audition_wake.h"
#include "editors/drum_row_selection.h"
#include "editors/editor_pane_layout.h"
#include "editors/editor_time_axis.h"
#include "editors/editor_zoom.h"
#include "editors/event_editor_window.h"
#include "editors/event_list_rows.h"
#include "editors/lane_kind_switching.h"
#include "editors/lane_values.h"
#include "editors/editor_clicks.h"
#include "editors/editor_rows.h"
#include "editors/status_line.h"
#include "editors/track_toggles.h"
#include "editors/editor_views.h"
#include "editors/note_lanes.h"
#include "editors/follow_views.h"
#include "editors/locate_views.h"
#include "editors/midi_input_drain.h"
#include "editors/scheme_drawing.h"
#include "editors/section_event_editor.h"
#include "editors/spray_tool.h"
#include "midi/playback/play_views_hooks.h"
#include "midi/recording/recording_hooks.h"
#include "ui/dialog_hooks.h"
#include "midi/playback/section_view_hooks.h"
#include "editors/drum_lanes.h"
#include "model/drum_set_store.h"
#include "model/drum_sets.h"
#include "model/commands_hooks.h"
#include "model/editors_hooks.h"
#include "ui/colour_hooks.h"
#include "ui/control_drawing_hooks.h"
#include "ui/drawing_ports.h"
#include "ui/layout_sizes.h"
#include "ui/editor_lane_hooks.h"
#include "ui/scroll_bars.h"
#include "ui/window_layout.h"

void WireEditors() {
  // A copy made in a lane keeps the lane's automation, of the mixer channel
  // its pane shows, and a paste there goes to that pane; a paste's random
  // velocities come from the spray tool's velocity range.
  gClipboardEditorHooks.KeepLaneAutomation = KeepLaneAutomation;
  gClipboardEditorHooks.LaneMixerChannel = CurrentLaneMixerChannel;
  gClipboardEditorHooks.LaneAutomationOwner = CurrentLaneAutomationOwner;
  gClipboardEditorHooks.RandomVelocityRange = [](int32_t* low, int32_t* high) {
    *low = gSprayTool.notes.velocityFrom;
    *high = gSprayTool.notes.velocityTo;
  };
  gSchemeDrawing.SetSchemeForeColor = SetSchemeForeColor;
  gSchemeDrawing.SetSchemeBackColor = SetSchemeBackColor;
  gSchemeDrawing.DrawStylePictureInRect = [](int16_t pictureId, const Rect* rect, int16_t mode) {
    DrawPictureInRect(rect, pictureId, mode, nullptr, false);
  };
  gSchemeDrawing.DrawRightAlignedCaption = DrawRightAlignedCaption;
  // The lower layers' caption style: any style but 0 asks for the shadow.
  gUserInterface.DrawShadowedText = [](ConstStringPtr text, int16_t style) { DrawShadowedText(text, style != 0); };
  gSchemeLayout.ReleaseLaneDrawingCaches = ReleaseLaneDrawingCaches;
  gSchemeLayout.UpdateEditorTextSizes = UpdateEditorTextSizes;
  // The short record's extension (zeroed by the caller) takes the editor's
  // default lane-header layout; the colour table's growth changes nothing
  // of it.
  gSchemeLayout.FillStyleExtensionDefaults = [](uint8_t*, bool) { WriteDefaultLaneHeaderLayout(); };
  // There is no status control apart from the line: the line is redrawn.
  gSchemeLayout.UpdateStatusArea = UpdateSectionStatusLine;
  gPlayViews.PrepareAudioRecording = PrepareAudioRecording;
  gPlayViews.ChooseFollowView = ChooseFollowView;
  gPlayViews.RefreshEditingViews = [](int32_t flush) { RefreshEditingViews(int16_t(flush)); };
  gPlayViews.RunIdleTasks = RunIdleTasks;
  gPlayViews.ClearEditorTrackPlayValues = ClearEditorTrackPlayValues;
  // Every slot's play cursor is drawn from the play position by the follow
  // pass, and what a slot kept of the last run was forgotten while play was
  // prepared (ClearEditorTrackPlayValues, on every road into play): a slot
  // has nothing more to learn when play starts.
  gPlayViews.EditorTracksPlayStarts = [] {};
  // The editor's tools hold no scrub tool, so its audio lane never scrubs:
  // the transport's scrub never starts from the editor.
  gPlayViews.EditorShowsAudioScrubLane = [] { return false; };
  gPlayViews.DrainAllMidiInputs = DrainAllMidiInputs;
  // The transport's locates (the counter, the section chain) move every
  // shown view with the song position.
  gPlayViews.LocateViewsToTime = [](int32_t, int32_t tick) { LocateViewsToTime(tick, kLocateAllViews); };
  gPlayViews.LocateForRelocate = LocateViewsForRelocate;
  gPlayViews.EditorTracksMouse = EditorTracksMouse;
  gEditors.RedrawTrackViews = RedrawTrackViews;
  gEditors.ShiftEffectLanes = ShiftEffectLanesAfterRemoval;
  gEditors.ShowsAudioTime = EditorAxisCountsSamples;
  gEditors.ApplyRecordArm = ArmNewRecordTrack;
  gEditors.MaybeStartPlaybackFollow = MaybeStartPlaybackFollow;
  gEditors.FindRowOfTrack = FindRowOfTrack;
  gEditors.IsDrumPitchAudible = IsDrumPitchAudible;
  gEditors.NoteNamesToDrumMap = MakeDrumSetFromInstrument;
  gEditors.WriteDrumMapNoteNames = WriteDrumMapNoteNames;
  gEditors.GetNoteEditorRight = GetNoteEditorRight;
  gEditors.InvalidateGraphicEditor = [] { InvalidateWindowContent(gGraphicEditorWindow); };
  gEditors.MarkEditorSlotsDirty = [] {
    ForgetFirstVisibleEvents();
    InvalidateWindowContent(gGraphicEditorWindow);
  };
  // The editor's horizontal bar is the window record's second control.
  gEditors.GetEditorScrollValue = [] { return GetScrollBarValue(gGraphicEditorWindow, 0, kAxisHorizontal); };
  gEditors.SetEditorScrollValue = [](int32_t value) {
    SetScrollBarValue(gGraphicEditorWindow, 0, kAxisHorizontal, value);
  };
  gEditors.SetEditorScrollRange = [](int32_t maximum, int32_t page) {
    SetScrollBarPage(gGraphicEditorWindow, 0, kAxisHorizontal, page);
    SetScrollBarMax(gGraphicEditorWindow, 0, kAxisHorizontal, maximum);
  };
  gEditorLanes.CreateLaneWindow = CreateLaneWindow;
  gEditorLanes.SelectEditorLane = SelectEditorLane;
  gEditorLanes.SelectEditorTrackSlot = SelectEditorTrackSlot;
  gEditorLanes.FirstSelectedEditorRow = FirstSelectedEditorRow;
  gEditorLanes.ResetEditorSlotSelection = ResetEditorSlotSelection;
  gEditorLanes.LayoutEditorLanes = LayoutEditorLanes;
  gEditorLanes.UpdateAllLaneScrollBars = UpdateAllLaneScrollBars;
  gEditorLanes.ApplyLaneKind = ApplyLaneKind;
  gEditorLanes.SetGraphicEditorLaneKind = SetGraphicEditorLaneKind;
  // A section's view brings its editor zoom with it.
  gSectionView.ApplySectionView = [](bool resetTracks) {
    ApplySectionView(resetTracks);
    TakeEditorZoomFromSection();
  };
  gPlayViews.SetAudioInputsActive = [](int32_t on) { SetAudioInputsActive(on, nullptr); };
  // Loop recording rebuilds the audio inputs from the armed tracks right
  // after this (PrepareAudioRecording), each with fresh counters and
  // buffers: the list has nothing to be made ready for.
  gRecordingHooks.PrepareAudioTakeList = [] {};
  // Every pass records into an input of its own, which keeps capturing
  // until the run stops: the takes are completed and placed on their
  // tracks, and the views redrawn, when recording is prepared again after
  // the run (PrepareAudioRecording from the take procedure). A merged pass
  // has no audio take to show yet.
  gRecordingHooks.RefreshAudioTakes = [] {};
  // A track names no input of its own: every audio input takes the audio
  // setup's record channels when the inputs are built, so after an input
  // out of range there is no selection to put back.
  gDialogShell.ResetRecordInputSelection = [] {};
  gTimeCommandsHooks.ClocksPerEditorPixel = ClocksPerEditorPixel;
  gTimeCommandsHooks.CurrentTrackDrumRows = CurrentTrackDrumRows;
  gEditFocusHooks.CommitEventListEdits = CommitEventListEdits;
  gEditFocusHooks.RefreshEventListsAfterEdit = RefreshEventListsAfterEdit;
  gEditFocusHooks.IsNoteInSelectedRows = IsNoteInSelectedRows;
  gEditFocusHooks.IsNoteFilterActive = IsNoteFilterActive;
  gEditors.StoreEditorTracksInSection = StoreEditorTracksInSection;
  // The edit commands have no wiring of their own: their one dialog slot is
  // filled here with the Event Editor's test.
  gCommands.FrontWindowEventTest = FrontWindowEventTest;
  gCommands.RunInputQuantizeDialog = RunInputQuantizeDialog;
  gCommands.QuantizeRecordedRange = QuantizeRecordedRange;
  gEditFocusHooks.ClearSelectedConductorEvents = ClearSelectedConductorEvents;
  gEditFocusHooks.LaneValueIndex = [] { return GetLaneValueIndex(gLaneKind); };
  gEditFocusHooks.RunContinuousAudioDataDialog = RunContinuousAudioDataDialog;
  gEditFocusHooks.CutLaneAutomationTicks = CutLaneAutomationTicks;
  gEditFocusHooks.WriteEffectLaneValue = WriteEffectLaneValue;
  gEditFocusHooks.LaneAutomationKey = [](AutomationEvent* key) {
    return MakeLaneAutomationKey(gCurrentEditorTrackSlot, key);
  };
}
