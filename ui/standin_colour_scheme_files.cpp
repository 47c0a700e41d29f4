// STAND-IN(ui): the add-on resource file is not opened yet; the program
// runs on its factory schemes, and a caller learns that the file is absent.
#include "ui/toolkit/style_pictures.h"
#include "ui/colour_scheme_files.h"

OSErr OpenAddOnResourceFile() { return gAddOnResFile != -1 ? noErr : kErrFileNotFound; }
