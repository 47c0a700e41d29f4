// Resetting the transport when a document is opened, closed or saved, when
// playback ends, and when an edit could not get the engine lock.
#pragma once

void ResetTransportState();
