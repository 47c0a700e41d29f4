// What the undo store asks of its neighbours: plug-in hosting (editor
// window placements, soft-synth state and ports), the program-name lists,
// the edit clipboard, the audio file table and engine, the generator, the
// effects and other windows, the menus and the platform's debug output.
// They stand here, with the least work that keeps the song correct, until
// their subsystems have modules.
#pragma once
#include <cstdint>

#include "model/section.h"
#include "platform/types.h"

// Plug-in hosting. With no plug-in editor window open there is nothing to
// capture (the slot stays 0); a held handle is put back, which with no
// editor windows changes nothing.
void CapturePluginWindowPlacements(Handle* slot);
// Per selected track (a ForEachTrackRecord routine, data a Handle*):
// appends the state chunk of the track's soft-synth plug-in to the handle.
int32_t SavePluginStateForUndo(void* data, Track* track);
// Hands saved state chunks back to the plug-ins they came from.
void RestorePluginStateFromUndo(Handle state);
// Rebuilds the soft-synth port table after the output channels changed.
void RebuildSynthPorts();

// Program-name lists (128-byte entries): frees every entry, and the block
// with dispose (else it is emptied).
void FreeProgramNameList(Handle* list, bool dispose);

// The edit clipboard: its info block (gClipboardSection is the section
// block that holds the copied data). A snapshot of both is freed as the
// clipboard frees its own contents.
extern Handle gClipboardInfo;
void ReleaseClipboardSnapshot(Handle* info, Handle* data);
// Counts the record-armed tracks of the current section into its header;
// the record track is dropped when that track is no longer armed.
void CountRecordArmedTracks();

// Audio files and engine: releasing table entries no region uses any
// more, and waiting until the engine is idle.
void PurgeAudioFileTable();
void WaitForEngineIdle();

// The generator asks whether a changed generated track keeps its data.
void ConfirmGeneratorTrackChange();

// The effects-chain window's frame (top, left, height, width) that the
// undo store reads before a step and gives back on undo.
extern int16_t gEffectsWindowFrame[4];
// Window refreshes are held while bit 0 is set.
extern uint8_t gWindowRefreshHold;
constexpr uint8_t kRefreshHoldBit = 0x01;

// Stores the graphic editor's track slots in the current section.
void StoreEditorTracksInSection();

// Menu item texts (1-based items), as the menu shows them.
void SetMenuItemPString(uint32_t menu, int16_t item, ConstStringPtr text);
void GetMenuItemPString(uint32_t menu, int16_t item, StringPtr out);

// An internal-consistency failure: the text goes to the debug output.
void DebugBreakWithText(ConstStringPtr text);
