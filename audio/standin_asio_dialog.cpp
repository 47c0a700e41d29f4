// STAND-IN(dialogs): dialog 563 "ASIO Setup" comes with the audio setup
// dialogs; until then the driver's settings change only through the
// stored record.
#include "audio/asio_driver.h"

void RunAsioSetupDialog(void*) {}
