// The menus' test over the tracks: whether any track needs the audio engine.
#pragma once

bool AnyTrackNeedsAudioEngine();
