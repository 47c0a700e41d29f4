// The output pins of the rack the Effects window shows: how many the rack
// uses and which of them are stereo, kept in its first plug-in and fitted
// to the channels the rack's plug-ins give. User-interface thread only.
#pragma once
#include <cstdint>
#include <string>

struct PluginInstance;

// The output channels of the rack's plug-ins (the most any of them has),
// at most the pins a rack can route.
int32_t RackOutputChannels(const PluginInstance* head);
// Fits the head's pins to `channels`: while they carry more channels and
// more than one pin is left, the last pin, if stereo, becomes mono, else
// goes; while they carry fewer, a new mono pin follows a stereo last pin,
// else the last pin becomes stereo.
void FitRackPins(PluginInstance* head, int32_t channels);
// Pin j's mono/stereo selector: the pin turns mono or stereo, then the
// pins are fitted to the rack's channels (so a stereo pin becoming mono
// adds a pin at the end, a mono one becoming stereo takes one) and the
// document changes. False (nothing changed) for
// a pin not in use, or a head whose pins are its plug-in's own ports (a
// CLAP plug-in's).
bool ToggleRackPinStereo(PluginInstance* head, int32_t pin);
// "Configure as multi-outs": a stereo pin per pair of the rack's
// channels, a mono one for an odd last channel; fewer than 3 channels
// give one pin (stereo for 2).
bool ConfigureRackMultiOuts(PluginInstance* head);

// The routing popup of pin j of a track's rack, at a screen point: "None",
// every main output on an audio driver (the pin's destination checked),
// "New Output..." and "Configure as multi-outs" (checked while the rack
// uses several pins; only for a rack of more than one output channel). An
// output routes the pin on every plug-in of the rack to that output's
// port, device type and channel; "None" leaves it routed nowhere. "New
// Output..." opens the outputs dialog and routes the pin to the first
// output it made on an audio driver. True when something changed.
bool RunTrackRoutingPopup(PluginInstance* head, int32_t pin, int16_t h, int16_t v);
// The commands of its items.
constexpr uint32_t kEfxRoutingNone = 0x7601, kEfxRoutingMultiOuts = 0x7602, kEfxRoutingNewOutput = 0x7603,
                   kEfxRoutingFirstOutput = 0x7700;
// The text of a routing cell: the pin's destination output's name, or
// "None".
std::string RoutingCellName(PluginInstance* head, int32_t pin);

// An aux bus's rack plays in stereo pairs: one routing cell per pair of its
// channels, at least one and at most 8.
int32_t AuxRoutingPairs(const PluginInstance* head);
// The bus pair j of a bus's rack plays into, named with its first
// plug-in ("Verb (Plate)"), or "None".
std::string AuxRoutingCellName(PluginInstance* head, int32_t pair);
// The routing popup of pair j of bus `bus`'s rack (an output index): "None"
// and every other aux bus, named with its first plug-in, the pair's
// destination checked, and "New Aux Buss" while there are fewer than 8. A
// bus routes the pair on every plug-in of the rack to that bus's own
// destination; "New Aux Buss" first makes a bus (on the settings' default
// device and port, at full level) and routes the pair there. The rack's
// pairs in use then reach its highest routed pair. True when something
// changed.
bool RunAuxRoutingPopup(PluginInstance* head, int32_t bus, int32_t pair, int16_t h, int16_t v);
constexpr uint32_t kEfxAuxRoutingFirstBus = 0x7800, kEfxAuxRoutingNewBus = 0x7604;
