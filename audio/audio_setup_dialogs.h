// The audio setup dialogs as the drivers open them.
#pragma once

struct DialogContext;

// "Windows Audio Setup" (dialog 800) over the open device.
void RunWinAudioSetupDialog(DialogContext* context);
