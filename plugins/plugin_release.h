// The parts of closing an instance that the dispatcher road shares with
// release: a release that finds this thread inside a call of the instance
// leaves the closing to that call.
#pragma once

struct PluginInstance;

// True when this thread is inside a dispatcher call of the instance.
bool ThreadIsInsideCallOf(const PluginInstance* instance);
// Closes the effect, frees its library and deletes the record: the end of
// the last release, once no dispatcher call of the instance runs on any
// thread (it waits for calls on other threads to end).
void FinishPluginRelease(PluginInstance* instance);
