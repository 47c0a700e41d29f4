// The table of menu commands and the handlers of the File, Windows,
// Special and Setup menus and of the small submenus. What a command does
// deep down belongs to the module named at each call; here is only which
// command runs and when its item is enabled.
#include "app/menu_commands.h"

#include <vector>

#include "app/document_commands.h"
#include "app/file_commands.h"
#include "app/help_pages.h"
#include "app/list_font.h"
#include "app/menu_bar.h"
#include "app/menu_states.h"
#include "app/switch_commands.h"
#include "app/window_procedures.h"
#include "app/program_shell.h"
#include "app/window_kinds.h"
#include "audio/audio_commands.h"
#include "audio/devices/rewire_mixer.h"
#include "audio/render/render_commands.h"
#include "audiofiles/audio_edit_commands.h"
#include "audiofiles/track_audio_files.h"
#include "commands/edit_commands.h"
#include "commands/section_events.h"
#include "core/core_helpers.h"
#include "core/memory_helpers.h"
#include "core/note_names.h"
#include "core/ui_hooks.h"
#include "docs/document_save.h"
#include "docs/document_save_state.h"
#include "docs/document_reader.h"
#include "docs/document_open_finish.h"
#include "docs/import_commands.h"
#include "docs/preferences_resources.h"
#include "docs/recent_files.h"
#include "editors/editor_views.h"
#include "editors/track_program_names.h"
#include "midi/files/outputs_file.h"
#include "midi/files/port_changes.h"
#include "midi/clock/midi_clock.h"
#include "midi/ports/outputs_table.h"
#include "midi/recording/recording_hooks.h"
#include "midi/playback/song_position.h"
#include "model/current_state.h"
#include "model/document_header.h"
#include "model/audiofiles_hooks.h"
#include "model/editors_hooks.h"
#include "model/locators.h"
#include "model/loops.h"
#include "model/menu_switches.h"
#include "model/selection_range.h"
#include "model/undo_exchange.h"
#include "model/undo_menu.h"
#include "model/undo_wrappers.h"
#include "model/windows_hooks.h"
#include "platform/resources.h"
#include "platform/win/manager/activation.h"
#include "platform/win/manager/menu.h"
#include "platform/win/manager/message.h"
#include "platform/win/manager/paint.h"
#include "platform/win/manager/window.h"
#include "platform/win/manager/win_messages.h"
#include "platform/win/manager/window_ports.h"
#include "ui/colour_schemes.h"
#include "ui/dialog_items.h"
#include "ui/numeric_entry.h"
#include "ui/preferences_dialog.h"
#include "ui/record_dialogs.h"
#include "ui/shell_commands.h"
#include "ui/toolkit/app_messages.h"
#include "ui/toolkit/busy_cursor.h"
#include "ui/toolkit/cursors.h"
#include "ui/toolkit/menu_helpers.h"
#include "ui/toolkit/style_pictures.h"
#include "ui/window_layout.h"
#include "ui/window_records.h"
#include "windows/audio_setup_dialogs.h"
#include "windows/change_ports_dialog.h"
#include "windows/chase_dialog.h"
#include "windows/drum_set_editor.h"
#include "windows/favorite_controllers_dialog.h"
#include "windows/looping_options_dialog.h"
#include "windows/main_windows.h"
#include "windows/marker_dialogs.h"
#include "windows/midi_setup_dialog.h"
#include "windows/output_dialogs.h"
#include "windows/plugins/plugin_menus.h"
#include "windows/program_names_dialog.h"
#include "windows/record_play_setup_dialog.h"
#include "windows/render_dialog.h"
#include "windows/sections_window.h"
#include "windows/transport_docking.h"

namespace {

// The ending of the "Save?" question that New asks.
constexpr int16_t kConfirmNew = 3;
// The ids also serve as a base for text fields: EditFocusedTextField subtracts kCommandUndo and
// adds 1, so the distances between the Edit ids matter and not only their uniqueness.
constexpr UINT kCommandUndo = 1100, kCommandRedo = 1101, kCommandClear = 1107;
// What DigitalAudioCommand passes to RunChangePortsDialog. The first needs exactly one missing
// destination whose type shares a bit with kOneMissingDeviceTypes; in every other case with
// something missing the second is passed.
constexpr int16_t kAudioSetupFlagsOneMissing = 7, kAudioSetupFlagsMissing = 3;
// A mask: one bit shared with the reported device types is enough.
constexpr uint32_t kOneMissingDeviceTypes = 0x018A0000;
// Output Groupings is offered once a main output carries this flag bit.
constexpr int32_t kGroupingsOutputFlagBit = 7;
// SetTrackType ors this bit into a track's audioFlags; passing 0 instead clears the whole field.
constexpr uint8_t kTrackAudioSetup = 0x01;

// The item number a module's handler takes: the item's 1-based position in
// the row's menu; 0 when the menu lacks the item.
int16_t ItemOf(const MenuCommandRow& row) { return ItemOfCommand(row.menuNumber, row.id); }

// Every switch shows in the Graphic Editor, or may.
template <void (*Toggle)()>
OSErr Switch(const MenuCommandRow&) {
  // The setting changes before the editor is invalidated, so the repaint finds the new value. The
  // function is a template argument, which gives each switch a handler of the type the table's run
  // field needs.
  Toggle();
  gEditors.InvalidateGraphicEditor();
  return noErr;
}
OSErr ChooseFollow(const MenuCommandRow& row) {
  // The rows carry 0 to 2 here, and FollowsPlaybackIn compares gFollowPlayback with the same
  // argument to place the check mark.
  ChooseFollowPlayback(uint8_t(row.argument));
  return noErr;
}

// Every File command leaves the document opened from a recent list behind
// and brings the Event Editor's scroll bar up to date.
template <void (*Command)()>
OSErr FileCommand(const MenuCommandRow&) {
  // Cleared before the command runs and not after it, so a command that sets the flag itself
  // leaves it set.
  gOpeningFromRecent = false;
  Command();
  UpdateEventEditorScrollBar();
  return noErr;
}

// Fits a function without parameters into the table. The result is noErr whatever happens inside,
// so a failure must be reported to the user by the command itself.
template <void (*Command)()>
OSErr Plain(const MenuCommandRow&) {
  Command();
  return noErr;
}

void NewCommand() {
  // A true answer from ConfirmSaveChanges stops New, and the open document stays; only false goes
  // on to the new one.
  if (!ConfirmSaveChanges(kConfirmNew)) NewDocumentCommand(1);
}
// The copies, bundles and exports have no writer yet: their items stay
// greyed and choosing one does nothing.
void NoWriter() {}
void SaveAs() { SaveAsDialog(); }
void RecordPlaySetup() { RunRecordPlaySetupDialog(); }
void MixCommand() {
  GetEditFocusKind(1);
  // The dialog opens only when RequireTimeSelection returns true, so it can count on a time
  // selection being there.
  if (RequireTimeSelection()) RunRenderDialog(kRenderDialog);
}
void ImportMidiFile() {
  ImportMidiFileCommand();
  // Runs after the import whatever came of it, since no status is looked at here.
  ActivateStartSection(true);
}
void LinksCommand() {
  // The purge has to come before the count, so that the dialog is sized by what is left in the
  // table. The enable rule HasLinkedFiles counts without purging, which is why zero is tested
  // again here even though the item was enabled.
  gAudioFilesHooks.PurgeAudioFileTable();
  const int32_t linked = CountLinkedFiles();
  if (linked != 0) RunLinksDialog(linked);
}
void PreferencesCommand() {
  // The page state starts as zeros at each opening and is freed on return, so the dialog may use
  // the pointer only until ShowPreferencesDialog returns.
  std::vector<uint8_t> state(kPreferencesPageStateRoom, 0);
  ShowPreferencesDialog(state.data());
}

OSErr ClearRecents(const MenuCommandRow& row) {
  // The row's argument picks the recent list, and kRecentItemClear stands where the run-time items
  // pass their position in the menu. Both ways end in the same function.
  ChooseRecentMenuItem(row.argument, kRecentItemClear);
  return noErr;
}

// A text field with the focus (a name being typed, the note pad, a search
// field) takes the Edit menu's text commands instead of the song.
bool EditFocusedTextField(const MenuCommandRow& row) {
  const HWND focus = GetFocus();
  // The number comes from the id and not from the item's place in the menu: 1100 gives 1, 1103
  // gives 4 and 1107 gives 8. False, for another kind of window or a command the field did not
  // take, lets the caller go on to the song.
  return IsEditControl(focus) && SendEditCommandToControl(focus, int16_t(row.id - kCommandUndo + 1));
}

// Clear in front of the Sections window deletes the selected sections.
OSErr EditCommand(const MenuCommandRow& row) {
  // The text field is asked first. In the other order, Clear typed in a field of the Sections
  // window would delete sections instead of text.
  if (EditFocusedTextField(row)) return noErr;
  if (row.id == kCommandClear && gUserInterface.GetFrontWindowKind() == kKindSections) {
    DeleteSelectedSections();
    return noErr;
  }
  // Here the number is the item's position in the Edit menu, unlike the one a text field gets. The
  // status is handed back to the caller of RunMenuCommand, which the Plain handlers do not do.
  return DoEditMenuCommand(ItemOf(row));
}
// Undo and Redo exchange the undo store's records whatever window is in
// front; the store names the step in the items' texts.
OSErr UndoCommand(const MenuCommandRow& row) {
  if (EditFocusedTextField(row)) return noErr;
  // The table binds this handler to the Undo and Redo rows alone, so an id other than kCommandUndo
  // can only be Redo.
  if (row.id == kCommandUndo) {
    UndoLastStep();
  } else {
    RedoNextStep();
  }
  return noErr;
}
OSErr OptionsCommand(const MenuCommandRow& row) {
  // The handler learns the command by its position in the Options menu, so an item moved in the
  // menu resource reaches it with another number although its id is unchanged.
  DoOptionsMenuCommand(ItemOf(row), 0);
  return noErr;
}
// "Shift..." shifts the selected markers while the Markers window is in
// front, else the selected events.
OSErr ShiftCommand(const MenuCommandRow& row) {
  // The window is asked when the command runs. ForEventsOrMarkers enables the one item for both
  // uses, so the choice between them has to be made here.
  if (gUserInterface.GetFrontWindowKind() == kKindMarkers) {
    RunShiftMarkersDialog();
    return noErr;
  }
  return OptionsCommand(row);
}
template <void (*Command)(int16_t item)>
OSErr ByItem(const MenuCommandRow& row) {
  // The position is looked up at each call. An item inserted above this one in the resource shifts
  // the number the module receives, so the resource and the module's numbering must change
  // together. A command missing from its menu arrives as 0.
  Command(ItemOf(row));
  return noErr;
}
// The item is a position in the Plug-ins menu. DispatchMenuCommandId calls the same function with
// kPluginByIdentifier when it has a plug-in's number instead, so the first argument says how the
// second is to be read.
void ApplyPlugin(int16_t item) { ApplyAudioPluginToSelection(0, item); }
void OpenHelp(int16_t item) { gUserInterface.OpenHelpPage(item, 0, &HelpOptions()); }

void ClearLoopsOperation() {
  // The step is marked before the loops go, while the song still holds what Undo has to bring
  // back. ClearLoopsCommand runs this whole function through RunUndoable, so call it that way and
  // not directly.
  MarkUndoStep(kUndoKindClear);
  DeleteLoopsOfSelectedTracks(gSelectionStartTick, gSelectionEndTick);
  // Set even when the range held no loops. CanRevert reads this flag, so Revert becomes available
  // afterwards once the document has a file name.
  gDocumentDirty = 1;
}

void SetTrackType(uint8_t setupFlag) {
  AdvanceBusyCursor();
  // The lambda captures nothing, so the flag travels through the data pointer. That pointer leads
  // to this function's own parameter, so it is good only until SetTrackType returns.
  ForEachSelectedTrackInPlace(
      [](void* data) {
        const auto flag = *static_cast<uint8_t*>(data);
        // Zero means the normal type and wipes every bit; another flag only adds its bit and keeps
        // the rest. From 0x04, a flag of 0x01 gives 0x05, while a flag of 0 gives 0.
        if (flag == 0) gCurrentTrack->audioFlags = 0;
        gCurrentTrack->audioFlags |= flag;
      },
      &setupFlag);
  // Follows the walk over the tracks, so that it and the two invalidations after it work from the
  // finished flags.
  PropagateTrackFlag(1);
  gWindows.InvalidateTracksWindow();
  gDocumentDirty = 1;
  InvalidateTrackRows();
}
void NormalTrackType() { SetTrackType(0); }
void SetupTrackType() { SetTrackType(kTrackAudioSetup); }

OSErr ShowWindowOfKind(const MenuCommandRow& row) {
  // The argument is the window kind. When no such window exists nothing is shown, yet the result
  // is noErr, so the command counts as handled and the walk does not try another menu.
  WindowRecord* record = GetWindowByKind(row.argument);
  if (record != nullptr) ShowAndActivateWindow(record);
  return noErr;
}
OSErr ShowPluginsWindow(const MenuCommandRow& row) {
  WindowRecord* record = GetWindowByKind(row.argument);
  if (record == nullptr) return noErr;
  ShowAndActivateWindow(record);
  // The focus is set after the window is activated, because activating a window can itself move
  // the focus.
  FocusPluginsSearchField();
  return noErr;
}
void ShowRecordLoop() { gRecordingHooks.ShowRecordLoopWindow(); }

void LoopingCommand() { RunNewLoopDialog(); }
void ClearLoopsCommand() { RunUndoable(ClearLoopsOperation); }
void OutputsCommand() { RunModifyOutputsDialog(kOutputsDialogPage); }
void RestoreOutputsCommand() {
  // Stopped greys this item during playback. FinishDocumentOpen then runs as it stands, without a
  // look at how the reading went.
  ReadOutputsFile(true);
  FinishDocumentOpen();
}
// The first argument is the direction: 0 here, 1 for ZoomOut.
void ZoomIn() { ZoomFrontView(0, 0, 0); }
void ZoomOut() { ZoomFrontView(1, 0, 0); }
OSErr RecallCue(const MenuCommandRow& row) {
  // The argument is the locator's index, 0 to 3. SetCue uses the same index with true to store, so
  // row 1364 fills the locator that row 1360 recalls.
  StoreOrRecallLocator(row.argument, false);
  return noErr;
}
OSErr SetCue(const MenuCommandRow& row) {
  StoreOrRecallLocator(row.argument, true);
  return noErr;
}

void ChangePorts() { RunChangePortsDialog(1); }
void DigitalAudioCommand() {
  // The setup dialog comes first, so that the search for missing destinations sees the devices as
  // the user left them.
  RunAudioSetupDialog();
  uint32_t deviceTypes = 0;
  const int32_t missing = HasMissingDestinations(&deviceTypes);
  // One missing destination of type 0x00020000 shares a bit with the mask and gives 7; two of that
  // type give 3, and so does a single one of type 0x00010000, which is outside the mask. With none
  // missing no second dialog opens.
  if (missing != 0)
    RunChangePortsDialog(missing == 1 && (deviceTypes & kOneMissingDeviceTypes) ? kAudioSetupFlagsOneMissing
                                                                                : kAudioSetupFlagsMissing);
}

OSErr ChooseZeroCrossing(const MenuCommandRow& row) {
  // ZeroCrossingIs compares this value with each row's argument, 0 to 3, to place the check mark.
  gZeroCrossingMode = uint8_t(row.argument);
  return noErr;
}
OSErr ChooseQuantizeMode(const MenuCommandRow& row) {
  gChosenQuantizeMode = uint8_t(row.argument);
  // gNoteEditorQuantize is both the switch and the mode in force, with 0 for off. A choice made
  // while it is off is only remembered in gChosenQuantizeMode: choosing 3 turns 2 into 3 but
  // leaves 0 alone. The rows carry 1 to 4, so a choice can never switch it off by accident.
  if (gNoteEditorQuantize != 0) gNoteEditorQuantize = uint8_t(row.argument);
  return noErr;
}
// Any value other than 0 counts as on and becomes 0, so after the first toggle the byte holds 0 or
// 1.
void ToggleSnapDrags() { gSettingsBlock[kSettingSnapDrags] = gSettingsBlock[kSettingSnapDrags] ? 0 : 1; }
OSErr ChooseGrid(const MenuCommandRow& row) {
  // Stored before the editor is invalidated, so that the repaint draws the new grid. GridKindIs
  // checks the row whose argument equals this byte.
  gSettingsBlock[kSettingGridKind] = uint8_t(row.argument);
  gEditors.InvalidateGraphicEditor();
  return noErr;
}
void ToggleVerticalGrid() {
  gSettingsBlock[kSettingVerticalGrid] = gSettingsBlock[kSettingVerticalGrid] ? 0 : 1;
  gEditors.InvalidateGraphicEditor();
}

// The enable rules.
bool FrontWindowOpen(const MenuStateFacts&) { return GetFrontWindowPort(false) != nullptr; }
// For the rows bound to NoWriter, which keeps them greyed at each pass of ApplyMenuRules.
bool Never(const MenuStateFacts&) { return false; }
// Not the same as a null rule. Null leaves the item in whatever state it has, while this one
// enables it again at each pass, even after something else has greyed it.
bool Always(const MenuStateFacts&) { return true; }
// Both are needed: a file to go back to, as an empty name means the document has none, and changes
// to give up.
bool CanRevert(const MenuStateFacts&) { return gSaveSpec.name[0] != 0 && gDocumentDirty != 0; }
bool CanMix(const MenuStateFacts& facts) { return facts.selectedAudioCapable; }
// The null test has to stay first, since there may be no current track when the menus are brought
// up to date.
bool CurrentTrackTakesLyrics(const MenuStateFacts&) { return gCurrentTrack != nullptr && gCurrentTrack->kind == 0; }
bool HasLinkedFiles(const MenuStateFacts&) { return CountLinkedFiles() != 0; }
bool HasAudio(const MenuStateFacts& facts) { return facts.selectedAudio; }
// gLastPluginItem starts at -1, so Repeat stays greyed until it holds an item.
bool PluginAppliedBefore(const MenuStateFacts&) { return gLastPluginItem >= 0; }
bool HasSubsectionRefs(const MenuStateFacts& facts) { return facts.counts.hasSubsectionRefs; }
bool HasEvents(const MenuStateFacts& facts) { return facts.counts.hasEvents; }
bool HasLoopsOrSubsections(const MenuStateFacts& facts) { return facts.counts.hasLoopsOrSubsections; }
bool HasNoteLikeLane(const MenuStateFacts& facts) { return facts.counts.noteLikeLane; }
bool RewireOn(const MenuStateFacts&) { return gReWireOptions & kReWireOptionOn; }
bool RewireDeviceOpen(const MenuStateFacts&) { return gReWireDeviceHandle != nullptr; }
bool HasGroupedOutputs(const MenuStateFacts&) { return CountFlaggedOutputs(kGroupingsOutputFlagBit) != 0; }
bool Stopped(const MenuStateFacts&) { return !gPlaying; }

template <uint32_t Permit>
bool EditAllows(const MenuStateFacts& facts) {
  // Each permit makes a function of its own, because the table's rule takes the facts and has no
  // place for a mask. The caller gathers the permits once for all the Edit rows.
  return (facts.editPermits & Permit) != 0;
}
bool ForEvents(const MenuStateFacts& facts) { return facts.optionsScope == OptionsScope::kEvents; }
bool ForAnything(const MenuStateFacts& facts) { return facts.optionsScope != OptionsScope::kNothing; }
bool ForEventsOrMarkers(const MenuStateFacts& facts) {
  return facts.optionsScope == OptionsScope::kEvents || facts.optionsScope == OptionsScope::kMarkers;
}
bool ForEventsOrAudio(const MenuStateFacts& facts) {
  return facts.optionsScope == OptionsScope::kEvents || facts.optionsScope == OptionsScope::kAudio;
}
// Greyed only when there are tracks and every one is off already: 3 of 3 greys it, 2 of 3 does
// not. The test for 0 matters, since without it an empty count would compare 0 with 0 and grey the
// item.
bool CanArchive(const MenuStateFacts& f) { return !(f.counts.tracks != 0 && f.counts.offTracks == f.counts.tracks); }
// One track that is off is enough, so a mixed selection, say 1 of 3, enables both this and
// CanArchive.
bool CanUnarchive(const MenuStateFacts& f) { return f.counts.offTracks != 0; }
// The same rule as CanArchive, counted on secondSlotTracks; with no tracks it stays enabled.
bool CanFreeze(const MenuStateFacts& f) {
  return !(f.counts.tracks != 0 && f.counts.secondSlotTracks == f.counts.tracks);
}
bool CanThaw(const MenuStateFacts& f) { return f.counts.secondSlotTracks != 0; }
// hasGroup greys both Group and Ungroup. Without it, Group needs two tracks or more, while one
// grouped track is enough for Ungroup.
bool CanGroup(const MenuStateFacts& f) { return !f.hasGroup && f.counts.tracks >= 2; }
bool CanUngroup(const MenuStateFacts& f) { return !f.hasGroup && f.counts.groupedTracks != 0; }

// The check rules.
bool SysexShown(const MenuCommandRow&) { return (gSettingsBlock[kSettingSysexDisplay] & 0x01) != 0; }
// The check rules read the live settings each time ApplyMenuRules asks, so a toggle need not touch
// its own check mark.
bool VelocityStemsShown(const MenuCommandRow&) { return gVelocityStems != 0; }
bool PitchBendShown(const MenuCommandRow&) { return IsPitchBendShown(); }
bool EditingInSelectionOnly(const MenuCommandRow&) { return EditNotesInSelectionOnly(); }
bool DoubleClickOpensEvents(const MenuCommandRow&) { return (gWindowOptionByte & kWindowOptionDoubleClickEvents) != 0; }
bool PartialRecording(const MenuCommandRow&) { return (gSettingsBlock[kSettingRecording] & 0x20) != 0; }
bool MidiThruOn(const MenuCommandRow&) { return (gSettingsBlock[kSettingThru] & 0x01) != 0; }
bool NoteDraggingConstrained(const MenuCommandRow&) { return (gSettingsBlock[kSettingNoteDragging] & 0x01) != 0; }
bool TransportFloats(const MenuCommandRow&) { return IsTransportFloating(); }
// The window record may be missing, so the null test has to come before its port is read.
bool MixerFloats(const MenuCommandRow&) { return gMixerWindow != nullptr && IsFloatingWindow(gMixerWindow->port); }
bool WindowPositionsIgnored(const MenuCommandRow&) { return (gWindowOptionByte & kWindowOptionIgnorePositions) != 0; }
// The hold word can carry other bits as well; only the one for stepping decides the check mark.
bool PlaysWhileStepping(const MenuCommandRow&) { return (gEngineHold.load() & kEngineHoldPlayWhileStepping) != 0; }
// The bit is stored the other way round: set means hidden, so the item is checked while the bit is
// clear.
bool DataBackgroundShown(const MenuCommandRow&) { return !(gNoteNameOptions & kNoteNameOptionNoDataBackground); }
bool AutomationRecording(const MenuCommandRow&) { return (gSettingsBlock[kSettingAutomation] & kAutomationRecordingOn) != 0; }
bool RegionEditingOn(const MenuCommandRow&) { return gRegionEditing != 0; }
bool AudioRegionsShown(const MenuCommandRow&) { return ShowAudioRegionsOn(); }
bool RegionsTiedToTempo(const MenuCommandRow&) { return (gSettingsBlock[kSettingTempoTie] & 0x01) != 0; }
bool FastOverviews(const MenuCommandRow&) { return (gSettingsBlock[kSettingOverviews] & 0x01) != 0; }
bool NoteEditorQuantizes(const MenuCommandRow&) { return gNoteEditorQuantize != 0; }
bool EditingModeOn(const MenuCommandRow&) { return gPlaybackScrollSwitch != 0; }
bool DragsSnapToMeasures(const MenuCommandRow&) { return gSettingsBlock[kSettingSnapDrags] != 0; }
bool VerticalGridShown(const MenuCommandRow&) { return gSettingsBlock[kSettingVerticalGrid] != 0; }
bool RewireOnChecked(const MenuCommandRow&) { return (gReWireOptions & kReWireOptionOn) != 0; }
bool RewireTransportsConnected(const MenuCommandRow&) { return (gReWireOptions & kReWireOptionTransports) != 0; }
bool RewireAllChannelsShown(const MenuCommandRow&) { return (gReWireOptions & kReWireOptionAllChannels) != 0; }
// Shared by the rows 1450 to 1452 and told apart by the argument, which makes them a group with at
// most one check mark: a value of 1 checks 1451 and unchecks its neighbours. The three rules below
// work the same way.
bool FollowsPlaybackIn(const MenuCommandRow& row) { return gFollowPlayback == row.argument; }
bool ZeroCrossingIs(const MenuCommandRow& row) { return gZeroCrossingMode == row.argument; }
bool QuantizeModeIs(const MenuCommandRow& row) { return gChosenQuantizeMode == row.argument; }
bool GridKindIs(const MenuCommandRow& row) { return gSettingsBlock[kSettingGridKind] == row.argument; }

// The fields are id, menu number, handler, enable rule, argument and check rule; a check rule left
// out is null. An id may appear only once, as the search stops at the first match. The menu number
// must also be known to GetMenuHandle, or ApplyMenuRules passes over the row.
constexpr MenuCommandRow kRows[] = {
    {1000, kMenuFile, FileCommand<NewCommand>, nullptr, 0},
    {1001, kMenuRecentDocuments, FileCommand<OpenCommand>, nullptr, 0},
    {6002, kMenuRecentDocuments, ClearRecents, nullptr, kRecentDocuments},
    {1003, kMenuFile, FileCommand<CloseFrontWindow>, FrontWindowOpen, 0},
    {1005, kMenuFile, FileCommand<SaveCommand>, nullptr, 0},
    {1006, kMenuFile, FileCommand<SaveAs>, nullptr, 0},
    {1007, kMenuFile, FileCommand<NoWriter>, Never, 0},
    {1008, kMenuFile, FileCommand<NoWriter>, Never, 0},
    {1009, kMenuFile, FileCommand<RevertCommand>, CanRevert, 0},
    {1011, kMenuRecentAudio, FileCommand<ImportAudioCommand>, nullptr, 0},
    {6102, kMenuRecentAudio, ClearRecents, nullptr, kRecentAudioFiles},
    {1012, kMenuFile, FileCommand<MixCommand>, CanMix, 0},
    {1013, kMenuFile, FileCommand<NoWriter>, Never, 0},
    {1015, kMenuRecentMidi, FileCommand<ImportMidiFile>, nullptr, 0},
    {6402, kMenuRecentMidi, ClearRecents, nullptr, kRecentMidiFiles},
    {1016, kMenuFile, FileCommand<NoWriter>, Never, 0},
    {1017, kMenuFile, FileCommand<ImportSysexFile>, nullptr, 0},
    {1018, kMenuFile, FileCommand<ImportLyricsFile>, CurrentTrackTakesLyrics, 0},
    {1020, kMenuFile, FileCommand<LinksCommand>, HasLinkedFiles, 0},
    {1021, kMenuFile, FileCommand<PreferencesCommand>, nullptr, 0},

    {kCommandUndo, kMenuEdit, UndoCommand, EditAllows<kPermitUndo>, 0},
    {kCommandRedo, kMenuEdit, UndoCommand, EditAllows<kPermitRedo>, 0},
    {1103, kMenuEdit, EditCommand, EditAllows<kPermitCut>, 0},
    {1104, kMenuEdit, EditCommand, EditAllows<kPermitCopy>, 0},
    {1105, kMenuEdit, EditCommand, EditAllows<kPermitDuplicate>, 0},
    {1106, kMenuEdit, EditCommand, EditAllows<kPermitPaste>, 0},
    {kCommandClear, kMenuEdit, EditCommand, EditAllows<kPermitClear>, 0},
    {1108, kMenuEdit, EditCommand, EditAllows<kPermitDeleteTrack>, 0},
    {1115, kMenuEdit, Plain<GetSectionEventsCommand>, EditAllows<kPermitGetSectionEvents>, 0},
    {1116, kMenuEdit, EditCommand, EditAllows<kPermitMergeData>, 0},
    {1117, kMenuEdit, EditCommand, EditAllows<kPermitMergeTracks>, 0},
    {1118, kMenuEdit, EditCommand, EditAllows<kPermitDeleteTime>, 0},
    {1119, kMenuEdit, EditCommand, EditAllows<kPermitInsertTime>, 0},
    {1121, kMenuEdit, EditCommand, EditAllows<kPermitSelectAll>, 0},
    {1130, kMenuTrackOperation, ByItem<TrackOperationCommand>, CanArchive, 0},
    {1131, kMenuTrackOperation, ByItem<TrackOperationCommand>, CanUnarchive, 0},
    {1133, kMenuTrackOperation, ByItem<TrackOperationCommand>, CanFreeze, 0},
    {1134, kMenuTrackOperation, ByItem<TrackOperationCommand>, CanThaw, 0},
    {1136, kMenuTrackOperation, ByItem<TrackOperationCommand>, CanGroup, 0},
    {1137, kMenuTrackOperation, ByItem<TrackOperationCommand>, CanUngroup, 0},
    {1140, kMenuTrackType, Plain<NormalTrackType>, nullptr, 0},
    {1141, kMenuTrackType, Plain<SetupTrackType>, nullptr, 0},
    {1150, kMenuAudio, ByItem<AudioMenuCommand>, HasAudio, 0},
    {1151, kMenuAudio, ByItem<AudioMenuCommand>, HasAudio, 0},
    {1153, kMenuAudio, ByItem<AudioMenuCommand>, HasAudio, 0},
    {1154, kMenuAudio, ByItem<AudioMenuCommand>, HasAudio, 0},
    {1156, kMenuAudio, ByItem<AudioMenuCommand>, HasAudio, 0},
    {1157, kMenuAudio, ByItem<AudioMenuCommand>, HasAudio, 0},
    {1158, kMenuAudio, ByItem<AudioMenuCommand>, Always, 0},  // Define Silence needs no audio
    {1159, kMenuAudio, ByItem<AudioMenuCommand>, HasAudio, 0},
    {1160, kMenuAudio, ByItem<AudioMenuCommand>, HasAudio, 0},
    {1161, kMenuAudio, ByItem<AudioMenuCommand>, HasAudio, 0},
    {kCommandRepeatPlugin, kMenuPlugins, ByItem<ApplyPlugin>, PluginAppliedBefore, 0},
    {1170, kMenuExpand, ByItem<ExpandCommand>, HasSubsectionRefs, 0},
    {1171, kMenuExpand, ByItem<ExpandCommand>, HasEvents, 0},
    {1172, kMenuExpand, ByItem<ExpandCommand>, HasLoopsOrSubsections, 0},
    {1173, kMenuExpand, ByItem<ExpandCommand>, HasNoteLikeLane, 0},

    {1200, kMenuOptions, OptionsCommand, ForEvents, 0},
    {1201, kMenuOptions, OptionsCommand, ForEvents, 0},
    {1202, kMenuOptions, OptionsCommand, ForAnything, 0},
    {1203, kMenuOptions, OptionsCommand, ForEvents, 0},
    {1204, kMenuOptions, OptionsCommand, ForEvents, 0},
    {1205, kMenuOptions, ShiftCommand, ForEventsOrMarkers, 0},
    {1206, kMenuOptions, OptionsCommand, ForEventsOrAudio, 0},
    {1207, kMenuOptions, OptionsCommand, ForEvents, 0},
    {1208, kMenuOptions, OptionsCommand, ForEvents, 0},
    {1209, kMenuOptions, OptionsCommand, ForEvents, 0},
    {1211, kMenuOptions, OptionsCommand, ForEvents, 0},
    {1212, kMenuOptions, OptionsCommand, Always, 0},
    {1180, kMenuMidiMessages, ByItem<SendMidiMessageCommand>, nullptr, 0},
    {1182, kMenuMidiMessages, ByItem<SendMidiMessageCommand>, nullptr, 0},
    {1184, kMenuMidiMessages, ByItem<SendMidiMessageCommand>, nullptr, 0},
    {1186, kMenuMidiMessages, ByItem<SendMidiMessageCommand>, nullptr, 0},
    {1187, kMenuMidiMessages, ByItem<SendMidiMessageCommand>, nullptr, 0},
    {1189, kMenuMidiMessages, ByItem<SendMidiMessageCommand>, nullptr, 0},
    {1190, kMenuMidiMessages, ByItem<SendMidiMessageCommand>, nullptr, 0},
    {1192, kMenuMidiMessages, ByItem<SendMidiMessageCommand>, nullptr, 0},
    {1194, kMenuMidiMessages, ByItem<SendMidiMessageCommand>, nullptr, 0},
    {1195, kMenuMidiMessages, ByItem<SendMidiMessageCommand>, nullptr, 0},
    {1196, kMenuMidiMessages, ByItem<SendMidiMessageCommand>, nullptr, 0},
    {1197, kMenuMidiMessages, ByItem<SendMidiMessageCommand>, nullptr, 0},

    {118, kMenuWindows, ShowWindowOfKind, nullptr, kKindTransport},
    {119, kMenuWindows, ShowWindowOfKind, nullptr, kKindJukebox},
    {120, kMenuWindows, ShowWindowOfKind, nullptr, kKindKeyboard},
    {122, kMenuWindows, ShowWindowOfKind, nullptr, kKindSections},
    {123, kMenuWindows, ShowWindowOfKind, nullptr, kKindTracks},
    {124, kMenuWindows, ShowWindowOfKind, nullptr, kKindGraphicEditor},
    {125, kMenuWindows, ShowWindowOfKind, nullptr, kKindEventEditor},
    {126, kMenuWindows, ShowWindowOfKind, nullptr, kKindSectionEventEditor},
    {127, kMenuWindows, ShowWindowOfKind, nullptr, kKindMixer},
    {128, kMenuWindows, ShowWindowOfKind, nullptr, kKindMarkers},
    {130, kMenuWindows, ShowWindowOfKind, nullptr, kKindRemoteControl},
    {131, kMenuWindows, Plain<ShowRecordLoop>, nullptr, 0},
    {132, kMenuWindows, ShowWindowOfKind, nullptr, kKindGenerator},
    {133, kMenuWindows, Plain<ShowNotePad>, nullptr, 0},
    {134, kMenuWindows, ShowPluginsWindow, nullptr, kKindPlugins},
    {135, kMenuWindows, ShowWindowOfKind, nullptr, kKindEffects},

    {kCommandTimeDisplay, kMenuSwitches, Switch<ToggleTimeDisplay>, nullptr, 0},
    {1403, kMenuSwitches, Switch<ToggleSysexDisplay>, nullptr, 0, SysexShown},
    {1404, kMenuSwitches, Switch<ToggleVelocityStems>, nullptr, 0, VelocityStemsShown},
    {1405, kMenuSwitches, Switch<TogglePitchBendDisplay>, nullptr, 0, PitchBendShown},
    {1406, kMenuSwitches, Switch<ToggleSelectionEditing>, nullptr, 0, EditingInSelectionOnly},
    {1407, kMenuSwitches, Switch<ToggleDoubleClickEvents>, nullptr, 0, DoubleClickOpensEvents},
    {1408, kMenuSwitches, Switch<TogglePartialRecording>, nullptr, 0, PartialRecording},
    {1409, kMenuSwitches, Switch<ToggleMidiThru>, nullptr, 0, MidiThruOn},
    {1410, kMenuSwitches, Switch<ToggleNoteDragging>, nullptr, 0, NoteDraggingConstrained},
    {1411, kMenuSwitches, Switch<ToggleFloatingTransportWindow>, nullptr, 0, TransportFloats},
    {1412, kMenuSwitches, Switch<ToggleFloatingMixer>, nullptr, 0, MixerFloats},
    {1413, kMenuSwitches, Switch<ToggleIgnorePositions>, nullptr, 0, WindowPositionsIgnored},
    {1414, kMenuSwitches, Switch<TogglePlayWhileStepping>, nullptr, 0, PlaysWhileStepping},
    {1415, kMenuSwitches, Switch<ToggleDataBackground>, nullptr, 0, DataBackgroundShown},
    {1416, kMenuSwitches, Switch<ToggleAutomationRecord>, nullptr, 0, AutomationRecording},
    {1418, kMenuSwitches, Switch<ToggleRegionEditing>, nullptr, 0, RegionEditingOn},
    {1419, kMenuSwitches, Switch<ToggleAudioRegions>, nullptr, 0, AudioRegionsShown},
    {1420, kMenuSwitches, Switch<ToggleRegionsTempoTie>, nullptr, 0, RegionsTiedToTempo},
    {1421, kMenuSwitches, Switch<ToggleFastOverviews>, nullptr, 0, FastOverviews},
    {1424, kMenuSwitches, Switch<ToggleNoteEditorQuantize>, nullptr, 0, NoteEditorQuantizes},
    {1450, kMenuPlaybackScrolling, ChooseFollow, nullptr, 0, FollowsPlaybackIn},
    {1451, kMenuPlaybackScrolling, ChooseFollow, nullptr, 1, FollowsPlaybackIn},
    {1452, kMenuPlaybackScrolling, ChooseFollow, nullptr, 2, FollowsPlaybackIn},
    {1454, kMenuPlaybackScrolling, Plain<ToggleEditingMode>, nullptr, 0, EditingModeOn},
    {1460, kMenuZeroCrossing, ChooseZeroCrossing, nullptr, 0, ZeroCrossingIs},
    {1461, kMenuZeroCrossing, ChooseZeroCrossing, nullptr, 1, ZeroCrossingIs},
    {1462, kMenuZeroCrossing, ChooseZeroCrossing, nullptr, 2, ZeroCrossingIs},
    {1463, kMenuZeroCrossing, ChooseZeroCrossing, nullptr, 3, ZeroCrossingIs},
    {1470, kMenuQuantizeMode, ChooseQuantizeMode, nullptr, 1, QuantizeModeIs},
    {1471, kMenuQuantizeMode, ChooseQuantizeMode, nullptr, 2, QuantizeModeIs},
    {1472, kMenuQuantizeMode, ChooseQuantizeMode, nullptr, 3, QuantizeModeIs},
    {1473, kMenuQuantizeMode, ChooseQuantizeMode, nullptr, 4, QuantizeModeIs},
    {1475, kMenuQuantizeMode, Plain<ToggleSnapDrags>, nullptr, 0, DragsSnapToMeasures},

    {1560, kMenuRewire, ByItem<ReWireCommand>, nullptr, 0, RewireOnChecked},
    {1561, kMenuRewire, ByItem<ReWireCommand>, RewireOn, 0, RewireTransportsConnected},
    {1562, kMenuRewire, ByItem<ReWireCommand>, nullptr, 0, RewireAllChannelsShown},
    {1563, kMenuRewire, ByItem<ReWireCommand>, RewireDeviceOpen, 0},
    {1300, kMenuSpecial, Plain<LoopingCommand>, nullptr, 0},
    {1301, kMenuSpecial, Plain<ClearLoopsCommand>, nullptr, 0},
    {1303, kMenuSpecial, Plain<OutputsCommand>, nullptr, 0},
    {1304, kMenuSpecial, Plain<RunGroupOutputsDialog>, HasGroupedOutputs, 0},
    {1305, kMenuSpecial, Plain<ApplyModifiedOutputs>, nullptr, 0},
    {1306, kMenuSpecial, Plain<NormalizeFaders>, nullptr, 0},
    {1307, kMenuSpecial, Plain<RestoreOutputsCommand>, Stopped, 0},
    {1360, kMenuRestoreCue, RecallCue, nullptr, 0},
    {1361, kMenuRestoreCue, RecallCue, nullptr, 1},
    {1362, kMenuRestoreCue, RecallCue, nullptr, 2},
    {1363, kMenuRestoreCue, RecallCue, nullptr, 3},
    {1364, kMenuSetCue, SetCue, nullptr, 0},
    {1365, kMenuSetCue, SetCue, nullptr, 1},
    {1366, kMenuSetCue, SetCue, nullptr, 2},
    {1367, kMenuSetCue, SetCue, nullptr, 3},
    {1312, kMenuSpecial, Plain<ZoomIn>, nullptr, 0},
    {1313, kMenuSpecial, Plain<ZoomOut>, nullptr, 0},
    {1315, kMenuSpecial, Plain<SetTrackNamesFromPrograms>, nullptr, 0},
    {1317, kMenuSpecial, Plain<ResetWindowPositions>, nullptr, 0},

    {1500, kMenuSetup, Plain<EditRecordCriteria>, nullptr, 0},
    {1501, kMenuSetup, Plain<RecordPlaySetup>, nullptr, 0},
    {1540, kMenuGrids, ChooseGrid, nullptr, 0, GridKindIs},
    {1541, kMenuGrids, ChooseGrid, nullptr, 1, GridKindIs},
    {1542, kMenuGrids, ChooseGrid, nullptr, 2, GridKindIs},
    {1543, kMenuGrids, ChooseGrid, nullptr, 3, GridKindIs},
    {1545, kMenuGrids, Plain<ToggleVerticalGrid>, nullptr, 0, VerticalGridShown},
    {1505, kMenuSetup, Plain<FontCommand>, nullptr, 0},
    {1507, kMenuSetup, Plain<EditChaseOptions>, nullptr, 0},
    {1508, kMenuSetup, Plain<ChangePorts>, nullptr, 0},
    {1509, kMenuSetup, Plain<RunProgramNamesDialog>, nullptr, 0},
    {1510, kMenuSetup, Plain<RunDrumSetEditor>, nullptr, 0},
    {1511, kMenuSetup, Plain<RunFavoriteControllersDialog>, nullptr, 0},
    {1512, kMenuSetup, Plain<RunNudgingDialog>, nullptr, 0},
    {1514, kMenuSetup, Plain<DigitalAudioCommand>, nullptr, 0},
    // MIDI Setup stays open to the user whatever else is greyed.
    {1516, kMenuSetup, Plain<RunMidiSetupFromMenu>, Always, 0},

    {1572, kMenuHelp, ByItem<OpenHelp>, nullptr, 0},
    {1573, kMenuHelp, ByItem<OpenHelp>, nullptr, 0},
    {1575, kMenuHelp, ByItem<OpenHelp>, nullptr, 0},
    {1576, kMenuHelp, ByItem<OpenHelp>, nullptr, 0},
};

// The submenus the program fills at run time: an item's number is its
// place in its menu.
struct RuntimeMenu {
  int16_t menuNumber;
  // The position counts the fixed items in front as well. The ReWire submenu has five of them, so
  // the first device arrives as item 6, and each handler has to allow for its own menu's fixed
  // part.
  void (*run)(int16_t item);
};
// Reached only for an id without a row in kRows. That is how fixed items of these same menus, such
// as 118 or 1560, keep their own handlers.
const RuntimeMenu kRuntimeMenus[] = {
    {kMenuWindows, [](int16_t item) { ShowPluginWindowForItem(item, 0); }},
    {kMenuRecentDocuments, [](int16_t item) { ChooseRecentMenuItem(kRecentDocuments, item); }},
    {kMenuRecentAudio, [](int16_t item) { ChooseRecentMenuItem(kRecentAudioFiles, item); }},
    {kMenuRecentMidi, [](int16_t item) { ChooseRecentMenuItem(kRecentMidiFiles, item); }},
    {kMenuPlugins, ApplyPlugin},
    {kMenuColorSchemes, ChooseColorScheme},
    {kMenuRewire, ReWireCommand},
};

// A menu that takes a command first ends the entry typed into a counter.
template <class Run>
OSErr WithBeepKept(Run run) {
  // Has to run before the command, so that the command works with the number the user typed and
  // not the one before it.
  CommitNumericEntry();
  // The flag is held at 1 while the command runs and then put back, so what the command does to it
  // does not last. A command run from inside another saves and restores 1, which leaves the outer
  // one undisturbed.
  const uint8_t beepPending = gBeepPending;
  gBeepPending = 1;
  const OSErr result = run();
  // Some commands turn on the busy cursor, SetTrackType for one. The arrow is restored here for
  // all of them.
  ShowArrowCursor();
  gBeepPending = beepPending;
  return result;
}

}  // namespace

HMENU gLastPluginMenu = 0;
// -1 means no plug-in has been applied yet; PluginAppliedBefore tests for 0 or more.
int16_t gLastPluginItem = -1;

const MenuCommandRow* FindMenuCommandRow(UINT id) {
  // A null result is an ordinary answer: it sends the callers on to the menus filled at run time.
  // The pointer leads into a constant table and stays good as long as the program runs.
  for (const MenuCommandRow& row : kRows)
    if (row.id == id) return &row;
  return nullptr;
}

const MenuCommandRow* MenuCommandRows(size_t* count) {
  *count = sizeof kRows / sizeof kRows[0];
  // The caller gets the table itself and not a copy; count must point to a variable, as it is
  // written without a test.
  return kRows;
}

OSErr RunMenuCommand(const MenuCommandRow& row) {
  // The row's enable rule is not asked here. It acts only through the greyed item, so code that
  // calls this directly must know that the command makes sense at that moment.
  return WithBeepKept([&row] { return row.run(row); });
}

bool RunRuntimeMenuItem(UINT id) {
  for (const RuntimeMenu& runtime : kRuntimeMenus) {
    const HMENU menu = GetMenuHandle(runtime.menuNumber);
    HMENU holder = 0;
    int16_t enabled = 0, position = 0;
    // The search can find the id in a submenu further down, where the position would count in
    // another menu. Only an item held by this very menu is accepted; anything else moves on to the
    // next entry.
    if (menu == 0 || FindMenuItemById(menu, id, &holder, &enabled, &position) != noErr || holder != menu) continue;
    WithBeepKept([&runtime, position] {
      runtime.run(position);
      return noErr;
    });
    // True says that the menu took the command, not that it succeeded: the handlers return
    // nothing.
    return true;
  }
  return false;
}

void ApplyMenuRules(const MenuStateFacts& facts) {
  for (const MenuCommandRow& row : kRows) {
    const HMENU menu = GetMenuHandle(row.menuNumber);
    // The handles are 0 until BuildMenuHandleTable has found the menus, and stay 0 for a menu the
    // bar lacks. Such rows are passed over.
    if (menu == 0) continue;
    // A row without a rule keeps the state its item already has, so a state set elsewhere survives
    // this pass.
    if (row.enabled != nullptr)
      EnableMenuItem(menu, row.id, MF_BYCOMMAND | (row.enabled(facts) ? MF_ENABLED : MF_GRAYED));
    if (row.checked != nullptr)
      CheckMenuItem(menu, row.id, MF_BYCOMMAND | (row.checked(row) ? MF_CHECKED : MF_UNCHECKED));
  }
}

OSErr MenuCommand(int16_t menuNumber, int16_t item) {
  const HMENU menu = GetMenuHandle(menuNumber);
  // Items count from 1 while the Windows calls count from 0, hence the item - 1 below. The upper
  // limit is the menu's length at this moment, run-time items included.
  if (menu == 0 || item < 1 || item > GetMenuItemCount(menu)) return kErrNotHandled;
  UINT id = GetMenuItemID(menu, item - 1);
  // An item that opens a submenu has no command id of its own, so the submenu's first item stands
  // in for it. This goes down one level only.
  if (const HMENU submenu = GetSubMenu(menu, item - 1); submenu != 0) id = GetMenuItemID(submenu, 0);
  // The fixed rows are tried before the run-time menus, the order those menus rely on. An id
  // neither knows comes back as kErrNotHandled.
  if (const MenuCommandRow* row = FindMenuCommandRow(id)) return RunMenuCommand(*row);
  return RunRuntimeMenuItem(id) ? noErr : kErrNotHandled;
}

// The status is dropped, so an item number outside the File menu does nothing and tells nobody.
void DoFileMenuCommand(int16_t item) { MenuCommand(kMenuFile, item); }

int16_t ItemOfCommand(int16_t menuNumber, UINT id) {
  HMENU holder = 0;
  int16_t enabled = 0, position = 0;
  // Positions start at 1, which leaves 0 free to mean that the command was not found.
  return FindMenuItemById(GetMenuHandle(menuNumber), id, &holder, &enabled, &position) == noErr ? position : 0;
}

void ChooseColorScheme(int16_t item) {
  const HMENU schemes = GetMenuHandle(kMenuColorSchemes);
  Str255 name;
  // The item's text is the only link back to the scheme. The names were sorted into the menu and
  // given running ids, so neither the position nor the command id tells which resource it is.
  GetMenuItemPString(schemes, item, name);
  const ResFileRef saved = TbResourceFileCurrent();
  // The lookup starts from the same file as BuildColorSchemesMenu used for the list, so a name
  // shown from the add-on file can be found again.
  if (gAddOnResFile >= 0) TbResourceFileUse(gAddOnResFile);
  // An empty name, as from an item that is not there, is not looked up but goes straight to the
  // alert.
  const Handle scheme = name[0] != 0 ? TbResourceGetNamed(kColorSchemeType, name) : 0;
  if (scheme == 0) {
    // A lookup can come back empty without leaving an error, so kErrResNotFound stands in and the
    // alert has something to report.
    ShowMemoryAlert(TbResourceLastError() != noErr ? TbResourceLastError() : kErrResNotFound);
  } else {
    int16_t id = 0;
    ResType type = 0;
    // Only the id is needed from here on, because the program keeps its scheme by resource id.
    TbResourceInfoGet(scheme, &id, &type, nullptr);
    // The scheme is a setting of the program, kept with the preferences,
    // not part of the song: the song stays as it was.
    if (id != gColorSchemeId) {
      // Set before the call below, which is given no id and so depends on this variable. Choosing
      // the scheme already in use skips both and saves the repaint.
      gColorSchemeId = id;
      ApplyColorSchemeById(true, true);
    }
  }
  // Reached after success and failure alike. A return added above would leave the add-on file
  // current for every later resource lookup.
  TbResourceFileUse(saved);
}

void RefreshMenusAndWindows() {
  const HWND frame = gFrameWindow;
  if (frame == 0) return;
  // The menu bar lies outside the client area and needs a call of its own to be drawn again after
  // its items change.
  DrawMenuBar(frame);
  // With RDW_UPDATENOW the painting is done before RedrawWindow returns, and RDW_ALLCHILDREN takes
  // in the windows inside the frame.
  constexpr UINT kEverything = RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW;
  RedrawWindow(frame, nullptr, kEverything);
  // Floating windows (the Transport or the Mixer when they float) are the
  // frame's own windows on the screen, not its children.
  for (HWND w = GetWindow(frame, GW_HWNDFIRST); w != 0; w = GetWindow(w, GW_HWNDNEXT))
    if (w != frame && GetWindow(w, GW_OWNER) == frame) RedrawWindow(w, nullptr, kEverything);
}

