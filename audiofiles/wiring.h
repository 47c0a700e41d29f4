// Fills the slots of the lower layers' hook records that the audio files
// subsystem owns.
#pragma once

void WireAudioFiles();
