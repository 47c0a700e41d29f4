// "Mix or Render Audio Tracks" (dialog 594) and "Freeze Tracks" (dialog
// 597): one procedure for both, the choices kept between uses, and the
// start of the render they ask for; and the progress window the render
// shows and the user stops it in.
#include "windows/render_dialog.h"

#include <algorithm>
#include <cstdio>

#include "audio/audio_commands.h"
#include "audio/devices/audio_drivers.h"
#include "audio/devices/driver_record.h"
#include "audio/render/render_job.h"
#include "audio/render/render_progress.h"
#include "audio/graph/worker_threads.h"
#include "audiofiles/mp3_encoder.h"
#include "core/win32_helpers.h"
#include "docs/document_save_state.h"
#include "midi/playback/playback.h"
#include "midi/ports/midi_settings.h"
#include "model/current_state.h"
#include "model/iterators.h"
#include "model/selection_range.h"
#include "model/track_outputs.h"
#include "model/undo_menu.h"
#include "model/undo_store.h"
#include "model/undo_wrappers.h"
#include "platform/status.h"
#include "platform/win/controls/common_controls.h"
#include "platform/win/controls/list_controls.h"
#include "platform/win/dialogs/string_table.h"
#include "platform/win/manager/window.h"
#include "ui/alerts.h"
#include "ui/dialog_items.h"
#include "ui/modal_dialogs.h"
#include "ui/progress_window.h"
#include "ui/toolkit/dialog_context.h"
#include "ui/toolkit/key_map.h"
#include "ui/toolkit/modal_loops.h"

// Runs both dialogs through one procedure and carries what the user picks into a render.
// RunRenderDialog puts a context on the stack, RenderDialogProc fills the controls from
// gRenderChoices and the current output driver, and StartRender reads them back, sets the render
// globals and calls RenderAudioToFile while the dialog is still open. gRenderChoices outlives each
// dialog, which is how the next one opens with the last choices. WireRenderProgress stands apart:
// it fills the hooks through which the render shows its progress.
RenderDialogChoices gRenderChoices = {kRenderToFile, -1, -1, 0, 0, 0};

namespace {

// String table numbers: 115 to 117 are the first three destinations, and the fourth entry is 118
// or 119 depending on whether the encoder was found.
constexpr int32_t kFirstDestinationText = 115, kMp3DestinationText = 118, kLocateMp3Text = 119;
// Four strings in the order of kRenderRateChoices, because the popup's index is used directly as
// an index into that array.
constexpr int32_t kFirstRateText = 1104, kLastRateText = 1107;
constexpr int32_t kLastQuality = 2;
constexpr int32_t kMp3DestinationIndex = 3;
constexpr int32_t kMinRenderRate = 20000, kMaxRenderRate = 1000000;
constexpr int32_t kMinRenderBits = 8, kMaxRenderBits = 32;
// The items a running render leaves alone: none of them may start another.
constexpr uint8_t kItemsDuringRender[] = {2, 3, 4, 5, 6, 7, 10, 12, 13, 14};

// Indexes into DialogContext::flags, not bit masks.
enum ContextFlag : int32_t { kContextGroup = 0, kContextFreeze = 1, kContextMp3 = 2 };

// The destination is kept counting from 1 and the popup counts from 0. A stored byte of 0x24 gives
// destination 4, so index 3; a low nibble of 0 is treated as 1 and gives index 0.
int32_t DestinationIndex() { return std::max(gRenderChoices.destinationAndBits & 0x0F, 1) - 1; }
// The high nibble of the same byte: 0x24 gives index 2, which is 32 bits. An index past the table
// falls back to 0, 16 bits.
int32_t BitsIndex() {
  const int32_t index = gRenderChoices.destinationAndBits >> 4;
  return index < kRenderBitChoiceCount ? index : 0;
}

// The quality item of the template marks where the slider goes.
void PlaceQualitySlider(HWND dialog) {
  GetDialogItemRect(dialog, kRenderItemQuality);
  // GetDialogItemRect leaves its result in the shared gScratchRect, so it is copied before the
  // calls below can change it.
  const Rect place = gScratchRect;
  DestroyWindow(GetDlgItem(dialog, kRenderItemQuality));
  // The slider takes over the item number of the control just destroyed, so StartRender can read
  // its position through kRenderItemQuality.
  CreateWindowEx(0, TRACKBAR_CLASS, "", WS_CHILD | WS_VISIBLE | WS_TABSTOP, place.left, place.top,
                 place.right - place.left, place.bottom - place.top, dialog, uint32_t(kRenderItemQuality), 0,
                 nullptr);
  // Quality starts as -1, not chosen yet, which the clamp turns into position 0 of 0 to 2.
  SetDialogSlider(dialog, kRenderItemQuality, std::clamp<int32_t>(gRenderChoices.quality, 0, kLastQuality),
                  kLastQuality);
}

void FillDestinations(HWND dialog, bool mp3) {
  HWND combo = GetDlgItem(dialog, kRenderItemDestination);
  FillPopupFromStringTable(combo, kFirstDestinationText, kFirstDestinationText + 2, DestinationIndex());
  char text[64] = {};
  LoadString(0, UINT(mp3 ? kMp3DestinationText : kLocateMp3Text), text, int32_t(sizeof text));
  AddComboText(dialog, kRenderItemDestination, text);
  const int32_t index = DestinationIndex();
  // The fourth entry cannot stay selected while the encoder is not found, since its text then only
  // offers to locate it; the first destination is shown instead.
  SetDialogPopupIndex(dialog, kRenderItemDestination, index == kMp3DestinationIndex && !mp3 ? 0 : index);
}

void FillPacketSizes(HWND dialog) {
  // A remembered choice wins. Without one, the driver's block size is looked up among the choices:
  // 512 frames selects index 5, while 480 matches nothing and leaves the default of 256 frames.
  int32_t index = gRenderChoices.packetIndex;
  if (index < 0 || index >= kRenderPacketChoiceCount) {
    index = kRenderDefaultPacketIndex;
    if (AudioDriverOps* driver = FindOutputDriver(gDefaultDeviceType);
        driver != nullptr && driver->GetBlockFrames != nullptr) {
      const int32_t frames = driver->GetBlockFrames();
      for (int32_t i = 0; i < kRenderPacketChoiceCount; ++i)
        if (kRenderPacketChoices[i] == frames) index = i;
    }
  }
  for (int32_t frames : kRenderPacketChoices) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", frames);
    AddComboText(dialog, kRenderItemPacket, text);
  }
  SetDialogPopupIndex(dialog, kRenderItemPacket, index);
}

void FillRates(HWND dialog) {
  // The rate is stored plus one so that 0 can mean not chosen: a stored 2 is index 1, 48000. With
  // no stored choice the output driver's rate is matched, and a rate outside the table, or no
  // driver, selects 44100.
  int32_t index = gRenderChoices.rateIndexPlus1 - 1;
  if (index < 0 || index >= kRenderRateChoiceCount) {
    index = 0;
    if (const AudioDriverOps* driver = FindOutputDriver(gDefaultDeviceType); driver != nullptr)
      for (int32_t i = 0; i < kRenderRateChoiceCount; ++i)
        if (float(kRenderRateChoices[i]) == driver->sampleRate) index = i;
  }
  FillPopupFromStringTable(GetDlgItem(dialog, kRenderItemRate), kFirstRateText, kLastRateText, index);
}

void InitRenderDialog(HWND dialog, const DialogContext* context) {
  const bool freeze = context->flags[kContextFreeze] != 0;
  if (gProcessorCount < 2) EnableWindow(GetDlgItem(dialog, kRenderItemMultiCore), false);
  FillPacketSizes(dialog);
  if (!freeze) FillDestinations(dialog, context->flags[kContextMp3] != 0);
  for (int32_t bits : kRenderBitChoices) {
    char text[8];
    std::snprintf(text, sizeof text, "%d", bits);
    AddComboText(dialog, kRenderItemBits, text);
  }
  SetDialogPopupIndex(dialog, kRenderItemBits, BitsIndex());
  PlaceQualitySlider(dialog);
  FillRates(dialog);
  // The box stands for a positive gMixCoreCount, but is never ticked on a single processor, where
  // it is also disabled above.
  SetDialogCheck(dialog, kRenderItemMultiCore, gMixCoreCount > 0 && gProcessorCount >= 2);
  if (freeze) {
    TrackGroupSpan span{};
    GetCurrentGroupSpan(&span);
    // Freezing as a group is offered only when the current group's first and last differ; the
    // remembered tick is set either way.
    EnableWindow(GetDlgItem(dialog, kRenderItemGroupFreeze), span.first != span.last && span.last > 1);
    SetDialogCheck(dialog, kRenderItemGroupFreeze, gRenderChoices.groupFreeze);
  } else {
    SetDialogCheck(dialog, kRenderItemUntilSilence, gRenderChoices.mixUntilSilence);
  }
}

// The fourth destination looks for the encoder library when it was not
// found yet; without it the combo goes back to its first entry.
void ChooseDestination(HWND dialog, DialogContext* context) {
  if (GetDialogPopupIndex(dialog, kRenderItemDestination) != kMp3DestinationIndex ||
      context->flags[kContextMp3] != 0)
    return;
  if (!LoadMp3Encoder()) {
    SetDialogPopupIndex(dialog, kRenderItemDestination, 0);
    return;
  }
  // Set before refilling so that later choices of this entry in the same dialog skip the search
  // for the library.
  context->flags[kContextMp3] = 1;
  FillDestinations(dialog, true);
  SetDialogPopupIndex(dialog, kRenderItemDestination, kMp3DestinationIndex);
}

// Passed to RunUndoableKeepLocators as its callback: it marks the current undo record as a freeze
// and updates the menu text, and does nothing when there is no record.
void NameFreezeUndoStep() {
  UndoRecord* record = GetCurrentUndoRecord();
  if (record == nullptr) return;
  record->kind = kUndoKindFreeze;
  SetUndoMenuText(record);
}

// Reads the controls, remembers the choices, sets the render's globals, renders and closes the
// dialog, in that order. The dialog must stay open until the render returns, because controls are
// read along the way. Every path that ends the dialog does so with kRenderItemCancel, so that
// result does not tell whether anything was rendered.
void StartRender(HWND dialog, const DialogContext* context, int32_t item) {
  const bool freeze = context->flags[kContextFreeze] != 0;
  const int32_t packet = GetDialogPopupIndex(dialog, kRenderItemPacket);
  const int32_t rateIndex = GetDialogPopupIndex(dialog, kRenderItemRate);
  const int32_t bitsIndex = std::max(GetDialogPopupIndex(dialog, kRenderItemBits), 0);
  if (packet >= 0) gRenderChoices.packetIndex = int8_t(packet);
  const int32_t frames = packet >= 0 && packet < kRenderPacketChoiceCount ? kRenderPacketChoices[packet] : 0;
  // A popup without a selection yields 0 here, which the range test below turns into closing the
  // dialog without rendering. The same holds for the packet size.
  const int32_t rate = rateIndex >= 0 && rateIndex < kRenderRateChoiceCount ? kRenderRateChoices[rateIndex] : 0;
  if (rateIndex >= 0) gRenderChoices.rateIndexPlus1 = uint8_t(rateIndex + 1);
  if (frames <= 0 || rate < kMinRenderRate || rate > kMaxRenderRate) {
    EndDialog(dialog, kRenderItemCancel);
    return;
  }
  gRenderBlockFrames = frames;
  const int32_t bits = kRenderBitChoices[std::min(bitsIndex, kRenderBitChoiceCount - 1)];
  const bool bitsValid = bits >= kMinRenderBits && bits <= kMaxRenderBits;
  if (bitsValid) {
    // gRenderDriver and gRenderBlockFrames are how the rate, bit depth and packet size reach the
    // render; RenderAudioToFile does not take them as arguments, so they must be set before it is
    // called.
    gRenderDriver.sampleRate = float(rate);
    gRenderDriver.sampleBits = uint8_t(bits);
    const int32_t quality = int32_t(SendDlgItemMessage(dialog, kRenderItemQuality, TBM_GETPOS, 0, 0));
    gRenderChoices.quality = int8_t(std::clamp(quality, 0, kLastQuality));
    // The size in bytes serves as the item count because each item number takes one byte.
    EnableDialogItems(dialog, kItemsDuringRender, int16_t(sizeof kItemsDuringRender), false);
    gMixCoreCount = GetDialogCheck(dialog, kRenderItemMultiCore) != 0 ? uint8_t(gProcessorCount) : 0;
    // A context without data falls back to gSaveSpec, the same spec RunRenderDialog passes.
    const FileSpec* spec = context->data != nullptr ? static_cast<const FileSpec*>(context->data) : &gSaveSpec;
    const bool group = context->flags[kContextGroup] != 0;
    if (freeze) {
      StopTransportIfRunning(false);
      // Without memory for the undo step (the undo layer says so) nothing
      // is frozen.
      if (RunUndoableKeepLocators(NameFreezeUndoStep) == 0) {
        EndDialog(dialog, kRenderItemCancel);
        return;
      }
      gRenderChoices.groupFreeze = uint8_t(GetDialogCheck(dialog, kRenderItemGroupFreeze) != 0);
      int32_t flags = kRenderFlagPerTrack;
      // Outside a group context, the ticked box widens the range to the whole current section and
      // drops the per-track flag. Otherwise the range is left alone and the tracks are frozen one
      // by one.
      if (!group && gRenderChoices.groupFreeze != 0) {
        SetRangeTicks(1, gCurrentSection->sectionLength);
        flags = 0;
      }
      // The render shows its own message.
      RenderAudioToFile(spec, group, kRenderToTrack, flags, true, true, true, gRenderChoices.quality, 0);
    } else {
      StopTransportIfRunning(false);
      // Turns the popup's index into the destination number: the fourth entry, index 3, becomes 4.
      const int32_t destination = GetDialogPopupIndex(dialog, kRenderItemDestination) + 1;
      int32_t flags = destination == kRenderToTrack ? kRenderFlagUndoable : kRenderFlagUndoable | 1;
      // The two buttons share this path; kRenderItemRender differs from kRenderItemStart only by
      // asking for separate tracks.
      if (item == kRenderItemRender) flags |= kRenderFlagPerTrack;
      if (GetDialogCheck(dialog, kRenderItemMixerChannels) != 0) flags |= kRenderFlagPerChannel;
      gRenderChoices.mixUntilSilence = uint8_t(GetDialogCheck(dialog, kRenderItemUntilSilence) != 0);
      if (gRenderChoices.mixUntilSilence != 0) flags |= kRenderFlagUntilSilence;
      // Only the low nibble is replaced here; the bit depth follows after the render. From 0x12,
      // destination 4 gives 0x14, and bit-depth index 2 then makes it 0x24.
      gRenderChoices.destinationAndBits = uint8_t((gRenderChoices.destinationAndBits & 0xF0) | destination);
      RenderAudioToFile(spec, group, int16_t(destination), flags, destination < kRenderToFile,
                        destination == kRenderToTrack, false, gRenderChoices.quality, int16_t(destination));
    }
  }
  gRenderChoices.destinationAndBits = uint8_t((gRenderChoices.destinationAndBits & 0x0F) | (bitsIndex << 4));
  // The alert waits until the choice is stored; in this case no render was started.
  if (!bitsValid) ShowErrorAlert(kErrParam);
  EndDialog(dialog, kRenderItemCancel);
}

}  // namespace

// Messages that arrive without a context are left unhandled. Returning 1 for WM_INITDIALOG lets
// the system set the initial focus.
intptr_t RenderDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  DialogContext* context = GetDialogContext(dialog, message, wParam, lParam);
  if (context == nullptr) return 0;
  if (message == WM_INITDIALOG) {
    InitRenderDialog(dialog, context);
    return 1;
  }
  if (message != WM_COMMAND) return 0;
  const int32_t item = LOWORD(wParam);
  switch (item) {
    case kRenderItemDestination:
      if (HIWORD(wParam) == CBN_SELCHANGE) ChooseDestination(dialog, context);
      return 1;
    case kRenderItemMixerChannels:
      // Rendering by mixer channel is available only through kRenderItemRender, so ticking this
      // box disables the other button and clearing it enables it again.
      EnableWindow(GetDlgItem(dialog, kRenderItemStart), GetDialogCheck(dialog, kRenderItemMixerChannels) == 0);
      return 1;
    case kRenderItemStart:
    case kRenderItemRender:
      if (HIWORD(wParam) == BN_CLICKED) StartRender(dialog, context, item);
      return 1;
    case kRenderItemCancel:
      EndDialog(dialog, kRenderItemCancel);
      return 1;
    default: return 0;
  }
}

// A template other than kFreezeDialog gets the mix behaviour. The encoder flag starts at 0 in each
// dialog, so the library is looked for when the fourth destination is picked.
void RunRenderDialog(int16_t templateId) {
  DialogContext context{};
  context.data = &gSaveSpec;
  context.flags[kContextFreeze] = templateId == kFreezeDialog ? 1 : 0;
  RunModalDialog(templateId, RenderDialogProc, &context);
}

void WireRenderProgress() {
  // Adapts the render's two-argument call to BeginProgressDefault, giving 0 for the two values the
  // render does not supply.
  gRenderProgress.BeginProgress = [](int16_t message, int64_t total) {
    return BeginProgressDefault(message, 0, total, 0);
  };
  gRenderProgress.UpdateProgress = UpdateProgress;
  gRenderProgress.EndProgress = EndProgress;
  gRenderProgress.IdleKeyDown = [] { return IsKeyDown(kKeyCodeOption); };
  gRenderProgress.PumpMessages = [] { PumpMessagesKeepPort(kPumpEverything); };
}
