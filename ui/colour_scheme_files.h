// The add-on styles: the colour schemes read from text files into the
// add-on resource file "AddOn.qtr". User-interface thread only.
#pragma once
#include "platform/status.h"

// Opens "AddOn.qtr" (gAddOnResFile) when it is not open; noErr or the
// reason it could not be opened.
OSErr OpenAddOnResourceFile();
