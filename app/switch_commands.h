// The commands of the Switches menu and its Playback Scrolling submenu:
// each toggles or sets one switch, and the windows that show it follow.
// Their rows in the table of menu commands (app/menu_commands.h) say which
// item runs which and when its check mark shows. User-interface thread only.
#pragma once
#include <cstdint>

void ToggleTimeDisplay();
void ToggleSysexDisplay();
void ToggleVelocityStems();
void ToggleSelectionEditing();
void ToggleDoubleClickEvents();
void TogglePartialRecording();
void ToggleMidiThru();
void ToggleNoteDragging();
void ToggleFloatingTransportWindow();
// Makes the Mixer a floating window or a document window again.
void ToggleFloatingMixer();
void ToggleIgnorePositions();
void TogglePlayWhileStepping();
void ToggleDataBackground();
// Presses the Mixer's Automation Record button; nothing without a Mixer.
void ToggleAutomationRecord();
void ToggleRegionEditing();
void ToggleAudioRegions();
void ToggleRegionsTempoTie();
void ToggleFastOverviews();
// Off, or on with the quantize mode chosen last.
void ToggleNoteEditorQuantize();

// The views that follow playback: 0 none, 1 the front one, 2 all.
void ChooseFollowPlayback(uint8_t views);
void ToggleEditingMode();
