// The binary interface between a host and a CLAP 1.1 plug-in as both sides
// see it on 64-bit Linux: the host record, the event header and the events
// this host exchanges, the transport, the process record with its audio
// buffers and event queues, the plug-in object and the library's entry.
// Every record uses the natural C layout of this platform; the numbers are
// the interface's published values.
#pragma once
#include <cstddef>
#include <cstdint>

// Gives a host and a plug-in library, built separately, one shared memory layout for calling each
// other through plain records of function pointers. Control starts at the library entry, whose
// get_factory leads to a plug-in factory; create_plugin there takes the host record and returns
// the plug-in object. Either side then finds optional tables by passing a string id to the other's
// get_extension and casting the result. Audio, transport and events travel in the process record,
// with both event queues reached through callbacks. The compile-time checks pin sizes and chosen
// offsets, so fields must keep their order and width.
struct clap_version {
  uint32_t major;
  uint32_t minor;
  uint32_t revision;
};
// The version this host speaks.
constexpr clap_version kClapHostVersion{1, 1, 7};

// The version takes 12 bytes and 4 bytes of padding follow, so host_data sits at 16. Five pointers
// lead to get_extension at 56, and four callbacks end the record at 88.
struct clap_host {
  ::clap_version clap_version;
  // The callbacks receive only the clap_host pointer, so this is how the host gets back to its own
  // object from inside one.
  void* host_data;
  const char* name;
  const char* vendor;
  const char* url;
  const char* version;
  // The result is untyped: the id decides which table the plug-in must cast it to, for example
  // CLAP_EXT_LATENCY to clap_host_latency. Null means the host does not offer that extension.
  const void* (*get_extension)(const clap_host* host, const char* extension_id);
  // The three request functions only ask. The host performs the restart, the processing or the
  // on_main_thread call later, so a plug-in can't rely on it having happened on return.
  void (*request_restart)(const clap_host* host);
  void (*request_process)(const clap_host* host);
  void (*request_callback)(const clap_host* host);
};
static_assert(offsetof(clap_host, host_data) == 16 && offsetof(clap_host, get_extension) == 56 &&
                  sizeof(clap_host) == 88,
              "the host record keeps the interface's layout");

// Every event starts with this header; size covers the whole event.
struct clap_event_header {
  // Lets a reader copy or step over an event whose type it doesn't know. For a note event it is
  // 40, not the 16 of the header alone.
  uint32_t size;
  uint32_t time;  // frame offset in the block
  // Types are numbered separately in each space, so check this against CLAP_CORE_EVENT_SPACE_ID
  // before comparing type with the values below.
  uint16_t space_id;
  uint16_t type;
  uint32_t flags;
};
static_assert(sizeof(clap_event_header) == 16, "the event header is 16 bytes");
constexpr uint16_t CLAP_CORE_EVENT_SPACE_ID = 0;
// These are bits for the header's flags and can be combined: a live event that must not be
// recorded carries 1 | 2 = 3.
constexpr uint32_t CLAP_EVENT_IS_LIVE = 1 << 0, CLAP_EVENT_DONT_RECORD = 1 << 1;

// The underlying type matches the header's type field. The value tells which record the header may
// be cast to: the first four share clap_event_note, and the two gesture events share
// clap_event_param_gesture.
enum : uint16_t {
  CLAP_EVENT_NOTE_ON = 0,
  CLAP_EVENT_NOTE_OFF = 1,
  CLAP_EVENT_NOTE_CHOKE = 2,
  // Travels from plug-in to host, telling it that a voice has finished sounding, which may be well
  // after the note-off.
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

// After the 16-byte header come note_id at 16, port_index at 20, channel at 22 and key at 24. Six
// bytes of padding then bring the double to 32.
struct clap_event_note {
  clap_event_header header;
  int32_t note_id;  // -1: any
  // As with note_id, -1 in port_index, channel or key is a wildcard. A note-off with key 60 and -1
  // elsewhere addresses every sounding note on key 60.
  int16_t port_index;
  int16_t channel;
  int16_t key;
  double velocity;  // 0 to 1
};
static_assert(offsetof(clap_event_note, velocity) == 32 && sizeof(clap_event_note) == 40,
              "a note event keeps the interface's layout");

// Signed 32-bit to match expression_id in the record below, where these values are stored.
enum : int32_t {
  CLAP_NOTE_EXPRESSION_VOLUME = 0,
  CLAP_NOTE_EXPRESSION_PAN = 1,
  CLAP_NOTE_EXPRESSION_TUNING = 2,
  CLAP_NOTE_EXPRESSION_VIBRATO = 3,
  CLAP_NOTE_EXPRESSION_EXPRESSION = 4,
  CLAP_NOTE_EXPRESSION_BRIGHTNESS = 5,
  CLAP_NOTE_EXPRESSION_PRESSURE = 6,
};
// The extra expression_id fills the room that is padding in a note event: the addressing fields
// end at 30 and the value still lands at 32, so both records are 40 bytes.
struct clap_event_note_expression {
  clap_event_header header;
  int32_t expression_id;
  int32_t note_id;
  int16_t port_index;
  int16_t channel;
  int16_t key;
  // The unit follows expression_id: tuning is in semitones, for instance, while pan runs from 0 to
  // 1 with 0.5 as the centre.
  double value;
};
static_assert(offsetof(clap_event_note_expression, value) == 32 && sizeof(clap_event_note_expression) == 40,
              "a note expression keeps the interface's layout");

// Two gaps shape this record: 4 bytes after param_id, because the cookie pointer needs offset 24,
// and 6 bytes after key, which ends at 42 while the value starts at 48.
struct clap_event_param_value {
  clap_event_header header;
  uint32_t param_id;
  // Hands back the cookie the plug-in gave in clap_param_info, so that it can reach the parameter
  // without searching by id. It belongs to the plug-in, and the host only passes it along.
  void* cookie;
  int32_t note_id;
  int16_t port_index;
  int16_t channel;
  int16_t key;
  // A plain value between the parameter's min_value and max_value, not one scaled to 0 to 1.
  double value;
};
static_assert(offsetof(clap_event_param_value, cookie) == 24 && offsetof(clap_event_param_value, value) == 48 &&
                  sizeof(clap_event_param_value) == 56,
              "a parameter event keeps the interface's layout");

// Brackets a user's grip on a control: values sent between the begin and the end event for the
// same param_id belong to one movement. Its widest member is 4 bytes, so 16 + 4 = 20 needs no tail
// padding.
struct clap_event_param_gesture {
  clap_event_header header;
  uint32_t param_id;
};
static_assert(sizeof(clap_event_param_gesture) == 20, "a gesture event keeps the interface's layout");

// The data bytes occupy 18 to 20, and the 4-byte alignment rounds 21 up to 24. The header's size
// must carry that rounded 24.
struct clap_event_midi {
  clap_event_header header;
  uint16_t port_index;
  uint8_t data[3];
};
static_assert(offsetof(clap_event_midi, data) == 18 && sizeof(clap_event_midi) == 24,
              "a MIDI event keeps the interface's layout");

// Six bytes of padding follow port_index so that the pointer is aligned at 24, and four more after
// size bring the record to 40.
struct clap_event_midi_sysex {
  clap_event_header header;
  uint16_t port_index;
  // The message itself lies outside the event. Copying the record copies only this address, so a
  // receiver that keeps the event past the call must copy the bytes too.
  const uint8_t* buffer;
  // Counts the bytes at buffer, whereas header.size counts this record, 40, however long the
  // message is.
  uint32_t size;
};
static_assert(offsetof(clap_event_midi_sysex, buffer) == 24 && sizeof(clap_event_midi_sysex) == 40,
              "a SysEx event keeps the interface's layout");

// Beats and seconds on the transport are fixed point with this factor.
constexpr int64_t CLAP_BEATTIME_FACTOR = int64_t(1) << 31;
// The 64-bit cast is needed because the product of a shift by 31 doesn't fit a positive int. With
// this factor 1.5 seconds is stored as 3221225472, and dividing by the factor as a double gives
// 1.5 back.
constexpr int64_t CLAP_SECTIME_FACTOR = int64_t(1) << 31;
// The four HAS bits say which groups of transport fields hold meaningful values, so test the
// matching bit before reading tempo, beats, seconds or time signature. The other four describe the
// state of playback.
constexpr uint32_t CLAP_TRANSPORT_HAS_TEMPO = 1 << 0, CLAP_TRANSPORT_HAS_BEATS_TIMELINE = 1 << 1,
                   CLAP_TRANSPORT_HAS_SECONDS_TIMELINE = 1 << 2, CLAP_TRANSPORT_HAS_TIME_SIGNATURE = 1 << 3,
                   CLAP_TRANSPORT_IS_PLAYING = 1 << 4, CLAP_TRANSPORT_IS_RECORDING = 1 << 5,
                   CLAP_TRANSPORT_IS_LOOP_ACTIVE = 1 << 6, CLAP_TRANSPORT_IS_WITHIN_PRE_ROLL = 1 << 7;
// Four bytes of padding after flags align the first 64-bit field at 24. Nine 8-byte fields from
// there end at 96, and the bar number with the two time signature halves fills the last 8 bytes.
struct clap_event_transport {
  clap_event_header header;
  uint32_t flags;
  int64_t song_pos_beats;
  int64_t song_pos_seconds;
  double tempo;
  // The change of tempo per sample, in effect until the next transport event; 0 means a steady
  // tempo.
  double tempo_inc;
  int64_t loop_start_beats;
  int64_t loop_end_beats;
  int64_t loop_start_seconds;
  int64_t loop_end_seconds;
  // In fixed-point beats like song_pos_beats, while bar_number is a plain count from 0 at the
  // song's start. In 4/4 throughout, bar 2 starts at beat 8, stored as 8 * 2^31 = 17179869184.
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
  // Valid indices for get run from 0 to size - 1, and the events are in order of their time, so a
  // plug-in can render up to each event and then apply it.
  uint32_t (*size)(const clap_input_events* list);
  // Returns only the header type; check space_id and type, then cast to the full record. The event
  // stays the property of the list.
  const clap_event_header* (*get)(const clap_input_events* list, uint32_t index);
};
struct clap_output_events {
  void* ctx;
  // False means the event was not taken, so the caller must not assume it will arrive.
  bool (*try_push)(const clap_output_events* list, const clap_event_header* event);
};
static_assert(sizeof(clap_input_events) == 24 && sizeof(clap_output_events) == 16,
              "the event queues keep the interface's layout");

// Describes one port, not one channel; the process record points to arrays of these.
struct clap_audio_buffer {
  // Indexed by channel and then by frame: data32[1][0] is the first sample of the second channel.
  // A block uses either this or data64, so look at which one is set before reading.
  float** data32;
  double** data64;
  uint32_t channel_count;
  uint32_t latency;
  // Bit n set says that channel n holds one value for the whole block; 2 in a stereo buffer marks
  // only the second channel. It is a hint for skipping work, and the samples must still be filled
  // in.
  uint64_t constant_mask;
};
static_assert(offsetof(clap_audio_buffer, channel_count) == 16 && sizeof(clap_audio_buffer) == 32,
              "an audio buffer keeps the interface's layout");

// Padding after frames_count puts the transport pointer at 16. The two 32-bit counts share the 8
// bytes at 40, so the queue pointers follow at 48 and 56 without a gap.
struct clap_process {
  int64_t steady_time;  // -1 when not known
  uint32_t frames_count;
  // May be null when the host runs without a transport, so test it before reading.
  const clap_event_transport* transport;
  const clap_audio_buffer* audio_inputs;
  // Not const, unlike the inputs, because the plug-in also reports back through these records, for
  // example in constant_mask.
  clap_audio_buffer* audio_outputs;
  uint32_t audio_inputs_count;
  uint32_t audio_outputs_count;
  const clap_input_events* in_events;
  const clap_output_events* out_events;
};
static_assert(offsetof(clap_process, transport) == 16 && offsetof(clap_process, audio_inputs_count) == 40 &&
                  offsetof(clap_process, in_events) == 48 && sizeof(clap_process) == 64,
              "the process record keeps the interface's layout");

// Results of clap_plugin's process. Only the error is 0, so a non-zero test separates success from
// failure, but it loses whether the plug-in may be put to sleep.
enum : int32_t {
  CLAP_PROCESS_ERROR = 0,
  CLAP_PROCESS_CONTINUE = 1,
  CLAP_PROCESS_CONTINUE_IF_NOT_QUIET = 2,
  CLAP_PROCESS_TAIL = 3,
  CLAP_PROCESS_SLEEP = 4,
};

// A declaration is enough here because clap_plugin holds only a pointer; the full record follows
// in the creation section.
struct clap_plugin_descriptor;
// The host must keep the order init, activate, start_processing, process, and then undo it with
// stop_processing, deactivate and destroy. Two data pointers put init at 16, and seven more
// function pointers put process at 72.
struct clap_plugin {
  const clap_plugin_descriptor* desc;
  void* plugin_data;
  // Must succeed before the other functions are used. After false the host's remaining duty is to
  // call destroy.
  bool (*init)(const clap_plugin* plugin);
  void (*destroy)(const clap_plugin* plugin);
  // Each later block has between min_frames_count and max_frames_count frames, so buffers sized
  // for the maximum here need no allocation in process. A new sample rate requires deactivate and
  // another activate.
  bool (*activate)(const clap_plugin* plugin, double sample_rate, uint32_t min_frames_count,
                   uint32_t max_frames_count);
  void (*deactivate)(const clap_plugin* plugin);
  bool (*start_processing)(const clap_plugin* plugin);
  void (*stop_processing)(const clap_plugin* plugin);
  void (*reset)(const clap_plugin* plugin);
  int32_t (*process)(const clap_plugin* plugin, const clap_process* process);
  const void* (*get_extension)(const clap_plugin* plugin, const char* id);
  // The answer to the host's request_callback, run on the main thread.
  void (*on_main_thread)(const clap_plugin* plugin);
};
static_assert(offsetof(clap_plugin, init) == 16 && offsetof(clap_plugin, process) == 72 && sizeof(clap_plugin) == 96,
              "the plug-in object keeps the interface's layout");

// The symbol "clap_entry" of a CLAP library.
struct clap_plugin_entry {
  ::clap_version clap_version;
  // Must return true before get_factory is used. The path lets the library find files installed
  // beside it.
  bool (*init)(const char* plugin_path);
  void (*deinit)();
  // Untyped like get_extension: the id selects the table, clap_plugin_factory or
  // clap_preset_discovery_factory. Null means the library lacks that factory.
  const void* (*get_factory)(const char* factory_id);
};
static_assert(offsetof(clap_plugin_entry, init) == 16 && sizeof(clap_plugin_entry) == 40,
              "the entry keeps the interface's layout");

// The latency extension ("clap.latency"): the plug-in's side.
struct clap_plugin_latency {
  // In samples, so the delay in time depends on the rate given to activate: 480 samples are 10 ms
  // at 48000 Hz.
  uint32_t (*get)(const clap_plugin* plugin);
};
struct clap_host_latency {
  void (*changed)(const clap_host* host);
};
static_assert(sizeof(clap_plugin_latency) == sizeof(void*) && sizeof(clap_host_latency) == sizeof(void*),
              "the latency tables keep the interface's layout");
constexpr const char* CLAP_EXT_LATENCY = "clap.latency";

// --- Creation -----------------------------------------------------------------

constexpr uint32_t CLAP_INVALID_ID = UINT32_MAX;
// These sizes include the terminating zero and are part of the layout. In clap_param_info, 16 +
// 256 + 1024 puts min_value at 1296, so changing either one moves the fields behind it.
constexpr uint32_t CLAP_NAME_SIZE = 256;
constexpr uint32_t CLAP_PATH_SIZE = 1024;

// Padding after the 12-byte version puts id at 16; nine pointers from there end the record at 88.
struct clap_plugin_descriptor {
  ::clap_version clap_version;
  const char* id;
  const char* name;
  const char* vendor;
  const char* url;
  const char* manual_url;
  const char* support_url;
  const char* version;
  const char* description;
  const char* const* features;  // null-terminated
};
static_assert(offsetof(clap_plugin_descriptor, id) == 16 && offsetof(clap_plugin_descriptor, version) == 64 &&
                  offsetof(clap_plugin_descriptor, features) == 80 && sizeof(clap_plugin_descriptor) == 88,
              "a descriptor keeps the interface's layout");

constexpr const char* CLAP_PLUGIN_FACTORY_ID = "clap.plugin-factory";
// Enumerate with get_plugin_count, read descriptors for indices below that count, then pass the
// chosen descriptor's id string to create_plugin.
struct clap_plugin_factory {
  uint32_t (*get_plugin_count)(const clap_plugin_factory* factory);
  const clap_plugin_descriptor* (*get_plugin_descriptor)(const clap_plugin_factory* factory, uint32_t index);
  // Null reports failure. A returned object still needs its own init call and is released through
  // its destroy.
  const clap_plugin* (*create_plugin)(const clap_plugin_factory* factory, const clap_host* host,
                                      const char* plugin_id);
};
static_assert(sizeof(clap_plugin_factory) == 24, "the factory keeps the interface's layout");

// --- Parameters ("clap.params") -----------------------------------------------

constexpr const char* CLAP_EXT_PARAMS = "clap.params";
constexpr uint32_t CLAP_PARAM_IS_STEPPED = 1 << 0, CLAP_PARAM_IS_PERIODIC = 1 << 1, CLAP_PARAM_IS_HIDDEN = 1 << 2,
                   CLAP_PARAM_IS_READONLY = 1 << 3, CLAP_PARAM_IS_BYPASS = 1 << 4,
                   CLAP_PARAM_IS_AUTOMATABLE = 1 << 5;
// Bits for the flags of clap_host_params::rescan, saying how much of what the host has cached is
// out of date, from mere values up to the whole parameter list.
constexpr uint32_t CLAP_PARAM_RESCAN_VALUES = 1 << 0, CLAP_PARAM_RESCAN_TEXT = 1 << 1,
                   CLAP_PARAM_RESCAN_INFO = 1 << 2, CLAP_PARAM_RESCAN_ALL = 1 << 3;
struct clap_param_info {
  // Stable identity of the parameter, used by events and by get_value. The index given to get_info
  // serves only to enumerate: parameter 0 may well have id 1000.
  uint32_t id;
  uint32_t flags;
  void* cookie;
  char name[CLAP_NAME_SIZE];
  char module[CLAP_PATH_SIZE];
  double min_value;
  double max_value;
  double default_value;
};
static_assert(offsetof(clap_param_info, cookie) == 8 && offsetof(clap_param_info, name) == 16 &&
                  offsetof(clap_param_info, min_value) == 1296 && sizeof(clap_param_info) == 1320,
              "parameter information keeps the interface's layout");
// The pointers are called by position, and the size check can't notice two entries trading places,
// so their order must be preserved by hand.
struct clap_plugin_params {
  uint32_t (*count)(const clap_plugin* plugin);
  bool (*get_info)(const clap_plugin* plugin, uint32_t param_index, clap_param_info* param_info);
  bool (*get_value)(const clap_plugin* plugin, uint32_t param_id, double* out_value);
  // The text must fit out_buffer_capacity bytes with its terminating zero.
  bool (*value_to_text)(const clap_plugin* plugin, uint32_t param_id, double value, char* out_buffer,
                        uint32_t out_buffer_capacity);
  bool (*text_to_value)(const clap_plugin* plugin, uint32_t param_id, const char* param_value_text,
                        double* out_value);
  // Exchanges parameter events in both directions when process is not running. It must not run at
  // the same time as process.
  void (*flush)(const clap_plugin* plugin, const clap_input_events* in, const clap_output_events* out);
};
static_assert(sizeof(clap_plugin_params) == 6 * sizeof(void*), "the parameter table keeps the interface's layout");
struct clap_host_params {
  void (*rescan)(const clap_host* host, uint32_t flags);
  void (*clear)(const clap_host* host, uint32_t param_id, uint32_t flags);
  // The host responds later with flush or, if the plug-in is processing, with an ordinary process
  // call.
  void (*request_flush)(const clap_host* host);
};
static_assert(sizeof(clap_host_params) == 3 * sizeof(void*),
              "the host's parameter table keeps the interface's layout");

// --- Audio and note ports ------------------------------------------------------

constexpr const char* CLAP_EXT_AUDIO_PORTS = "clap.audio-ports";
constexpr uint32_t CLAP_AUDIO_PORT_IS_MAIN = 1 << 0, CLAP_AUDIO_PORT_SUPPORTS_64BITS = 1 << 1,
                   CLAP_AUDIO_PORT_PREFERS_64BITS = 1 << 2, CLAP_AUDIO_PORT_REQUIRES_COMMON_SAMPLE_SIZE = 1 << 3;
// Port types are compared by content, not by address, because host and library each have their own
// copy of the string.
constexpr const char* CLAP_PORT_MONO = "mono";
constexpr const char* CLAP_PORT_STEREO = "stereo";
// The name ends at 4 + 256 = 260, where flags starts; channel_count ends at 268 and 4 bytes of
// padding align port_type at 272.
struct clap_audio_port_info {
  uint32_t id;
  char name[CLAP_NAME_SIZE];
  uint32_t flags;
  uint32_t channel_count;
  const char* port_type;
  // The id of the port in the opposite direction that may share its buffer with this one, or
  // CLAP_INVALID_ID for none.
  uint32_t in_place_pair;
};
static_assert(offsetof(clap_audio_port_info, flags) == 260 && offsetof(clap_audio_port_info, port_type) == 272 &&
                  offsetof(clap_audio_port_info, in_place_pair) == 280 && sizeof(clap_audio_port_info) == 288,
              "audio port information keeps the interface's layout");
// Inputs and outputs are numbered separately, so index 0 names two different ports depending on
// is_input.
struct clap_plugin_audio_ports {
  uint32_t (*count)(const clap_plugin* plugin, bool is_input);
  bool (*get)(const clap_plugin* plugin, uint32_t index, bool is_input, clap_audio_port_info* info);
};
static_assert(sizeof(clap_plugin_audio_ports) == 2 * sizeof(void*),
              "the audio port table keeps the interface's layout");

constexpr const char* CLAP_EXT_NOTE_PORTS = "clap.note-ports";
// Bits for supported_dialects, where CLAP and MIDI together give 3. The field preferred_dialect
// holds a single one of them.
constexpr uint32_t CLAP_NOTE_DIALECT_CLAP = 1 << 0, CLAP_NOTE_DIALECT_MIDI = 1 << 1,
                   CLAP_NOTE_DIALECT_MIDI_MPE = 1 << 2, CLAP_NOTE_DIALECT_MIDI2 = 1 << 3;
struct clap_note_port_info {
  uint32_t id;
  uint32_t supported_dialects;
  uint32_t preferred_dialect;
  char name[CLAP_NAME_SIZE];
};
static_assert(offsetof(clap_note_port_info, preferred_dialect) == 8 && offsetof(clap_note_port_info, name) == 12 &&
                  sizeof(clap_note_port_info) == 268,
              "note port information keeps the interface's layout");
struct clap_plugin_note_ports {
  uint32_t (*count)(const clap_plugin* plugin, bool is_input);
  bool (*get)(const clap_plugin* plugin, uint32_t index, bool is_input, clap_note_port_info* info);
};
static_assert(sizeof(clap_plugin_note_ports) == 2 * sizeof(void*),
              "the note port table keeps the interface's layout");

// --- Gui ("clap.gui") ----------------------------------------------------------

constexpr const char* CLAP_EXT_GUI = "clap.gui";
constexpr const char* CLAP_WINDOW_API_X11 = "x11";
// The api string tells which union member is valid. On 64-bit Linux unsigned long is as wide as a
// pointer, so either member makes the record 16 bytes.
struct clap_window {
  const char* api;
  union {
    unsigned long x11;
    void* ptr;
  };
};
static_assert(offsetof(clap_window, x11) == 8 && sizeof(clap_window) == 16, "a window keeps the interface's layout");
// Three one-byte bools and one byte of padding put the aspect ratio at 4. The ratio matters only
// when preserve_aspect_ratio is set.
struct clap_gui_resize_hints {
  bool can_resize_horizontally;
  bool can_resize_vertically;
  bool preserve_aspect_ratio;
  uint32_t aspect_ratio_width;
  uint32_t aspect_ratio_height;
};
static_assert(offsetof(clap_gui_resize_hints, aspect_ratio_width) == 4 && sizeof(clap_gui_resize_hints) == 12,
              "resize hints keep the interface's layout");
// Nothing is shown until create has succeeded; size and parent or transient window are settled
// next, then show. The destroy here ends only the gui, and the plug-in object lives on.
struct clap_plugin_gui {
  bool (*is_api_supported)(const clap_plugin* plugin, const char* api, bool is_floating);
  bool (*get_preferred_api)(const clap_plugin* plugin, const char** api, bool* is_floating);
  bool (*create)(const clap_plugin* plugin, const char* api, bool is_floating);
  void (*destroy)(const clap_plugin* plugin);
  bool (*set_scale)(const clap_plugin* plugin, double scale);
  bool (*get_size)(const clap_plugin* plugin, uint32_t* width, uint32_t* height);
  bool (*can_resize)(const clap_plugin* plugin);
  bool (*get_resize_hints)(const clap_plugin* plugin, clap_gui_resize_hints* hints);
  // Changes the proposed size in place to one the plug-in can take; it doesn't resize, so the
  // result still goes to set_size.
  bool (*adjust_size)(const clap_plugin* plugin, uint32_t* width, uint32_t* height);
  bool (*set_size)(const clap_plugin* plugin, uint32_t width, uint32_t height);
  // For an embedded window, whereas set_transient is for a floating one, following the is_floating
  // passed to create.
  bool (*set_parent)(const clap_plugin* plugin, const clap_window* window);
  bool (*set_transient)(const clap_plugin* plugin, const clap_window* window);
  void (*suggest_title)(const clap_plugin* plugin, const char* title);
  bool (*show)(const clap_plugin* plugin);
  bool (*hide)(const clap_plugin* plugin);
};
static_assert(offsetof(clap_plugin_gui, get_size) == 5 * sizeof(void*) &&
                  offsetof(clap_plugin_gui, set_parent) == 10 * sizeof(void*) &&
                  offsetof(clap_plugin_gui, hide) == 14 * sizeof(void*) &&
                  sizeof(clap_plugin_gui) == 15 * sizeof(void*),
              "the gui table keeps the interface's layout");
struct clap_host_gui {
  void (*resize_hints_changed)(const clap_host* host);
  bool (*request_resize)(const clap_host* host, uint32_t width, uint32_t height);
  bool (*request_show)(const clap_host* host);
  bool (*request_hide)(const clap_host* host);
  // If was_destroyed is true the host must still call the gui's destroy to acknowledge it.
  void (*closed)(const clap_host* host, bool was_destroyed);
};
static_assert(sizeof(clap_host_gui) == 5 * sizeof(void*), "the host's gui table keeps the interface's layout");

// --- Threads, timers, file descriptors ----------------------------------------

constexpr const char* CLAP_EXT_THREAD_CHECK = "clap.thread-check";
struct clap_host_thread_check {
  bool (*is_main_thread)(const clap_host* host);
  bool (*is_audio_thread)(const clap_host* host);
};
constexpr const char* CLAP_EXT_TIMER_SUPPORT = "clap.timer-support";
struct clap_plugin_timer_support {
  void (*on_timer)(const clap_plugin* plugin, uint32_t timer_id);
};
// The host writes the new id to timer_id and passes the same id to on_timer, which lets a plug-in
// tell several timers apart and unregister the right one.
struct clap_host_timer_support {
  bool (*register_timer)(const clap_host* host, uint32_t period_ms, uint32_t* timer_id);
  bool (*unregister_timer)(const clap_host* host, uint32_t timer_id);
};
static_assert(sizeof(clap_host_thread_check) == 2 * sizeof(void*) &&
                  sizeof(clap_plugin_timer_support) == sizeof(void*) &&
                  sizeof(clap_host_timer_support) == 2 * sizeof(void*),
              "the thread and timer tables keep the interface's layout");
constexpr const char* CLAP_EXT_POSIX_FD_SUPPORT = "clap.posix-fd-support";
struct clap_plugin_posix_fd_support {
  void (*on_fd)(const clap_plugin* plugin, int fd, uint32_t flags);
};
constexpr const char* CLAP_EXT_THREAD_POOL = "clap.thread-pool";
struct clap_plugin_thread_pool {
  // Runs one task of a batch; calls for different indices may overlap on several threads.
  void (*exec)(const clap_plugin* plugin, uint32_t task_index);
};
constexpr const char* CLAP_EXT_QUICK_CONTROLS = "clap.quick-controls.draft/0";

// --- Note names -----------------------------------------------------------------

constexpr const char* CLAP_EXT_NOTE_NAME = "clap.note-name";
// Here key comes before channel, the reverse of the note event, which matters when filling the
// record by position. Three 16-bit fields after the name end at 262 with no padding.
struct clap_note_name {
  char name[CLAP_NAME_SIZE];
  int16_t port;
  int16_t key;
  int16_t channel;
};
struct clap_plugin_note_name {
  uint32_t (*count)(const clap_plugin* plugin);
  bool (*get)(const clap_plugin* plugin, uint32_t index, clap_note_name* note_name);
};
struct clap_host_note_name {
  void (*changed)(const clap_host* host);
};
static_assert(offsetof(clap_note_name, port) == 256 && offsetof(clap_note_name, channel) == 260 &&
                  sizeof(clap_note_name) == 262,
              "a note name keeps the interface's layout");

// --- State ("clap.state") ------------------------------------------------------

constexpr const char* CLAP_EXT_STATE = "clap.state";
struct clap_istream {
  void* ctx;
  // Returns the bytes read, 0 at the end and a negative number on error. It may deliver less than
  // asked: if 100 bytes are wanted and 60 arrive, call again for 40.
  int64_t (*read)(const clap_istream* stream, void* buffer, uint64_t size);
};
struct clap_ostream {
  void* ctx;
  // May also take fewer bytes than offered, so advance by the result until everything is written;
  // a negative result is an error.
  int64_t (*write)(const clap_ostream* stream, const void* buffer, uint64_t size);
};
static_assert(sizeof(clap_istream) == 16 && sizeof(clap_ostream) == 16, "the streams keep the interface's layout");
struct clap_plugin_state {
  bool (*save)(const clap_plugin* plugin, const clap_ostream* stream);
  bool (*load)(const clap_plugin* plugin, const clap_istream* stream);
};
static_assert(sizeof(clap_plugin_state) == 2 * sizeof(void*), "the state table keeps the interface's layout");
struct clap_host_state {
  void (*mark_dirty)(const clap_host* host);
};

// --- Presets (preset-load and preset-discovery, draft 2) -------------------------

constexpr const char* CLAP_EXT_PRESET_LOAD = "clap.preset-load.draft/2";
struct clap_plugin_preset_load {
  // The kind decides how location is read, and load_key picks one preset when a file holds
  // several.
  bool (*from_location)(const clap_plugin* plugin, uint32_t location_kind, const char* location,
                        const char* load_key);
};
struct clap_host_preset_load {
  void (*on_error)(const clap_host* host, uint32_t location_kind, const char* location, const char* load_key,
                   int32_t os_error, const char* msg);
  void (*loaded)(const clap_host* host, uint32_t location_kind, const char* location, const char* load_key);
};
static_assert(sizeof(clap_plugin_preset_load) == sizeof(void*) && sizeof(clap_host_preset_load) == 2 * sizeof(void*),
              "the preset-load tables keep the interface's layout");

constexpr const char* CLAP_PRESET_DISCOVERY_FACTORY_ID = "clap.preset-discovery-factory/draft-2";
// Location kinds are plain numbers to compare for equality, unlike the flag bits that follow.
constexpr uint32_t CLAP_PRESET_DISCOVERY_LOCATION_FILE = 0, CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN = 1;
constexpr uint32_t CLAP_PRESET_DISCOVERY_IS_FACTORY_CONTENT = 1 << 0, CLAP_PRESET_DISCOVERY_IS_USER_CONTENT = 1 << 1,
                   CLAP_PRESET_DISCOVERY_IS_DEMO_CONTENT = 1 << 2, CLAP_PRESET_DISCOVERY_IS_FAVORITE = 1 << 3;
struct clap_universal_plugin_id {
  const char* abi;
  const char* id;
};
static_assert(sizeof(clap_universal_plugin_id) == 16, "a plug-in id keeps the interface's layout");
// Works as a sequence: begin_preset opens an entry, and the add and set calls after it describe
// that entry until the next begin_preset. A file with two presets therefore gives two such runs.
struct clap_preset_discovery_metadata_receiver {
  void* receiver_data;
  void (*on_error)(const clap_preset_discovery_metadata_receiver* receiver, int32_t os_error,
                   const char* error_message);
  // False tells the provider to stop reporting further presets.
  bool (*begin_preset)(const clap_preset_discovery_metadata_receiver* receiver, const char* name,
                       const char* load_key);
  void (*add_plugin_id)(const clap_preset_discovery_metadata_receiver* receiver,
                        const clap_universal_plugin_id* plugin_id);
  void (*set_soundpack_id)(const clap_preset_discovery_metadata_receiver* receiver, const char* soundpack_id);
  void (*set_flags)(const clap_preset_discovery_metadata_receiver* receiver, uint32_t flags);
  void (*add_creator)(const clap_preset_discovery_metadata_receiver* receiver, const char* creator);
  void (*set_description)(const clap_preset_discovery_metadata_receiver* receiver, const char* description);
  void (*set_timestamps)(const clap_preset_discovery_metadata_receiver* receiver, uint64_t creation_time,
                         uint64_t modification_time);
  void (*add_feature)(const clap_preset_discovery_metadata_receiver* receiver, const char* feature);
  void (*add_extra_info)(const clap_preset_discovery_metadata_receiver* receiver, const char* key,
                         const char* value);
};
static_assert(offsetof(clap_preset_discovery_metadata_receiver, begin_preset) == 2 * sizeof(void*) &&
                  offsetof(clap_preset_discovery_metadata_receiver, set_timestamps) == 8 * sizeof(void*) &&
                  sizeof(clap_preset_discovery_metadata_receiver) == 11 * sizeof(void*),
              "the metadata receiver keeps the interface's layout");
struct clap_preset_discovery_filetype {
  const char* name;
  const char* description;
  const char* file_extension;
};
static_assert(offsetof(clap_preset_discovery_filetype, file_extension) == 16 &&
                  sizeof(clap_preset_discovery_filetype) == 24,
              "a filetype keeps the interface's layout");
// Both 32-bit fields are followed by 4 bytes of padding, since each precedes a pointer: name is at
// 8, kind at 16 and location at 24.
struct clap_preset_discovery_location {
  uint32_t flags;
  const char* name;
  uint32_t kind;
  const char* location;
};
static_assert(offsetof(clap_preset_discovery_location, kind) == 16 && sizeof(clap_preset_discovery_location) == 32,
              "a location keeps the interface's layout");
struct clap_preset_discovery_soundpack {
  uint32_t flags;
  const char* id;
  const char* name;
  const char* description;
  const char* homepage_url;
  const char* vendor;
  const char* image_path;
  uint64_t release_timestamp;
};
static_assert(offsetof(clap_preset_discovery_soundpack, id) == 8 &&
                  offsetof(clap_preset_discovery_soundpack, release_timestamp) == 56 &&
                  sizeof(clap_preset_discovery_soundpack) == 64,
              "a sound pack keeps the interface's layout");
// Implemented by the host and handed to a provider's create. The provider announces its file
// types, locations and sound packs through it during init.
struct clap_preset_discovery_indexer {
  ::clap_version clap_version;
  const char* name;
  const char* vendor;
  const char* url;
  const char* version;
  void* indexer_data;
  bool (*declare_filetype)(const clap_preset_discovery_indexer* indexer,
                           const clap_preset_discovery_filetype* filetype);
  bool (*declare_location)(const clap_preset_discovery_indexer* indexer,
                           const clap_preset_discovery_location* location);
  bool (*declare_soundpack)(const clap_preset_discovery_indexer* indexer,
                            const clap_preset_discovery_soundpack* soundpack);
  const void* (*get_extension)(const clap_preset_discovery_indexer* indexer, const char* extension_id);
};
static_assert(offsetof(clap_preset_discovery_indexer, indexer_data) == 48 &&
                  offsetof(clap_preset_discovery_indexer, declare_filetype) == 56 &&
                  offsetof(clap_preset_discovery_indexer, get_extension) == 80 &&
                  sizeof(clap_preset_discovery_indexer) == 88,
              "the indexer keeps the interface's layout");
struct clap_preset_discovery_provider_descriptor {
  ::clap_version clap_version;
  const char* id;
  const char* name;
  const char* vendor;
};
static_assert(offsetof(clap_preset_discovery_provider_descriptor, id) == 16 &&
                  sizeof(clap_preset_discovery_provider_descriptor) == 40,
              "a provider descriptor keeps the interface's layout");
struct clap_preset_discovery_provider {
  const clap_preset_discovery_provider_descriptor* desc;
  void* provider_data;
  bool (*init)(const clap_preset_discovery_provider* provider);
  void (*destroy)(const clap_preset_discovery_provider* provider);
  // The presets found are delivered through metadata_receiver during the call; the return value
  // only tells success or failure.
  bool (*get_metadata)(const clap_preset_discovery_provider* provider, uint32_t location_kind, const char* location,
                       const clap_preset_discovery_metadata_receiver* metadata_receiver);
  const void* (*get_extension)(const clap_preset_discovery_provider* provider, const char* extension_id);
};
static_assert(offsetof(clap_preset_discovery_provider, init) == 16 &&
                  offsetof(clap_preset_discovery_provider, get_metadata) == 32 &&
                  sizeof(clap_preset_discovery_provider) == 48,
              "a provider keeps the interface's layout");
// Mirrors the plug-in factory: count, descriptor by index, then create by the descriptor's id. The
// provider returned needs its own init before get_metadata and ends with destroy.
struct clap_preset_discovery_factory {
  uint32_t (*count)(const clap_preset_discovery_factory* factory);
  const clap_preset_discovery_provider_descriptor* (*get_descriptor)(const clap_preset_discovery_factory* factory,
                                                                     uint32_t index);
  const clap_preset_discovery_provider* (*create)(const clap_preset_discovery_factory* factory,
                                                  const clap_preset_discovery_indexer* indexer,
                                                  const char* provider_id);
};
static_assert(sizeof(clap_preset_discovery_factory) == 3 * sizeof(void*),
              "the preset discovery factory keeps the interface's layout");
