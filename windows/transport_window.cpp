// The Transport window's clicks and buttons. A button only sets its bit of
// the request word; the service pass starts, stops and cues. What happens at
// once is what cannot wait for the pass: a stale state left by a stopped
// clock is reset, a cue is ended when play is pressed during it, recording
// punches in on the fly, and fast forward moves while its button is held.
#include "windows/transport_window.h"

#include <algorithm>
#include <iterator>

#include "commands/time_dialogs.h"
#include "core/arithmetic.h"
#include "core/small_utilities.h"
#include "core/ui_hooks.h"
#include "core/win32_helpers.h"
#include "editors/beat_indicator.h"
#include "midi/playback/edit_while_playing.h"
#include "midi/playback/metronome_click.h"
#include "midi/clock/midi_clock.h"
#include "midi/clock/midi_packet.h"
#include "midi/playback/play_procedures.h"
#include "midi/playback/play_views_hooks.h"
#include "midi/playback/playback.h"
#include "midi/playback/section_activation.h"
#include "midi/playback/song_position.h"
#include "midi/sync/sync_input.h"
#include "midi/clock/tick_scheduler.h"
#include "midi/playback/transport.h"
#include "midi/clock/transport_state.h"
#include "model/audio_hooks.h"
#include "model/audiofiles_hooks.h"
#include "model/conductor_bars.h"
#include "model/current_state.h"
#include "model/locators.h"
#include "model/midi_bytes.h"
#include "model/section.h"
#include "model/section_stack.h"
#include "model/windows_hooks.h"
#include "platform/draw/rect.h"
#include "platform/resources.h"
#include "platform/time.h"
#include "platform/win/manager/activation.h"
#include "platform/win/manager/menu.h"
#include "platform/win/manager/paint.h"
#include "platform/win/manager/window.h"
#include "ui/drawing_ports.h"
#include "ui/numeric_entry.h"
#include "ui/record_dialogs.h"
#include "ui/toolkit/key_map.h"
#include "ui/toolkit/menu_helpers.h"
#include "windows/counter_entry.h"
#include "ui/toolkit/modal_loops.h"
#include "ui/toolkit/scratch_drawing.h"
#include "ui/toolkit/screen_helpers.h"
#include "ui/window_layout_hooks.h"
#include "windows/transport_layout.h"
#include "ui/window_records.h"
#include "windows/metronome_dialog.h"
#include "windows/record_play_setup_dialog.h"
#include "windows/standin_transport_calls.h"
#include "windows/transport_painting.h"
#include "windows/transport_size.h"
#include "windows/transport_tempo.h"

namespace {

constexpr int16_t kHelpTagStrings = 188;
// "TransportStrs" entries of the sync modes the popup offers, and of the
// count-off modes.
constexpr int16_t kInternalSyncEntry = 1, kClockSyncEntry = 2, kAudioSyncEntry = 7;
constexpr int16_t kFirstCountOffEntry = 16;
// A click on a modal dialog's owner: 5 x 16 ms.
constexpr int16_t kRefusedClickBeep = 5;
// Play options bit 4 leaves the record track unlocked when punching in.
constexpr uint8_t kPlayOptionNoRecordLock = 0x10;
// The door of the punch and metronome switches: its top-left lies this far
// into the switch.
constexpr int16_t kDoorDown = 13, kDoorRight = 28, kDoorSize = 8;
// Fast forward while playing with the MIDI clock: 400.0 BPM at twice the rate.
constexpr int32_t kFastForwardTempo = 4000;
constexpr int32_t kFastRate = 0x20000;
// While playing synced to audio the held rate is applied this often.
constexpr uint32_t kRateStepMs = 2;
constexpr int32_t kLatchedRateLimit = 0x20000;

struct HelpItem {
  int16_t item;
  int16_t tag;
};
// Help tag k of the first item that holds the point, in this order.
constexpr HelpItem kHelpItems[] = {
    {kTransportItemPlay, 0},           {kTransportItemStop, 1},
    {kTransportItemRecord, 2},         {kTransportItemReturn, 3},
    {kTransportItemCue, 4},            {kTransportItemFastForward, 5},
    {kTransportItemRecordLoop, 6},     {kTransportItemCueLoop, 7},
    {kTransportItemPunch, 8},          {kTransportItemMetronome, 9},
    {kTransportItemSyncPopup, 10},     {kTransportItemCountOffPopup, 11},
    {kTransportItemThruField, 12},     {kTransportItemPositionCounter, 13},
    {kTransportItemMeterDisplay, 14},  {kTransportItemTempoDoor, 15},
    {kTransportItemTempoDown, 16},     {kTransportItemTempoUp, 16},
    {kTransportItemTempoDisplay, 17},  {kTransportItemTempoSlider, 17},
    {kTransportItemSetCueMode, 18},    {kTransportItemTimeCounter, 21}};
constexpr int16_t kThruHelpTag = 12;
constexpr int16_t kCueRestoreHelpTag = 19, kCueSetHelpTag = 20;

uint32_t gLastSwitchClick[2] = {0, 0};

bool Contains(const Rect& r, Point p) { return TbPointInRect(p, &r); }

Rect Grown(Rect r, int16_t dh, int16_t dv) {
  TbRectInset(&r, int16_t(-dh), int16_t(-dv));
  return r;
}

bool OnItem(int16_t item, Point where) { return Contains(GetTransportItemRect(item), where); }

// The loop switches are small: a click counts 40 pixels to their right and
// 2 above and below.
Rect LoopSwitchHitRect(int32_t n) {
  Rect r = GetTransportItemRect(int16_t(n == kLoopSwitchRecord ? kTransportItemRecordLoop : kTransportItemCueLoop));
  r.top = int16_t(r.top - 2);
  r.bottom = int16_t(r.bottom + 2);
  r.right = int16_t(r.right + 40);
  return r;
}

Rect DoorOf(const Rect& switchRect) {
  const int16_t top = int16_t(switchRect.top + kDoorDown), left = int16_t(switchRect.left + kDoorRight);
  return Rect{top, left, int16_t(top + kDoorSize), int16_t(left + kDoorSize)};
}

// Press-tracks the rectangle: true when the button was released inside.
bool TrackPressIn(const Rect& r) {
  gScratchRect = r;
  return TrackMousePress(nullptr, [](intptr_t, bool) {}, 0);
}

bool OptionHeld() { return IsKeyDown(kKeyCodeOption); }

bool Playing() { return gPlaying != 0; }

// The popup under the item; the chosen command (1-based), 0 for none.
UINT RunTransportMenu(int16_t item, const int16_t* entries, int32_t count, int32_t checked) {
  const HMENU menu = CreatePopupMenu();
  for (int32_t i = 0; i < count; ++i) {
    Str255 text;
    TbStringListGet(text, kTransportStrings, entries[i]);
    const std::string name(reinterpret_cast<const char*>(text + 1), text[0]);
    AppendMenu(menu, MF_STRING | (i == checked ? MF_CHECKED : MF_UNCHECKED), uintptr_t(i + 1), name.c_str());
  }
  const Rect r = GetTransportItemRect(item);
  POINT screen{r.left, r.bottom};
  if (const HWND window = CurrentPortWindow()) ClientToScreen(window, &screen);
  const UINT chosen = TrackPopupMenuAt(menu, screen);
  DestroyMenu(menu);
  return chosen;
}

// The punch switch (0) or the metronome switch (1); the door (or Alt) opens
// the options, a plain click toggles, a double click opens them first.
void ClickOptionSwitch(int32_t which, bool onDoor) {
  if (onDoor || OptionHeld()) {
    if (which == 0) EditPunchTimes(); else RunMetronomeDialog();
    return;
  }
  if (IsDoubleClick(&gLastSwitchClick[which]) != 0) {
    if (which == 0) EditPunchTimes(); else RunMetronomeDialog();
  }
  if (which == 1) {
    gClickSettings.flags ^= kClickOn;
  } else if (TransportRequestHas(kTransportPunch) || gPunchOutTicks <= gPunchInTicks) {
    ClearTransportRequestBits(kTransportPunch);
  } else {
    SetTransportRequestBits(kTransportPunch);
  }
  UpdateTransportStatus();
  RedrawTransportItem(which == 0 ? kTransportItemPunch : kTransportItemMetronome);
}

// The song-position bar: the position follows the mouse while it is held.
void DragSongPosition() {
  const Rect bar = GetTransportItemRect(kTransportItemPositionBar);
  const int32_t width = bar.right - bar.left;
  const int32_t length = gCurrentSection != nullptr ? gCurrentSection->sectionLength : 0;
  if (width <= 0 || length < 2) return;
  int32_t lastX = -1;
  do {
    UpdateMousePosition();
    if (gMousePoint.h != lastX) {
      lastX = gMousePoint.h;
      const int32_t x = std::clamp<int32_t>(gMousePoint.h - bar.left, 0, width);
      const int32_t tick = std::min(MulDivRounded(length - 1, x, width) + 1, length - 1);
      gPlayViews.LocateViewsToTime(1, tick);
    }
  } while (IsMouseButtonStillDown());
  if (gTransportWindow != nullptr && gTransportWindow->window != 0) InvalidateRect(gTransportWindow->window, nullptr, false);
}

// A press on the bar:beat:clock or the time-code counter starts typing into
// the field under the point.
void ClickCounter(int16_t counter, Point where) {
  BeginTransportCounterEntry(counter, where);
}

// Punching in on the fly: the record track of the play section takes no
// edits while it records.
void LockRecordTrackInPlaySection(int32_t recordTrack) {
  if (gPlaySectionHandle == 0) return;
  PushCurrentSection();
  SetCurrentSection(gPlaySectionHandle);
  SelectTrackNumber(recordTrack);
  if (HasCurrentTrack()) LockCurrentTrackForEdit();
  PopCurrentSection();
  RefreshCurrentTrack();
}

void BringTransportToFront() {
  if (gTransportWindow == nullptr || gTransportWindow->window == 0) return;
  if (GetForegroundWindow() != gTransportWindow->window) BringWindowToTop(gTransportWindow->window);
}

// Items that a click reaches in front of the window's other parts.
bool ClickFrontItems(Point where) {
  if (OnItem(kTransportItemMeterDoor, where)) {
    if (TrackPressIn(GetTransportItemRect(kTransportItemMeterDoor))) RunTimeKeySignatureDialog();
    return true;
  }
  if (OnItem(kTransportItemMeterDisplay, where)) {
    if (OptionHeld()) {
      RunTimeKeySignatureDialog();
    } else {
      const Rect around{int16_t(where.v - 8), int16_t(where.h - 8), int16_t(where.v + 8), int16_t(where.h + 8)};
      RunTimeSignaturePresetPopup(&around);
    }
    return true;
  }
  for (int16_t b = 0; b < kTransportButtons; ++b) {
    if (!OnItem(b, where)) continue;
    PressTransportButton(b, kPressHeld);
    if (IsMouseButtonStillDown()) RunPlayProcedure(true);
    return true;
  }
  const int16_t switches[2] = {kTransportItemPunch, kTransportItemMetronome};
  for (int32_t which = 0; which < 2; ++which) {
    const Rect r = GetTransportItemRect(switches[which]);
    const bool onDoor = Contains(DoorOf(r), where);
    if (onDoor || Contains(r, where)) {
      ClickOptionSwitch(which, onDoor);
      return true;
    }
  }
  if (OnItem(kTransportItemSyncPopup, where)) {
    RunTransportSyncPopup();
    return true;
  }
  if (OnItem(kTransportItemCountOffPopup, where)) {
    RunCountOffPopup();
    return true;
  }
  for (int32_t n = 0; n < 2; ++n) {
    if (Contains(LoopSwitchHitRect(n), where)) {
      ToggleTransportLoopSwitch(n);
      return true;
    }
  }
  for (int32_t cue = 0; cue < kLocatorMemories; ++cue) {
    const Rect r = Grown(GetTransportItemRect(int16_t(kTransportItemCueButton + cue)), 1, 1);
    if (!Contains(r, where)) continue;
    if (TrackPressIn(r)) SetOrRestoreCue(cue);
    return true;
  }
  if (OnItem(kTransportItemSetCueMode, where)) {
    ToggleSetCueMode();
    return true;
  }
  return false;
}

bool ClickTempoItems(Point where) {
  if (OnItem(kTransportItemTempoSlider, where)) {
    DragTempoSlider(where);
    return true;
  }
  if (OnItem(kTransportItemTempoDown, where) || OnItem(kTransportItemTempoUp, where)) {
    HandleTempoArrows(where);
    return true;
  }
  if (OnItem(kTransportItemTempoDoor, where)) {
    RunTempoDialog();
    return true;
  }
  if (OnItem(kTransportItemTempoDisplay, where)) {
    ClickTempoDisplay(where);
    return true;
  }
  if (OnItem(kTransportItemTempoReadout, where)) {
    ClickTempoReadout(where);
    return true;
  }
  return false;
}

// Fast forward while playing synced to audio or a movie: the rate follows
// the modifiers while the button is held.
void FastForwardRate(int32_t held) {
  const int32_t stored = gPlaybackRate.load();
  if (held != kPressLatched) ClearTransportRequestBits(kTransportFixedTempo);
  int32_t rate = stored;
  uint32_t next = TimeMilliseconds();
  do {
    if (IsKeyDown(kKeyCodeShift)) {
      rate = 0;
    } else {
      rate = stored * 2;
      if (IsKeyDown(kKeyCodeCommand)) rate = stored / 4;
      if (OptionHeld()) rate *= 2;
    }
    if (int32_t(TimeMilliseconds() - next) >= 0) {
      SetPlaybackRate(rate);
      next = TimeMilliseconds() + kRateStepMs;
    }
  } while (IsMouseButtonStillDown());
  const bool keep = held == kPressLatched && rate <= kLatchedRateLimit && rate != kNormalPlaybackRate;
  if (keep) {
    SetPlaybackRate(rate);
  } else if (held == kPressLatched) {
    ResetPlaybackRate();
  } else {
    SetPlaybackRate(stored);
  }
}

// Fast forward while playing on the MIDI clock: 400.0 BPM at twice the rate
// while held.
void FastForwardTempo(int32_t held) {
  const bool audio = gAudioEngine.AudioEngineMode() >= 0;
  if (audio) {
    for (int32_t i = 0; i < 10; ++i) PumpMessages(kPumpEverything);
  }
  if (gPlaybackRate.load() == kNormalPlaybackRate) {
    SetTransportRequestBits(kTransportFixedTempo);
    SetPlaybackRate(kFastRate);
    SetTickLengthForTempo(kFastForwardTempo);
    do {
      RunPlayProcedure(true);
    } while (IsMouseButtonStillDown());
    if (held != kPressLatched) ResetPlaybackRate();
  }
  gTicksBehind.store(0);
  UpdateTransportStatus();
  if (audio) gAudioEngine.ResyncSourceStreams(gTickCount.load());
}

}  // namespace


int32_t ClickTransportWindow(Point where) {
  HandleTransportClick(where);
  return 1;
}

void HandleTransportClick(Point where) {
  if (gModalActive != 0) {
    PlayBeep(kRefusedClickBeep);
    return;
  }
  CommitNumericEntry();
  SetPortToTransport();
  gMousePoint = where;
  if (ClickFrontItems(where) || ClickTempoItems(where)) return;
  BringTransportToFront();
  if (Contains(GetTransportThruRect(), where)) {
    RunThruPopup();
  } else if (OnItem(kTransportItemPositionCounter, where)) {
    ClickCounter(0, where);
  } else if (OnItem(kTransportItemTimeCounter, where)) {
    ClickCounter(1, where);
  } else if (Contains(Grown(GetTransportItemRect(kTransportItemPositionBar), 4, 10), where)) {
    DragSongPosition();
  }
}

void PressTransportButton(int32_t button, int32_t held) {
  if (button < 0 || button >= kTransportButtons) return;
  ResetBeatIndicator();
  UpdateTransportStatus();
  const uint32_t old = gTransportRequest.load() & 0xFF;
  SetTransportRequestBits(1u << button);
  if (IsMidiClockStopped() && old != 0) {
    ResetTransportState();
    RestartClockIfIdle();
  }
  if (button == kTransportButtonFastForward) {
    FastForward(held);
    return;
  }
  gAudioFilesHooks.StopJukeboxAndRefresh();
  // Cueing alone: a second Cue starts the cue again.
  if (button == kTransportButtonCue && old == kTransportCue) gTransportState = 0;
  if (button == kTransportButtonPlay) {
    if (TransportRequestHas(kTransportFixedTempo)) ResetPlaybackRate();
    const bool timeCodeExpected = (gEngineFlags.load() & kEngineFlagFollowsTimeCode) != 0;
    if (gAudioEngine.AudioEngineMode() < 0 && timeCodeExpected && gMachineControl.load() == 0) gExternalSync.store(0);
    if ((old & kTransportCue) != 0) {
      if (gCurrentSectionHandle == gPlaySectionHandle) UpdatePlayEndAndPosition();
      ClearTransportRequestBits(kTransportCue);
      gTransportState &= uint8_t(~kTransportCue);
      UpdateTransportStatus();
      if (gSyncMode.load() == kSyncClock) {
        // Play then waits for the external clock to continue.
        ClearTransportRequestBits(kTransportPlay);
        MidiPacket resume{kPacketFromProgram, kMidiPacketHeaderSize + 1, 0, {kContinueByte}};
        MidiClockSyncInput(&resume);
      }
    }
  }
  gRelocateResumes = gPlaying;
  if (!Playing() || button == kTransportButtonPlay) return;
  if (button == kTransportButtonRecord && TransportRequestHas(kTransportPlay)) {
    gPunchInTicks = gTickCount.load();
    const int32_t recordTrack = gCurrentSection != nullptr ? uint8_t(gCurrentSection->recordTrack) : 255;
    if ((gSyncFlags.load() & kPlayOptionNoRecordLock) == 0 && recordTrack <= kHighestRecordTrack)
      LockRecordTrackInPlaySection(recordTrack);
  } else if ((old & kTransportRecordStart) != 0) {
    ClearTransportRequestBits(kTransportRecordStart);
    ResetTransportState();
    UpdateTransportStatus();
  }
}

void FastForward(int32_t held) {
  const bool clockPlays = gClockSource == kClockSourceMultimediaTimer && IsMidiClockPlaying();
  const int32_t mode = gSyncMode.load();
  if (!clockPlays || !Playing()) {
    StepForwardByBars();
  } else if (mode == kSyncQuickTime || mode == kSyncAudio) {
    FastForwardRate(held);
  } else {
    FastForwardTempo(held);
  }
  if (TransportRequestHas(kTransportFixedTempo)) {
    gTransportState |= uint8_t(kTransportFixedTempo);
  } else {
    gTransportState &= uint8_t(~kTransportFixedTempo);
  }
}

void StepForwardByBars() {
  SetTransportRequestBits(kTransportFixedTempo);
  UpdateTransportStatus();
  const int32_t end = gCurrentSection != nullptr ? gCurrentSection->sectionLength : 1;
  uint32_t delay = kFastForwardFirstDelay;
  bool held = true;
  while (held) {
    const int32_t tick = gSongPosition.tick;
    const int32_t next = std::min(BarToTicks(TicksToBarFloor(tick) + 1), end);
    if (next > tick) LocateSongPosition(next);
    const uint32_t due = TbTicks() + delay;
    do {
      held = IsMouseButtonStillDown();
    } while (held && int32_t(TbTicks() - due) < 0);
    delay = delay > kFastForwardStepShrink ? delay - kFastForwardStepShrink : 0;
  }
  ClearTransportRequestBits(kTransportFixedTempo);
  UpdateTransportStatus();
  gPlayViews.LocateViewsToTime(1, gSongPosition.tick);
}

void ToggleTransportLoopSwitch(int32_t n) {
  if (n != kLoopSwitchRecord && n != kLoopSwitchCue) return;
  const uint8_t bit = n == kLoopSwitchRecord ? kEngineLoopRecording : kEngineCueCycling;
  gEngineEvents.fetch_xor(bit);
  // Loop recording needs its window.
  if (gRecordLoopWindow == nullptr) gEngineEvents.fetch_and(uint8_t(~kEngineLoopRecording));
  RedrawTransportItem(n == kLoopSwitchRecord ? kTransportItemRecordLoop : kTransportItemCueLoop);
  UpdateTransportStatus();
  UpdateCycleFlag();
}

void SetOrRestoreCue(int32_t cue) {
  StoreOrRecallLocator(cue, (gLocatorMask & kLocatorRecallMark) != 0);
  RedrawTransportLocators(0x1F);
}

void ToggleSetCueMode() {
  gLocatorMask ^= kLocatorRecallMark;
  RedrawTransportLocators(0x1F);
}

void RunTransportSyncPopup() {
  static const int16_t kEntries[] = {kInternalSyncEntry, kClockSyncEntry, kAudioSyncEntry};
  static const int32_t kModes[] = {0, 1, 6};
  const int32_t mode = gSyncMode.load();
  // A mode the popup does not offer (time code, say) ticks no item.
  const int32_t* shown = std::find(std::begin(kModes), std::end(kModes), mode);
  const int32_t checked = shown == std::end(kModes) ? -1 : int32_t(shown - std::begin(kModes));
  const UINT chosen = RunTransportMenu(kTransportItemSyncPopup, kEntries, 3, checked);
  if (chosen == 0) return;
  const int32_t next = kModes[chosen - 1];
  if (next == mode) return;
  if (Playing()) ResetTransportState();
  // The sync field follows the mode: SetSyncMode redraws it.
  SetSyncMode(next);
  UpdateTransportStatus();
}

void RunCountOffPopup() {
  if (OptionHeld() || IsKeyDown(kKeyCodeShift)) {
    RunRecordPlaySetupDialog();
    return;
  }
  static const int16_t kEntries[] = {kFirstCountOffEntry, kFirstCountOffEntry + 1, kFirstCountOffEntry + 2};
  const UINT chosen = RunTransportMenu(kTransportItemCountOffPopup, kEntries, kCountOffModes, gCountOffMode & kCountOffMask);
  if (chosen == 0) return;
  gCountOffMode = uint8_t((gCountOffMode & ~kCountOffMask) | uint8_t(chosen - 1));
  RedrawTransportItem(kTransportItemCountOffPopup);
}

bool HelpTagForTransport(Point where, Str255 title, Str255 text) {
  title[0] = 0;
  text[0] = 0;
  int16_t tag = -1;
  for (const HelpItem& entry : kHelpItems) {
    if (!OnItem(entry.item, where)) continue;
    tag = entry.tag;
    break;
  }
  for (int32_t cue = 0; tag < 0 && cue < kLocatorMemories; ++cue) {
    if (OnItem(int16_t(kTransportItemCueButton + cue), where))
      tag = (gLocatorMask & kLocatorRecallMark) != 0 ? kCueSetHelpTag : kCueRestoreHelpTag;
  }
  if (tag < 0) return false;
  TbStringListGet(title, kHelpTagStrings, int16_t(2 * tag + 1));
  if (tag == kThruHelpTag) {
    AppendPString(title, reinterpret_cast<ConstStringPtr>("\x01:"));
    return true;
  }
  TbStringListGet(text, kHelpTagStrings, int16_t(2 * tag + 2));
  return true;
}
