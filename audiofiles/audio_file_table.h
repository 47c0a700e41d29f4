// Upkeep of the document's audio file table: releasing the entries no region
// uses any more, once the engine is idle. No audio file is open and no
// engine runs in this build, so there is nothing to release or wait for.
#pragma once

void PurgeAudioFileTable();
void WaitForEngineIdle();
