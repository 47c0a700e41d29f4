// The mixer's menu entries: an item of the Inputs or Outputs lists (and of
// the track context menu's Outputs submenu) names a track, a bus, an output
// or a plug-in rack, and opening it shows what it names; and the bus
// fade-out the mixer writes as automation. User-interface thread only.
#pragma once
#include <cstdint>
#include <string>

#pragma pack(push, 1)
struct MixerMenuEntry {
  uint8_t label[64];  // length-prefixed, at most 63 characters
  int32_t number;     // track number, bus number or output index
  // 1 track, 2 aux bus, 3 plug-in output of a track, 4 main output,
  // 6 jukebox, 7 aux bus seen from the master, 8 jukebox player, 9 plug-in
  // rack of a main output
  int32_t kind;
  int32_t extra;    // the plug-in position for kinds 2, 3 and 9
  int32_t section;  // -1 for kinds 2 and 4
};
#pragma pack(pop)
static_assert(sizeof(MixerMenuEntry) == 80);

constexpr int32_t kMixerEntryTrack = 1, kMixerEntryAuxBus = 2, kMixerEntryTrackPlugin = 3,
                  kMixerEntryMainOutput = 4, kMixerEntryJukebox = 6, kMixerEntryJukeboxPlayer = 8,
                  kMixerEntryOutputRack = 9;

// The aux bus whose slot 0 is that destination, or -1.
int32_t FindBusRouting(uint8_t deviceType, uint8_t port, uint8_t channel);
// The output one output pin of a plug-in plays into, by its routing: the
// aux bus whose slot 0 is that destination, else the main output matching
// it; -1 for a pin not routed or a destination no output has.
int32_t PluginPinDestination(uint8_t deviceType, uint8_t port, uint8_t channel);
// A bus's name (an output index) with its first plug-in's: "Verb (Plate)".
std::string BusNameWithRack(int32_t index);
// Opens what the entry names, in its section (selected first when it is
// another one): a track made current in the Tracks window; a main output's
// strip made current, alone selected and scrolled into the Mixer's view; a
// bus's, an output's or a track's rack in the Effects window with the
// entry's plug-in selected; the Jukebox window for the jukebox's entries.
// A bus's strip is made current and alone selected. A beep for an entry
// naming nothing there.
void GoToMixerMenuEntry(const MixerMenuEntry& entry);
// The fade-out of the current strip's own level automation (an aux bus's)
// over the time selection, as one undo step: the level points inside the
// selection give way to a fall down the fader law from the level in force
// at its start (the channel's own volume before any point) to silence at
// its end, one point per fader position; the list then also starts with
// that level at frame 0 unless it had a level there. Nothing from a level
// of 0. A beep without a selection, or when the list could not be written.
void AddMixerFadeout();
