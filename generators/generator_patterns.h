// The generator's rhythm patterns: a part's notes pulled onto a new groove,
// or, on a drum track, played by drum voices. Table entries; each says
// whether it changed something. User-interface thread.
#pragma once

bool PatternEighths();
bool PatternSixteenths();
bool PatternTriplets();
bool PatternSwing();
bool PatternVelocityOnly();
bool PatternUser();
