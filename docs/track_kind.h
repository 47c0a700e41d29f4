// A track's kind byte (audio, no output, routed audio or MIDI) from its output.
#pragma once

void UpdateTrackKind();
