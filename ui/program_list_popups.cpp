// The popup's items and the entries they stand for are collected together,
// so that an item chosen always names the entry it showed.
#include "ui/program_list_popups.h"

#include <vector>

#include "midi/files/program_names.h"
#include "model/current_state.h"
#include "model/output_channel.h"
#include "model/program_name_lists.h"
#include "platform/win/manager/input.h"
#include "platform/win/manager/win_keys.h"
#include "ui/popup_menus.h"

namespace {

// A length-prefixed string: the first byte is the count, 2, and the two dashes follow.
constexpr uint8_t kNoListText[] = "\x02--";
constexpr int16_t kKeyDown = int16_t(0x8000);

// Chooses for the current destination and sends the bank select; the id of
// the list chosen, 0 when none was.
uint16_t ChooseAndSend(uint16_t currentId, bool channelOnly) {
  // A dismissed popup and a negative entry both give 0, which the callers take as leaving the
  // stored id alone, and no bank select is sent for them.
  bool changed = false;
  const int32_t chosen = RunProgramListPopup(currentId, channelOnly, false, &changed);
  if (!changed || chosen < 0) return 0;
  SendBankSelect(chosen);
  return ProgramEntries(gProgramNameList)[chosen].listId;
}

}  // namespace

// The entries vector runs parallel to the menu: position n holds the list index behind item n, or
// -1 for "--". A return of -1 with *outChanged true therefore means "--" was picked, with false
// that nothing was.
int32_t RunProgramListPopup(uint16_t currentId, bool channelOnly, bool withNone, bool* outChanged) {
  *outChanged = false;
  ResetPopupMenu();
  std::vector<int32_t> entries;
  if (withNone) {
    AddPopupItem(kNoListText);
    entries.push_back(-1);
  }
  int16_t initial = 0;
  for (int32_t i = 0; i < ProgramEntryCount(gProgramNameList); ++i) {
    const ProgramNameEntry& entry = ProgramEntries(gProgramNameList)[i];
    if (entry.names == 0 || !EntryMatchesDestination(entry, gProgramDestinationPort, gProgramDestinationType)) continue;
    // Bit n of the mask stands for channel n, counted from 0: channel 9 passes with a mask of
    // 0x0200. The & 15 keeps the shift within 0 to 15.
    if (channelOnly && !((entry.channelMask >> (gProgramChannel & 15)) & 1)) continue;
    // Taken before the push_back below, so it equals the zero-based position of the item being
    // added, even after skipped entries.
    const auto item = int16_t(entries.size());
    AddPopupItem(entry.name);
    if (entry.listId == currentId) {
      CheckPopupItem(item);
      initial = item;
    }
    entries.push_back(i);
  }
  // Cannot happen with withNone, since "--" is then already in.
  if (entries.empty()) return -1;
  POINT mouse{};
  GetCursorPos(&mouse);
  if (RunPopupMenu(int16_t(mouse.y), int16_t(mouse.x), initial, false) == 0) return -1;
  if (gPopupSelection < 0 || size_t(gPopupSelection) >= entries.size()) return -1;
  *outChanged = true;
  const int32_t chosen = entries[size_t(gPopupSelection)];
  BindEntryToCurrentDestination(chosen);
  return chosen;
}

void ChooseProgramListForTrack() {
  if (gCurrentTrack == nullptr) return;
  GetTrackDestination();
  // GetKeyState reports a held key in the sign bit of its 16-bit result.
  const bool channelOnly = (GetKeyState(VK_MENU) & kKeyDown) != 0;
  if (const uint16_t id = ChooseAndSend(gCurrentTrack->programNamesCode, channelOnly); id != 0)
    gCurrentTrack->programNamesCode = id;
}

void AssignProgramListToOutput(OutputChannel* output) {
  if (output == nullptr) return;
  // RunProgramListPopup filters by these globals, so they have to be set before it runs.
  gProgramDestinationType = output->slotType[0];
  gProgramDestinationPort = output->slotPort[0];
  gProgramChannel = uint8_t(output->slotChannel[0] & 15);
  if (const uint16_t id = ChooseAndSend(output->programListId, false); id != 0) output->programListId = id;
}
