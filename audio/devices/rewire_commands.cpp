// The "Rewire" menu's commands and ReWire's share of the service pass: the
// library's idle call and the device's reposition carried out while the song
// is stopped.
#include <cstring>

#include "audio/audio_commands.h"
#include "audio/audio_idle.h"
#include "audio/devices/rewire_mixer.h"
#include "audio/graph/synth_port_engine.h"
#include "audio/render/render_job.h"
#include "audio/rewire_interface.h"
#include "core/arithmetic.h"
#include "core/pascal_strings.h"
#include "docs/preferences_resources.h"
#include "core/ui_hooks.h"
#include "midi/clock/transport_state.h"
#include "midi/playback/song_position.h"
#include "midi/playback/transport.h"
#include "midi/ports/output_names.h"
#include "model/current_state.h"
#include "model/device_types.h"
#include "model/editors_hooks.h"
#include "model/fader_law.h"
#include "model/locators.h"
#include "model/output_channel.h"
#include "model/outputs_table_records.h"
#include "model/resolution.h"
#include "model/section.h"
#include "model/track_end.h"
#include "model/windows_hooks.h"
#include "plugins/plugin_insert.h"

namespace {

// The strip starts at full level.
constexpr int32_t kReWireStripLevel = 127;

// The menu's items by their 1-based number; the devices follow the separator.
constexpr int16_t kReWireApplyOn = 0, kReWireToggleOn = 1, kReWireToggleTransports = 2, kReWireToggleAllChannels = 3,
                  kReWireFirstDeviceItem = 6;

void ShowReWireResult(int32_t result) {
  if (result != kReWireOk) gReWireInterface.ShowErrorAlert(ReWireErrorToMessage(result));
}

void ApplyReWireOn() {
  if ((gReWireOptions & kReWireOptionOn) != 0) {
    if (gReWireDevice < 0) ShowReWireResult(SelectReWireDevice(gReWireMixer.savedDevice));
  } else if (gReWireDevice >= 0) {
    gReWireDevice = -1;
    gReWireDeviceHandle = nullptr;
    gReWireOptions &= uint8_t(~kReWireOptionTransports);
    for (std::atomic<uint8_t>& audible : gReWireMixer.audible) audible = 0;
  }
}

void QuitReWireAndPanels() {
  int16_t message = 0;
  if (QuitReWirePanels()) {
    message = CloseReWire();
  } else {
    message = kReWireMessageCannotQuit;
    gQuitRequested = 0;
  }
  if (message != 0) {
    gReWireInterface.ShowErrorAlert(message);
    return;
  }
  if (gQuitRequested == 0) UpdateSectionEndBar();
  gReWireOptions &= uint8_t(~kReWireOptionOn);
}

// The song follows a position the device asked for, while it is stopped.
void RepositionForReWire() {
  ReWireMixerState& mixer = gReWireMixer;
  if (mixer.repositionState.load(std::memory_order_acquire) != kReWireRepositionRequested) return;
  if ((gTransportState & kTransportPlay) != 0) {
    SetTransportRequestBits(kTransportStop);
    return;
  }
  const int32_t clocks = gDocClocksPerQuarter;
  const int32_t position = MulDivRounded(mixer.requestedPosition, clocks, kReWireTicksPerQuarter);
  const int32_t rangeEnd = MulDivRounded(mixer.loopEnd, clocks, kReWireTicksPerQuarter) + 1;
  if (gCurrentSection != nullptr && gCurrentSection->sectionLength < rangeEnd) {
    gCurrentSection->sectionLength = rangeEnd;
  }
  LocateSongPosition(position + 1);
  const PositionRecord end{rangeEnd, 0, 0.0f};
  SetCurrentRange(&gSongPosition, &end);
  int32_t tick = gSongPosition.tick;
  ForEachAudioChannelNode(SetNodeReWirePositions, &tick);
  mixer.repositionState.store(kReWireRepositionDone, std::memory_order_release);
}

// The ReWire strip, made from the first free aux bus (or a new one) when
// there is none: false when no aux bus can be had.
bool EnsureReWireStrip() {
  int32_t row = -1;
  if (FindReWireStrip(&row) != nullptr) return true;
  FindOrCreateAuxTarget(&row, false, true);
  OutputChannel* strip = row >= 0 ? GetOutputRecord(row) : nullptr;
  if (strip == nullptr) return false;
  strip->flags |= kOutputReWireStrip;
  CopyPascalStringMax(GetMixerLabel(kReWireMixerLabel), strip->name, sizeof strip->name - 1);
  SetChannelVolume(strip, kReWireStripLevel);
  gWindows.InvalidateMixerWindow();
  return true;
}

}  // namespace

OutputChannel* FindReWireStrip(int32_t* row) {
  for (int32_t bus = 0; bus < gAuxChannelCount; ++bus) {
    OutputChannel* output = GetOutputRecord(gMainOutputCount + bus);
    if (output != nullptr && (output->flags & kOutputReWireStrip) != 0) {
      *row = gMainOutputCount + bus;
      return output;
    }
  }
  *row = -1;
  return nullptr;
}

void ReWireCommand(int16_t item) {
  if ((gReWireOptions & kReWireOptionBusy) != 0) {
    gReWireInterface.PlayBeep();
    return;
  }
  gReWireOptions |= kReWireOptionBusy;
  switch (item) {
    case kReWireApplyOn:
      ApplyReWireOn();
      break;
    case kReWireToggleOn:
      gReWireOptions ^= kReWireOptionOn;
      ApplyReWireOn();
      break;
    case kReWireToggleTransports:
      gReWireOptions ^= kReWireOptionTransports;
      break;
    case kReWireToggleAllChannels:
      gReWireOptions ^= kReWireOptionAllChannels;
      break;
    case kReWireItemQuitAndStopPanels:
      QuitReWireAndPanels();
      break;
    default:
      if (item >= kReWireFirstDeviceItem) {
        gReWireOptions |= kReWireOptionOn;
        const int16_t device = int16_t(item - kReWireFirstDeviceItem);
        gReWireMixer.savedDevice = device;
        ShowReWireResult(SelectReWireDevice(device));
      }
      break;
  }
  if ((item == kReWireApplyOn || item == kReWireToggleOn) && !gReWireMixer.open) {
    gReWireOptions &= uint8_t(~kReWireOptionOn);
  }
  // A choice of the user's is kept for the next run; neither start-up's
  // apply nor the quit (which turns ReWire off on the way out) is one.
  if (item != kReWireApplyOn && item != kReWireItemQuitAndStopPanels) {
    ReportPrefsRecordWrite(StoreReWireSettings());
  }
  gWindows.InvalidateTracksWindow();
  gEditors.InvalidateGraphicEditor();
  gReWireOptions &= uint8_t(~kReWireOptionBusy);
}

void ReWireIdle() {
  ReWireMixerState& mixer = gReWireMixer;
  if (!mixer.open) return;
  if (mixer.library.entries.idle != nullptr) mixer.library.entries.idle();
  RepositionForReWire();
  if (gReWireDevice >= 0 && mixer.deviceChanged.exchange(0) != 0) {
    if (BuildReWireChannelTable(gReWireDevice) > 0) {
      gWindows.InvalidateTracksWindow();
      gEditors.InvalidateGraphicEditor();
    }
  }
  if (!EnsureReWireStrip()) {
    CloseReWire();
    return;
  }
  // The stopped engine is woken so that the devices are heard at once.
  if (gRenderEnd == 0 && !mixer.devices.empty()) gEditors.MaybeStartPlaybackFollow(0, kDeviceTypeRewire);
}
