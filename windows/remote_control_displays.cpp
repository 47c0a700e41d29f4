// A display entry's message is rebuilt from its SysEx record for each
// text: the characters take the place of the "VV" byte, so the message
// grows by the text's length less one.
#include "windows/remote_control_displays.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "commands/sysex_text.h"
#include "docs/companion_files.h"
#include "jukebox/jukebox_time_display.h"
#include "midi/input/remote_control_entry.h"
#include "midi/clock/transport_state.h"
#include "midi/ports/sysex_send.h"
#include "model/conductor_bars.h"
#include "model/current_state.h"
#include "model/midi_bytes.h"
#include "model/track_event.h"
#include "model/track_names.h"
#include "platform/memory.h"
#include "platform/win/manager/window.h"
#include "ui/window_records.h"
#include "windows/about_window.h"
#include "windows/remote_control_matching.h"
#include "windows/remote_control_sysex.h"
#include "windows/remote_control_window.h"

namespace {

constexpr char kTrackWord[] = "TRK ";
constexpr char kExitedWord[] = "Exited";

std::string gLastDisplayText;

bool IsDisplayEntry(const uint8_t* entry) {
  const uint8_t status = entry[kRemoteStatusAt];
  return status >= kRemoteFeedbackFirst && status <= kRemoteFeedbackLast &&
         (entry[kRemoteFlagsAt] & kRemoteDisabled) == 0 && RemoteCommand(entry) == kRemoteSysex &&
         entry[kRemoteFeedbackPortAt] != kRemoteNoPort;
}

// The bytes after the F0 that the entry sends with the text, from its
// record; empty when the entry keeps no message to send.
std::vector<uint8_t> DisplayMessage(const uint8_t* entry, const std::string& text) {
  const Handle record = BuildSysExFromRemoteEntry(entry);
  if (record == 0) return {};
  const auto* head = static_cast<const SysexMessageHead*>(TbHandleDeref(record));
  const auto* data = reinterpret_cast<const uint8_t*>(head + 1);
  std::vector<uint8_t> bytes(data, data + head->messageLength);
  TbHandleDispose(record);
  // The place counts the F0.
  const int32_t place = RemoteDisplayValuePlace(entry) - 1;
  if (place < 0 || place + 1 >= int32_t(bytes.size())) return {};
  const size_t shown = std::min<size_t>(text.size(), entry[kRemoteDisplayCharactersAt]);
  std::vector<uint8_t> characters;
  for (size_t i = 0; i < shown; ++i) characters.push_back(uint8_t(text[i] & kMidiDataMask));
  bytes.erase(bytes.begin() + place);
  bytes.insert(bytes.begin() + place, characters.begin(), characters.end());
  return bytes;
}

// While the Jukebox window is shown and has a current item, the displays
// follow the jukebox instead of the song: the item's title, its place in
// the list and the window's time display.
bool JukeboxDisplayText(std::string* text) {
  if (gJukeboxWindow == nullptr || gJukeboxWindow->window == 0 || !IsWindowVisible(gJukeboxWindow->window))
    return false;
  std::string title, position, time;
  if (!GetJukeboxDisplayText(kJukeboxDisplayTitle, -1, &title)) return false;
  GetJukeboxDisplayText(kJukeboxDisplayPosition, -1, &position);
  GetJukeboxDisplayText(kJukeboxDisplayTime, -1, &time);
  *text = title + " " + position + " " + time;
  return true;
}

}  // namespace

std::string RemoteDisplayText(bool exiting) {
  if (exiting) {
    std::string version = BuildAboutText(false);
    while (!version.empty() && version.back() == ' ') version.pop_back();
    return std::string(gAppName) + " " + version + ":" + kExitedWord;
  }
  std::string text;
  if (JukeboxDisplayText(&text)) return text;
  if (HasCurrentTrack()) {
    const uint8_t* name = GetTrackNamePString();
    text.assign(reinterpret_cast<const char*>(name + 1), name[0]);
    text += " ";
  }
  text += kTrackWord + std::to_string(gCurrentTrackNumber + 1);
  int32_t bar = 0, beat = 0, clock = 0;
  if (gCurrentSection != nullptr) TicksToBarBeatClock(std::max(gSongPosition.tick, 1), &bar, &beat, &clock);
  char position[32];
  std::snprintf(position, sizeof position, " %d:%02d:%03d", bar + 1, beat + 1, clock);
  return text + position;
}

int32_t SendRemoteDisplayText(const std::string& text) {
  int32_t sent = 0;
  const std::vector<uint8_t>& entries = GetRemoteList(gRemoteShownList);
  for (size_t at = 0; at + kRemoteEntrySize <= entries.size(); at += kRemoteEntrySize) {
    const uint8_t* entry = entries.data() + at;
    if (!IsDisplayEntry(entry)) continue;
    const std::vector<uint8_t> message = DisplayMessage(entry, text);
    if (message.empty()) continue;
    if (SendSysexBytes(message.data(), uint32_t(message.size()), entry[kRemoteFeedbackPortAt])) ++sent;
  }
  return sent;
}

void RefreshRemoteDisplays() {
  std::string text = RemoteDisplayText(false);
  if (text == gLastDisplayText) return;
  SendRemoteDisplayText(text);
  gLastDisplayText = std::move(text);
}

void ShowExitOnRemoteDisplays() {
  gLastDisplayText = RemoteDisplayText(true);
  SendRemoteDisplayText(gLastDisplayText);
}
