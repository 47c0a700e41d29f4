// The audio setup dialogs as the drivers open them.
#pragma once
#include <cstdint>

#include "platform/types.h"
#include "platform/win/manager/win_types.h"

struct AudioDriverOps;
struct DialogContext;

// "Windows Audio Setup" (dialog 800) over the open device. The context's
// data is the device name PortAudio is started with again when the dialog
// finds it stopped (length-prefixed; null: gAudioDeviceName).
void RunWinAudioSetupDialog(DialogContext* context);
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

// "Audio Setup" (dialog 140) is RunAudioSetupDialog (audio/audio_commands.h);
// these are its parts the drivers' choices go through.
// Whether the driver offers "Device Options...": it has its own setup.
// With no record bit depth yet, the inputs' formats are readied first.
bool EnableDeviceOptions(AudioDriverOps* driver);
// Opens the n-th PortAudio device with outputs (counting from 0) for output
// and input and makes Windows audio the device type; the settings are saved.
// -43 when it does not open, -9996 when there is no such device.
OSErr SelectWinOutputDevice(int32_t index);
// Makes ASIO the device type and opens the named driver (null or empty:
// closes the open one). -43 when it does not open.
OSErr SelectAsioDriver(const char* name);
// The record setup's format word: 2 once the audio setup changed the
// default driver.
extern int16_t gRecordSetupFormat;
