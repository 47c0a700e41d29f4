#include "app/midi_input_buffer.h"

#include "core/user_feedback.h"
#include "midi/input/input_destinations.h"
#include "ui/preference_settings.h"

void ReallocateMidiInputBuffer() {
  // While a destination records, its buffers stay; the next change of the
  // inputs or the size builds the list.
  const OSErr status = BuildMidiInputDestinations(gMidiInputBufferSize);
  if (status == kErrMemFull) ReportError(status);
  if (status == noErr) ApplyThruProgramOption();
}
