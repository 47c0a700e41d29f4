// Arpeggiator preset files, as the Keyboard window's Options menu opens
// them: the records of a preset in file order, as many as the first
// record's occupancy mask names, then the arpeggiators' remote-control
// list. User-interface thread only.
#pragma once
#include <string>

#include "platform/types.h"

// Loads the preset at `path`: a preset of one record goes into the current
// slot and takes the file's name (without its extension); a preset of
// several goes into the slots its mask names. A remote-control list it
// carries replaces the arpeggiators' list. A file that is damaged (a
// record or the list running past its end, more pages than a record holds)
// is refused with a message naming it and changes nothing.
OSErr OpenArpPreset(const std::string& path);
// "Open Preset...": asks for a preset in the presets folder and opens it;
// kErrUserCanceled when cancelled.
OSErr ChooseArpPresetToOpen();
// The "Keys:" spin: opens the next (direction > 0) or previous file, in name
// order, of the folder of the preset last opened (at first the presets
// folder), wrapping at the ends; kErrUserCanceled when the folder holds
// none.
OSErr StepArpPreset(int32_t direction);
// Writes a preset of every occupied slot (`allSlots`) or of the current
// one alone, each record in file order with the first carrying the mask of
// the slots written, then the arpeggiators' remote-control list. The file
// is replaced only once all of it is written; a failed write leaves it as
// it was and is reported naming it.
OSErr WriteArpPreset(const FileSpec* spec, bool allSlots);
// "Save Preset As..": asks where to save in the presets folder; the
// chooser's first kind writes every occupied slot, its second ("Selected
// Arpeggiator Only") the current one. kErrUserCanceled when cancelled.
OSErr SaveArpPreset();
