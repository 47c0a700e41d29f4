// Resetting the transport when a document is opened, closed or saved, when
// playback ends, and when an edit could not get the engine lock: external
// following that the play options tied to this playback ends, a playback
// rate change is undone and MIDI playback stops.
#pragma once

void ResetTransportState();
