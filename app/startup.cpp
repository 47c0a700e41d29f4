// Start-up, from the entry to the main loop, and the teardown after it. The
// order matters: the platform layer before any window, the program's
// resources before anything reads one, the preferences before the settings
// that come from them, the windows before the layout that places them, and
// the MIDI devices before the document that plays to them.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/document_commands.h"
#include "app/file_opening.h"
#include "app/frame_window.h"
#include "app/headless_player.h"
#include "app/help_tags.h"
#include "app/instance_handover.h"
#include "app/list_font.h"
#include "app/main_loop.h"
#include "app/menu_bar.h"
#include "app/menu_commands.h"
#include "app/switch_commands.h"
#include "app/program_shell.h"
#include "app/resource_swappers.h"
#include "app/script_runner.h"
#include "app/script_steps.h"
#include "app/window_kinds.h"
#include "app/wiring.h"
#include "audio/audio_commands.h"
#include "audio/devices/audio_drivers.h"
#include "audio/devices/rewire_mixer.h"
#include "audio/devices/device_notification.h"
#include "audio/devices/win_audio_driver.h"
#include "commands/input_quantize_store.h"
#include "commands/edit_commands.h"
#include "commands/event_walk.h"
#include "core/hook_slots.h"
#include "core/program_folders.h"
#include "core/stored_records.h"
#include "docs/document_open_finish.h"
#include "docs/folder_walk.h"
#include "docs/media_folder.h"
#include "jukebox/jukebox_presets.h"
#include "plugins/plugin_list.h"
#include "ui/alerts.h"
#include "ui/toolkit/app_messages.h"
#include "windows/record_loop_window.h"
#include "windows/drag_drop.h"
#include "ui/toolkit/key_map.h"
#include "ui/toolkit/menu_helpers.h"
#include "ui/toolkit/modal_loops.h"
#include "ui/toolkit/style_pictures.h"
#include "core/thread_roles.h"
#include "app/midi_input_buffer.h"
#include "core/ui_hooks.h"
#include "core/version_info.h"
#include "core/win32_helpers.h"
#include "docs/preferences_resources.h"
#include "docs/recent_files.h"
#include "docs/window_layout.h"
#include "editors/editor_rows.h"
#include "editors/spray_tool.h"
#include "generators/chord_chooser.h"
#include "windows/keyboard_display.h"
#include "windows/generator_window.h"
#include "windows/keyboard_window.h"
#include "midi/clock/midi_clock.h"
#include "midi/clock/tick_scheduler.h"
#include "midi/ports/midi_devices.h"
#include "midi/ports/midi_settings.h"
#include "midi/ports/output_dialogs.h"
#include "midi/playback/play_views_hooks.h"
#include "midi/sync/sync_input.h"
#include "midi/ports/outputs_table.h"
#include "midi/playback/play_procedures.h"
#include "midi/ports/port_table.h"
#include "midi/files/metronome_settings.h"
#include "midi/files/preferences_file.h"
#include "midi/files/setup_record.h"
#include "midi/playback/song_position.h"
#include "midi/clock/timed_events.h"
#include "midi/clock/transport_state.h"
#include "midi/playback/velocity.h"
#include "model/current_state.h"
#include "model/output_channel.h"
#include "model/section.h"
#include "model/track_outputs.h"
#include "model/windows_hooks.h"
#include "model/document_header.h"
#include "model/undo_menu.h"
#include "model/outputs_table_records.h"
#include "model/port_table_records.h"
#include "platform/memory.h"
#include "model/section_lifecycle.h"
#include "model/resolution.h"
#include "model/section_slots.h"
#include "platform/files.h"
#include "platform/layer.h"
#include "platform/movie_layer.h"
#include "platform/program_path.h"
#include "platform/resources.h"
#include "platform/win/manager/activation.h"
#include "platform/win/backend/backend.h"
#include "platform/win/dialogs/dialog.h"
#include "platform/win/manager/menu.h"
#include "platform/win/dialogs/string_table.h"
#include "platform/win/manager/window.h"
#include "plugins/metronome_loading.h"
#include "ui/colour_scheme_files.h"
#include "ui/colour_schemes.h"
#include "ui/colour_tables.h"
#include "ui/colours.h"
#include "ui/drawing_fonts.h"
#include "ui/file_choosers.h"
#include "ui/preference_settings.h"
#include "ui/screen_display.h"
#include "ui/window_creation.h"
#include "ui/window_layout.h"
#include "ui/window_records.h"
#include "windows/about_window.h"
#include "windows/audio_setup_dialogs.h"
#include "windows/jukebox_window.h"
#include "windows/keyboard_focus.h"
#include "windows/note_pad_edit.h"
#include "windows/plugins/plugin_menus.h"
#include "windows/remote_control_storage.h"
#include "windows/search_fields.h"
#include "windows/transport_docking.h"

char gFrameClassName[32] = "RORAVAVOD";
HWND gFrameWindow = 0;
uint32_t gMainThreadId = 0;
ResFileRef gAppResFile = -1;
ResFileRef gBaseResFile = -1;
FileSpec gAppFileSpec{};
HACCEL gAccelTable = 0;
uint16_t gInBackground = 0;
uint8_t gListFontName[kListFontNameSize] = {};

namespace {

constexpr int16_t kErrStringListId = 505;
constexpr uint32_t kAppNameString = 103, kFrameClassString = 109, kChildClassString = 114;
// The key that, held at start-up, discards the add-on colour styles.
constexpr int32_t kOptionKeyCode = 58;
// The tracks that a first run gives an output of the default audio device.
constexpr int32_t kFirstRunAudioTracks = 4;

// The records of the program's fixed windows, which live for the whole run.
WindowRecord gTransportRecord, gTracksRecord, gSectionsRecord, gGraphicEditorRecord, gMixerRecord,
    gEventEditorRecord, gSectionEventsRecord, gRemoteControlRecord, gNotePadRecord, gMarkersRecord,
    gPluginsRecord, gEffectsRecord;

struct DocumentWindowPlan {
  WindowRecord** global;
  WindowRecord* record;
  int16_t windId;
  int16_t kind;
  uint8_t startVisible;
};
// In creation order: the order of the window list, which layouts and the
// Windows menu follow.
const DocumentWindowPlan kDocumentWindows[] = {
    {&gGraphicEditorWindow, &gGraphicEditorRecord, kWindGraphicEditor, kKindGraphicEditor, 1},
    {&gTransportWindow, &gTransportRecord, kWindTransport, kKindTransport, 0},
    {&gTrackWindow, &gTracksRecord, kWindTracks, kKindTracks, 1},
    {&gSectionsWindow, &gSectionsRecord, kWindSections, kKindSections, 1},
    {&gMixerWindow, &gMixerRecord, kWindMixer, kKindMixer, 1},
    {&gEventEditorWindow, &gEventEditorRecord, kWindEventEditor, kKindEventEditor, 1},
    {&gSectionEventEditorWindow, &gSectionEventsRecord, kWindSectionEvents, kKindSectionEventEditor, 1},
    {&gMarkersWindow, &gMarkersRecord, kWindMarkers, kKindMarkers, 1},
    {&gRemoteControlWindow, &gRemoteControlRecord, kWindRemoteControl, kKindRemoteControl, 1},
    {&gNotePadWindow, &gNotePadRecord, kWindNotePad, kKindNotePad, 1},
    {&gPluginsWindow, &gPluginsRecord, kWindPlugins, kKindPlugins, 1},
    {&gEfxWindow, &gEffectsRecord, kWindEffects, kKindEffects, 1},
};

bool DebugEnabled() {
  const char* debug = std::getenv("KESTEL_DEBUG");
  return debug != nullptr && std::strcmp(debug, "1") == 0;
}

// A window the program works without: one that cannot be made is only
// told about when debugging.
void MakeHiddenFloatingWindow(const char* name, HWND (*make)(OSErr* status)) {
  OSErr status = noErr;
  if (make(&status) == 0 && DebugEnabled())
    std::fprintf(stderr, "kestel: the %s window not made (status %d)\n", name, int(status));
}

void LoadName(uint32_t id, char* out) {
  char text[32];
  if (LoadString(gAppInstance, id, text, sizeof text) > 0) std::memcpy(out, text, sizeof text);
}

// The program file as the base of the resource chain, read-only: the
// program never writes into its own resources (an overlay file takes what
// it would write). Its version record gives the program's version.
ResFileRef OpenProgramResourceFile(OSErr* status) {
  char path[kMaxNativePath];
  *status = ProgramFilePath(path, sizeof path);
  if (*status != noErr) return -1;
  ReadExeVersionInfo(path, &gProgramVersionWord, &gProgramBuildNumber, nullptr);
  *status = TbPathToFileSpec(path, &gAppFileSpec);
  if (*status != noErr) return -1;
  const ResFileRef file = TbResourceFileOpen(&gAppFileSpec, kResPermRead);
  if (file < 0) *status = TbResourceLastError();
  return file;
}

// A program without usable resources could show no message at all: the
// reason goes to stderr and the process ends with status 1.
bool ProgramResourcesUsable() {
  OSErr status = noErr;
  gAppResFile = OpenProgramResourceFile(&status);
  const char* problem = nullptr;
  if (gAppResFile < 0) {
    problem = "the program's resources are missing";
  } else {
    gProgramResFile = gAppResFile;
    TbResourceFileUse(gAppResFile);
    const Handle messages = TbResourceGet(FourCC("STR#"), kErrStringListId);
    if (messages == 0) {
      status = TbResourceLastError();
      problem = "the program's resources are damaged: no message list";
    } else {
      TbResourceRelease(messages);
    }
  }
  if (problem == nullptr) return true;
  std::fprintf(stderr, "kestel: %s (status %d)\n", problem, int(status));
  return false;
}

void CreateProgramWindows() {
  for (const DocumentWindowPlan& plan : kDocumentWindows) {
    const OSErr status = CreateDocumentWindow(plan.global, plan.windId, plan.record, plan.kind, plan.startVisible);
    if (status != noErr && DebugEnabled())
      std::fprintf(stderr, "kestel: window %d not made (status %d)\n", int(plan.windId), int(status));
  }
}

// The windows a fresh settings folder shows: every window that starts
// visible, in its resource's place, and the Transport in front of them,
// since play and stop are the first things a musician reaches for. Later
// starts show it as the last session left it.
void ShowStartWindows() {
  for (const DocumentWindowPlan& plan : kDocumentWindows) {
    if (*plan.global != nullptr && plan.startVisible) ShowWindow((*plan.global)->window, SW_SHOWNA);
  }
  if (gTransportWindow == nullptr || gTransportWindow->window == 0) return;
  ShowWindowRecord(gTransportWindow, true);
  SetWindowPos(gTransportWindow->window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

// The outputs table the document's tracks play through: built from the
// open ports, or the default table when there are none.
void PrepareOutputs() {
  if (gOutputsHandle == 0) {
    gOutputsHandle = TbHandleNewZeroed(int32_t(sizeof(OutputChannel)) * (gMainOutputCount + gAuxChannelCount + 1));
    if (gOutputsHandle == 0) ShowFatalMemoryError(kErrMemFull);
  }
  ReconcilePortTable(false);
  if (gMidiPorts == 0 || MakeOutputsFromPorts(true) == kErrNoPortChannels) {
    Handle saved = 0;
    int32_t count = 0;
    if (AllocateOutputs(gMainOutputCount, &saved, &count, gAuxChannelCount) == noErr) RestoreAuxAndMaster(saved);
  }
  ResetMasterRecord(false);
  // The master record of a table just made is empty: at volume 0 the
  // engine would mix every audio track at gain 0 and scale every MIDI
  // volume to 0.
  SetMasterVolume(kFullMasterVolume, false);
}

// The Transport and the Mixer take the form they had at the last quit
// before anything is placed, since a floating window's rectangle is kept in
// screen terms.
void FloatWindowsAsAtQuit() {
  if (gTransportWindow != nullptr && !IsTransportFloating() && WasFloatingAtQuit(kKindTransport))
    ToggleFloatingTransport();
  if (gMixerWindow != nullptr && !IsFloatingWindow(gMixerWindow->port) && WasFloatingAtQuit(kKindMixer))
    ToggleFloatingMixer();
}

void PlaceWindowsFromPreferences() {
  FloatWindowsAsAtQuit();
  Rect frameRect{0, 0, 0, 0};
  int16_t show = SW_SHOWNORMAL;
  if (LoadWindowsPreference(&frameRect, &show) == 0) {
    // The first run: the frame takes the screen.
    ShowWindow(gFrameWindow, SW_SHOWMAXIMIZED);
    ShowStartWindows();
    return;
  }
  ApplyWindowLayout(false, &frameRect, show);
}

// Help ▸ About names the program: its own text followed by the name.
void SetAboutMenuItemText() {
  HMENU help = 0;
  if (GetHelpMenu(&help) != noErr) return;
  char text[256] = "";
  GetMenuString(help, 0, text, sizeof text, MF_BYPOSITION);
  const std::string named = std::string(text) + gAppName + "...";
  ModifyMenu(help, 0, MF_BYPOSITION | MF_STRING, GetMenuItemID(help, 0), named.c_str());
}

// A first run, before any preferences, with an audio device but no output
// playing through one: the first tracks get an output of the default device
// type and port.
// The audio drivers that answer become active; the device they opened
// gives the default device type and output pair, and a device that could
// not be opened as saved brings up the audio setup.
// The device asked for is the one the setup record named at the last quit.
void StartAudioDrivers() {
  StartDeviceNotifications();
  int32_t outputPair = gDefaultPort;
  const bool setupWanted = RegisterAudioDrivers(gAudioDeviceName, &outputPair);
  // A first start names no device: the one the driver chose is kept for
  // the next start.
  if (gAudioDeviceName[0] == 0 && gWinAudio.openOutputName[0] != '\0') WinAudioDeviceName(gAudioDeviceName);
  gDefaultPort = uint8_t(outputPair);
  if (setupWanted) RunAudioSetupDialog();
}

void GiveFirstTracksAudioOutputs(bool preferencesRead) {
  if (preferencesRead || gActiveAudioDrivers == nullptr || gOutputsHandle == 0) return;
  const auto* outputs = static_cast<const OutputChannel*>(TbHandleDeref(gOutputsHandle));
  for (int32_t i = 0; i < gMainOutputCount; ++i)
    if (FindOutputDriver(outputs[i].slotType[0]) != nullptr) return;
  for (int32_t n = 0; n < kFirstRunAudioTracks; ++n)
    if (Track* track = GetTrackByIndex(n))
      gWindows.AssignNewOutputToTrack(track, gDefaultDeviceType, gDefaultPort, 0);
}

}  // namespace

void ReadListFontFromSetup() {
  const Handle record = GetSetupRecord();
  if (record == 0) return;
  const auto* bytes = static_cast<const uint8_t*>(TbHandleDeref(record));
  const int32_t size = TbHandleSize(record);
  gListFontName[0] = 0;
  if (size > kSetupListFontName) {
    const int32_t room = std::min(size, kSetupListFontName + kSetupListFontNameRoom) - kSetupListFontName - 1;
    gListFontName[0] = uint8_t(std::min<int32_t>(bytes[kSetupListFontName], room));
    std::memcpy(gListFontName + 1, bytes + kSetupListFontName + 1, gListFontName[0]);
  }
  TbHandleDispose(record);
}

void SetListFontByName(ConstStringPtr name) {
  const uint8_t length = std::min<uint8_t>(name[0], kListFontNameSize - 1);
  gListFontName[0] = length;
  std::memmove(gListFontName + 1, name + 1, length);
  int16_t font = 0;
  TbFontNumberGet(gListFontName, &font);
  ApplyListFont(font != 0 ? font : 1);
}

void RemoveAddOnStyleResources() {
  if (gAddOnResFile < 0) return;
  const ResFileRef previous = TbResourceFileCurrent();
  TbResourceFileUse(gAddOnResFile);
  ReleaseStylePictures();
  for (const ResType type : {kColorSchemeType, kStylePictureMarkerType, kClutType}) RemoveAllResourcesOfType(type);
  TbResourceFileUse(previous);
}

void ImportColorSchemeFiles(bool optionKeyHeld) {
  SelectPrefsResourceFile();
  // Only the instance that writes the settings brings the add-on file up
  // to date; a second one reads what the first stored.
  if (!OwnsPreferences()) return;
  if (optionKeyHeld) RemoveAddOnStyleResources();
  char folder[kMaxNativePath];
  GetFolderPathWithSubfolder(folder, sizeof folder, kCsidlCommonAppData, kCompanyFolder, kStyleFolderName);
  static const char* const kFilters[] = {kStyleFileSuffix};
  ScanContext context{};
  WalkFolderTreeWith(folder, ImportColorSchemeFile, &context, 0, kStyleFolderDepth, kFilters, 1);
  if (context.stored == 0) RemoveAddOnStyleResources();
  if (gAddOnResFile != -1) TbResourceFileUpdate(gAddOnResFile);
  SelectPrefsResourceFile();
}

void ReadMenuShortcutText(int16_t item, StringPtr out) {
  out[0] = 0;
  Str255 text;
  GetMenuItemPString(GetMenuHandle(kMenuEdit), item, text);
  const auto* begin = text + 1;
  const auto* end = begin + text[0];
  const auto* tab = std::find(begin, end, uint8_t('\t'));
  out[0] = uint8_t(std::min<ptrdiff_t>(end - tab, kMenuShortcutLength));
  std::memcpy(out + 1, tab, out[0]);
}

void StartUpUserInterface() {
  gBaseResFile = TbResourceFileCurrent();
  // Drawing in colour, and the MIDI clock starting with playback from the
  // multimedia timer.
  gOptionBits |= kOptionColorDrawing;
  gProgramOptions |= kProgramOptionClockWithPlay;
  gClockSource = kClockSourceMultimediaTimer;
  if (RegisterResourceSwappers() != noErr) ShowFatalResourceError(1);
  ResizeSectionArray(32);
  InitTimeBase();
  ReadListFontFromSetup();
  PreparePluginList(2);
  CreateProgramWindows();
  // The Transport starts as a document window; the layout stacks it with
  // the other document windows only when the flag says so.
  if (!IsTransportFloating()) gWindowOptionWord |= kWindowOptionDockedTransport;
  InitDisplayInfo();
  CreateAboutWindow();
  // The floating windows stay hidden until the Window menu or their use
  // shows them; the remote's arpeggiator commands act while the Keyboard
  // window exists.
  MakeHiddenFloatingWindow("Keyboard", MakeKeyboardWindow);
  MakeHiddenFloatingWindow("Record Loop", CreateRecordLoopWindow);
  MakeHiddenFloatingWindow("generator", CreateGeneratorWindow);
  MakeHiddenFloatingWindow("Jukebox", CreateJukeboxWindow);
  const bool schemeStored = LoadColorSchemeAtStartUp();
  ShowSplash();
  PumpMessagesKeepPort(kPumpPaint);
  if (InitTimedEvents() != noErr || InitVelocityTable() != noErr) ShowFatalMemoryError(kErrMemFull);
  NewDocumentSections();
  if (EnsureWindowLayout() != noErr) ShowFatalMemoryError(89);
  // Held at start-up, the option key drops the add-on colour styles before
  // the style files are read again.
  ImportColorSchemeFiles(IsKeyDown(kOptionKeyCode));
  ApplyColorSchemeById(true, !schemeStored);
  BuildMenuHandleTable();
  BuildChordScaleMenu(1);
  SetAboutMenuItemText();
  ReadMenuShortcutText(kEditRedoItem, gRedoShortcutText);
  ReadMenuShortcutText(kEditUndoItem, gUndoShortcutText);
  ApplyConductorTempo();
  ApplySetupRecord();

  uint16_t streamVersion = 0;
  ReadPreferences(&streamVersion);
  const bool preferencesRead = streamVersion != 0;
  // The recording's quantize settings are a record of the preferences file
  // of their own; a damaged one is reported and the defaults kept.
  LoadInputQuantizeSettings();
  // So are ReWire's options and the device chosen last, which the apply
  // below turns on again.
  LoadReWireSettings();
  if (gKeyboardWindow != nullptr) ShowKeyboardVelocity();
  LoadRecentFiles(kRecentDocuments);
  SetListFontByName(gListFontName);
  ReadAudioPreferences();
  UseSettingsMediaFolder();
  StartAudioDrivers();
  StartMidiTimer(1, kTimerModeIdle);
  OpenMidiDevices();
  ReallocateMidiInputBuffer();
  PrepareOutputs();
  InstallInputEventFilter();
  UpdateCurrentChannel();
  ChooseTrackLaneKind(1);
  ResetSpareOutputEntry(1);
  ResetToNewDocument(false, false, false);
  PlaceWindowsFromPreferences();
  for (int16_t list = kRecentAudioFiles; list < kRecentListCount; ++list) LoadRecentFiles(list);
  // The jukebox's list of the last run; a damaged file is refused, named.
  if (gJukeboxWindow != nullptr) {
    std::string jukeboxMessage;
    if (OpenJukeboxPreferences(&jukeboxMessage) != noErr && !jukeboxMessage.empty()) ShowErrorString(jukeboxMessage);
    RefreshJukeboxWindow();
  }
  RefreshPluginList();
  BuildPluginList(1, 0);
  if (IsMetronomeOnPlugin()) LoadMetronomePlugin(false);
  HideAboutWindow();
  // The outputs the preferences hold play their racks again.
  FinishDocumentOpen();
  GiveFirstTracksAudioOutputs(preferencesRead);
  ReWireCommand(0);
  RemoteControlPreferences(1);
  gAppStateBits |= kAppStateUiStarted;
  if (gCurrentSection != nullptr) gPlayViews.PrepareAudioRecording(gCurrentSection->recordTrack, 1);
  RebuildOutputControllerMaps();
  // The layout never shows a tool window: the Transport, the Keyboard and
  // the generator come back here when they were shown at the last quit.
  ShowHideFloatingWindows(1);
}

namespace {

// "kestel 7.5.0 (build 0)" from the program file's own version record.
std::string ProgramVersionText() {
  char path[kMaxNativePath];
  uint16_t word = 0;
  uint32_t build = 0;
  uint8_t minor = 0;
  if (ProgramFilePath(path, sizeof path) != noErr ||
      ReadExeVersionInfo(path, &word, &build, &minor) != noErr)
    return "kestel (version unknown: the program's resources are missing)";
  return "kestel " + std::to_string(word >> 8) + "." + std::to_string(minor) + "." + std::to_string(word & 0xF) +
         " (build " + std::to_string(build) + ")";
}

// The answers that need no program: help, version, the script steps, a line that asks for
// something impossible. Returns the exit status, or -1 to go on.
int AnswerCommandLine(const ProgramArguments& arguments) {
  // A line with a mistake does nothing it asks, not even --help.
  if (!arguments.problem.empty()) {
    std::fputs(UsageErrorText(arguments.problem).c_str(), stderr);
    return 2;
  }
  if (arguments.help) {
    std::fputs(ProgramUsageText().c_str(), stdout);
    return 0;
  }
  if (arguments.version) {
    std::printf("%s\n", ProgramVersionText().c_str());
    return 0;
  }
  if (arguments.scriptHelp) {
    std::fputs(ScriptStepReference().c_str(), stdout);
    return 0;
  }
  if (arguments.listStandIns) {
    WireProgram();
    StandInListing::ListStandInSlots([](const char* record, const char* slot) { std::printf("%s.%s\n", record, slot); });
    return 0;
  }
  return -1;
}

// Opens the document the command line names; false, with the reason told
// (the open's own message, or a line on stderr), when it did not open.
bool OpenNamedDocument(const std::string& path, FileSpec* spec) {
  if (OpenCommandLineDocument(path.c_str(), spec, true) == 0) {
    std::fprintf(stderr, "kestel: %s: the path is too long to open\n", path.c_str());
    return false;
  }
  return gPendingOpen.status == noErr;
}

}  // namespace

int AppWinMain(const ProgramArguments& arguments) {
  if (const int answered = AnswerCommandLine(arguments); answered >= 0) return answered;
  // Without a window, a run with neither a song nor a script could only
  // idle until killed: it ends at once and says why.
  const bool hasWork = !arguments.document.empty() || !arguments.script.empty();
  if (arguments.headless && !hasWork) {
    std::fprintf(stderr, "kestel: --headless needs a song to play or a --script to run (see kestel --help)\n");
    return 2;
  }
  // A document for a running instance goes there.
  if (!arguments.document.empty() && HandOverToRunningInstance(arguments.document) == 1) return 0;

  OSErr layer = TbLayerInit(0x47);
  if (layer == noErr) {
    layer = TbMovieLayerInit();
    if (layer != noErr) TbLayerTerm();
  }
  if (layer != noErr) {
    std::fprintf(stderr, "kestel: cannot start the platform layer (status %d)\n", int(layer));
    return 1;
  }
  const bool shown = StartDisplay(arguments.headless, hasWork);
  if (!shown && !hasWork) {
    TbMovieLayerTerm();
    TbLayerTerm();
    return 1;
  }
  if (DebugEnabled()) std::fprintf(stderr, "kestel: %s\n", shown ? "shown in a window" : "headless");
  WireProgram();
  if (DebugEnabled()) {
    StandInListing::ListStandInSlots(
        [](const char* record, const char* slot) { std::fprintf(stderr, "kestel: stand-in %s.%s\n", record, slot); });
  }
  // Without a display nobody can answer a question: from here on each is
  // printed and given its default answer (a script may queue its own). A
  // script's answers start with its first step: what start-up asks before
  // (the audio setup of a first start) takes its default answer too.
  if (!shown || !arguments.script.empty()) AnswerDialogsUnattended();
  gMainThreadId = GetCurrentThreadId();
  SetThreadRole(ThreadRole::kUserInterface);
  if (!ProgramResourcesUsable()) {
    StopDisplay();
    TbMovieLayerTerm();
    TbLayerTerm();
    return 1;
  }
  LoadName(kAppNameString, gAppName);
  LoadName(kFrameClassString, gFrameClassName);
  LoadName(kChildClassString, gChildClassName);
  gProcessorCount = uint16_t(CountProcessors());

  RegisterFrameWindowClass();
  RegisterChildWindowClass();
  if (!CreateFrameWindow()) {
    StopDisplay();
    TbMovieLayerTerm();
    TbLayerTerm();
    return 0;
  }
  SetMenu(gFrameWindow, LoadMenuBar());
  gAccelTable = LoadMenuAccelerators();
  CreateToolTipWindow();
  StartHandOverListener();
  InstallSessionEndSignals();

  UsePreferencesFile(kResPermReadWrite);
  LoadRememberedFolders();
  LoadPreferenceRecords();
  ReadSprayToolSettings();
  StartUpUserInterface();
  gFrameDropTarget = RegisterDropTarget(gFrameWindow);
  // The search fields and the Note Pad's edit take their windows' places.
  PlacePluginSearchField(kSearchFieldFollows);
  FitNotePadEdit();
  PlaceJukeboxSearchField(kSearchFieldFollows);
  if (gKeyboardWindow != nullptr && IsWindowVisible(gKeyboardWindow->window)) UpdateKeyboardFocusFlag(1);
  SetFocus(gFrameWindow);
  PlacePluginList();

  bool scriptUnreadable = false, autoSaveFound = false, documentRefused = false;
  FileSpec spec;
  if (!arguments.script.empty()) scriptUnreadable = !StartScript(arguments.script);
  if (!scriptUnreadable) {
    if (!arguments.document.empty()) documentRefused = !OpenNamedDocument(arguments.document, &spec);
    autoSaveFound = OfferAutoSavedDocument();
    // Played headless, a song that did not open is the end of the run: its
    // message has gone to stderr, and an empty song has nothing to play.
    if (arguments.script.empty() && !shown && !arguments.document.empty()) {
      if (documentRefused) {
        gQuitRequested = 1;
      } else {
        StartHeadlessPlayback();
      }
    }
  }
  UpdateFrameScrollInfo();
  if (scriptUnreadable) gQuitRequested = 1;
  if (!gQuitRequested) RunMainLoop();
  // A quit asked for outside the Quit command (a script's end, the end of
  // the song played headless) still goes the orderly way.
  if (gFrameWindow != 0) {
    gQuitRequested = 1;
    FrameWindowProc(gFrameWindow, WM_CLOSE, 0, 0);
  }
  const bool playedHeadless = arguments.script.empty() && !shown;
  const int status = scriptUnreadable || (playedHeadless && documentRefused) ? 1 : ScriptExitStatus();

  // The teardown.
  if (autoSaveFound && GetAutoSaveFileSpec(&spec)) TbFileDelete(&spec);
  StopHandOverListener();
  StopSessionEndSignalWatch();
  ClosePreferencesResources();
  if (gAppResFile >= 0) TbResourceFileClose(gAppResFile);
  StopDisplay();
  TbMovieLayerTerm();
  TbLayerTerm();
  return status;
}
