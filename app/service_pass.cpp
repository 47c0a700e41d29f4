// The frame timer's tick and the service pass it runs. The timer drives
// everything that must happen while the user does nothing: redraws other
// threads asked for, the transport's requests, the end of playback, the
// idle work of the windows, plug-ins and audio devices, documents handed
// over by another instance and the end of the session.
#include "app/service_pass.h"

#include <string>

#include "app/frame_window.h"
#include "app/instance_handover.h"
#include "app/menu_bar.h"
#include "app/program_shell.h"
#include "audio/audio_idle.h"
#include "audio/devices/device_notification.h"
#include "audiofiles/audio_service.h"
#include "core/hook_slots.h"
#include "ui/toolkit/app_messages.h"
#include "ui/toolkit/port_windows.h"
#include "core/ui_hooks.h"
#include "editors/editor_views.h"
#include "editors/hover_state.h"
#include "windows/generator_window.h"
#include "windows/keyboard_display.h"
#include "midi/sync/machine_control.h"
#include "midi/clock/midi_clock.h"
#include "midi/ports/midi_devices.h"
#include "midi/clock/movie_clock_hooks.h"
#include "midi/playback/play_procedures.h"
#include "midi/playback/playback.h"
#include "midi/playback/playback_external.h"
#include "midi/recording/recording.h"
#include "midi/clock/timed_events.h"
#include "midi/playback/transport.h"
#include "midi/clock/transport_state.h"
#include "midi/playback/velocity.h"
#include "model/current_state.h"
#include "model/device_types.h"
#include "model/editors_hooks.h"
#include "model/generators_hooks.h"
#include "model/undo_store.h"
#include "model/windows_hooks.h"
#include "platform/memory.h"
#include "platform/midi.h"
#include "platform/resources.h"
#include "platform/time.h"
#include "platform/win/dialogs/dialog.h"
#include "platform/win/gdi/gdi.h"
#include "platform/win/manager/message.h"
#include "platform/win/manager/toolbox_windows.h"
#include "platform/win/manager/window.h"
#include "plugins/plugin_service.h"
#include "ui/drawing_ports.h"
#include "ui/window_creation.h"
#include "ui/window_hooks.h"
#include "ui/window_layout.h"
#include "ui/window_records.h"
#include "windows/main_windows.h"
#include "windows/plugins/plugin_menus.h"
#include "windows/transport_painting.h"

uint8_t gDeviceChangePending = 0;
uint32_t gLastResourceCheck = 0;
uint8_t gGdiWarningShown = 0;
uint8_t gLowMemoryWarned = 0;

namespace {

// The Windows menu lists the plug-in editor windows open.
void RebuildWindowsMenuEditorItems() { RebuildPluginWindowMenuItems(GetMenuHandle(kMenuWindows)); }

constexpr auto kServicePassCallsSlots = [](auto&& slot) {
  slot("ShowKeyboardOctave", &ServicePassCalls::ShowKeyboardOctave, ShowKeyboardOctave);
  slot("RedrawKeyboardKeys", &ServicePassCalls::RedrawKeyboardKeys, RedrawKeyboardKeys);
  slot("IsOverviewBuildRunning", &ServicePassCalls::IsOverviewBuildRunning, IsOverviewBuildRunning);
  slot("GraphicEditorToolMode", &ServicePassCalls::GraphicEditorToolMode, GraphicEditorToolMode);
  slot("GraphicEditorIdle", &ServicePassCalls::GraphicEditorIdle, GraphicEditorIdle);
  slot("AnimateSelectionOutline", &ServicePassCalls::AnimateSelectionOutline, AnimateSelectionOutline);
  slot("EventEditorIdle", &ServicePassCalls::EventEditorIdle, EventEditorIdle);
  slot("ServicePluginsOnMainThread", &ServicePassCalls::ServicePluginsOnMainThread, ServicePluginsOnMainThread);
  slot("ReWireIdle", &ServicePassCalls::ReWireIdle, ReWireIdle);
  slot("UpdateEffectsWindowDisplays", &ServicePassCalls::UpdateEffectsWindowDisplays, UpdateEffectsWindowDisplays);
  slot("UpdateMixerMeters", &ServicePassCalls::UpdateMixerMeters, UpdateMixerMeters);
  slot("PollInputForFirstNote", &ServicePassCalls::PollInputForFirstNote, PollInputForFirstNote);
  slot("RefillVelocityRows", &ServicePassCalls::RefillVelocityRows, RefillVelocityRows);
  slot("CollectInputStartKeys", &ServicePassCalls::CollectInputStartKeys, CollectInputStartKeys);
  slot("CountSynthPorts", &ServicePassCalls::CountSynthPorts, CountSynthPorts);
  slot("TracksWindowFollowsPlayback", &ServicePassCalls::TracksWindowFollowsPlayback, TracksWindowFollowsPlayback);
  slot("RebuildPluginWindowMenuItems", &ServicePassCalls::RebuildPluginWindowMenuItems, RebuildWindowsMenuEditorItems);
  slot("UpdateGeneratorControls", &ServicePassCalls::UpdateGeneratorControls, JamIdle);
  slot("HandleAsioResetRequest", &ServicePassCalls::HandleAsioResetRequest, HandleAsioResetRequest);
  slot("CheckAudioDeviceChange", &ServicePassCalls::CheckAudioDeviceChange, CheckAudioDeviceChange);
};
static_assert(ListsEverySlotOnce<ServicePassCalls>(kServicePassCallsSlots));

}  // namespace

ServicePassCalls gServicePassCalls = RecordBySlotName<ServicePassCalls>(kServicePassCallsSlots);

namespace {

// The program's own tasks (the movie's follow, the remote control's
// commands), a script's, the headless player's, and room for a test's.
constexpr int32_t kMaxTickTasks = 8;
void (*gTickTasks[kMaxTickTasks])() = {};
constexpr uint32_t kIdleHoldOffTicks = 60;
// A plug-in that leaks drawing objects exhausts them long before memory;
// the watch looks every 30 s and warns once per run.
constexpr uint32_t kResourceCheckTicks = 1800;
constexpr uint32_t kGdiObjectLimit = 9500;
// The program is 64-bit: the limit of a 32-bit program on a 64-bit system.
constexpr int64_t kLowMemoryLimit = 3700000000;
constexpr char kGdiLeakText[] =
    "A graphic display objects leak has been discovered.\nThis is a bug either in the program or (more likely) in a "
    "plugin.\nPlease restart the program before strange display anomalies appear. Quit now?";
constexpr char kLowMemoryText[] =
    "Memory is very low.\nIf you do not save and quit soon you may not be able to save at all. Quit now?";

// The Graphic Editor's tool whose idle step reads MIDI input itself.
constexpr int16_t kToolModeWithIdleStep = 2;
// The device type whose outputs wake the stopped audio drivers.
constexpr int32_t kMaxStartKeys = 16;
// While waveform overviews are built, the pass leaves the builder a moment.
constexpr uint32_t kOverviewBuildPauseMs = 5;

bool IsPlaying() { return gPlaying != 0; }

// A modal operation, an error message or a pending beep: the program waits
// for the user and runs no pass.
bool ProgramIsBusy() { return gModalActive != 0 || (gAlertFlags & kAlertNoPump) != 0 || gBeepPending != 0; }

// While the program waits, a playing song or jukebox keeps its play
// procedure and its meters moving.
void KeepPlaybackMoving() {
  if (gBeepPending || !(IsPlaying() || gJukeboxPlayState == 1)) return;
  TbPort* port = TbPortCurrentGet();
  RunPlayProcedure(false);
  gServicePassCalls.UpdateMixerMeters();
  gServicePassCalls.UpdateGeneratorControls();
  if (port != nullptr) TbPortCurrentSet(port);
}

// The hover state ends four seconds after it began, unless the user still
// holds a button (a scroll in progress).
void EndHoverStateWhenDue(uint32_t now) {
  if (IsHoverStateOn() && now - HoverStateStartTick() > kHoverStateTicks && !TbMouseButtonDown())
    SetHoverState(0, 1);
}

// The pass works on the live song only: not on a section that the
// clipboard or the undo history holds, not while a drop is under way over
// the program, and not just after one.
bool MayRunServicePass(uint32_t now) {
  if (gCurrentSection == nullptr || UndoRecordsReferClipboard() || UndoRecordsReferSection()) return false;
  if (gDropTargets.IsDragOverProgram()) return false;
  return gIdleHoldOffTick == 0 || now - gIdleHoldOffTick > kIdleHoldOffTicks;
}

void WatchResources(uint32_t now) {
  if (now - gLastResourceCheck < kResourceCheckTicks) return;
  bool quit = false;
  if (!gGdiWarningShown && GdiObjectCount() > kGdiObjectLimit) {
    gGdiWarningShown = 1;
    quit = MessageBox(0, kGdiLeakText, "", MB_YESNO | MB_SYSTEMMODAL | MB_ICONERROR) == IDYES;
  }
  if (!quit) quit = CheckLowMemory() == IDYES;
  if (quit) PostMessage(gFrameWindow, WM_COMMAND, kCommandQuit, 0);
  gLastResourceCheck = now;
}

void TakeHandedOverLine(const std::string& line) {
  if (gFrameWindow == 0) return;
  COPYDATASTRUCT data{kHandOverTag, uint32_t(line.size() + 1), const_cast<char*>(line.c_str())};
  SendMessage(gFrameWindow, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
}

// Windows other threads asked to redraw; the Keyboard window and the
// arpeggiator panel also have their keys drawn again.
void RedrawRequestedWindows() {
  const uint32_t pending = TakePendingWindowUpdates();
  for (int16_t kind = kKindSections; kind < 32; ++kind) {
    if (!(pending & (1u << kind))) continue;
    if (kind == kKindKeyboard || kind == kKindArpeggiatorOptions) gServicePassCalls.RedrawKeyboardKeys();
    if (WindowRecord* record = GetWindowByKind(kind); record != nullptr) InvalidateWindowContent(record);
  }
}

// The front window's own idle step; false when that window reads MIDI
// input itself, so that the pass leaves the input alone.
bool RunFrontWindowIdleStep() {
  const WindowRecord* front = GetFrontWindowRecord();
  if (front == nullptr) return true;
  switch (front->kind) {
    case kKindGraphicEditor:
      if (IsPlaying() || gServicePassCalls.GraphicEditorToolMode() != kToolModeWithIdleStep) return true;
      gServicePassCalls.GraphicEditorIdle();
      return false;
    case kKindTracks: gServicePassCalls.AnimateSelectionOutline(); return true;
    case kKindEventEditor: return !gServicePassCalls.EventEditorIdle();
    default: return true;
  }
}

}  // namespace

void ProcessEditorInputQueues() {
  const WindowRecord* front = GetFrontWindowRecord();
  if (front != nullptr && (front->kind == kKindGraphicEditor || front->kind == kKindEventEditor))
    RunFrontWindowIdleStep();
}

namespace {

void ServicePluginsAndMeters() {
  gServicePassCalls.ServicePluginsOnMainThread();
  gServicePassCalls.ReWireIdle();
  if (gEfxWindow != nullptr && IsWindowVisible(gEfxWindow->window)) gServicePassCalls.UpdateEffectsWindowDisplays();
  gServicePassCalls.UpdateMixerMeters();
}

// While a punch is armed and no recording has started, the first input's
// events are read and dropped up to the first note-on, so that nothing
// played before the recording starts is recorded later; the note found is
// not used.
void PollFirstNote() {
  uint8_t pitch = 0, velocity = 0;
  gServicePassCalls.PollInputForFirstNote(&pitch, &velocity);
}

void PollInputAndSongPosition(bool pollInput) {
  if (gInBackground != 0) {
    PollFirstNote();
    return;
  }
  if (gAudioPreviewPosition == 0) RefreshCurrentTrack();
  // A pending record request reads the inputs itself when it starts.
  if (pollInput && !TransportRequestHas(kTransportRecordStart)) PollFirstNote();
  if (gExternalSync.load() != 0) FollowExternalSpp();
  gServicePassCalls.RefillVelocityRows();
}

void ApplyTransportAndTimeCode() {
  ProcessTransportRequests();
  gWindows.UpdateTransportStatus();
  RefreshTransportPart();
  CatchUpIdleNoteTimers();
  gServicePassCalls.RefillVelocityRows();
  // The machine's record strobe follows the punch window while recording.
  if (gMachineControl.load() != 0 && gRecording.load() != 0) MmcUpdatePunch();
  gGenerators.RemoteControlStopHook();
}

// Input and soft synths wake the stopped audio drivers, so that the first
// note played or auditioned is heard at once.
void WakeAudioDrivers() {
  int32_t keys[kMaxStartKeys];
  const int32_t count = gServicePassCalls.CollectInputStartKeys(keys, kMaxStartKeys);
  for (int32_t i = 0; i < count && i < kMaxStartKeys; ++i) gEditors.MaybeStartPlaybackFollow(0, keys[i]);
  const bool synthsWait = gAudioPreviewPosition == 0 && gServicePassCalls.CountSynthPorts(false) > 0;
  if ((gMovieClock.SyncMovieOpen() || synthsWait) && !gServicePassCalls.TracksWindowFollowsPlayback())
    gEditors.MaybeStartPlaybackFollow(0, kDeviceTypeSoftSynth);
}

void ServiceMenusAndDevices() {
  gServicePassCalls.RebuildPluginWindowMenuItems();
  gServicePassCalls.UpdateGeneratorControls();
  if (!IsPlaying()) gServicePassCalls.HandleAsioResetRequest();
  if (gOverviewState == 0) gServicePassCalls.CheckAudioDeviceChange(0);
}

}  // namespace

void AddFrameTickTask(void (*task)()) {
  for (auto& slot : gTickTasks) {
    if (slot == task) return;
    if (slot == nullptr) {
      slot = task;
      return;
    }
  }
}

void FrameTimerTick() {
  const uint32_t now = TbTicks();
  // The end of the session does not wait for an open dialog: nobody may
  // answer it before the system ends the process, and the changed song
  // must be kept first.
  if (EndSessionWhenSignalled()) return;
  if (ProgramIsBusy()) {
    KeepPlaybackMoving();
    return;
  }
  if (gQuitRequested) return;
  AcceptHandedOverLines(TakeHandedOverLine);
  if (gDeviceChangePending) {
    gDeviceChangePending = 0;
    if (int32_t(midiInGetNumDevs()) != gMidiInCount || int32_t(midiOutGetNumDevs()) != gMidiOutCount) {
      RescanMidiDevices(true, true);
      gProgram.ReallocateMidiInputBuffer();
    }
  }
  EndHoverStateWhenDue(now);
  if (MayRunServicePass(now)) {
    gIdleHoldOffTick = 0;
    RunIdleUpdates();
    WatchResources(now);
  }
  for (auto task : gTickTasks)
    if (task != nullptr && !gQuitRequested) task();
}

int32_t CheckLowMemory() {
  if (gLowMemoryWarned || TbProcessMemoryInUse() <= kLowMemoryLimit) return IDNO;
  gLowMemoryWarned = 1;
  const std::string caption = std::string(gAppName) + " Warning";
  return MessageBox(0, kLowMemoryText, caption.c_str(), MB_YESNO | MB_SYSTEMMODAL | MB_ICONERROR);
}

void RunIdleUpdates() {
  const ResFileRef resources = TbResourceFileCurrent();
  if (gAppStateBits & kAppStateSuspending) return;
  TbPort* port = TbPortCurrentGet();
  gServicePassCalls.ShowKeyboardOctave();
  RedrawRequestedWindows();
  RunPlayProcedure(true);
  if (gServicePassCalls.IsOverviewBuildRunning()) {
    TimeSleepMilliseconds(kOverviewBuildPauseMs);
    SelectTrackNumber(gCurrentTrackNumber);
  }
  const bool pollInput = RunFrontWindowIdleStep();
  ServicePluginsAndMeters();
  PollInputAndSongPosition(pollInput);
  ApplyTransportAndTimeCode();
  WakeAudioDrivers();
  if (port != nullptr) TbPortCurrentSet(port);
  if (TbResourceFileCurrent() != resources) TbResourceFileUse(resources);
  ServiceMenusAndDevices();
}
