// The audio setup dialogs as the drivers open them.
#pragma once
#include <cstdint>

#include "platform/types.h"

struct DialogContext;

// "Windows Audio Setup" (dialog 800) over the open device. The context's
// data is the device name PortAudio is started with again when the dialog
// finds it stopped (length-prefixed; null: gAudioDeviceName).
void RunWinAudioSetupDialog(DialogContext* context);
// "Advanced Audio Settings" (dialog 152): the alignments of the device's
// preferences, saved on OK.
void RunAdvancedAudioDialog();

// "Audio Setup" (dialog 140) is RunAudioSetupDialog (audio/audio_commands.h);
// these are its parts the drivers' choices go through.
struct AudioDriverOps;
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
// The device name ASIO takes: the open driver's.
void AsioDeviceName(Str255 name);
// 'BMID' 3017 with the open driver's name; the device name follows it.
void SaveAsioSettings();
// The record setup's format word: 2 once the audio setup changed the
// default driver.
extern int16_t gRecordSetupFormat;
