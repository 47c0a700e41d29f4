// Saving the program names of the program-name dialog's destination as an
// instrument definition file the user names. User-interface thread.
#pragma once

// When some list of the destination holds names: proposes the
// destination's label + ".ins", asks where to save and writes the file; the
// chosen file's name is left in gPascalScratch. True when it was saved.
bool SaveProgramNamesAsInstrumentFile();
