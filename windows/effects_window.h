// The Effects window: one plug-in rack at a time (a track's, an aux
// bus's, the master's or a main output's), with the rack's power switch,
// its Send, Dry and Wet faders and per plug-in a row with bypass, name,
// preset and editor buttons and the knobs of its parameters. Painting and
// presses; DrawEffectsWindow and ClickEffectsWindow are declared with the
// other main windows (windows/main_windows.h). Every value reaches the
// plug-in through SetPluginParameter; bypass and reordering are undo
// steps. User-interface thread only.
#pragma once
#include <cstdint>
#include <string>

#include "platform/types.h"

struct PluginInstance;
struct Track;

// A track's name without the blanks that pad it.
std::string TrimmedTrackName(const Track* track);

// Which rack the window shows: a track (number = track number), an aux
// bus (number = aux index + 1; the aux count names the master), a track's
// plug-in output (number = track number) or a main output (number =
// output index).
enum EfxTargetKind : uint8_t {
  kEfxTargetUnset = 0,
  kEfxTargetTrack = 1,
  kEfxTargetAux = 2,
  kEfxTargetTrackOutput = 3,
  kEfxTargetMainOutput = 4,
};
struct EfxTarget {
  uint8_t kind;
  int32_t number;
};
extern EfxTarget gEfxTarget;
// The global power switch (on by default): off suspends the shown rack.
extern uint8_t gEfxPower;

// The command ids of the header's popup: a track, an aux bus (the aux
// count: the master), a main output.
constexpr uint32_t kEfxTargetTrackItems = 0x100, kEfxTargetAuxItems = 0x200, kEfxTargetOutputItems = 0x300;

// The target's kind; an unset target becomes the current track first.
uint8_t GetEfxTargetKind();
// Aux bus a (0 .. the aux count, the count naming the master); any other
// number shows the current track.
void SetEfxTargetBus(int32_t aux);
void SetEfxTargetMainOutput(int32_t output);
// The channel data of the target, 0 when it has none (or no driver).
Handle GetEfxTargetAudioData();
// The rack of a channel: its chain head; without one, while the current
// editor pane shows a track, the instrument of the current track's
// soft-synth port; null for a channel whose rack is still a stored block.
PluginInstance* GetRackChainHead(Handle channelData);
// The rack shown: a track's as GetRackChainHead gives it, a bus's or an
// output's own; null when none.
PluginInstance* GetEfxRack();
// The channel data whose rack is shown, which edits of the rack change: the
// target's, or the port's that plays the current track's soft synth.
Handle GetEfxRackChannel();
// A press in the window: the part under it does what it shows.
void HandleEfxClick();

// The help tag of a window-local point: the text for the part under it
// (the "EFXHelpTags" list's, a knob's parameter name) into title and the
// part's local rectangle into area; false over no part that has one.
bool UpdateEfxHelpTag(Point local, StringPtr title, Rect* area);
constexpr int16_t kEfxHelpTags = 192;

// The window sized for its rack (kept as it is when the target has none).
void FitEfxWindowToRack();
// The window's frame as top, left, height, width (all 0 without a window),
// which an undo step keeps; setting one moves and sizes the window there
// and redraws it (an empty frame leaves it as it is).
void GetEffectsWindowFrame(int16_t frame[4]);
void SetEffectsWindowFrame(const int16_t frame[4]);

// Edits as a press makes them, usable by any caller.
// Toggles the power switch: on sets the rack's rate and block size (which
// switches its plug-ins on), off suspends them.
void ToggleEfxPower();
// Toggles the head's wet/dry lock; locking sets Dry = 256 - Wet / 128.
void ToggleWetDryLock(PluginInstance* head);
// The value of fader f of the rack's head.
float GetRackFader(const PluginInstance* head, int32_t fader);
// Sets fader f (clamped to its range); with the lock on, moving Dry or Wet
// moves the other by the whole change scaled to its maximum.
void SetRackFader(PluginInstance* head, int32_t fader, float value);
// Bypass of rack position n toggled as one undo step; noErr or the status.
OSErr ToggleRackBypass(Handle channelData, int32_t n);
// Sets a parameter through the one parameter road; the row's preset is
// no longer the one shown, and the document is changed.
OSErr SetRackParameter(PluginInstance* instance, int32_t parameter, float value);
// The value typed for a parameter: a number in the parameter's range as
// the host knows it, set through the same road as a knob's.
OSErr SetRackParameterFromText(PluginInstance* instance, int32_t parameter, const char* text);
// Moves the page of a row's knobs by one step (the columns shown less one).
void StepRackPage(PluginInstance* instance, bool forward, int32_t columns);
// Moves the plug-in at position `from` to position `to` as one undo step
// ("Drag"), the rack's own levels and routing staying with the rack; a
// move the host refuses is undone and its status returned.
OSErr MoveRackPlugin(Handle channelData, int32_t from, int32_t to);
// Row n alone selected (with `add` the others keep their selection).
void SelectRackPlugin(PluginInstance* head, int32_t n, bool add);
// The plug-ins selected in the shown rack removed as one undo step (the
// Edit menu's Clear with the Effects window in front).
void ClearEffectsRackSelection();

// The commands of a plug-in row's context menu (string list 7502).
constexpr int16_t kRackPluginMenuList = 7502;
enum RackPluginCommand : int16_t {
  kRackCommandClear = 1,
  kRackCommandClearAutomation = 2,
  kRackCommandMidiFilter = 3,
  kRackCommandInfo = 4,
  kRackCommandRecordMidi = 5,
  kRackCommandShowInPlugins = 6,
};
// Runs a command of the row's context menu on rack position n.
void RunRackPluginCommand(Handle channelData, int32_t n, int16_t command);
// Every automation event of rack position n's parameters removed from the
// channel, as one undo step ("Clear").
OSErr ClearRackPluginAutomation(Handle channelData, int32_t n);

// Painting of the whole window, into the current port.
void DrawEfxWindow();
