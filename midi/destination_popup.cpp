// The popup and its dialogs come with the window layer; the mask they set
// starts with nothing offered.
#include "midi/destination_popup.h"

uint8_t gDestinationPopupMask = 0;
