// The dialogs the engine asks for, as the windows open them: the drivers'
// own setup dialogs (behind their RunSetupDialog slot), the Audio Setup
// dialog a lost device calls for, and the report of the plug-ins' processor
// time that a stop under strict timing shows. The windows fill the record at
// start-up; until then the stand-ins (audio/standin_windows.cpp) open
// nothing. User-interface thread only.
#pragma once
#include <cstdint>

#include "platform/types.h"

struct DialogContext;

struct AudioDialogHooks {
  // "Audio Setup" (dialog 140), then the current section's audio inputs
  // readied again; whether the audio set-up changed (OK, or a device
  // opened).
  bool (*RunAudioSetupDialog)();
  // "Windows Audio Setup" (dialog 800) over the open device; the context's
  // data is the device name PortAudio is started with again when the dialog
  // finds it stopped (length-prefixed; null: gAudioDeviceName).
  void (*RunWinAudioSetupDialog)(DialogContext* context);
  // "ASIO Setup" (dialog 563); its context words as audio/asio_driver.h
  // describes them.
  void (*RunAsioSetupDialog)(DialogContext* context);
  // "Plug-in CPU Time Usage Report" (dialog 803) over the report (a
  // NUL-terminated text; 0 none) with the strict-timing switch, which OK
  // stores. The caller keeps the report.
  void (*ShowProfileReport)(Handle report);
};
extern AudioDialogHooks gAudioDialogs;
