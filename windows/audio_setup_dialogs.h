// The audio setup dialogs: "Audio Setup" (dialog 140) and the drivers' own
// setup dialogs it opens through their RunSetupDialog slot, which the
// windows fill into gAudioDialogs (audio/audio_dialog_hooks.h).
#pragma once
#include <cstdint>

#include "platform/types.h"
#include "platform/win/manager/win_types.h"

struct AudioDriverOps;
struct DialogContext;

// "Audio Setup" (dialog 140), then the current section's audio inputs
// readied again; whether the audio set-up changed (OK, or a device opened).
bool RunAudioSetupDialog();
// "Windows Audio Setup" (dialog 800) over the open device. The context's
// data is the device name PortAudio is started with again when the dialog
// finds it stopped (length-prefixed; null: gAudioDeviceName).
void RunWinAudioSetupDialog(DialogContext* context);
// "ASIO Setup" (dialog 563), with the context words audio/asio_driver.h
// describes.
void RunAsioSetupDialog(DialogContext* context);
// "Advanced Audio Settings" (dialog 152): the alignments of the device's
// preferences, saved on OK.
void RunAdvancedAudioDialog();
// Item 4 of the driver setup dialogs, "Audio Buffer Packet Size": each size
// as "%d    - %.2f MS" (its length in milliseconds at gAudioSampleRate), the
// current one selected.
void FillBufferSizeCombo(HWND dialog, const int32_t* sizes, int32_t count, int32_t current);
// Items 6 and 7 of the driver setup dialogs, "Record Left" and "Record
// Right": the driver's input channel names (form 0), gRecordLeftChannel and
// gRecordRightChannel selected.
void FillRecordChannelCombos(HWND dialog, const AudioDriverOps& driver, int32_t channels);
