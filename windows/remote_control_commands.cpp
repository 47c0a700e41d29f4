// Remote-control commands on the user-interface thread. A command whose
// target does not exist (no track, output or Keyboard window) does nothing.
#include "windows/remote_control_commands.h"

#include <algorithm>
#include <vector>

#include "editors/editor_rows.h"
#include "editors/locate_views.h"
#include "editors/step_entry.h"
#include "editors/step_entry_values.h"
#include "editors/track_toggles.h"
#include "generators/arpeggiator_panel.h"
#include "core/arithmetic.h"
#include "core/ui_hooks.h"
#include "midi/arpeggiator/arpeggiator_engine.h"
#include "midi/clock/transport_state.h"
#include "midi/input/input_ring.h"
#include "midi/input/remote_control_entry.h"
#include "midi/recording/recording.h"
#include "model/conductor_state.h"
#include "model/current_state.h"
#include "model/device_types.h"
#include "model/editors_hooks.h"
#include "model/generators_hooks.h"
#include "model/outputs_table_records.h"
#include "model/section.h"
#include "model/section_flags.h"
#include "model/tempo_table.h"
#include "model/undo_exchange.h"
#include "platform/bytes.h"
#include "platform/time.h"
#include "platform/win/manager/activation.h"
#include "platform/win/manager/message.h"
#include "platform/win/manager/win_messages.h"
#include "windows/main_windows.h"
#include "windows/mixer_values.h"
#include "windows/mixer_window_layout.h"
#include "windows/remote_control_displays.h"
#include "windows/remote_control_matching.h"
#include "windows/remote_control_window.h"
#include "windows/sections_window.h"
#include "windows/transport_tempo.h"
#include "windows/transport_window.h"
#include "windows/window_keys.h"

namespace {

// Slot 0 of an output: the one its port and channel are taken from.
constexpr uint8_t kFirstOutputSlot = 0x01;

constexpr int32_t kSwitchMiddle = 64;
constexpr int32_t kTrackCount = 32;
constexpr int32_t kTempoScale = 10;
constexpr int32_t kValueTop = 127;
constexpr uint32_t kArgumentByteMask = 0xFF;
// The arpeggiators' pages 0-31 and numbers 0-7 (8 and up: every one of
// the accompaniment); the panel's own limits are its header's.
constexpr int32_t kArpPages = kArpPageCount;
// Set Section reaches the first sections only.
constexpr int32_t kRemoteSections = 8;

// The jog's dead zone, the offsets past which it moves by whole bars, and
// the scale of the offsets between.
constexpr int32_t kJogDeadZone = 3;
constexpr int32_t kJogOneBar = 62;
constexpr int32_t kJogScale = 8192;
// Platform ticks between the steps of a jog that keeps going.
constexpr uint32_t kJogFirstInterval = 4;

// The entry a record came from, or null when its list changed meanwhile.
const uint8_t* RecordEntry(const InputEvent& record) {
  const int32_t list = record.reserved[kCommandListAt];
  if (list < 0 || list >= kRemoteListCount) return nullptr;
  const size_t index = LoadField<uint16_t>(record.reserved, kCommandEntryAt);
  const std::vector<uint8_t>& entries = GetRemoteList(list);
  if ((index + 1) * kRemoteEntrySize > entries.size()) return nullptr;
  return entries.data() + index * kRemoteEntrySize;
}

uint8_t EntryFlags(const uint8_t* entry) { return entry != nullptr ? entry[kRemoteFlagsAt] : 0; }
int32_t EntryNumber(const uint8_t* entry) { return entry != nullptr ? RemoteArgumentNumber(entry) : 0; }

// The switch rule: with the map flag a value above the middle switches on,
// below it off and the middle changes nothing; without it every message
// toggles. Whether the switch is to flip.
bool SwitchFlips(const uint8_t* entry, int32_t v, bool on) {
  if ((EntryFlags(entry) & kRemoteMapToOutput) == 0) return true;
  if (v == kSwitchMiddle) return false;
  return (v > kSwitchMiddle) != on;
}

void SwitchCurrentTrack(uint16_t command, const uint8_t* entry, int32_t v) {
  if (!HasCurrentTrack()) return;
  switch (command) {
    case kRcMute:
      if (SwitchFlips(entry, v, (gCurrentTrack->playFlags & kTrackMute) != 0)) ToggleTrackMute();
      break;
    case kRcSolo:
      if (SwitchFlips(entry, v, (gCurrentTrack->playFlags & kTrackSolo) != 0)) ToggleTrackSolo(false);
      break;
    case kRcArm:
      if (SwitchFlips(entry, v, (gCurrentTrack->stateFlags & kTrackStateArmed) != 0)) ToggleTrackRecordArm(false, true);
      break;
    default: break;
  }
}

// The output record index of a track's strip, or -1.
int32_t TrackStrip(const Track* track) {
  const OutputChannel* output = track != nullptr ? TrackTableOutput(track) : nullptr;
  return output != nullptr && gOutputs != nullptr ? int32_t(output - gOutputs) : -1;
}

// The strip a fader command moves, or -1.
int32_t FaderStrip(uint16_t command, const uint8_t* entry) {
  if (command == kRcMasterVolume) return OutputRecordCount() - 1;
  if (command == kRcOutputVolume || command == kRcOutputPan || command == kRcOutputVolumeStep ||
      command == kRcOutputPanStep)
    return std::min(EntryNumber(entry), gMainOutputCount - 1);
  const int32_t type = EntryNumber(entry);
  if (type == kRemoteFaderMaster) return OutputRecordCount() - 1;
  return TrackStrip(GetTrackByIndex(GetCurrentTrackIndex() + type));
}

void MoveFader(uint16_t command, const uint8_t* entry, int32_t v) {
  const int32_t strip = FaderStrip(command, entry);
  if (strip < 0 || GetOutputRecord(strip) == nullptr) return;
  const bool step = IsRelativeRemoteCommand(command);
  const int32_t value = step ? int8_t(v) : v;
  const bool pan = command == kRcOutputPan || command == kRcOutputPanStep || command == kRcTrackPan ||
                   command == kRcTrackPanStep || command == kRcPan;
  const int32_t saved = gCurrentOutputIndex;
  gCurrentOutputIndex = strip;
  // An output playing through a MIDI port hears its channel's volume and
  // pan, whatever page of sends the mixer shows: its fader commands move
  // those, and the port gets them as its controllers.
  const OutputChannel* output = GetOutputRecord(strip);
  const bool outputCommand = command == kRcOutputVolume || command == kRcOutputPan ||
                             command == kRcOutputVolumeStep || command == kRcOutputPanStep;
  const bool throughPort = outputCommand && (output->slotMask & kFirstOutputSlot) != 0 &&
                           output->slotType[0] == kDeviceTypeMidiPort;
  const int32_t shownPage = gMixerPage;
  if (throughPort) gMixerPage = 0;
  if (pan) {
    const uint8_t* now = GetStripPanAddress(true);
    if (now != nullptr) ChangeStripPan(std::clamp(step ? *now + value : value, 0, kMixerTopValue), 0, true, true, false);
  } else {
    const int32_t now = GetStripLevel(true);
    ChangeStripLevel(std::clamp(step ? now + value : value, 0, kMixerTopValue), false);
  }
  if (throughPort && shownPage != 0) {
    gMixerPage = shownPage;
    DrawMixerStripAt(strip);
  }
  gCurrentOutputIndex = saved;
}

void SelectTrack(int32_t number) {
  if (GetTrackByNumber(number) == nullptr) return;
  SelectTrackNumberAndRefresh(number, 1);
}

void ArpeggiatorCommand(uint16_t command, const uint8_t* entry, int32_t v) {
  if (command == kRcArpOnOff) {
    const bool on = gInputStreamsActive.load() != 0;
    SetRealTimeArpeggiatorOn((EntryFlags(entry) & kRemoteToggles) != 0 ? uint8_t(!on) : uint8_t(v != 0));
    return;
  }
  if (command == kRcArpPattern) {
    const int32_t page = v - 1;
    if (page < 0 || page >= kArpPages) return;
    const int32_t arp = EntryNumber(entry);
    SwitchPatternPage(std::min(arp, kArpeggiatorCount - 1), page, arp >= kArpeggiatorCount);
    return;
  }
  if (!gGenerators.KeyboardWindowExists()) return;
  switch (command) {
    case kRcArpMethod:
      if (v >= 0 && v <= kLastArpMethod) SetPatternMethod(v);
      break;
    case kRcArpSync:
      if (v >= 0 && v <= kLastStepLengthIndex) SetStepLengthIndex(v);
      break;
    case kRcArpSteps:
      if (v >= 1 && v <= kMostArpSteps) SetPatternSteps(v);
      break;
    case kRcArpShuffle: ShuffleCurrentPage(); break;
    case kRcArpSelect:
      if (v >= 0 && v < kArpeggiatorCount) SelectArpeggiator(v);
      break;
    default: break;
  }
}

// The graphic editor's step entry: a note value chosen alone (its
// modifiers kept), a modifier toggled, a rest, the last step taken back.
void StepEntryCommand(uint16_t command) {
  if (command >= kRcWholeNote && command <= kRcThirtySecondNote) {
    SetNoteValueButton(command - kRcWholeNote, false);
  } else if (command == kRcTriplet) {
    ToggleDurationModifier(kNoteValueTriplet, false);
  } else if (command == kRcDot) {
    ToggleDurationModifier(kNoteValueDot, false);
  } else if (command == kRcRest) {
    InsertStepRest();
  } else if (command == kRcUndoStepEntry) {
    StepEntryBackspace();
  }
  gEditors.InvalidateGraphicEditor();
}

void TransportCommand(uint16_t command) {
  switch (command) {
    case kRcPlay:
      ClearTransportRequestBits(kTransportCue);
      SetTransportRequestBits(kTransportPlay);
      break;
    // The request bits by their values: a stop is never a record.
    case kRcStop: SetTransportRequestBits(kTransportStop); break;
    case kRcCue: SetTransportRequestBits(kTransportCue); break;
    case kRcReturn: SetTransportRequestBits(kTransportRelocate); break;
    case kRcPlayAndStop: SetTransportRequestBits(gPlaying != 0 ? kTransportStop : kTransportPlay); break;
    case kRcHome: LocateViewsToTime(1, 0); break;
    case kRcEnd:
      if (gCurrentSection != nullptr) LocateViewsToTime(std::max(1, gCurrentSection->sectionLength - 1), 0);
      break;
    case kRcCueEnable: ToggleTransportLoopSwitch(kLoopSwitchCue); break;
    case kRcFastForward: FastForward(0); break;
    // The punch switch, and the punch range's ends set to the position.
    case kRcPunchIn: SetPunchTimes(gPunchInTicks, gPunchOutTicks, !IsPunchOn()); break;
    case kRcSetPunchIn: SetPunchTimes(gSongPosition.tick, gPunchOutTicks, IsPunchOn()); break;
    case kRcSetPunchOut: SetPunchTimes(gPunchInTicks, gSongPosition.tick, IsPunchOn()); break;
    case kRcPrevMarker: LocateToMarker(true); break;
    case kRcNextMarker: LocateToMarker(false); break;
    default: break;
  }
}

int32_t ClocksPerBarNow() {
  if (gCurrentSection == nullptr) return 0;
  ConductorState state{};
  GetConductorStateAt(gSongPosition.tick, gCurrentSection, &state);
  return state.clocksPerBar;
}

// A controller jog (a shuttle knob held off its middle) keeps moving and
// speeds up; a wheel's turn moves once by what it adds.
void QueueJog(uint16_t command, int32_t v) {
  const int32_t amount = RemoteJogAmount(v - kSwitchMiddle, ClocksPerBarNow());
  if (command == kRcControllerJog) {
    gRemoteJog = RemoteJog{amount, true, TbTicks(), kJogFirstInterval};
  } else {
    gRemoteJog.amount = gRemoteJog.accelerating ? amount : gRemoteJog.amount + amount;
    gRemoteJog.accelerating = false;
    gRemoteJog.due = TbTicks();
  }
}

// A key-down's lParam: one repeat, the scan code in bits 16-23, the Alt
// context in bit 29.
constexpr uint32_t kKeyRepeatOnce = 1;
constexpr int32_t kKeyScanShift = 16;
constexpr uint32_t kKeyAltContext = 1u << 29;
constexpr int32_t kArgumentScanShift = 8;
bool gSendingKeystroke = false;

// The shortcuts a keystroke with the Ctrl key flag meets: the Ctrl ones,
// as if Ctrl were not needed. 0 when there are none.
HACCEL CtrlShortcutsWithoutCtrl(HACCEL table) {
  std::vector<ACCEL> entries(size_t(std::max(CopyAcceleratorTable(table, nullptr, 0), 0)));
  entries.resize(size_t(CopyAcceleratorTable(table, entries.data(), int32_t(entries.size()))));
  std::vector<ACCEL> ctrl;
  for (ACCEL entry : entries) {
    if ((entry.fVirt & FCONTROL) == 0) continue;
    entry.fVirt = uint8_t(entry.fVirt & ~FCONTROL);
    ctrl.push_back(entry);
  }
  return ctrl.empty() ? 0 : CreateAcceleratorTable(ctrl.data(), int32_t(ctrl.size()));
}

}  // namespace

void SendRemoteKeystroke(const uint8_t* entry) {
  if (entry == nullptr || gSendingKeystroke) return;
  gSendingKeystroke = true;
  const uint32_t argument = uint32_t(RemoteField32(entry, kRemoteArgumentAt));
  const uint8_t flags = entry[kRemoteKeyFlagsAt];
  const bool alt = (flags & kRemoteKeyAlt) != 0;
  MSG key{};
  key.message = alt ? WM_SYSKEYDOWN : WM_KEYDOWN;
  key.wParam = argument & kArgumentByteMask;
  key.lParam = LPARAM(kKeyRepeatOnce | ((argument >> kArgumentScanShift) & kArgumentByteMask) << kKeyScanShift |
                      (alt ? kKeyAltContext : 0));
  const HWND frame = gProgram.GetFrameWindow();
  const HWND focus = GetFocus() != 0 ? GetFocus() : frame;
  key.hwnd = focus;
  const HACCEL main = gProgram.GetMainAccelerators();
  const bool ctrl = (flags & kRemoteKeyCtrl) != 0;
  const HACCEL shortcuts = ctrl ? CtrlShortcutsWithoutCtrl(main) : main;
  const bool taken = shortcuts != 0 && frame != 0 && TranslateAccelerator(frame, shortcuts, &key);
  if (ctrl && shortcuts != 0) DestroyAcceleratorTable(shortcuts);
  if (!taken && focus != 0) PostMessage(focus, key.message, key.wParam, key.lParam);
  gSendingKeystroke = false;
}

RemoteJog gRemoteJog = {};

int32_t RemoteJogAmount(int32_t offset, int32_t clocksPerBar) {
  const int32_t size = offset < 0 ? -offset : offset;
  const int32_t sign = offset < 0 ? -1 : 1;
  if (size <= kJogDeadZone) return 0;
  if (size < kJogOneBar) return sign * MulDivRounded(clocksPerBar, size * size, kJogScale);
  return sign * (size == kJogOneBar ? clocksPerBar : 2 * clocksPerBar);
}

namespace {

void StepRemoteJog() {
  if (gRemoteJog.amount == 0 || gPlaying != 0 || gCurrentSection == nullptr) return;
  const uint32_t now = TbTicks();
  if (int32_t(now - gRemoteJog.due) < 0) return;
  const int32_t end = gCurrentSection->sectionLength;
  int32_t tick = gSongPosition.tick + gRemoteJog.amount;
  const bool stops = tick >= end || tick <= 1 || !gRemoteJog.accelerating;
  tick = std::clamp(tick, 1, std::max(1, end));
  LocateViewsToTime(tick, 0);
  if (stops) {
    gRemoteJog = {};
    return;
  }
  gRemoteJog.due = now + gRemoteJog.interval;
  gRemoteJog.interval = std::max(1u, gRemoteJog.interval / 2);
}

}  // namespace

void RemoteDisplayAndFeedback() {
  StepRemoteJog();
  RefreshRemoteDisplays();
}

int32_t RemoteTempo(int32_t v, int32_t base) {
  const int32_t t = int16_t((kRemoteTempoBase - base) * v * kTempoScale / kValueTop + v);
  return std::clamp(t, kMinTempo, kMaxTempo);
}

void ExecuteRemoteCommand(const InputEvent& record) {
  if (record.data1 == kRemoteLearnDone) {
    AddLearnedRemoteEntry(record);
    return;
  }
  const uint16_t command = record.data1;
  const int32_t v = record.data2;
  const uint8_t* entry = RecordEntry(record);
  const int32_t savedTrack = GetCurrentTrackIndex();
  switch (command) {
    case kRcPlay:
    case kRcStop:
    case kRcPlayAndStop:
    case kRcCue:
    case kRcReturn:
    case kRcHome:
    case kRcEnd:
    case kRcCueEnable:
    case kRcFastForward:
    case kRcPunchIn:
    case kRcSetPunchIn:
    case kRcSetPunchOut:
    case kRcPrevMarker:
    case kRcNextMarker: TransportCommand(command); break;
    case kRcWholeNote:
    case kRcWholeNote + 1:
    case kRcWholeNote + 2:
    case kRcWholeNote + 3:
    case kRcWholeNote + 4:
    case kRcThirtySecondNote:
    case kRcTriplet:
    case kRcDot:
    case kRcRest:
    case kRcUndoStepEntry: StepEntryCommand(command); break;
    case kRcTempo: {
      const int32_t base = int32_t(uint32_t(entry != nullptr ? RemoteField32(entry, kRemoteArgumentAt) : 0) &
                                   kArgumentByteMask);
      SetTempoFromValue(RemoteTempo(v, base), false);
      break;
    }
    case kRcOutputVolume:
    case kRcOutputPan:
    case kRcOutputVolumeStep:
    case kRcOutputPanStep:
    case kRcTrackVolume:
    case kRcTrackPan:
    case kRcTrackVolumeStep:
    case kRcTrackPanStep:
    case kRcVolume:
    case kRcPan:
    case kRcMasterVolume: MoveFader(command, entry, v); break;
    case kRcMute:
    case kRcSolo:
    case kRcArm: SwitchCurrentTrack(command, entry, v); break;
    case kRcMuteTrack:
    case kRcSoloTrack:
    case kRcArmTrack: {
      const Track* track = GetTrackByNumber(EntryNumber(entry));
      if (track == nullptr) break;
      for (int32_t i = 0; i < gCurrentSection->trackCount; ++i)
        if (GetTrackByIndex(i) == track) SetCurrentTrackIndex(i);
      SwitchCurrentTrack(uint16_t(command - kRcMuteTrack + kRcMute), entry, v);
      SetCurrentTrackIndex(savedTrack);
      break;
    }
    // Switches of the remote control itself, changed where they matched:
    // the window shows them.
    case kRemoteShiftOn:
    case kRemoteShiftOff:
    case kRemoteToggleOption: RedrawRemoteControlWindow(); break;
    case kRemoteSetMode:
      if (EntryNumber(entry) == 0) RedrawRemoteControlWindow();
      break;
    case kRcControllerJog:
    case kRcWheelJog: QueueJog(command, v); break;
    // The Edit menu's Undo and Redo, when there is a step to take.
    case kRcUndo:
      if (CanUndo()) UndoLastStep();
      gEditors.RedrawTrackViews(true);
      break;
    case kRcRedo:
      if (CanRedo()) RedoNextStep();
      gEditors.RedrawTrackViews(true);
      break;
    case kRcSetSection: {
      // Only a section that exists: a click on an empty row would make one.
      const int32_t section = EntryNumber(entry);
      if (section >= kRemoteSections || section >= SectionSlotCount() || gSectionHandles[section] == 0) break;
      SectionRowClick(section, false, 0);
      RevealCurrentSection();
      break;
    }
    case kRcSelectTrack: SelectTrack(v); break;
    case kRcSelectTrackStep: {
      int32_t number = gCurrentTrackNumber + int8_t(v);
      if (number < 0) number = kTrackCount - 1;
      if (number >= kTrackCount) number = 0;
      SelectTrack(number);
      break;
    }
    case kRemoteKeystroke: SendRemoteKeystroke(entry); break;
    case kRcArpOnOff:
    case kRcArpMethod:
    case kRcArpSync:
    case kRcArpSteps:
    case kRcArpShuffle:
    case kRcArpPattern:
    case kRcArpSelect: ArpeggiatorCommand(command, entry, v); break;
    default: break;
  }
}

void RunRemoteCommands() {
  InputEvent record = {};
  while (TakeRemoteCommandRecord(&record)) ExecuteRemoteCommand(record);
}
