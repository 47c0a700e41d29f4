// The binary interface between a host and a CLAP 1.1 plug-in as both sides
// see it on 64-bit Linux: the host record, the event header and the events
// this host exchanges, the transport, the process record with its audio
// buffers and event queues, the plug-in object and the library's entry.
// Every record uses the natural C layout of this platform; the numbers are
// the interface's published values.
#pragma once
#include <cstddef>
#include <cstdint>

struct clap_version {
  uint32_t major;
  uint32_t minor;
  uint32_t revision;
};
// The version this host speaks.
constexpr clap_version kClapHostVersion{1, 1, 7};

struct clap_host {
  ::clap_version clap_version;
  void* host_data;
  const char* name;
  const char* vendor;
  const char* url;
  const char* version;
  const void* (*get_extension)(const clap_host* host, const char* extension_id);
  void (*request_restart)(const clap_host* host);
  void (*request_process)(const clap_host* host);
  void (*request_callback)(const clap_host* host);
};
static_assert(offsetof(clap_host, host_data) == 16 && offsetof(clap_host, get_extension) == 56 &&
                  sizeof(clap_host) == 88,
              "the host record keeps the interface's layout");

// Every event starts with this header; size covers the whole event.
struct clap_event_header {
  uint32_t size;
  uint32_t time;  // frame offset in the block
  uint16_t space_id;
  uint16_t type;
  uint32_t flags;
};
static_assert(sizeof(clap_event_header) == 16, "the event header is 16 bytes");
constexpr uint16_t CLAP_CORE_EVENT_SPACE_ID = 0;
constexpr uint32_t CLAP_EVENT_IS_LIVE = 1 << 0, CLAP_EVENT_DONT_RECORD = 1 << 1;

enum : uint16_t {
  CLAP_EVENT_NOTE_ON = 0,
  CLAP_EVENT_NOTE_OFF = 1,
  CLAP_EVENT_NOTE_CHOKE = 2,
  CLAP_EVENT_NOTE_END = 3,
  CLAP_EVENT_NOTE_EXPRESSION = 4,
  CLAP_EVENT_PARAM_VALUE = 5,
  CLAP_EVENT_PARAM_MOD = 6,
  CLAP_EVENT_PARAM_GESTURE_BEGIN = 7,
  CLAP_EVENT_PARAM_GESTURE_END = 8,
  CLAP_EVENT_TRANSPORT = 9,
  CLAP_EVENT_MIDI = 10,
  CLAP_EVENT_MIDI_SYSEX = 11,
  CLAP_EVENT_MIDI2 = 12,
};

struct clap_event_note {
  clap_event_header header;
  int32_t note_id;  // -1: any
  int16_t port_index;
  int16_t channel;
  int16_t key;
  double velocity;  // 0 to 1
};
static_assert(offsetof(clap_event_note, velocity) == 32 && sizeof(clap_event_note) == 40,
              "a note event keeps the interface's layout");

enum : int32_t {
  CLAP_NOTE_EXPRESSION_VOLUME = 0,
  CLAP_NOTE_EXPRESSION_PAN = 1,
  CLAP_NOTE_EXPRESSION_TUNING = 2,
  CLAP_NOTE_EXPRESSION_VIBRATO = 3,
  CLAP_NOTE_EXPRESSION_EXPRESSION = 4,
  CLAP_NOTE_EXPRESSION_BRIGHTNESS = 5,
  CLAP_NOTE_EXPRESSION_PRESSURE = 6,
};
struct clap_event_note_expression {
  clap_event_header header;
  int32_t expression_id;
  int32_t note_id;
  int16_t port_index;
  int16_t channel;
  int16_t key;
  double value;
};
static_assert(offsetof(clap_event_note_expression, value) == 32 && sizeof(clap_event_note_expression) == 40,
              "a note expression keeps the interface's layout");

struct clap_event_param_value {
  clap_event_header header;
  uint32_t param_id;
  void* cookie;
  int32_t note_id;
  int16_t port_index;
  int16_t channel;
  int16_t key;
  double value;
};
static_assert(offsetof(clap_event_param_value, cookie) == 24 && offsetof(clap_event_param_value, value) == 48 &&
                  sizeof(clap_event_param_value) == 56,
              "a parameter event keeps the interface's layout");

struct clap_event_param_gesture {
  clap_event_header header;
  uint32_t param_id;
};
static_assert(sizeof(clap_event_param_gesture) == 20, "a gesture event keeps the interface's layout");

struct clap_event_midi {
  clap_event_header header;
  uint16_t port_index;
  uint8_t data[3];
};
static_assert(offsetof(clap_event_midi, data) == 18 && sizeof(clap_event_midi) == 24,
              "a MIDI event keeps the interface's layout");

struct clap_event_midi_sysex {
  clap_event_header header;
  uint16_t port_index;
  const uint8_t* buffer;
  uint32_t size;
};
static_assert(offsetof(clap_event_midi_sysex, buffer) == 24 && sizeof(clap_event_midi_sysex) == 40,
              "a SysEx event keeps the interface's layout");

// Beats and seconds on the transport are fixed point with this factor.
constexpr int64_t CLAP_BEATTIME_FACTOR = int64_t(1) << 31;
constexpr int64_t CLAP_SECTIME_FACTOR = int64_t(1) << 31;
constexpr uint32_t CLAP_TRANSPORT_HAS_TEMPO = 1 << 0, CLAP_TRANSPORT_HAS_BEATS_TIMELINE = 1 << 1,
                   CLAP_TRANSPORT_HAS_SECONDS_TIMELINE = 1 << 2, CLAP_TRANSPORT_HAS_TIME_SIGNATURE = 1 << 3,
                   CLAP_TRANSPORT_IS_PLAYING = 1 << 4, CLAP_TRANSPORT_IS_RECORDING = 1 << 5,
                   CLAP_TRANSPORT_IS_LOOP_ACTIVE = 1 << 6, CLAP_TRANSPORT_IS_WITHIN_PRE_ROLL = 1 << 7;
struct clap_event_transport {
  clap_event_header header;
  uint32_t flags;
  int64_t song_pos_beats;
  int64_t song_pos_seconds;
  double tempo;
  double tempo_inc;
  int64_t loop_start_beats;
  int64_t loop_end_beats;
  int64_t loop_start_seconds;
  int64_t loop_end_seconds;
  int64_t bar_start;
  int32_t bar_number;
  uint16_t tsig_num;
  uint16_t tsig_denom;
};
static_assert(offsetof(clap_event_transport, song_pos_beats) == 24 && offsetof(clap_event_transport, bar_start) == 88 &&
                  offsetof(clap_event_transport, bar_number) == 96 && sizeof(clap_event_transport) == 104,
              "the transport keeps the interface's layout");

// The event queues of one process call.
struct clap_input_events {
  void* ctx;
  uint32_t (*size)(const clap_input_events* list);
  const clap_event_header* (*get)(const clap_input_events* list, uint32_t index);
};
struct clap_output_events {
  void* ctx;
  bool (*try_push)(const clap_output_events* list, const clap_event_header* event);
};
static_assert(sizeof(clap_input_events) == 24 && sizeof(clap_output_events) == 16,
              "the event queues keep the interface's layout");

struct clap_audio_buffer {
  float** data32;
  double** data64;
  uint32_t channel_count;
  uint32_t latency;
  uint64_t constant_mask;
};
static_assert(offsetof(clap_audio_buffer, channel_count) == 16 && sizeof(clap_audio_buffer) == 32,
              "an audio buffer keeps the interface's layout");

struct clap_process {
  int64_t steady_time;  // -1 when not known
  uint32_t frames_count;
  const clap_event_transport* transport;
  const clap_audio_buffer* audio_inputs;
  clap_audio_buffer* audio_outputs;
  uint32_t audio_inputs_count;
  uint32_t audio_outputs_count;
  const clap_input_events* in_events;
  const clap_output_events* out_events;
};
static_assert(offsetof(clap_process, transport) == 16 && offsetof(clap_process, audio_inputs_count) == 40 &&
                  offsetof(clap_process, in_events) == 48 && sizeof(clap_process) == 64,
              "the process record keeps the interface's layout");

enum : int32_t {
  CLAP_PROCESS_ERROR = 0,
  CLAP_PROCESS_CONTINUE = 1,
  CLAP_PROCESS_CONTINUE_IF_NOT_QUIET = 2,
  CLAP_PROCESS_TAIL = 3,
  CLAP_PROCESS_SLEEP = 4,
};

struct clap_plugin_descriptor;
struct clap_plugin {
  const clap_plugin_descriptor* desc;
  void* plugin_data;
  bool (*init)(const clap_plugin* plugin);
  void (*destroy)(const clap_plugin* plugin);
  bool (*activate)(const clap_plugin* plugin, double sample_rate, uint32_t min_frames_count,
                   uint32_t max_frames_count);
  void (*deactivate)(const clap_plugin* plugin);
  bool (*start_processing)(const clap_plugin* plugin);
  void (*stop_processing)(const clap_plugin* plugin);
  void (*reset)(const clap_plugin* plugin);
  int32_t (*process)(const clap_plugin* plugin, const clap_process* process);
  const void* (*get_extension)(const clap_plugin* plugin, const char* id);
  void (*on_main_thread)(const clap_plugin* plugin);
};
static_assert(offsetof(clap_plugin, init) == 16 && offsetof(clap_plugin, process) == 72 && sizeof(clap_plugin) == 96,
              "the plug-in object keeps the interface's layout");

// The symbol "clap_entry" of a CLAP library.
struct clap_plugin_entry {
  ::clap_version clap_version;
  bool (*init)(const char* plugin_path);
  void (*deinit)();
  const void* (*get_factory)(const char* factory_id);
};
static_assert(offsetof(clap_plugin_entry, init) == 16 && sizeof(clap_plugin_entry) == 40,
              "the entry keeps the interface's layout");

// The latency extension ("clap.latency"): the plug-in's side.
struct clap_plugin_latency {
  uint32_t (*get)(const clap_plugin* plugin);
};
constexpr const char* CLAP_EXT_LATENCY = "clap.latency";
