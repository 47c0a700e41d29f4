// The Transport window driven by scripted clicks on a headless window whose
// procedure hands presses to ClickTransportWindow, as the shell does, over
// the transport song (manual MIDI clock, loopback ports): the buttons set
// their request bits and the service pass plays the song to the loopback
// port and stops it; fast forward steps bar by bar, faster each step; the
// switches, the cue buttons and the popups change their settings; the tempo
// arrows and the slider set the tempo by the scale and never leave
// 12.0..450.0 BPM; what a click changes is shown at once, before any full
// paint.
#include "windows/transport_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "midi/playback/metronome_click.h"
#include "midi/clock/midi_clock.h"
#include "midi/playback/transport.h"
#include "midi/clock/transport_state.h"
#include "model/audio_hooks.h"
#include "model/locators.h"
#include "model/tempo_table.h"
#include "model/windows_hooks.h"
#include "platform/draw/port.h"
#include "platform/draw/surface.h"
#include "platform/draw/text.h"
#include "platform/time.h"
#include "platform/win/backend/beep.h"
#include "platform/win/manager/input.h"
#include "platform/win/manager/menu.h"
#include "platform/win/manager/message.h"
#include "platform/win/manager/win_keys.h"
#include "platform/win/manager/win_messages.h"
#include "platform/win/manager/window.h"
#include "platform/win/manager/window_ports.h"
#include "tests/midi/playback_transport_fixture.h"
#include "tests/platform/win/win_fixture.h"
#include "ui/toolkit/key_map.h"
#include "ui/window_layout_hooks.h"
#include "windows/transport_layout.h"
#include "ui/window_records.h"
#include "windows/transport_painting.h"
#include "windows/transport_tempo.h"
#include "windows/wiring.h"

namespace {

constexpr const char* kTransportClass = "KestelTransportUnderTest";
// The origin is deliberately apart from (0, 0): scripted input uses screen coordinates while the
// click handler takes window coordinates, so mixing the two up misses the item instead of passing
// by luck. WS_POPUP gives the window no frame, so adding this origin is the whole conversion.
constexpr int32_t kWindowLeft = 100, kWindowTop = 100;
// Scripted mouse moves this often keep the virtual clock moving in small
// steps while a button is held (a poll with nothing due runs the clock on to
// the next scripted input).
constexpr uint32_t kMoveStepMs = 4;

// Stands in for the shell's dispatch. The class asks for CS_DBLCLKS, so the second of two quick
// presses arrives as WM_LBUTTONDBLCLK; it is handled like a plain press, otherwise fast repeated
// clicks would be lost.
LRESULT TransportTestProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK) {
    MSG msg{};
    msg.hwnd = window;
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    msg.time = TimeMilliseconds();
    // The global event record is filled before the handler runs, stamped with the virtual time
    // rather than the wall clock, so what it says about the press agrees with the scripted input.
    TbEventRecordFill(&msg, &gEventRecord);
    // Point takes the vertical coordinate first, so the high word of lParam (y) comes before the
    // low word (x). The int16_t casts keep the sign of negative coordinates.
    ClickTransportWindow(Point{int16_t(int16_t(lParam >> 16)), int16_t(int16_t(lParam & 0xFFFF))});
    return 0;
  }
  return DefWindowProc(window, message, wParam, lParam);
}

// Platform ticks are sixtieths of a second. Adding 59 rounds up, so a hold is never shorter than
// the ticks asked for: 20 ticks give 20059 / 60 = 334 ms, 6 ticks give exactly 100 ms.
uint32_t MsOfTicks(uint32_t ticks) { return (ticks * 1000 + 59) / 60; }

}  // namespace

// Puts a real window, its draw port and a window record around the transport song, and publishes
// the record through gTransportWindow. The helpers queue mouse input on the virtual clock and then
// run the script to its end, so a test can check the globals as soon as a helper returns.
class TransportWindow : public TransportSong {
 protected:
  void SetUp() override {
    // The virtual clock and the emptied input state come before the song's own set-up, so that
    // nothing is timed by the real clock and no input left by an earlier test is delivered into
    // this one.
    TimeUseVirtualClock(true);
    WinInputReset();
    TransportSong::SetUp();
    // A failed ASSERT in the base set-up only returns from that function, so the failure has to be
    // looked for here before the window is built on top of it.
    if (HasFatalFailure()) return;
    // A function-local static runs its initialiser once per process. The class outlives each
    // test's window, and registering the same name again would be refused.
    static const bool registered = [] {
      WNDCLASS c{CS_DBLCLKS, TransportTestProc, 0, 0, 0, 0, 0, 0, nullptr, kTransportClass};
      return RegisterClass(&c) != 0;
    }();
    ASSERT_TRUE(registered);
    window_ = CreateWindowEx(0, kTransportClass, "Transport", WS_POPUP | WS_VISIBLE, kWindowLeft, kWindowTop, 485,
                             71, 0, 0, 0, nullptr);
    ASSERT_NE(window_, 0u);
    record_.window = window_;
    record_.kind = kKindTransport;
    record_.port = TbPortCreateForWindow(window_, nullptr, 0);
    ASSERT_NE(record_.port, nullptr);
    // The global points into the fixture object itself, so it must be cleared in TearDown before
    // the fixture is destroyed.
    gTransportWindow = &record_;
    // Both hook tables are copied before WireWindows changes them; the copies are what TearDown
    // puts back.
    savedWindowHooks_ = gWindows;
    savedLayoutHooks_ = gWindowLayoutHooks;
    WireWindows();
    savedClick_ = gClickSettings.flags;
    savedEvents_ = gEngineEvents.load();
    // From here on, known starting values: no stored cue points, internal sync and a tempo scale
    // of 1.0. The tests compare against absolute numbers such as 120.0 BPM, so they depend on
    // this.
    gLocatorMask = 0;
    gSyncMode.store(0);
    gExternalSync.store(0);
    ApplyTempoFromControl(kTempoScaleUnity);
    // Messages caused by creating and wiring the window are used up here, so the first scripted
    // click does not handle them.
    Drain();
  }

  // Undoes SetUp roughly from the outside in: hooks and global pointers first, then the port, then
  // the window it draws on, then the song, and the real clock last. The null checks let it run
  // after a SetUp that stopped halfway.
  void TearDown() override {
    gWindows = savedWindowHooks_;
    gWindowLayoutHooks = savedLayoutHooks_;
    gTransportWindow = nullptr;
    // Some tests point this at a WindowRecord on their own stack, which no longer exists by now.
    gRecordLoopWindow = nullptr;
    // The current port is dropped before the disposal, so that it cannot be left naming a port
    // that is gone.
    TbPortCurrentSet(nullptr);
    if (record_.port != nullptr) TbPortDisposeForWindow(record_.port);
    if (window_ != 0) DestroyWindow(window_);
    Drain();
    gClickSettings.flags = savedClick_;
    gEngineEvents.store(savedEvents_);
    gExternalSync.store(0);
    gSyncMode.store(0);
    ApplyTempoFromControl(kTempoScaleUnity);
    TransportSong::TearDown();
    WinInputReset();
    TimeUseVirtualClock(false);
  }

  static void Drain() { DrainMessages(); }

  // The middle of an item (or a point in the window) on the screen.
  static POINT ScreenPoint(Point local) { return POINT{kWindowLeft + local.h, kWindowTop + local.v}; }
  // The result is in window coordinates with the vertical part first, matching Point's field
  // order; ScreenPoint turns it into the x and y that the script functions take.
  static Point Centre(int16_t item) {
    const Rect r = GetTransportItemRect(item);
    return Point{int16_t((r.top + r.bottom) / 2), int16_t((r.left + r.right) / 2)};
  }

  // A click at the point, handled before this returns.
  static void ClickAt(Point local) {
    const POINT at = ScreenPoint(local);
    // The click is scheduled one millisecond ahead, so it is still pending when RunScript starts
    // and the virtual clock has to move on to reach it.
    WinScriptClick(TimeMilliseconds() + 1, at.x, at.y);
    RunScript();
  }
  static void Click(int16_t item) { ClickAt(Centre(item)); }
  // Pressed at the first point, moved through the others, released at the
  // last.
  static void Drag(const std::vector<Point>& path) {
    // The move and the press at the first point share one time stamp, so the press lands there.
    // Each further point comes 4 ms later and the release 4 ms after the last one: three points
    // give moves at 0, 4 and 8 ms and the release at 12 ms.
    uint32_t t = TimeMilliseconds() + 1;
    bool first = true;
    for (const Point& p : path) {
      const POINT at = ScreenPoint(p);
      WinScriptMouseMove(t, at.x, at.y);
      if (first) WinScriptButton(t, WinButton::kLeft, true);
      first = false;
      t += kMoveStepMs;
    }
    WinScriptButton(t, WinButton::kLeft, false);
    RunScript();
  }
  uint32_t PixelAt(int32_t x, int32_t y) const { return DrawSurfacePixel(record_.port->surface, x, y); }
  // The texts drawn since the journal was last cleared.
  static std::vector<std::string> TextsDrawn() {
    std::vector<std::string> texts;
    for (const DrawTextRecord& r : DrawTextJournalRead()) texts.push_back(r.text);
    return texts;
  }
  static bool Drew(const std::string& text) {
    const auto texts = TextsDrawn();
    return std::find(texts.begin(), texts.end(), text) != texts.end();
  }
  // The button held on the item for that many platform ticks, the mouse
  // nudged meanwhile so that the virtual clock moves in small steps.
  static void Hold(int16_t item, uint32_t ticks) {
    const POINT at = ScreenPoint(Centre(item));
    const uint32_t start = TimeMilliseconds() + 1;
    WinScriptMouseMove(start, at.x, at.y);
    WinScriptButton(start, WinButton::kLeft, true);
    const uint32_t end = start + MsOfTicks(ticks);
    // The nudge is one pixel down from the centre, which stays inside the item, so the item
    // remains the one being held.
    for (uint32_t t = start + kMoveStepMs; t < end; t += kMoveStepMs) WinScriptMouseMove(t, at.x, at.y + 1);
    WinScriptButton(end, WinButton::kLeft, false);
    RunScript();
  }
  static void RunScript() {
    while (WinScriptPending()) {
      // Called for its side effect, not its answer: the poll carries the virtual clock to the next
      // scripted input. Drain then delivers what has become due, and the loop ends when nothing is
      // left in the script.
      GetAsyncKeyState(VK_LBUTTON);
      Drain();
    }
    // One more round for messages that the last input left in the queue after the script itself
    // ran empty.
    Drain();
  }
  // Past the double-click interval.
  static void AdvanceSeconds() { TimeAdvanceVirtual(1000000); }
  // The key event is stamped with the present time and polled at once, so the key state has
  // changed by the time this returns. A test that presses a key must also release it, or later
  // clicks see it held.
  static void HoldKey(int32_t virtualKey, bool down) {
    WinScriptKey(TimeMilliseconds(), virtualKey, down, 0);
    GetAsyncKeyState(virtualKey);
  }

  HWND window_ = 0;
  // Must live as long as gTransportWindow points at it, hence a member and not a local of SetUp.
  WindowRecord record_;
  WindowsHooks savedWindowHooks_{};
  WindowLayoutHooks savedLayoutHooks_{};
  uint8_t savedClick_ = 0;
  uint8_t savedEvents_ = 0;
};

// First checks each button by itself without a service pass, so only the request can change; then
// lets the pass act on Play and Stop and reads the result from the two loopback ports.
TEST_F(TransportWindow, ButtonsSetTheirRequestBitsAndTheServicePassPlaysAndStopsTheSong) {
  struct Case {
    int16_t item;
    uint32_t bit;
  };
  const Case cases[] = {{kTransportItemPlay, kTransportPlay},
                        {kTransportItemStop, kTransportStop},
                        {kTransportItemRecord, kTransportRecordStart},
                        {kTransportItemReturn, kTransportRelocate},
                        {kTransportItemCue, kTransportCue}};
  for (const Case& c : cases) {
    // Cleared for each button, because the check below compares the whole request word: a bit left
    // by the previous button would fail it, and so would a button that sets more than its own bit.
    gTransportRequest.store(0);
    Click(c.item);
    EXPECT_EQ(gTransportRequest.load(), c.bit) << c.item;
    EXPECT_FALSE(IsMidiClockPlaying()) << "a button only asks; " << c.item;
  }
  gTransportRequest.store(0);

  Click(kTransportItemPlay);
  // The click only leaves a request; playback starts in this pass. That split is why
  // IsMidiClockPlaying is checked after it and not straight after the click.
  ServicePass();
  ASSERT_TRUE(IsMidiClockPlaying());
  RunClockToTick(kBar3 + 10);
  Click(kTransportItemStop);
  EXPECT_TRUE(TransportRequestHas(kTransportStop));
  SettleTransport();
  EXPECT_TRUE(TransportAtRest());
  EXPECT_FALSE(IsMidiClockPlaying());

  // Port 0 carries the song's notes and port 1 the sync messages. The sync stream has to open with
  // Start and close with Stop, whatever clock messages lie between them.
  const auto sent = Sent(0);
  int32_t notes = 0;
  for (const SentMessage& m : sent) notes += IsNoteOn(m) ? 1 : 0;
  EXPECT_GT(notes, 0);
  const auto sync = SyncMessages(Sent(1));
  ASSERT_FALSE(sync.empty());
  EXPECT_EQ(sync.front().bytes, std::vector<uint8_t>{kStartByte});
  EXPECT_EQ(sync.back().bytes, std::vector<uint8_t>{kStopByte});
}

// Covers the two buttons whose meaning depends on what is already running: Return keeps a playing
// song playing from its new place, and Cue pressed during a cue goes back to the cue's start.
TEST_F(TransportWindow, ReturnWhilePlayingResumesAndCueWhileCueingRestartsTheCue) {
  Click(kTransportItemPlay);
  ServicePass();
  ASSERT_TRUE(IsMidiClockPlaying());
  RunClockToTick(kBar3);
  Click(kTransportItemReturn);
  EXPECT_TRUE(TransportRequestHas(kTransportRelocate));
  EXPECT_EQ(gRelocateResumes, 1) << "play resumes after the return";
  ServicePass();
  EXPECT_TRUE(IsMidiClockPlaying());
  // The clock had reached bar 3, so a smaller count shows that the song really jumped back and did
  // not simply play on.
  EXPECT_LT(gTickCount.load(), kBar3);
  SetTransportRequestBits(kTransportStop);
  SettleTransport();
  ASSERT_TRUE(TransportAtRest());

  // The cue range runs from bar 3 to bar 5, and the second click comes 600 ticks into it, well
  // before its end, so a return to the start cannot be mistaken for the range running out.
  gCueStart = {kBar3, 0, 0.0f};
  gCueEnd = {kBar5, 0, 0.0f};
  Click(kTransportItemCue);
  ServicePass();
  ASSERT_TRUE(IsMidiClockPlaying());
  ASSERT_EQ(gTransportRequest.load(), kTransportCue);
  RunClockToTick(kBar3 + 600);
  Click(kTransportItemCue);
  // The request word already holds the cue bit, so clicking again changes nothing in it. Clearing
  // the applied state is what makes request and state differ for the next pass.
  EXPECT_EQ(gTransportState, 0) << "the applied state is cleared so that the pass starts the cue again";
  ServicePass();
  EXPECT_TRUE(IsMidiClockPlaying());
  // Together the two bounds place the clock between the cue's start and the point where the second
  // click came.
  EXPECT_LT(gTickCount.load(), kBar3 + 600);
  EXPECT_GE(gTickCount.load(), kBar3);
}

TEST_F(TransportWindow, PlayInClockSyncWaitsForTheExternalClock) {
  SetSyncMode(kSyncClock);
  Click(kTransportItemPlay);
  ServicePass();
  // No external clock is fed in, so 500 timer steps must leave the song at its first tick, which
  // is 1, and send no note.
  for (int32_t i = 0; i < 500; ++i) MmTimerStep(1);
  EXPECT_LE(gTickCount.load(), 1);
  for (const SentMessage& m : Sent(0)) EXPECT_FALSE(IsNoteOn(m)) << m;
  SetTransportRequestBits(kTransportStop);
  SettleTransport();
  // Set back through SetSyncMode and not left to TearDown, which stores only the mode and the
  // external sync flag; SetSyncMode also governs the machine control and time code flags.
  SetSyncMode(kSyncInternal);
}

// Steps at platform ticks 0, 30, 55, 75, 90, 100, 105 and then at every
// look while held: bars 2, 3, 4, 5 (4/4) then 6 and the end (3/4).
TEST_F(TransportWindow, FastForwardWhileStoppedStepsBarByBarFasterEachStepAndStopsAtTheEnd) {
  struct Case {
    uint32_t holdTicks;
    int32_t expectedTick;
  };
  // Each hold ends between two steps, so the number of steps taken is certain. Holding for 65
  // ticks covers the steps at 0, 30 and 55: bar 1 to 2, to 3, to 4, which is kBar3 + 1536. At 95
  // the fifth step crosses the first 3/4 bar, hence 1152. The last case holds on long after the
  // end, to show that the position stops there.
  const Case cases[] = {{20, kBar3 - 1536}, {40, kBar3}, {65, kBar3 + 1536}, {80, kBar5},
                        {95, kBar5 + 1152}, {102, kSongEnd}, {400, kSongEnd}};
  for (const Case& c : cases) {
    // Every case starts from tick 1 with neither request nor applied state, so the expected
    // position depends only on the length of the hold.
    LocateSongPosition(1);
    gTransportRequest.store(0);
    gTransportState = 0;
    Hold(kTransportItemFastForward, c.holdTicks);
    EXPECT_EQ(gSongPosition.tick, c.expectedTick) << c.holdTicks;
    // Fast forward uses the fixed-tempo bit; after the release it must be gone from the request as
    // well as from the applied state.
    EXPECT_EQ(gTransportRequest.load() & kTransportFixedTempo, 0u) << c.holdTicks;
    EXPECT_EQ(gTransportState & kTransportFixedTempo, 0) << c.holdTicks;
    EXPECT_FALSE(IsMidiClockPlaying());
  }
}

// While playing on the MIDI clock, Fast Forward plays at 400.0 BPM and twice
// the rate while held (seen from the play procedure it runs on every step),
// then the song's tempo and rate come back.
namespace {
struct HeldSample {
  int32_t tickMicros;
  int32_t rate;
};
// At file scope because the hook that fills it is a lambda without captures and can reach only
// globals.
std::vector<HeldSample> gHeldSamples;
}  // namespace

TEST_F(TransportWindow, FastForwardWhilePlayingRunsFastWhileHeldThenReturnsToTheSongTempo) {
  Click(kTransportItemPlay);
  ServicePass();
  ASSERT_TRUE(IsMidiClockPlaying());
  RunClockToTick(100);
  const int32_t songTickMicros = gMidiTimer.tickMicros.load();
  const WindowsHooks saved = gWindows;
  gHeldSamples.clear();
  // Borrowed as a probe: it is called during playback while the button is down, which is the only
  // time the raised tempo and rate can be seen, since Hold returns after the release.
  gWindows.TrackMetersShown = [] {
    gHeldSamples.push_back({gMidiTimer.tickMicros.load(), gPlaybackRate.load()});
    return false;
  };
  Hold(kTransportItemFastForward, 6);
  gWindows = saved;
  // Without this check a hook that was never called would leave the loop below empty and the test
  // would pass having seen nothing.
  ASSERT_FALSE(gHeldSamples.empty());
  for (const HeldSample& sample : gHeldSamples) {
    EXPECT_EQ(sample.rate, 0x20000);
    // The time per tick shrinks as the tempo grows: 120 / 400 = 3 / 10 of the song's value. The
    // tolerance of 1 allows for integer rounding.
    EXPECT_NEAR(sample.tickMicros, songTickMicros * 3 / 10, 1) << "400.0 BPM against 120.0";
  }
  EXPECT_EQ(gPlaybackRate.load(), kNormalPlaybackRate);
  EXPECT_EQ(gMidiTimer.tickMicros.load(), songTickMicros);
  EXPECT_EQ(gTransportRequest.load() & kTransportFixedTempo, 0u);
  EXPECT_EQ(gTransportState & kTransportFixedTempo, 0);
  EXPECT_TRUE(IsMidiClockPlaying());
}

TEST_F(TransportWindow, SwitchesToggleTheirSettingsAndDoorsAndAltOpenOptionsInstead) {
  WindowRecord recordLoopWindow;
  // Punch can be switched on only with a punch-out after the punch-in, so a valid range is set
  // before the table runs.
  gPunchInTicks = kBar3;
  gPunchOutTicks = kBar5;
  // None of these lambdas captures anything, which lets them be stored as plain function pointers
  // in the case table.
  const auto punch = [] { return TransportRequestHas(kTransportPunch); };
  const auto metronome = [] { return (gClickSettings.flags & kClickOn) != 0; };
  const auto recordLoop = [] { return (gEngineEvents.load() & kEngineLoopRecording) != 0; };
  const auto cueLoop = [] { return (gEngineEvents.load() & kEngineCueCycling) != 0; };
  const Rect punchRect = GetTransportItemRect(kTransportItemPunch);
  const Rect metronomeRect = GetTransportItemRect(kTransportItemMetronome);
  const Rect recordLoopRect = GetTransportItemRect(kTransportItemRecordLoop);
  struct Case {
    const char* name;
    Point at;
    bool (*setting)();
    bool alt;
    bool toggles;
  };
  const Case cases[] = {
      {"punch", Centre(kTransportItemPunch), punch, false, true},
      {"punch with Alt", Centre(kTransportItemPunch), punch, true, false},
      {"punch door", Point{int16_t(punchRect.top + 15), int16_t(punchRect.left + 30)}, punch, false, false},
      {"metronome", Centre(kTransportItemMetronome), metronome, false, true},
      {"metronome door", Point{int16_t(metronomeRect.top + 15), int16_t(metronomeRect.left + 30)}, metronome, false,
       false},
      {"record loop", Centre(kTransportItemRecordLoop), recordLoop, false, true},
      {"record loop, right of the switch",
       Point{int16_t(recordLoopRect.top), int16_t(recordLoopRect.right + 30)}, recordLoop, false, true},
      {"cue loop", Centre(kTransportItemCueLoop), cueLoop, false, true},
  };
  gRecordLoopWindow = &recordLoopWindow;
  // Every point is clicked twice: a switch goes over and comes back, while a door leaves the
  // setting alone both times. Either way the case ends with the setting it began with, so the
  // cases do not affect each other.
  for (const Case& c : cases) {
    const bool before = c.setting();
    if (c.alt) HoldKey(VK_MENU, true);
    ClickAt(c.at);
    EXPECT_EQ(c.setting(), c.toggles ? !before : before) << c.name;
    // Without the pause the second press would fall within the double-click time of the first, and
    // the test would no longer be about two separate clicks.
    AdvanceSeconds();
    ClickAt(c.at);
    EXPECT_EQ(c.setting(), before) << c.name << ", clicked again";
    if (c.alt) HoldKey(VK_MENU, false);
    AdvanceSeconds();
  }

  // Punch stays off while the punch-out is not after the punch-in; loop
  // recording stays off without its window.
  ClearTransportRequestBits(kTransportPunch);
  // Equal ends make an empty range, the borderline case of a punch-out that is not after the
  // punch-in.
  gPunchOutTicks = gPunchInTicks;
  Click(kTransportItemPunch);
  EXPECT_FALSE(punch());
  gRecordLoopWindow = nullptr;
  gEngineEvents.store(0);
  Click(kTransportItemRecordLoop);
  EXPECT_FALSE(recordLoop());
}

// The same button does two things, chosen by the mark bit in gLocatorMask: with the mark set it
// stores the current cue range in its slot, without it the slot's range is put back.
TEST_F(TransportWindow, CueButtonsStoreInSetModeAndRestoreOtherwise) {
  gCueStart = {kBar3, 0, 0.0f};
  gCueEnd = {kBar5, 0, 0.0f};
  Click(kTransportItemSetCueMode);
  EXPECT_NE(gLocatorMask & kLocatorRecallMark, 0);
  Click(kTransportItemCueButton + 2);
  EXPECT_EQ(gLocatorTable[2].start.tick, kBar3);
  EXPECT_EQ(gLocatorTable[2].end.tick, kBar5);
  // Bit 2 records that slot 2 is filled (1 << 2 = 0x04). Comparing the whole mask also shows that
  // the mark has been taken out by the store.
  EXPECT_EQ(gLocatorMask, 0x04) << "stored, and set mode ends";

  // The current range is changed first, so that finding bars 3 to 5 again can only come from the
  // stored slot.
  gCueStart = {1, 0, 0.0f};
  gCueEnd = {kBar3, 0, 0.0f};
  Click(kTransportItemCueButton + 2);
  EXPECT_EQ(gCueStart.tick, kBar3);
  EXPECT_EQ(gCueEnd.tick, kBar5);
}

TEST_F(TransportWindow, SyncAndCountOffPopupsSetTheirModes) {
  struct Case {
    int16_t item;
    UINT answer;
    int32_t expected;
  };
  // Sync: "Internal Sync", "Clock Sync", "Audio Sync" for modes 0, 1, 6;
  // count-off: "No CountOff", "CountOff", "Wait"; 0 dismisses the popup.
  const Case cases[] = {{kTransportItemSyncPopup, 2, 1},       {kTransportItemSyncPopup, 3, 6},
                        {kTransportItemSyncPopup, 0, 6},       {kTransportItemSyncPopup, 1, 0},
                        {kTransportItemCountOffPopup, 3, 2},   {kTransportItemCountOffPopup, 0, 2},
                        {kTransportItemCountOffPopup, 2, 1},   {kTransportItemCountOffPopup, 1, 0}};
  gCountOffMode = 0x08;  // a bit beside the count-off mode stays
  for (const Case& c : cases) {
    WinMenuAnswerNextPopup(c.answer);
    Click(c.item);
    if (c.item == kTransportItemSyncPopup) {
      EXPECT_EQ(gSyncMode.load(), c.expected) << c.answer;
    } else {
      // Only the mode bits may change: choosing the third entry gives 0x08 | 2 = 0x0A.
      EXPECT_EQ(gCountOffMode, 0x08 | c.expected) << c.answer;
    }
  }
  EXPECT_EQ(gExternalSync.load(), 0);

  // With shift the count-off item opens the record and play setup instead.
  HoldKey(VK_SHIFT, true);
  Click(kTransportItemCountOffPopup);
  HoldKey(VK_SHIFT, false);
  // No popup answer is queued for the shifted click. The mode was 0 after the last row, so only
  // the neighbouring bit is expected.
  EXPECT_EQ(gCountOffMode, 0x08);
}

TEST_F(TransportWindow, TempoArrowsStepByTheScaleAndLeaveTheTempoEventsAlone) {
  // Tempos are in tenths of a BPM, so 1200 is 120.0, and a single arrow step is 1.
  ASSERT_EQ(CurrentStoredTempo(), 1200);
  Click(kTransportItemTempoUp);
  EXPECT_EQ(EffectiveTempo(), 1201);
  EXPECT_EQ(CurrentStoredTempo(), 1200) << "the stored tempo is not edited";
  EXPECT_EQ(gCurrentSection->tempoScale, gTempoScale.load());

  // Held: a step at once, the next after 20 platform ticks, then every 3.
  ApplyTempoFromControl(kTempoScaleUnity);
  Hold(kTransportItemTempoUp, 36);
  // In 36 ticks the steps fall at 0, 20, 23, 26, 29, 32 and 35, seven in all: 1200 becomes 1207.
  // The 10-tick hold that follows ends before the first repeat, so it takes back just one.
  EXPECT_EQ(EffectiveTempo(), 1207);
  Hold(kTransportItemTempoDown, 10);
  EXPECT_EQ(EffectiveTempo(), 1206);

  // At 90.0 BPM the scale grows by the least that reaches 90.1.
  ApplyTempoFromControl(kTempoScaleUnity);
  LocateSongPosition(kBar3);
  ASSERT_EQ(CurrentStoredTempo(), 900);
  Click(kTransportItemTempoUp);
  // The scale counts in 2048ths. 900 * 2049 / 2048 is 900.4, which still reads 90.0; 2050 gives
  // 900.9 and reads 90.1. The arrow therefore has to search for a scale that shows, as adding 1
  // would not always do.
  EXPECT_EQ(gTempoScale.load(), 2050);
  EXPECT_EQ(EffectiveTempo(), 901);
}

TEST_F(TransportWindow, TheTempoStaysWithin12And450BpmAndTheArrowsDoNothingWhileExternallyClocked) {
  struct Case {
    const char* name;
    uint16_t scale;
    int16_t arrow;
    int32_t expected;
  };
  // Both scales put the song's 120.0 exactly on a limit: 1200 * 205 / 2048 rounds to 120, and 1200
  // * 7680 / 2048 is 4500. An arrow pointing outwards must then leave the scale itself untouched,
  // not merely the tempo shown.
  const Case cases[] = {
      {"down from 12.0", 205, kTransportItemTempoDown, 120},
      {"up from 450.0", 7680, kTransportItemTempoUp, 4500},
  };
  for (const Case& c : cases) {
    ApplyTempoFromControl(c.scale);
    ASSERT_EQ(EffectiveTempo(), c.expected) << c.name;
    Click(c.arrow);
    EXPECT_EQ(EffectiveTempo(), c.expected) << c.name;
    EXPECT_EQ(gTempoScale.load(), c.scale) << c.name;
  }
  // Whatever the scale, the readout's tempo is one the program can play.
  ApplyTempoFromControl(UINT16_MAX);
  EXPECT_EQ(EffectiveTempo(), kMaxTempo);
  ApplyTempoFromControl(1);
  EXPECT_EQ(EffectiveTempo(), kMinTempo);
  // A scale of 0 is no tempo: refused, for the section as well.
  ApplyTempoFromControl(kTempoScaleUnity);
  SetTempoScale(0);
  EXPECT_EQ(gTempoScale.load(), kTempoScaleUnity);
  EXPECT_EQ(gCurrentSection->tempoScale, kTempoScaleUnity);
  // Setting by value takes tenths of a BPM and is limited too. Even a value of 0 must end as the
  // lowest tempo with a scale other than 0, since a scale of 0 is refused.
  SetTempoFromValue(9000, false);
  EXPECT_EQ(EffectiveTempo(), kMaxTempo);
  SetTempoFromValue(0, false);
  EXPECT_EQ(EffectiveTempo(), kMinTempo);
  EXPECT_NE(gTempoScale.load(), 0);

  ApplyTempoFromControl(kTempoScaleUnity);
  gExternalSync.store(1);
  Click(kTransportItemTempoUp);
  EXPECT_EQ(EffectiveTempo(), 1200);
  // Calls the slider's setter directly, so the refusal under external sync is checked for it
  // without any mouse handling.
  SetTempoFromSlider(gTempoSliderPos + 10);
  EXPECT_EQ(gTempoScale.load(), kTempoScaleUnity);
}

TEST_F(TransportWindow, TheSliderCovers12To300BpmAndSetsTheTempoByTheScale) {
  struct Case {
    int32_t pos, width, tempo;
  };
  // The mapping is linear from 120 to 3000 tenths across the width: 72 of 144 gives 120 + 72 *
  // 2880 / 144 = 1560, and one pixel of 288 adds 10. Positions outside the slider count as its
  // nearer end.
  const Case cases[] = {{0, 144, 120}, {144, 144, 3000}, {72, 144, 1560}, {200, 144, 3000}, {-5, 144, 120},
                        {1, 288, 130}};
  for (const Case& c : cases) EXPECT_EQ(TempoAtSliderPosition(c.pos, c.width), c.tempo) << c.pos << "/" << c.width;

  // A tempo set by value scales every stored tempo: 300.0 at the start
  // makes the 90.0 of bar 3 play at 225.0; the events keep their values.
  SetTempoFromValue(3000, false);
  EXPECT_EQ(EffectiveTempo(), 3000);
  // 3000 / 1200 * 2048 = 5120, or 2.5 times. The same factor takes the stored 900 at bar 3 to
  // 2250, although the value was set at the start of the song.
  EXPECT_EQ(gTempoScale.load(), 5120);
  EXPECT_EQ(gCurrentSection->tempoScale, 5120);
  LocateSongPosition(kBar3);
  EXPECT_EQ(CurrentStoredTempo(), 900);
  EXPECT_EQ(EffectiveTempo(), 2250);
}

TEST_F(TransportWindow, AClickWhileAModalDialogRunsIsRefusedWithABeep) {
  BeepJournalClear();
  gModalActive = 1;
  Click(kTransportItemPlay);
  // Lowered before any check, so a failing expectation cannot leave the program believing that a
  // dialog is open.
  gModalActive = 0;
  EXPECT_EQ(gTransportRequest.load(), 0u);
  const auto beeps = BeepJournalRead();
  ASSERT_EQ(beeps.size(), 1u);
  EXPECT_EQ(beeps[0].frequency, 1000u);
  EXPECT_EQ(beeps[0].milliseconds, 80u);
}

TEST_F(TransportWindow, HelpTagsNameTheItemUnderThePoint) {
  struct Case {
    Point at;
    const char* title;
  };
  const Case cases[] = {{Centre(kTransportItemPlay), "Play"},
                        {Centre(kTransportItemFastForward), "Fast Forward"},
                        {Centre(kTransportItemPunch), "Punch"},
                        {Centre(kTransportItemSyncPopup), "Sync"},
                        {Centre(kTransportItemThruField), "MIDI Thru:"},
                        {Centre(kTransportItemCueButton), "Cue Point"}};
  for (const Case& c : cases) {
    Str255 title, text;
    ASSERT_TRUE(HelpTagForTransport(c.at, title, text)) << c.title;
    // Str255 holds its length in the first byte and the characters after it, with no terminator to
    // rely on; hence the start at title + 1 and the explicit count.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(title + 1), title[0]), c.title);
  }
  Str255 title, text;
  EXPECT_FALSE(HelpTagForTransport(Point{-5, -5}, title, text));
  ASSERT_TRUE(HelpTagForTransport(Centre(kTransportItemPunch), title, text));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(text + 1), text[0]),
            "Click to enable/disable. Click the door for options.");
}

TEST_F(TransportWindow, ClicksAndDragsOnTheSliderSetTheTempoByTheScaleAndMoveTheThumb) {
  const Rect slider = GetTransportItemRect(kTransportItemTempoSlider);
  const int32_t width = slider.right - slider.left;
  ASSERT_GT(width, 0) << "the window has a tempo slider";
  // Turns a distance from the slider's left edge into a window point at mid-height. Values below 0
  // or above the width are allowed, for drags that leave the slider.
  const auto at = [&](int32_t x) { return Point{int16_t((slider.top + slider.bottom) / 2), int16_t(slider.left + x)}; };
  // The slider's top row: the thumb's colour where the thumb is, the
  // ground's elsewhere.
  const auto pixel = [&](int32_t x) { return PixelAt(slider.left + x, slider.top); };
  const int32_t quarter = width / 4;

  struct Case {
    const char* name;
    std::vector<Point> path;
    int32_t thumb;
    int32_t tempo;
  };
  // One-point paths are clicks, longer ones drags. The last two rows set the rule for leaving the
  // slider: past the end the thumb stops at the width, and after coming back it follows the
  // pointer again, so only the final point counts.
  const Case cases[] = {
      {"click at the left end", {at(0)}, 0, 120},
      {"click in the middle", {at(width / 2)}, width / 2, TempoAtSliderPosition(width / 2, width)},
      {"dragged past the right end", {at(quarter), at(width / 2), at(width + 30)}, width, 3000},
      {"dragged out and back", {at(width - 2), at(width + 30), at(-20), at(quarter)}, quarter,
       TempoAtSliderPosition(quarter, width)},
  };
  for (const Case& c : cases) {
    ApplyTempoFromControl(kTempoScaleUnity);
    if (c.path.size() == 1) {
      ClickAt(c.path.front());
    } else {
      Drag(c.path);
    }
    EXPECT_EQ(gTempoSliderPos, c.thumb) << c.name;
    EXPECT_EQ(EffectiveTempo(), c.tempo) << c.name;
    EXPECT_EQ(CurrentStoredTempo(), 1200) << c.name << ": the tempo events are not edited";
    EXPECT_EQ(gCurrentSection->tempoScale, gTempoScale.load()) << c.name;
  }

  // The thumb is drawn where it went and its old place gets the ground back.
  ClickAt(at(1));
  const uint32_t thumbColour = pixel(1), ground = pixel(width - 1);
  // If thumb and ground had the same colour, the two pixel checks after the drag could not tell
  // whether anything had been drawn.
  ASSERT_NE(thumbColour, ground);
  // Ends beyond the right edge, so the thumb stops at the width and covers the last pixel, while
  // pixel 1 is uncovered. No full paint is asked for in between; the pixels come from the drag's
  // own drawing.
  Drag({at(quarter), at(width + 30)});
  EXPECT_EQ(pixel(width - 1), thumbColour);
  EXPECT_EQ(pixel(1), ground);

  // With a slider, a click on the tempo display returns the scale to 1.0.
  ApplyTempoFromControl(5120);
  Click(kTransportItemTempoDisplay);
  EXPECT_EQ(gTempoScale.load(), kTempoScaleUnity);
  EXPECT_EQ(EffectiveTempo(), 1200);

  // While externally clocked neither a click nor a drag moves anything.
  ApplyTempoFromControl(kTempoScaleUnity);
  // Taken after the scale is back at 1.0, so it is the thumb's place for 120.0 BPM. Neither the
  // click at the left end nor the drag to the right end may move it from there.
  const int32_t thumb = gTempoSliderPos;
  gExternalSync.store(1);
  ClickAt(at(0));
  Drag({at(quarter), at(width)});
  EXPECT_EQ(gTempoScale.load(), kTempoScaleUnity);
  EXPECT_EQ(gTempoSliderPos, thumb);
}

TEST_F(TransportWindow, PopupsAndLoopSwitchesShowTheirNewStateRightAfterTheClick) {
  struct Case {
    int16_t item;
    UINT answer;
    const char* shown;
  };
  // Every answer differs from the mode in force at that moment, so each click has a new text to
  // show, and each popup ends where it began.
  const Case popups[] = {{kTransportItemSyncPopup, 2, "Clock Sync"},
                         {kTransportItemSyncPopup, 3, "Audio Sync"},
                         {kTransportItemSyncPopup, 1, "Internal Sync"},
                         {kTransportItemCountOffPopup, 3, "Wait"},
                         {kTransportItemCountOffPopup, 2, "CountOff"},
                         {kTransportItemCountOffPopup, 1, "No CountOff"}};
  gCountOffMode = 0;
  for (const Case& c : popups) {
    WinMenuAnswerNextPopup(c.answer);
    // Cleared immediately before the click, so a text found afterwards was drawn by the click
    // itself.
    DrawTextJournalClear();
    Click(c.item);
    EXPECT_TRUE(Drew(c.shown)) << c.shown;
  }

  WindowRecord recordLoopWindow;
  gRecordLoopWindow = &recordLoopWindow;
  // Both loops start switched off, so looks 0 and 2 are the switch on, and looks 1 and 3 the
  // switch off.
  gEngineEvents.store(0);
  for (const int16_t item : {kTransportItemRecordLoop, kTransportItemCueLoop}) {
    const Rect r = GetTransportItemRect(item);
    const auto look = [&] { return PixelAt((r.left + r.right) / 2, (r.top + r.bottom) / 2); };
    // Switched on, off, on and off: each click shows the switch's new look.
    std::vector<uint32_t> looks;
    for (int i = 0; i < 4; ++i) {
      Click(item);
      looks.push_back(look());
      AdvanceSeconds();
    }
    EXPECT_NE(looks[0], looks[1]) << item;
    EXPECT_EQ(looks[2], looks[0]) << item;
    EXPECT_EQ(looks[3], looks[1]) << item;
  }
}

namespace {
// Stand-in audio drivers for the sync mode's choice of driver sync.
constexpr uint8_t kFakeDriverType = 24;
bool gFakeDriverHasSync = false;
int gFakeDriverRecord = 0;
// The pointer is only an identity for the hooks below to compare. It addresses a plain int, not a
// driver, so nothing may call or read through it.
AudioDriverOps* FakeDriver() { return reinterpret_cast<AudioDriverOps*>(&gFakeDriverRecord); }
}  // namespace

TEST_F(TransportWindow, SyncModesSetTheirFlagsFallBackWithoutDriverSyncAndRedrawTheSyncField) {
  enum Driver { kNoDriver, kDriverWithoutSync, kDriverWithSync };
  struct Case {
    int32_t mode;
    uint8_t clockSource;
    Driver driver;
    int32_t expectedMode;
    bool external, machineControl, timeCode;
  };
  const uint8_t timer = kClockSourceMultimediaTimer, outside = kClockSourceExternal;
  // External sync is on for modes 1 and 4 whatever the clock source, but for mode 2 only when the
  // source is external. Mode 7 needs a driver with sync: with a driver that lacks it the mode
  // becomes 6, and with no driver at all it becomes 0.
  const Case cases[] = {
      {1, timer, kNoDriver, 1, true, false, false},
      {2, timer, kNoDriver, 2, false, false, true},
      {2, outside, kNoDriver, 2, true, false, true},
      {4, outside, kNoDriver, 4, true, true, true},
      {4, timer, kNoDriver, 4, true, true, true},
      {6, timer, kNoDriver, 6, false, false, false},
      {7, timer, kNoDriver, 0, false, false, false},
      {7, timer, kDriverWithoutSync, 6, false, false, false},
      {7, timer, kDriverWithSync, 7, true, false, false},
  };
  const AudioEngineHooks savedAudio = gAudioEngine;
  const uint8_t savedSource = gClockSource;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "mode " << c.mode << ", clock source " << int(c.clockSource) << ", driver "
                                      << c.driver);
    gAudioEngine = savedAudio;
    if (c.driver != kNoDriver) {
      gFakeDriverHasSync = c.driver == kDriverWithSync;
      gAudioEngine.AudioDriverTypeInUse = [] { return kFakeDriverType; };
      gAudioEngine.GetTrackOutputDriver = [](int32_t slot) { return slot == 0 ? FakeDriver() : nullptr; };
      gAudioEngine.AudioDriverDeviceType = [](const AudioDriverOps* d) {
        return d == FakeDriver() ? kFakeDriverType : uint8_t(0);
      };
      gAudioEngine.AudioDriverHasSync = [](const AudioDriverOps*) { return gFakeDriverHasSync; };
    }
    gClockSource = c.clockSource;
    // Leaving for internal sync first makes the next call a true change of mode, and the journal
    // is cleared after it so that this redraw is not counted.
    SetSyncMode(kSyncInternal);
    DrawTextJournalClear();
    SetSyncMode(c.mode);
    EXPECT_EQ(gSyncMode.load(), c.expectedMode);
    EXPECT_EQ(gExternalSync.load() != 0, c.external);
    EXPECT_EQ(gMachineControl.load() != 0, c.machineControl);
    EXPECT_EQ((gEngineFlags.load() & kEngineFlagFollowsTimeCode) != 0, c.timeCode);
    // The sync field is redrawn with the new mode, and only when it changed.
    Str255 text;
    TransportSyncText(int16_t(c.expectedMode), text);
    const std::string shown(reinterpret_cast<const char*>(text + 1), text[0]);
    // Where mode 7 falls back to 0, the mode equals the one already set, so no text is expected.
    EXPECT_EQ(Drew(shown), c.expectedMode != kSyncInternal) << shown;
  }
  gClockSource = savedSource;
  gAudioEngine = savedAudio;
  // Comes after the clock source and hooks are back, so the flags are worked out from the restored
  // values.
  SetSyncMode(kSyncInternal);
}

namespace {
// The counter texts of a tick of the transport song (4/4 at 384 ticks a
// beat up to bar 5, 120.0 BPM up to bar 3 and 90.0 after it): bar:beat:clock
// and the whole seconds of the time code.
std::string PositionTextOf(int32_t tick) {
  const int32_t t = tick - 1;
  char text[32];
  std::snprintf(text, sizeof text, "%d:%02d:%03d", t / 1536 + 1, t % 1536 / 384 + 1, t % 384);
  return text;
}
// Beats last 0.5 s up to bar 3 and 60 / 90 s after it. For kBar3 + 200 that is 8 * 0.5 + 200 / 384
// * 0.667 = 4.35 s, giving "00:00:04:". The text stops at the colon, so it has to be compared as a
// beginning; it holds for the first minute only.
std::string SecondsTextOf(int32_t tick) {
  const int32_t t = tick - 1, bar3 = kBar3 - 1;
  const double seconds = t <= bar3 ? t / 384.0 * 0.5 : bar3 / 384.0 * 0.5 + (t - bar3) / 384.0 * (60.0 / 90.0);
  char text[32];
  std::snprintf(text, sizeof text, "00:00:%02d:", int(seconds));
  return text;
}
}  // namespace

// The counters follow the song as the service pass refreshes them: while
// the song plays, where it stopped, and where Return put it; a refresh with
// nothing changed draws nothing.
TEST_F(TransportWindow, TheCountersFollowTheSongWhilePlayingAfterStopAndOnReturn) {
  // A full paint first brings the window up to date, so that the refreshes below have only later
  // changes to draw.
  DrawTransportWindow();
  // The position must match a drawn text exactly. The seconds need only begin one, which rfind
  // with position 0 tests, because the rest of the time code is not predicted here.
  const auto shows = [](const std::string& position, const std::string& seconds) {
    bool positionShown = false, secondsShown = false;
    for (const std::string& text : TextsDrawn()) {
      positionShown = positionShown || text == position;
      secondsShown = secondsShown || text.rfind(seconds, 0) == 0;
    }
    return positionShown && secondsShown;
  };

  Click(kTransportItemPlay);
  ServicePass();
  ASSERT_TRUE(IsMidiClockPlaying());
  RunClockToTick(kBar3 + 200);
  DrawTextJournalClear();
  RefreshTransportPart();
  // Read after the refresh with no clock step between, so it is the tick the counters were drawn
  // from, even if the clock ran a little past the target.
  const int32_t playing = gTickCount.load();
  EXPECT_TRUE(shows(PositionTextOf(playing), SecondsTextOf(playing))) << playing;
  DrawTextJournalClear();
  RefreshTransportPart();
  EXPECT_TRUE(TextsDrawn().empty()) << "nothing changed, nothing is drawn";

  RunClockToTick(kBar3 + 500);
  Click(kTransportItemStop);
  SettleTransport();
  ASSERT_TRUE(TransportAtRest());
  DrawTextJournalClear();
  RefreshTransportPart();
  // At rest the place is taken from gSongPosition and no longer from the running tick count.
  const int32_t stopped = gSongPosition.tick;
  EXPECT_GE(stopped, kBar3 + 500);
  EXPECT_TRUE(shows(PositionTextOf(stopped), SecondsTextOf(stopped))) << stopped;

  AdvanceSeconds();
  Click(kTransportItemReturn);
  SettleTransport();
  DrawTextJournalClear();
  RefreshTransportPart();
  EXPECT_TRUE(shows("1:01:000", "00:00:00:")) << "back at the start";

  ShowWindow(window_, SW_HIDE);
  DrawTextJournalClear();
  RunClockToTick(kBar3);
  // The position is moved away from the start, so there would be something new to draw; an empty
  // journal then comes from the window being hidden.
  gSongPosition.tick = kBar3;
  RefreshTransportPart();
  EXPECT_TRUE(TextsDrawn().empty()) << "a hidden Transport is not drawn";
}
