// The switches and modes that the Switches, Setup and Special menus change
// and show: most live in the settings block that the preferences keep, the
// others in bytes of their own. The menus toggle them; the editors, the
// engine and the windows read them.
#pragma once
#include <cstdint>

// The settings block, its bytes by offset.
constexpr int32_t kSettingsBlockBytes = 320;
inline uint8_t gSettingsBlock[kSettingsBlockBytes] = {};  // every switch off
enum SettingsBlockByte : int32_t {
  kSettingAutomation = 111,        // the mixer's automation switches (below)
  kSettingThru = 162,              // bit 0: Auto MIDI Thru
  kSettingRecording = 182,         // bit 5: Partial Track Recording
  kSettingOverviews = 183,         // bit 0: Fast Audio Overviews
  kSettingRegions = 198,           // bit 0: Show Audio Regions
  kSettingNoteDragging = 199,      // bit 0: Constrain Note Dragging
  kSettingVerticalGrid = 206,      // the vertical note-editor grid
  kSettingSysexDisplay = 207,      // bit 0: Show Sysex in Graphic Editor
  kSettingTempoTie = 267,          // bit 0: Regions Tie To Tempo
  kSettingSelectionEditing = 270,  // bit 7: Edit Notes in Selection Only
  kSettingSnapDrags = 271,         // Snap External Drags to Measures
  kSettingFollowPlayback = 298,    // 0 off, 1 the front view, 2 all views
  kSettingGridKind = 299,          // 0 none, 1 fifths and octave, 2 white keys, 3 shaded
  kSettingHelpPage = 308,          // a 16-bit word: how help pages open
};
// Show Audio Regions in kSettingRegions: the editors frame regions and a
// dragged range snaps to their edges.
constexpr uint8_t kShowAudioRegions = 0x01;
inline bool ShowAudioRegionsOn() { return (gSettingsBlock[kSettingRegions] & kShowAudioRegions) != 0; }
// Edit Notes in Selection Only in kSettingSelectionEditing: walks that
// select a range's events start at its start and take no note that began
// before it.
constexpr uint8_t kEditNotesInSelectionOnly = 0x80;
inline bool EditNotesInSelectionOnly() {
  return (gSettingsBlock[kSettingSelectionEditing] & kEditNotesInSelectionOnly) != 0;
}
// The mixer's automation switches in kSettingAutomation: its toolbar's
// playback and recording buttons.
constexpr uint8_t kAutomationPlaybackOn = 0x01;
constexpr uint8_t kAutomationRecordingOn = 0x02;
// Which views follow playback: 0 none, 1 the front view, 2 all views.
inline uint8_t& gFollowPlayback = gSettingsBlock[kSettingFollowPlayback];
constexpr uint8_t kFollowFront = 1, kFollowAll = 2;
// The frame timer's passes per second (0: the default); the main loop arms
// the timer again whenever it changes, the editor's zoom sets it.
inline uint8_t gRefreshRateSetting = 0;
// Velocity stems as the menu keeps them, and the drawing option byte the
// editors read (a copy).
inline uint8_t gVelocityStems = 0;
inline uint8_t gEditorDrawVelocityStems = 0;
// The window option byte: bit 6 a double click opens the Event Editor,
// bit 7 window positions stored with documents are ignored.
inline uint8_t gWindowOptionByte = 0;
constexpr uint8_t kWindowOptionDoubleClickEvents = 0x40, kWindowOptionIgnorePositions = 0x80;
inline uint8_t gRegionEditing = 0;
// Editing Mode (the Playback Scrolling menu's last item): set, the views
// stay where the user edits, and the jukebox's list stays where it is
// when playback moves on to the next item.
inline uint8_t gPlaybackScrollSwitch = 0;
// The note editor's quantize: 0 off, else the active mode (1 absolute,
// 2 relative, 3 absolute with selection, 4 to vertical grids); the mode
// last chosen is kept while quantize is off.
inline uint8_t gNoteEditorQuantize = 0;
inline uint8_t gChosenQuantizeMode = 1;

// Bit 5 of the note-name options: continuous data drawn without background.
constexpr uint8_t kNoteNameOptionNoDataBackground = 0x20;
// Bit 0 of the engine hold byte: play while step recording.
constexpr uint8_t kEngineHoldPlayWhileStepping = 0x01;
