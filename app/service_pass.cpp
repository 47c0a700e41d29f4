// The frame timer's tick and the service pass it runs. The timer drives
// everything that must happen while the user does nothing: redraws other
// threads asked for, the transport's requests, the end of playback,
// documents handed over by another instance and the end of the session.
#include "app/service_pass.h"

#include <string>

#include "app/frame_window.h"
#include "app/instance_handover.h"
#include "app/program_shell.h"
#include "core/ui_hooks.h"
#include "midi/midi_clock.h"
#include "midi/midi_devices.h"
#include "midi/play_procedures.h"
#include "midi/playback.h"
#include "midi/timed_events.h"
#include "midi/transport.h"
#include "model/current_state.h"
#include "platform/memory.h"
#include "platform/midi.h"
#include "platform/resources.h"
#include "platform/time.h"
#include "platform/win/dialog.h"
#include "platform/win/gdi.h"
#include "platform/win/message.h"
#include "platform/win/window.h"
#include "ui/drawing_ports.h"
#include "ui/window_creation.h"
#include "ui/window_hooks.h"
#include "ui/window_records.h"

uint8_t gDeviceChangePending = 0;
uint32_t gIdleHoldOffTick = 0;
uint32_t gLastResourceCheck = 0;
uint8_t gGdiWarningShown = 0;
uint8_t gLowMemoryWarned = 0;

namespace {

constexpr int32_t kMaxTickTasks = 4;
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

bool IsPlaying() { return gMidiTimer.mode > kClockModeIdle; }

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
  if (gModalActive || gBeepPending) {
    if (IsPlaying() && !gBeepPending) RunPlayProcedure(false);
    return;
  }
  if (gQuitRequested) return;
  if (gSessionEnding.load()) {
    SendMessage(gFrameWindow, WM_ENDSESSION, 1, 0);
    return;
  }
  AcceptHandedOverLines(TakeHandedOverLine);
  if (gDeviceChangePending) {
    gDeviceChangePending = 0;
    if (int32_t(midiInGetNumDevs()) != gMidiInCount || int32_t(midiOutGetNumDevs()) != gMidiOutCount)
      RescanMidiDevices(true, true);
  }
  if (gCurrentSection != nullptr && (gIdleHoldOffTick == 0 || now - gIdleHoldOffTick > kIdleHoldOffTicks)) {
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
  if (gAppStateBits & kAppStateSuspending) return;
  const ResFileRef resources = TbResourceFileCurrent();
  TbPort* port = TbPortCurrentGet();
  const uint32_t pending = TakePendingWindowUpdates();
  for (int16_t kind = 2; kind < 32; ++kind) {
    if (!(pending & (1u << kind))) continue;
    if (WindowRecord* record = GetWindowByKind(kind); record != nullptr) InvalidateWindowContent(record);
  }
  RunPlayProcedure(true);
  ProcessTransportRequests();
  // Notes a key or an editor sounded outside playback end on time even
  // while the MIDI clock is off.
  CatchUpIdleNoteTimers();
  if (port != nullptr) TbPortCurrentSet(port);
  if (TbResourceFileCurrent() != resources) TbResourceFileUse(resources);
}

