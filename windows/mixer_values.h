// Changing a mixer strip's values as the mixer's faders and knobs change
// them: the strip is the current output record (gCurrentOutputIndex), the
// page says whether a main strip shows its own level and pan (page 0) or
// its send to aux buss k (page k). A level moves the members of the strip's
// group with it; the master strip sets the master volume.
#pragma once
#include <cstdint>
#include <string>

#include "model/output_channel.h"
#include "model/outputs_table_records.h"

struct PluginInstance;

// MixerPage: 0 the main page, 1..8 the page of that aux buss.
extern int32_t gMixerPage;
// "Use Rotary Pan Knobs" (the Effects window's menu): the mixer's pan
// knobs and the rack's parameter knobs follow the mouse's angle around
// them, not its vertical travel. For this run of the program.
extern bool gUseRotaryPanKnobs;

// The head of the channel's plug-in rack, or null without a rack; the
// master's.
PluginInstance* GetChannelPluginChain(const OutputChannel& channel);
PluginInstance* GetMasterPluginChain();
// Aux buss a's name (0-based): nothing for a < 0, "Master" for the master
// (a = the number of busses).
std::string GetAuxChannelName(int32_t a);

// The first member of main output `index`'s group (the output itself when
// it is in none), by the links back.
int32_t FirstChannelOfGroup(int32_t index);
// Calls visit(member, record) for each member of output `index`'s group
// once, from the first along the next links (an output in no group is its
// own group); a link back into the chain (a damaged one) ends the walk.
template <typename Visit>
void ForEachGroupMember(int32_t index, Visit visit) {
  const int32_t first = FirstChannelOfGroup(index);
  for (int32_t member = first, guard = 0; member >= 0 && guard < gMainOutputCount; ++guard) {
    OutputChannel* channel = GetOutputRecord(member);
    if (channel == nullptr) break;
    visit(member, channel);
    member = channel->groupNext > 0 && channel->groupNext <= gMainOutputCount ? channel->groupNext - 1 : -1;
    if (member == first) break;
  }
}

// k < 0 is refused with a beep; otherwise the page becomes k.
void SetMixerPage(int32_t k);
// Whether the current strip shows its channel's own values: on the main
// page, and always for aux busses and the master.
bool ShowsChannelValues();
// The current strip's level or pan as shown: the channel's, or the send's
// of the page.
int32_t GetStripLevel(bool channelValues);
void StoreStripLevel(int32_t value, bool channelValues);
uint8_t* GetStripPanAddress(bool channelValues);
// The level of the current strip from the user (0..127): the channel's
// volume, or the page's send level with send. Each strip it moves (the
// group's members too) is drawn again, and only those.
void ChangeStripLevel(int32_t value, bool send);
// The master strip's level (0..127) as its fader sets it, whichever strip
// is current; the master strip is drawn again.
void ChangeMasterFader(int32_t volume, bool send);
// The pan byte the current strip shows (0..127); when it changed, the
// channel reaches the engine (and, when asked, MIDI) and, with redraw, the
// strip is drawn again.
void ChangeStripPan(int32_t value, int32_t time, bool sendMidi, bool redraw, bool send);
// The channel's current gains to the running audio engine.
void ApplyChannelToEngine(OutputChannel* channel);
// "Capture current settings to tracks": every main channel's values to the
// engine and its MIDI outputs, and into the selected tracks.
void SnapshotMixerToTracks();

// Command held on a main strip's fader: the other main outputs that reach
// the same destination (port, device type and MIDI channel of their first
// slot, and volume controller), that send their volume as a controller and
// are in no group yet, join the strip's group as members that take its
// level. The strip itself takes its members' level from then on when any
// joined. Outputs whose volume is one control are so moved together.
void FindSimilarChannels(int32_t index);

// Playback set output `index`'s level (0..127) or pan: the strip keeps it
// (the engine and MIDI already play it, so it is not sent again), and the
// members of its group marked to follow take the level, each reaching the
// engine. With shown, the strips changed are redrawn.
void FollowPlaybackLevel(int32_t index, int32_t level, bool shown);
void FollowPlaybackPan(int32_t index, int32_t pan, bool shown);

// The current strip's level for the engine and MIDI: the level shown, or
// with shown false the channel's volume. A channel that sends its volume
// on controller 7 (aux busses and the master always count so) and shows
// its own values gives 0 while it is not audible, and a value within
// 0..127; with another controller the stored value goes as it is, so a
// mute does not change it. A send that is not audible gives 0.
int32_t GetCurrentChannelLevel(bool shown);

// Mute and solo of the strips of the shown page: a strip's own (on the
// main page, and always for aux busses) or its send to the page's bus.
// The number of soloed strips of the page.
int32_t CountSoloStrips();
// While any strip of the page is soloed the press toggles the strip's
// solo instead; else its mute. Not for the master.
void ToggleStripMute();
// Toggles the strip's solo; with clearAll every solo of the page goes.
void ToggleStripSolo(bool clearAll);
// Every strip of the page audible by the page's solos and mutes (soloed
// ones alone while any is), handed to the engine and MIDI.
void ApplyMuteSolo();
