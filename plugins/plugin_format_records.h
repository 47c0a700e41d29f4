// The records of the plug-in interfaces that an instance keeps by value:
// VST 2's time information, and CLAP's host record, transport, process
// record and event queues. They live beside the instance (its `records`),
// so that the instance's own header names no interface record and the
// engine and the windows that include it see none of the interfaces; only
// the format code here reaches inside.
#pragma once
#include "plugins/clap.h"
#include "plugins/clap_event_list.h"
#include "plugins/vst2.h"

struct PluginInstance;

// The clap_host an instance hands to its CLAP plug-in, and the way back
// from the host record to the instance.
struct ClapHostRecord {
  clap_host host;
  PluginInstance* instance;
};

struct PluginFormatRecords {
  VstTimeInfo timeInfo = {};
  clap_event_transport transport = {};
  ClapEventList noteEvents;       // 3072 bytes, 128 events, up to 256 bytes each
  ClapEventList parameterEvents;  // 6144, 128, 1024
  ClapEventList mergedEvents;     // 4096, 128, 1024
  ClapEventList outputEvents;     // 4096, 128, 1024
  ClapHostRecord hostRecord = {};
  clap_process process = {};
};
