// Every orderly end passes through QuitProgram: the transport stops, the
// settings, the window layout and the recent lists are written while the
// windows and the preferences are still there, and only then do the
// document and the devices go. The fresh document that start-up and File ▸
// New share is made here too.
#include <cstdlib>
#include <cstring>

#include "app/instance_handover.h"
#include "app/program_shell.h"
#include "audio/devices/device_notification.h"
#include "audiofiles/audio_file_table.h"
#include "core/ui_hooks.h"
#include "docs/document_save.h"
#include "docs/document_save_clear.h"
#include "docs/document_save_state.h"
#include "docs/preferences_resources.h"
#include "docs/recent_files.h"
#include "docs/window_layout.h"
#include "jukebox/jukebox_presets.h"
#include "midi/clock/midi_clock.h"
#include "midi/clock/timed_events.h"
#include "midi/files/outputs_file.h"
#include "midi/files/setup_record.h"
#include "midi/input/input_destinations.h"
#include "midi/playback/playback.h"
#include "midi/playback/song_position.h"
#include "midi/ports/midi_devices.h"
#include "midi/ports/port_table.h"
#include "model/audiofiles_hooks.h"
#include "model/clipboard.h"
#include "model/current_state.h"
#include "model/document_header.h"
#include "model/generators_hooks.h"
#include "model/list_columns.h"
#include "model/plugins_hooks.h"
#include "model/port_table_records.h"
#include "model/section_lifecycle.h"
#include "model/selection_range.h"
#include "model/track_numbers.h"
#include "model/track_outputs_audio.h"
#include "model/undo_store.h"
#include "platform/memory.h"
#include "plugins/metronome_loading.h"
#include "plugins/plugin_list.h"
#include "ui/colour_schemes.h"
#include "ui/editor_lane_hooks.h"
#include "ui/file_choosers.h"
#include "ui/toolkit/style_pictures.h"
#include "ui/window_layout.h"
#include "ui/window_panes.h"
#include "ui/window_records.h"
#include "windows/about_window.h"
#include "windows/plugins/plugin_menus.h"
#include "windows/remote_control_displays.h"
#include "windows/remote_control_storage.h"

namespace {

// The current section's time and meter settings, which a new document
// keeps unless the caller keeps the section's own.
constexpr size_t kSectionTimeSettings = 154, kSectionTimeSettingsSize = 24;

// Why the "Save?" question asks: the program quits.
constexpr int16_t kConfirmReasonQuit = 4;

constexpr uint8_t kAllJukeboxPlayers = 255;

// The window layout and the list columns go to the preferences only from
// the instance that owns them.
void SaveWindowPlacements() {
  if (!OwnsPreferences()) return;
  StoreWindowLayout();
  // The stacking and visibility just measured go with the rectangles.
  if (WindowLayoutRecord* layout = LiveWindowLayout()) {
    std::memcpy(layout->depths, gWindowZOrder, sizeof layout->depths);
    layout->visibleBits[0] = gWindowVisibleMask;
  }
  uint8_t columns[kLayoutWindowCount] = {};
  static_assert(sizeof columns == sizeof gListColumnPositions);
  std::memcpy(columns, gListColumnPositions, sizeof columns);
  BuildWindowPlacements(uint16_t(gColorSchemeId), columns);
}

// The add-on file's pictures go with it.
void CloseAddOnResourceFile() {
  if (gAddOnResFile < 0) return;
  ReleaseStylePictures();
  UseAppResourceFile(gAddOnResFile);
  gAddOnResFile = -1;
}

}  // namespace

void ConfirmQuit() {
  gQuitRequested = 0;
  if (!ConfirmSaveChanges(kConfirmReasonQuit)) gQuitRequested = 1;
}

void QuitProgram(uint8_t endProcess) {
  gGenerators.SetRealTimeArpeggiatorOn(0);
  gGenerators.RemoteControlStopHook();
  ShowExitOnRemoteDisplays();
  RemoteControlPreferences(0);
  gBeepPending = 1;
  StopTransportIfRunning(false);
  if (gJukeboxWindow != nullptr) {
    gAudioFilesHooks.StopJukeboxPlayers(kAllJukeboxPlayers, 0);
    // The list comes back at the next start; a file that cannot be written
    // is left as it was (nobody is left to be told at quit).
    SaveJukeboxPreferences();
  }
  SaveRecordPlaySetup();
  SaveWindowPlacements();
  HideAboutWindow();
  ClearDocument();
  FlushTimedEventsLocked();
  StopMidiClock();
  // Each device closes as it would for a re-check: a JACK server would
  // otherwise keep the program's client until it noticed the process gone.
  CloseAllAudioDrivers();
  // The document's tracks took their racks with them; the outputs table
  // outlives documents, so its racks' plug-ins are ended here.
  ReleaseOutputsAudioData();
  ReleaseMetronomePlugin();
  CloseMidiDevices();
  FreeMidiInputDestinations();
  SaveRememberedFolders();
  for (int16_t list = 0; list < kRecentListCount; ++list) {
    SaveRecentFiles(list);
    if (list == kRecentDocuments) ForgetRecentFiles(list);
  }
  ClearClipboardSection(1);
  DropUndoRecords(1, true);
  ClearAudioFileTable();
  CloseAddOnResourceFile();
  SavePluginInfo();
  StopHandOverListener();
  EndDeviceNotifications();
  gQuitRequested = 1;
  if (endProcess) {
    ClosePreferencesResources();
    std::exit(1);
  }
}

void ResetToNewDocument(bool keepSectionSettings, bool readOutputsFile, bool full) {
  uint8_t timeAndMeter[kSectionTimeSettingsSize];
  const bool carrySettings = !keepSectionSettings && gCurrentSection != nullptr;
  if (carrySettings)
    std::memcpy(timeAndMeter, reinterpret_cast<const uint8_t*>(gCurrentSection) + kSectionTimeSettings,
                sizeof timeAndMeter);
  if (full) ClearDocument();
  if (gMidiPorts != 0) {
    TbHandleDispose(gMidiPorts);
    gMidiPorts = 0;
  }
  ClearUndoHistory();
  ClearAudioFileTable();
  if (readOutputsFile) ReadOutputsFile(false);
  if (full) FitMixerWindowHeight();
  NewDocumentSections();
  ReconcilePortTable(false);
  RebuildTrackNumberMap();
  SelectTrackNumber(0);
  ResetToUntitledDocument();
  SetRangeTicks(1, 1);
  gEditorLanes.ResetEditorSlotSelection();
  ClearUndoHistory();
  ActivateStartSection(!readOutputsFile);
  if (carrySettings && gCurrentSection != nullptr)
    std::memcpy(reinterpret_cast<uint8_t*>(gCurrentSection) + kSectionTimeSettings, timeAndMeter,
                sizeof timeAndMeter);
  gDocumentDirty = 0;
  gPluginHost.RebuildSynthPorts();
}

void NewDocumentCommand(int16_t readOutputsFile) {
  StopTransportIfRunning(true);
  ResetToNewDocument(true, readOutputsFile, true);
  ClearUndoHistory();
  gDocumentDirty = 0;
}
