// Output device type and port pairs as tracks and outputs store them.
#pragma once
#include <cstdint>

// Brings an output's type and port pair to the form the engine uses.
void ResolveOutputTypeAndPort(int32_t* type, int32_t* port);
