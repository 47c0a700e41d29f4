// The processor works on a copy of the track's channel record put in the
// track's place, so that the Effects window's painting and presses (which
// read the current track's rack) and a preview by the engine all meet the
// one plug-in being set up, while the track's own rack stays untouched.
// The render itself goes into the track's own record.
#include "windows/plugin_effects_processor.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "audio/engine_start.h"
#include "audio/graph/engine_graph.h"
#include "audio/render/render_progress.h"
#include "audiofiles/audio_regions.h"
#include "commands/apply_effects.h"
#include "commands/edit_commands.h"
#include "core/pascal_strings.h"
#include "core/ui_hooks.h"
#include "docs/rack_image.h"
#include "midi/clock/transport_state.h"
#include "midi/playback/transport.h"
#include "model/audio_hooks.h"
#include "model/audio_records.h"
#include "model/current_state.h"
#include "model/editors_hooks.h"
#include "model/selection_range.h"
#include "model/time_code.h"
#include "model/track_outputs_audio.h"
#include "model/undo_menu.h"
#include "model/undo_store.h"
#include "platform/draw/port.h"
#include "platform/memory.h"
#include "platform/resources.h"
#include "platform/status.h"
#include "platform/win/controls/controls.h"
#include "platform/win/dialogs/dialog.h"
#include "platform/win/manager/activation.h"
#include "platform/win/manager/input.h"
#include "platform/win/manager/message.h"
#include "platform/win/manager/toolbox_windows.h"
#include "platform/win/manager/win_messages.h"
#include "platform/win/manager/window.h"
#include "platform/win/manager/window_ports.h"
#include "plugins/plugin_chain.h"
#include "plugins/plugin_insert.h"
#include "plugins/plugin_instance.h"
#include "plugins/plugin_list.h"
#include "plugins/plugin_removal.h"
#include "plugins/saved_racks.h"
#include "ui/alerts.h"
#include "ui/drawing_ports.h"
#include "ui/modal_dialogs.h"
#include "ui/toolkit/dialog_context.h"
#include "ui/window_records.h"
#include "windows/effects_window.h"
#include "windows/main_windows.h"

namespace {

// The Remote Control's command names: entry 2, "Stop", is the preview
// button's text while the preview plays.
constexpr int16_t kPreviewButtonTexts = 504, kPreviewStopText = 2;
constexpr int32_t kPreviewTextLimit = 32;
// 32.32 fixed-point milliseconds per millisecond.
constexpr double kMillisecondUnit = 4294967296.0;

// The settings used last with one plug-in of the list; the unique id
// guards against a list rebuilt since with another plug-in at the index.
struct KeptImage {
  int32_t listIndex;
  uint32_t uniqueId;
  Handle image;
};

struct ProcessorMemory {
  int32_t lastIndex = -1;
  RECT lastRect{};
  int32_t lastTicks = 0;
  std::vector<KeptImage> images;
};
ProcessorMemory gProcessorMemory;

struct ProcessorDialog {
  Handle clone = 0;
  bool previewing = false;
  RECT opened{};  // the dialog's frame when it opened
  TbPort* port = nullptr;
  char previewText[kPreviewTextLimit + 1] = {};
};

uint32_t EntryUniqueId(int32_t listIndex) {
  const PluginListEntry* entry = PluginEntryAt(listIndex);
  return entry != nullptr ? entry->uniqueId : 0;
}

void KeepProcessorImage(int32_t listIndex, Handle image) {
  auto& images = gProcessorMemory.images;
  for (KeptImage& kept : images) {
    if (kept.listIndex != listIndex) continue;
    DisposeRackImage(&kept.image);
    kept = {listIndex, EntryUniqueId(listIndex), image};
    return;
  }
  images.push_back({listIndex, EntryUniqueId(listIndex), image});
}

// The transport's state follows the cue bit of the request word, so that
// the transport's own pass does not take the preview for a cue of its own.
void ApplyCueBitToTransportState() {
  gTransportState = uint8_t((gTransportState & ~kTransportCue) | (gTransportRequest.load() & kTransportCue));
}

void StopPreview(HWND dialog, ProcessorDialog* state) {
  if (!state->previewing) return;
  ClearTransportRequestBits(kTransportCue);
  if (gAudioEngine.StopAudioEngine != nullptr) gAudioEngine.StopAudioEngine(kStopRelease, false);
  SetDlgItemText(dialog, kProcessorPreviewItem, state->previewText);
  state->previewing = false;
  ApplyCueBitToTransportState();
}

void TogglePreview(HWND dialog, ProcessorDialog* state) {
  if (state->previewing) {
    StopPreview(dialog, state);
    return;
  }
  SetTransportRequestBits(kTransportCue);
  const PositionRecord start{gSelectionStartTick, 0, 0.0f}, end{gSelectionEndTick, 0, 0.0f};
  const OSErr status = gAudioEngine.StartAudioEngine != nullptr
                           ? gAudioEngine.StartAudioEngine(&start, &end, 0, nullptr, kAudioPlayMode)
                           : kErrNotHandled;
  if (status != noErr) ShowErrorAlert(status);
  if (gEngineRunning.load() != 0) {
    Str255 stop;
    TbStringListGet(stop, kPreviewButtonTexts, kPreviewStopText);
    SetDlgItemText(dialog, kProcessorPreviewItem, StringFromPascal(stop).c_str());
    if (gAudioEngine.StartActiveDrivers != nullptr) {
      if (const OSErr started = gAudioEngine.StartActiveDrivers(); started != noErr) ShowErrorAlert(started);
    }
    state->previewing = true;
  } else {
    ClearTransportRequestBits(kTransportCue);
  }
  ApplyCueBitToTransportState();
}

Rect ItemRect(HWND dialog, int32_t item) {
  RECT client{};
  GetClientRect(GetDlgItem(dialog, item), &client);
  return Rect{int16_t(client.top), int16_t(client.left), int16_t(client.bottom), int16_t(client.right)};
}

void ClickRack() { HandleEfxClick(); }

void InitProcessorDialog(HWND dialog, ProcessorDialog* state) {
  if (gProgram.GetFrameWindow != nullptr) {
    if (const HWND frame = gProgram.GetFrameWindow()) EnableWindow(frame, false);
  }
  if (gEfxWindow != nullptr) InvalidateWindowContent(gEfxWindow);
  SetDlgItemInt(dialog, kProcessorTicksItem, UINT(gProcessorMemory.lastTicks), true);
  GetDlgItemText(dialog, kProcessorPreviewItem, state->previewText, kPreviewTextLimit + 1);
  // The rack's item draws through a port of its own and tells of presses.
  const HWND rack = GetDlgItem(dialog, kProcessorRackItem);
  SetWindowLongPtr(rack, GWL_STYLE, GetWindowLongPtr(rack, GWL_STYLE) | SS_NOTIFY);
  state->port = TbPortCreateForWindow(rack, nullptr, 0);
  ShowWindow(rack, SW_SHOW);
  // The dialog opens where it was last left.
  const RECT& last = gProcessorMemory.lastRect;
  if (last.right > last.left && last.bottom > last.top)
    SetWindowPos(dialog, 0, last.left, last.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  GetWindowRect(dialog, &state->opened);
  UpdateProcessorMilliseconds(dialog, gProcessorMemory.lastTicks);
  SetFocus(GetDlgItem(dialog, kProcessorTicksItem));
  SetTimer(dialog, kProcessorTimer, kProcessorTimerMs, nullptr);
}

void EndProcessorDialog(HWND dialog, ProcessorDialog* state, int32_t button) {
  if (button == kItemOk) {
    bool read = false;
    const int32_t ticks = int32_t(GetDlgItemInt(dialog, kProcessorTicksItem, &read, true));
    if (read) gProcessorMemory.lastTicks = ticks;
  }
  StopPreview(dialog, state);
  KillTimer(dialog, kProcessorTimer);
  if (state->port != nullptr) TbPortDisposeForWindow(state->port);
  state->port = nullptr;
  GetWindowRect(dialog, &gProcessorMemory.lastRect);
  EndDialog(dialog, button);
  if (gProgram.GetFrameWindow != nullptr) {
    if (const HWND frame = gProgram.GetFrameWindow()) EnableWindow(frame, true);
  }
}

// The plug-in in the copy's rack: the settings kept from the last run with
// it when there are any, else as it loads.
OSErr LoadProcessorPlugin(Handle clone, int32_t listIndex) {
  if (const Handle image = ProcessorImageOfEntry(listIndex)) {
    if (RestoreRackFromHandle(clone, image) == RackRestore::kRestored && ChannelRackHead(clone) != nullptr)
      return noErr;
    RemoveAllPluginsOfChannel(clone, nullptr);
  }
  const OSErr status = InsertPluginIntoChannel(kInsertKeepPlayingNoWiring, 0.0f, clone, listIndex, -1, kNotUndoable);
  if (status != noErr) return status;
  return ChannelRackHead(clone) != nullptr ? noErr : kErrMemFull;
}

}  // namespace

Handle ProcessorImageOfEntry(int32_t listIndex) {
  for (const KeptImage& kept : gProcessorMemory.images)
    if (kept.listIndex == listIndex && kept.uniqueId == EntryUniqueId(listIndex)) return kept.image;
  return 0;
}

void DisposeProcessorImages() {
  for (KeptImage& kept : gProcessorMemory.images) DisposeRackImage(&kept.image);
  gProcessorMemory.images.clear();
  gProcessorMemory.lastIndex = -1;
}

void UpdateProcessorMilliseconds(HWND dialog, int32_t ticks) {
  int64_t from = 0, to = 0;
  TickToMilliseconds(gSelectionStartTick, &from);
  TickToMilliseconds(gSelectionStartTick + ticks, &to);
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", double(to - from) / kMillisecondUnit);
  SetDlgItemText(dialog, kProcessorMillisecondsItem, text);
}

void DrawRackInDialog(HWND dialog, const Rect& item, void (*routine)()) {
  const HWND rack = GetDlgItem(dialog, kProcessorRackItem);
  TbPort* port = TbPortFromHwnd(rack);
  if (port == nullptr || routine == nullptr) return;
  WindowRecord record{};
  record.port = port;
  record.window = rack;
  record.kind = kKindEffects;
  WindowRecord* const savedWindow = gEfxWindow;
  const EfxTarget savedTarget = gEfxTarget;
  TbPort* const savedPort = TbPortCurrentGet();
  RECT frame{};
  GetWindowRect(rack, &frame);
  gEfxWindow = &record;
  gEfxTarget = EfxTarget{kEfxTargetTrack, gCurrentTrackNumber};
  TbPortCurrentSet(port);
  TbClipRectSet(&item);
  routine();
  // A press that fits the Effects window to its rack must not resize the
  // dialog's item.
  RECT after{};
  GetWindowRect(rack, &after);
  if (after.right - after.left != frame.right - frame.left || after.bottom - after.top != frame.bottom - frame.top)
    SetWindowPos(rack, 0, 0, 0, frame.right - frame.left, frame.bottom - frame.top, SWP_NOMOVE | SWP_NOZORDER);
  gEfxWindow = savedWindow;
  gEfxTarget = savedTarget;
  if (savedPort != nullptr) TbPortCurrentSet(savedPort);
}

intptr_t PluginEffectsProcessorDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  DialogContext* context = GetDialogContext(dialog, message, wParam, lParam);
  auto* state = context != nullptr ? static_cast<ProcessorDialog*>(context->data) : nullptr;
  if (state == nullptr) return 0;
  switch (message) {
    case WM_INITDIALOG:
      InitProcessorDialog(dialog, state);
      return 0;  // the focus is set
    case WM_TIMER:
      if (wParam != kProcessorTimer) return 0;
      if (gRenderProgress.RunIdleUpdates != nullptr) gRenderProgress.RunIdleUpdates();
      return 1;
    case WM_DRAWITEM: {
      const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      if (item->CtlID != uint32_t(kProcessorRackItem)) return 0;
      DrawRackInDialog(dialog, ItemRect(dialog, kProcessorRackItem), DrawEfxWindow);
      return 1;
    }
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case kProcessorRackItem: {
          if (HIWORD(wParam) != STN_CLICKED) return 0;
          // A left press at the pointer, whatever button made it.
          POINT pointer{};
          GetCursorPos(&pointer);
          gEventRecord = EventRecord{};
          gEventRecord.where = {int16_t(pointer.y), int16_t(pointer.x)};
          gEventRecord.when = GetMessageTime();
          DrawRackInDialog(dialog, ItemRect(dialog, kProcessorRackItem), ClickRack);
          return 1;
        }
        case kProcessorPreviewItem: TogglePreview(dialog, state); return 1;
        case kProcessorTicksItem: {
          if (HIWORD(wParam) != EN_CHANGE) return 0;
          bool read = false;
          const int32_t ticks = int32_t(GetDlgItemInt(dialog, kProcessorTicksItem, &read, true));
          UpdateProcessorMilliseconds(dialog, read ? ticks : 0);
          return 1;
        }
        case kItemOk:
        case kItemCancel: EndProcessorDialog(dialog, state, LOWORD(wParam)); return 1;
        default: return 0;
      }
    default: return 0;
  }
}

int32_t RunPluginEffectsProcessor(int32_t listIndex, OSErr* statusOut) {
  auto finish = [&](OSErr status) {
    if (statusOut != nullptr) *statusOut = status;
    return gProcessorMemory.lastIndex;
  };
  if (!RequireTimeSelection()) return finish(kErrUserCanceled);
  if (listIndex < 0 || listIndex >= gPluginCount || !HasCurrentTrack() || gCurrentTrack->audioData == 0)
    return finish(kErrParam);
  const Handle own = gCurrentTrack->audioData;
  // Refused before anything loads.
  if (const OSErr status = CheckOfflineEffectFormat(own); status != noErr) {
    ShowErrorAlert(status);
    return finish(status);
  }
  const uint32_t savedRequest = gTransportRequest.load();
  const uint8_t savedState = gTransportState;
  Handle clone = 0;
  OSErr status = CloneAudioChannelData(own, &clone, false);
  if (status == noErr) {
    gCurrentTrack->audioData = clone;
    status = LoadProcessorPlugin(clone, listIndex);
  }
  if (status == noErr) {
    ProcessorDialog state;
    state.clone = clone;
    DialogContext context{};
    context.data = &state;
    // The rack's presses in the dialog (bypass, a reorder) make undo steps
    // of the copy, which is gone once the command ends: they are dropped.
    const UndoStoreHeader mark = MarkUndoHistory();
    const int32_t button = RunModalDialog(kPluginEffectsProcessorDialog, PluginEffectsProcessorDialogProc, &context);
    DropUndoStepsSince(mark);
    UpdateUndoRedoMenus();
    if (button == kItemOk) {
      OSErr saved = noErr;
      if (const Handle image = SaveRackToHandle(clone, &saved)) KeepProcessorImage(listIndex, image);
      // The render goes into the track's own record, as one undo step.
      gCurrentTrack->audioData = own;
      PluginInstance* chain = ChannelRackHead(clone);
      status = ApplyChainToAudio(chain, kApplyingEffectMessage, ProcessingChainLatency(chain));
      if (status == noErr) gProcessorMemory.lastIndex = listIndex;
    } else {
      status = kErrUserCanceled;
    }
  } else {
    ShowErrorAlert(status);
  }
  gCurrentTrack->audioData = own;
  if (clone != 0) {
    RemoveAllPluginsOfChannel(clone, nullptr);
    ReleaseAudioData(&clone);
  }
  gTransportRequest.store(savedRequest);
  gTransportState = savedState;
  if (gEditors.InvalidateGraphicEditor != nullptr) gEditors.InvalidateGraphicEditor();
  return finish(status);
}
