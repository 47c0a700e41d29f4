// The frame timer's tick and the service pass, watched through the record
// of their neighbours and the hooks of the engine: the order of the steps,
// when MIDI input is left to the window or the recording that reads it,
// what a busy program still keeps moving, when the tick runs no pass, the
// end of the editors' hover state, and the port and resource file given
// back.
#include "app/service_pass.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "app/frame_window.h"
#include "app/program_shell.h"
#include "audiofiles/audio_service.h"
#include "editors/hover_state.h"
#include "midi/clock/midi_clock.h"
#include "midi/clock/transport_state.h"
#include "midi/playback/play_procedures.h"
#include "midi/playback/playback_external.h"
#include "midi/playback/transport.h"
#include "midi/sync/machine_control.h"
#include "model/clipboard.h"
#include "model/current_state.h"
#include "model/editors_hooks.h"
#include "model/generators_hooks.h"
#include "model/windows_hooks.h"
#include "platform/draw/port.h"
#include "tests/app/menu_fixture.h"
#include "ui/toolkit/app_messages.h"

namespace {

std::vector<std::string> gCalls;
void Log(const std::string& call) { gCalls.push_back(call); }

int16_t gToolMode = 0;
bool gEventEditorHasWork = false;
int32_t gSynthPorts = 0;
std::vector<int32_t> gStartKeys;
bool gDragOver = false;
// The port a neighbour leaves current behind the pass's back.
TbPort* gStrayPort = nullptr;

void LogPlayProcedure() { Log("play procedure"); }

ServicePassCalls JournalingCalls() {
  ServicePassCalls calls = gServicePassCalls;
  calls.ShowKeyboardOctave = [] { Log("keyboard octave"); };
  calls.RedrawKeyboardKeys = [] { Log("keyboard keys"); };
  calls.IsOverviewBuildRunning = [] { return false; };
  calls.GraphicEditorToolMode = [] { return gToolMode; };
  calls.GraphicEditorIdle = [] { Log("graphic editor idle"); };
  calls.AnimateSelectionOutline = [] { Log("selection outline"); };
  calls.EventEditorIdle = [] {
    Log("event editor idle");
    return gEventEditorHasWork;
  };
  calls.ServicePluginsOnMainThread = [] { Log("plug-ins"); };
  calls.ReWireIdle = [] { Log("rewire"); };
  calls.UpdateEffectsWindowDisplays = [] { Log("effects displays"); };
  calls.UpdateMixerMeters = [] { Log("mixer meters"); };
  calls.PollInputForFirstNote = [](uint8_t*, uint8_t*) {
    Log("first note");
    return false;
  };
  calls.RefillVelocityRows = [] { Log("velocity rows"); };
  calls.CollectInputStartKeys = [](int32_t* keys, int32_t capacity) {
    int32_t n = 0;
    for (int32_t key : gStartKeys)
      if (n < capacity) keys[n++] = key;
    return n;
  };
  calls.CountSynthPorts = [](bool) { return gSynthPorts; };
  calls.TracksWindowFollowsPlayback = [] { return false; };
  calls.RebuildPluginWindowMenuItems = [] { Log("plug-in window items"); };
  calls.UpdateGeneratorControls = [] { Log("generator controls"); };
  calls.HandleAsioResetRequest = [] {
    Log("asio reset");
    return false;
  };
  calls.CheckAudioDeviceChange = [](int32_t) { Log("audio devices"); };
  return calls;
}

class ServicePass : public MenuFixture {
 protected:
  void SetUp() override {
    MenuFixture::SetUp();
    savedCalls_ = gServicePassCalls;
    savedWindows_ = gWindows;
    savedGenerators_ = gGenerators;
    savedEditors_ = gEditors;
    savedDrops_ = gDropTargets;
    gServicePassCalls = JournalingCalls();
    gWindows.TrackMetersShown = [] {
      Log("track meters");
      return false;
    };
    gWindows.UpdateTransportStatus = [] { Log("transport status"); };
    gGenerators.RemoteControlStopHook = [] { Log("remote control"); };
    gEditors.MaybeStartPlaybackFollow = [](int32_t port, int32_t deviceType) {
      Log("wake drivers " + std::to_string(deviceType));
      return port;
    };
    gDropTargets.IsDragOverProgram = [] { return gDragOver; };
    gCalls.clear();
    gToolMode = 0;
    gEventEditorHasWork = false;
    gSynthPorts = 0;
    gStartKeys.clear();
    gDragOver = false;
    ClearProgramStates();
    gLastResourceCheck = TbTicks();
    section_.assign(kSectionHeaderSize, 0);
    gCurrentSection = reinterpret_cast<Section*>(section_.data());
    gCurrentSectionHandle = 0;
  }
  void TearDown() override {
    while (PlayProcedureCount() > 0) PopPlayProcedure();
    gServicePassCalls = savedCalls_;
    gWindows = savedWindows_;
    gGenerators = savedGenerators_;
    gEditors = savedEditors_;
    gDropTargets = savedDrops_;
    gCurrentSection = nullptr;
    gCurrentSectionHandle = 0;
    gClipboardSection = 0;
    ClearProgramStates();
    if (IsHoverStateOn()) SetHoverState(0, 0);
    MenuFixture::TearDown();
  }

  // Idle, in front, with nothing pending: the states the cases change.
  static void ClearProgramStates() {
    gModalActive = 0;
    gAlertFlags = 0;
    gBeepPending = 0;
    gQuitRequested = 0;
    gPlaying = 0;
    gInBackground = 0;
    gJukeboxPlayState = 0;
    gTransportRequest = 0;
    gTransportState = 0;
    gIdleHoldOffTick = 0;
    gAppStateBits = 0;
  }

  // The calls between two marks of the journal (both excluded).
  static std::vector<std::string> Between(const std::string& from, const std::string& to) {
    std::vector<std::string> part;
    bool inside = false;
    for (const std::string& call : gCalls) {
      if (call == to && inside) break;
      if (inside) part.push_back(call);
      if (call == from) inside = true;
    }
    return part;
  }
  static int32_t Count(const std::string& call) { return int32_t(std::count(gCalls.begin(), gCalls.end(), call)); }
  static void AdvanceTicks(uint32_t ticks) { TimeAdvanceVirtual(uint64_t(ticks) * 1000000 / 60 + 1); }

  ServicePassCalls savedCalls_{};
  WindowsHooks savedWindows_{};
  GeneratorHooks savedGenerators_{};
  EditorsHooks savedEditors_{};
  DropTargetHooks savedDrops_{};
  std::vector<uint8_t> section_;
};

TEST_F(ServicePass, RunsItsStepsInOrder) {
  MakeWindow(kKindEffects);
  MakeWindow(kKindTracks);
  RequestWindowUpdate(kKindKeyboard);
  ASSERT_EQ(PushPlayProcedure(LogPlayProcedure), noErr);
  gSynthPorts = 1;
  gStartKeys = {21};
  RunIdleUpdates();
  const std::vector<std::string> expected = {
      "keyboard octave",  "keyboard keys",      "play procedure",   "track meters",   "selection outline",
      "plug-ins",         "rewire",             "effects displays", "mixer meters",   "first note",
      "velocity rows",    "transport status",   "velocity rows",    "remote control", "wake drivers 21",
      "wake drivers 20",  "plug-in window items", "generator controls", "asio reset", "audio devices"};
  EXPECT_EQ(gCalls, expected);
}

TEST_F(ServicePass, LeavesNeighboursAloneThatHaveNothingToDo) {
  MakeWindow(kKindEffects, false);
  gPlaying = 1;
  gAudioPreviewPosition = 1;
  gSynthPorts = 2;
  RunIdleUpdates();
  gAudioPreviewPosition = 0;
  EXPECT_EQ(Count("effects displays"), 0) << "the Effects window is hidden";
  EXPECT_EQ(Count("asio reset"), 0) << "a driver change waits for the transport to stop";
  EXPECT_EQ(Count("wake drivers 20"), 0) << "a preview plays";
  EXPECT_EQ(Count("keyboard keys"), 0) << "no redraw was asked for";
}

TEST_F(ServicePass, LeavesMidiInputToWhoeverReadsIt) {
  const struct Case {
    const char* what;
    int16_t frontKind;  // 0: no window
    int16_t toolMode;
    bool eventEditorWork;
    bool playing;
    bool background;
    uint32_t request;
    std::vector<std::string> step8;  // between the mixer meters and the transport status
  } cases[] = {
      {"no front window", 0, 0, false, false, false, 0, {"first note", "velocity rows"}},
      {"a record request pending", 0, 0, false, false, false, kTransportRecordStart, {"velocity rows"}},
      {"in the background", 0, 0, false, false, true, kTransportRecordStart, {"first note"}},
      {"the Event Editor reports work", kKindEventEditor, 0, true, false, false, 0, {"velocity rows"}},
      {"the Event Editor has none", kKindEventEditor, 0, false, false, false, 0, {"first note", "velocity rows"}},
      {"the Graphic Editor's tool 2", kKindGraphicEditor, 2, false, false, false, 0, {"velocity rows"}},
      {"the Graphic Editor's tool 2 while playing", kKindGraphicEditor, 2, false, true, false, 0,
       {"first note", "velocity rows"}},
      {"the Graphic Editor's tool 1", kKindGraphicEditor, 1, false, false, false, 0, {"first note", "velocity rows"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.frontKind != 0) MakeWindow(c.frontKind);
    gToolMode = c.toolMode;
    gEventEditorHasWork = c.eventEditorWork;
    gPlaying = c.playing;
    gInBackground = c.background;
    // Applied already: the pass has no transport change to make.
    gTransportRequest = c.request;
    gTransportState = uint8_t(c.request);
    gCalls.clear();
    RunIdleUpdates();
    EXPECT_EQ(Between("mixer meters", "transport status"), c.step8);
    const bool editorIdle = c.frontKind == kKindGraphicEditor && c.toolMode == 2 && !c.playing;
    EXPECT_EQ(Count("graphic editor idle"), editorIdle ? 1 : 0);
    EXPECT_EQ(Count("event editor idle"), c.frontKind == kKindEventEditor ? 1 : 0);
    TearDown();
    SetUp();
  }
}

// At the start of recording what already waits goes to the front editor
// that reads input, as its idle step takes it; any other front window
// leaves the queues (and its own idle work) alone.
TEST_F(ServicePass, TheFrontEditorTakesTheQueuedInputWhenRecordingStarts) {
  const struct Case {
    const char* what;
    int16_t frontKind;  // 0: no window
    int16_t toolMode;
    bool playing;
    int32_t graphicIdle, eventIdle;
  } cases[] = {
      {"no front window", 0, 2, false, 0, 0},
      {"the Tracks window", kKindTracks, 2, false, 0, 0},
      {"the Event Editor", kKindEventEditor, 0, false, 0, 1},
      {"the Graphic Editor's step entry", kKindGraphicEditor, 2, false, 1, 0},
      {"the Graphic Editor's step entry while playing", kKindGraphicEditor, 2, true, 0, 0},
      {"the Graphic Editor's tool 1", kKindGraphicEditor, 1, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.frontKind != 0) MakeWindow(c.frontKind);
    gToolMode = c.toolMode;
    gPlaying = c.playing;
    gCalls.clear();
    ProcessEditorInputQueues();
    EXPECT_EQ(Count("graphic editor idle"), c.graphicIdle);
    EXPECT_EQ(Count("event editor idle"), c.eventIdle);
    EXPECT_EQ(Count("selection outline"), 0);
    TearDown();
    SetUp();
  }
}

// The song position follows an external clock's song position pointer
// only while that clock leads; the machine's record strobe follows the
// punch window only while a machine follows and a recording runs.
TEST_F(ServicePass, FollowsTheSongPositionAndStrobesTheMachineOnlyWhileTheyLead) {
  gCurrentSection = nullptr;
  gSongPosition = {1, 0, 0.0f};
  gLastExternalSppTick = 0;
  gReceivedSongPosition = 8;
  RunIdleUpdates();
  EXPECT_EQ(gSongPosition.tick, 1) << "no external clock is followed";
  gExternalSync = 1;
  RunIdleUpdates();
  gExternalSync = 0;
  EXPECT_EQ(gSongPosition.tick, SppToTicks(8));

  ASSERT_FALSE(MmcRecording());
  gRecording = 1;
  RunIdleUpdates();
  EXPECT_FALSE(MmcRecording()) << "no machine follows";
  gMachineControl = 1;
  RunIdleUpdates();
  EXPECT_TRUE(MmcRecording()) << "recording without a punch strobes at once";
  gRecording = 0;
  RunIdleUpdates();
  EXPECT_TRUE(MmcRecording()) << "the end of recording is the stop's to send";
  MmcRecord(false);
  gMachineControl = 0;
  gReceivedSongPosition = 0;
  gSongPosition = {1, 0, 0.0f};
}

TEST_F(ServicePass, SuspendStopsThePassAtOnce) {
  gAppStateBits = kAppStateSuspending;
  ASSERT_EQ(PushPlayProcedure(LogPlayProcedure), noErr);
  RequestWindowUpdate(kKindKeyboard);
  RunIdleUpdates();
  EXPECT_TRUE(gCalls.empty());
  EXPECT_TRUE(gPendingWindowUpdates.load() & (1u << kKindKeyboard)) << "kept for the pass after the resume";
  gPendingWindowUpdates = 0;
}

// While a dialog, an error message or a beep holds the program, the tick
// runs no pass; a playing song or jukebox keeps its play procedure (without
// the track meters) and its meters moving, but not while a beep is owed.
TEST_F(ServicePass, ABusyTickOnlyKeepsPlaybackMoving) {
  const std::vector<std::string> moving = {"play procedure", "mixer meters", "generator controls"};
  const struct Case {
    const char* what;
    int32_t modal;
    uint8_t alertFlags;
    uint8_t beep;
    uint8_t playing;
    int32_t jukebox;
    bool moves;
  } cases[] = {
      {"a dialog while playing", 1, 0, 0, 1, 0, true},
      {"an error message while playing", 0, kAlertNoPump, 0, 1, 0, true},
      {"a dialog while the jukebox plays", 1, 0, 0, 0, 1, true},
      {"a dialog while stopped", 1, 0, 0, 0, 0, false},
      {"a beep owed while playing", 0, 0, 1, 1, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(PushPlayProcedure(LogPlayProcedure), noErr);
    gModalActive = c.modal;
    gAlertFlags = c.alertFlags;
    gBeepPending = c.beep;
    gPlaying = c.playing;
    gJukeboxPlayState = c.jukebox;
    gStrayPort = MakeWindow(kKindMarkers)->port;
    TbPort* port = MakeWindow(kKindSections)->port;
    ASSERT_NE(port, nullptr);
    TbPortCurrentSet(port);
    gServicePassCalls.UpdateMixerMeters = [] {
      Log("mixer meters");
      TbPortCurrentSet(gStrayPort);
    };
    gCalls.clear();
    FrameTimerTick();
    EXPECT_EQ(gCalls, c.moves ? moving : std::vector<std::string>{});
    EXPECT_EQ(TbPortCurrentGet(), port);
    TearDown();
    SetUp();
  }
}

TEST_F(ServicePass, TheHoverStateEndsFourSecondsAfterItBeganWithNoButtonDown) {
  gCurrentSection = nullptr;
  AdvanceTicks(10);
  SetHoverState(1, 0);
  AdvanceTicks(kHoverStateTicks - 1);
  FrameTimerTick();
  EXPECT_TRUE(IsHoverStateOn()) << "240 ticks have not passed yet";
  AdvanceTicks(1);
  FrameTimerTick();
  EXPECT_TRUE(IsHoverStateOn()) << "exactly 240 ticks is not more than 240";

  WinScriptButton(TimeMilliseconds(), WinButton::kLeft, true);
  AdvanceTicks(1);
  FrameTimerTick();
  EXPECT_TRUE(IsHoverStateOn()) << "a button is down: the user still scrolls";

  WinScriptButton(TimeMilliseconds(), WinButton::kLeft, false);
  AdvanceTicks(1);
  FrameTimerTick();
  EXPECT_FALSE(IsHoverStateOn());
}

TEST_F(ServicePass, TheTickRunsNoPassAwayFromTheLiveSongOrDuringADrop) {
  AdvanceTicks(100);
  const auto ran = [] {
    gCalls.clear();
    FrameTimerTick();
    return Count("keyboard octave") == 1;
  };
  EXPECT_TRUE(ran());

  gCurrentSection = nullptr;
  EXPECT_FALSE(ran()) << "no current section";
  gCurrentSection = reinterpret_cast<Section*>(section_.data());

  gClipboardSection = gCurrentSectionHandle = Handle(0x5151);
  EXPECT_FALSE(ran()) << "the current section is the clipboard's";
  gClipboardSection = gCurrentSectionHandle = 0;

  gDragOver = true;
  EXPECT_FALSE(ran()) << "a drag is over the program";
  gDragOver = false;

  gIdleHoldOffTick = TbTicks();
  AdvanceTicks(60);
  EXPECT_FALSE(ran()) << "60 ticks after a drop";
  EXPECT_NE(gIdleHoldOffTick, 0u);
  AdvanceTicks(1);
  EXPECT_TRUE(ran());
  EXPECT_EQ(gIdleHoldOffTick, 0u) << "cleared once the pass runs";
}

// The end of the session is not held up by an open dialog: nobody may
// answer it before the system ends the process. A quit already under way
// ends the program by itself.
int gSessionEnds = 0;
LRESULT SessionFrameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_ENDSESSION && wParam != 0) ++gSessionEnds;
  return DefWindowProc(window, message, wParam, lParam);
}

// A frame whose session message goes to the program's frame procedure; the
// end of the session (which ends the process in the program) ends the
// test's message loop, and so does the message of a guard that gives up
// after a minute of real time (the test's clock is virtual: a timer would
// fire at once). A message of the test raises the signal from inside the
// loop.
constexpr UINT kRaiseSignal = WM_APP + 1;
constexpr UINT kGuardGaveUp = WM_APP + 2;
bool gGuardFired = false;
int gSignalToRaise = 0;
LRESULT WatchedFrameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kSessionEndingMessage) return FrameWindowProc(window, message, wParam, lParam);
  if (message == kRaiseSignal) {
    raise(gSignalToRaise);
    return 0;
  }
  if (message == WM_ENDSESSION && wParam != 0) {
    ++gSessionEnds;
    PostQuitMessage(0);
    return 0;
  }
  if (message == kGuardGaveUp) {
    gGuardFired = true;
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProc(window, message, wParam, lParam);
}

// A frame of the class (registered with the procedure the first time), or
// 0 when the class could not be registered.
HWND MakeFrame(const char* className, WNDPROC procedure) {
  WNDCLASS frame{0, procedure, 0, 0, 0, 0, 0, 0, nullptr, className};
  RegisterClass(&frame);
  return CreateWindowEx(0, className, "", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, 0, 0, 0, nullptr);
}

TEST_F(ServicePass, TheEndOfTheSessionDoesNotWaitForAnOpenDialog) {
  const HWND frame = MakeFrame("KestelSessionFrame", SessionFrameProc);
  ASSERT_NE(frame, HWND(0));
  const HWND savedFrame = gFrameWindow;
  gFrameWindow = frame;
  gSessionEnds = 0;
  gSessionEnding.store(true);
  gModalActive = 1;
  FrameTimerTick();
  EXPECT_EQ(gSessionEnds, 1);
  gQuitRequested = 1;
  FrameTimerTick();
  EXPECT_EQ(gSessionEnds, 1) << "a quit under way";
  gQuitRequested = 0;
  gModalActive = 0;
  gSessionEnding.store(false);
  gFrameWindow = savedFrame;
  DestroyWindow(frame);
}

// SIGTERM or SIGHUP while a question of the start is open (before the
// main loop arms the frame timer) ends the session all the same: the
// handler wakes the loop that waits for messages, which nothing else would
// wake, through the frame's session message. A second install
// (the watch already there) keeps working.
TEST_F(ServicePass, ASignalDuringADialogOfTheStartEndsTheSession) {
  const HWND frame = MakeFrame("KestelSessionWatchFrame", WatchedFrameProc);
  ASSERT_NE(frame, HWND(0));
  const HWND savedFrame = gFrameWindow;
  gFrameWindow = frame;
  for (const int signalNumber : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signalNumber);
    gSessionEnds = 0;
    gGuardFired = false;
    gSignalToRaise = signalNumber;
    InstallSessionEndSignals();
    std::promise<void> ended;
    std::thread guard([frame, waited = ended.get_future()] {
      if (waited.wait_for(std::chrono::minutes(1)) != std::future_status::ready) PostMessage(frame, kGuardGaveUp, 0, 0);
    });
    // The signal comes while a dialog's loop waits (before the main loop,
    // with no frame timer armed); nobody answers the dialog.
    PostMessage(frame, kRaiseSignal, 0, 0);
    MSG message;
    while (GetMessage(&message, 0, 0, 0)) DispatchMessage(&message);
    ended.set_value();
    guard.join();
    EXPECT_FALSE(gGuardFired) << "the session did not end";
    EXPECT_EQ(gSessionEnds, 1);
    EXPECT_TRUE(gSessionEnding.load());
    gSessionEnding.store(false);
  }
  signal(SIGTERM, SIG_DFL);
  signal(SIGHUP, SIG_DFL);
  gFrameWindow = savedFrame;
  DestroyWindow(frame);
}

TEST_F(ServicePass, GivesThePortAndTheResourceFileBack) {
  const ResFileRef program = TbResourceFileCurrent();
  const std::string folder = MakeTestFolder("service-pass");
  FileSpec spec = SpecOfPath(folder + "/other");
  TbResourceFileCreate(&spec, FourCC("KSTL"), FourCC("rsrc"));
  const ResFileRef other = TbResourceFileOpen(&spec, kResPermReadWrite);
  ASSERT_NE(other, -1);
  ASSERT_NE(program, other);
  TbResourceFileUse(program);
  static ResFileRef sOther = -1;
  sOther = other;

  gStrayPort = MakeWindow(kKindMarkers)->port;
  TbPort* port = MakeWindow(kKindSections)->port;
  ASSERT_NE(port, nullptr);
  TbPortCurrentSet(port);
  ASSERT_EQ(PushPlayProcedure([] {
              TbPortCurrentSet(gStrayPort);
              TbResourceFileUse(sOther);
            }),
            noErr);
  RunIdleUpdates();
  EXPECT_EQ(TbPortCurrentGet(), port);
  EXPECT_EQ(TbResourceFileCurrent(), program);
  TbResourceFileClose(other);
  TbResourceFileUse(program);
}

}  // namespace
