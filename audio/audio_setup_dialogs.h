// The audio setup dialogs as the drivers open them.
#pragma once

struct DialogContext;

// "Windows Audio Setup" (dialog 800) over the open device. The context's
// data is the device name PortAudio is started with again when the dialog
// finds it stopped (length-prefixed; null: gAudioDeviceName).
void RunWinAudioSetupDialog(DialogContext* context);
// "Advanced Audio Settings" (dialog 152): the alignments of the device's
// preferences, saved on OK.
void RunAdvancedAudioDialog();
