// What plug-ins are told of the engine's time: its sample rate and block
// length, and song positions in ticks of sample positions.
#pragma once
#include <cstdint>

struct Section;

// Threads of the plug-ins' own are neither the engine thread nor the
// user-interface thread (nor an audio or clock thread): they must not read
// the song, which the user-interface thread edits meanwhile.
bool OnPluginsOwnThread();
// The rate of the block being rendered on the engine thread; elsewhere the
// running engine's rate, else the audio device's.
double PluginEngineSampleRate();
// Frames per block: the render's while a render runs, else the device's.
int32_t PluginEngineBlockSize();
// The tick reached at a sample position from the start of the section,
// through its tempo map (sample position to time-code subframes to ticks);
// 1 without a section.
double PluginTickAtSample(double samplePosition, double sampleRate, Section* section);
// The song position (ticks) of a frame of the block being rendered, on the
// engine thread; 1.0 on any other thread or without a block.
double PluginEventTicks(int64_t frame);
// User-interface thread: works out the song's time again for the plug-ins'
// own threads, which never read the song themselves and are answered the
// last time the engine or the user-interface thread worked out.
void RefreshPluginTimeSnapshot();
