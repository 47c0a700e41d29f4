// The starts of SysEx sends, handed between threads without a lock. A start
// is the pair of headers of one send, the 0xF0 byte and the first chunk,
// which must reach the output one right after the other: another start
// between the two would cut both messages. The thread that starts a send
// queues its pair and then sends every queued pair, oldest first, unless
// another thread is sending them at that moment; that thread then sends
// this pair too before it lets go. So no thread ever waits for another: the
// clock thread never waits on the user-interface thread, which the system
// may stop at any instruction of a start.
#pragma once
#include <cstdint>

struct SysexStart {
  int8_t first;   // the header of the 0xF0 byte
  int8_t second;  // the header of the first chunk
};

// Sends the two headers of a start, one right after the other.
using SysexStartSender = void (*)(SysexStart start);

// A send holds two of the pool's eight headers, so at most four starts wait
// at once; the queue holds twice that.
constexpr uint32_t kSysexStartSlots = 8;

// Any thread; never waits and never allocates. True once the start is
// queued: it has been sent when this returns, or the thread sending starts
// now sends it before it lets go. False when the queue is full (nothing was
// queued).
bool QueueSysexStart(SysexStart start, SysexStartSender send);
