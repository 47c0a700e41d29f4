// One running instance per settings folder: the first instance listens on a
// Unix-domain socket in the program's home folder; a later one started with
// a document hands its command line over and ends. A message is the tag
// 0x5A5A (16 bits), the length of what follows (32 bits, both little-endian)
// and the command line with its terminating NUL; the running instance
// answers with the tag once it has taken a well-formed line. Anything else
// is ignored, and a sender that gets no answer starts as a program of its
// own.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

constexpr uint16_t kHandOverTag = 0x5A5A;
// The longest command line handed over, terminator not counted.
constexpr size_t kHandOverMaxLine = 255;

// The socket's path: "kestel.sock" in $KESTEL_HOME (else the runtime
// folder); empty when no such path fits a socket address.
std::string HandOverSocketPath();

// The bytes of a message carrying the line.
std::string BuildHandOverMessage(const std::string& line);
// The line a message carries, or false when it is not exactly one
// well-formed message: the tag, a length of 1 to 256 that matches what was
// received, a terminator at the end and none before it.
bool ParseHandOverMessage(const uint8_t* bytes, size_t count, std::string* line);

// Sends the line to the running instance; true only when the whole message
// was written and the instance answered with the tag.
bool SendCommandLineToInstance(const std::string& line);
// The start of a second instance: its document, a relative path made
// absolute (the running instance may work in another folder), is sent to
// the running instance. 1 when that instance took it (this start then
// ends), else 0: no instance runs, or the line is empty or too long.
int16_t HandOverToRunningInstance(const std::string& commandLine);

// The running instance's side: starts listening (false when another
// instance already listens, or no socket can be made), takes the waiting
// lines without blocking for long, and stops (removing the socket file).
bool StartHandOverListener();
// Calls `take` for each well-formed line waiting now.
void AcceptHandedOverLines(void (*take)(const std::string& line));
void StopHandOverListener();
