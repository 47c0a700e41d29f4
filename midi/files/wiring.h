// Every slot the MIDI files layer fills, by name.
#pragma once

void WireMidiFiles();
