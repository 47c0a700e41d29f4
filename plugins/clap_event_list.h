// A growable queue of CLAP events: each event is copied into one byte heap
// at an 8-byte-aligned offset, and an index of offsets keeps their order.
// It serves a plug-in as its input queue (size, get) and as an output queue,
// bounded (try_push, which never allocates: the engine thread's form) or
// growing (push). Clearing keeps the memory, so a list that has grown to a
// busy block's size never allocates again on the block path.
#pragma once
#include <cstdint>

#include "platform/types.h"
#include "plugins/clap.h"

struct ClapEventList {
  // 0, or -108 when the first heap or index cannot be had (nothing is kept).
  OSErr Init(uint32_t heapBytes, uint32_t eventCapacity, uint32_t largestEvent);
  // Frees the memory; the list is empty and can be built again.
  void Destroy();

  uint32_t size() const { return count; }
  // Null past the end.
  const clap_event_header* get(uint32_t index) const;
  // Appends a copy when it fits the memory the list holds; false when the
  // event is larger than the list's largest event, smaller than a header,
  // or would need more memory.
  bool try_push(const clap_event_header* event);
  // Appends a copy, growing the heap and the index when needed; false for
  // an event outside the list's sizes or when memory runs out.
  bool push(const clap_event_header* event);
  void clear() { count = 0, heapUsed = 0; }

  // The interface records handed to a plug-in; ctx is this list.
  const clap_input_events* Input() const { return &input; }
  const clap_output_events* Output() const { return &output; }               // growing
  const clap_output_events* BoundedOutput() const { return &boundedOutput; }  // try_push

  uint8_t* heap = nullptr;
  uint32_t heapBytes = 0;
  uint32_t heapUsed = 0;
  uint32_t* offsets = nullptr;
  uint32_t capacity = 0;
  uint32_t count = 0;
  uint32_t largestEvent = 0;
  clap_input_events input{};
  clap_output_events output{};
  clap_output_events boundedOutput{};
};
