// Fills the slots of the lower layers' hook records that the jukebox owns.
#pragma once

void WireJukebox();
