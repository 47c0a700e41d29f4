// The hand-over socket. A listener that accepts a connection reads one
// message within a short deadline, so a client that connects and stays
// silent can hold the user-interface thread for a moment at most. A socket
// file that nobody listens on is stale (an instance that died): the next
// instance replaces it.
#include "app/instance_handover.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/bytes.h"
#include "platform/files.h"
#include "platform/time.h"
#include "platform/types.h"

namespace {

constexpr size_t kHeaderSize = 6;
constexpr size_t kMaxMessage = kHeaderSize + kHandOverMaxLine + 1;
constexpr int kReadDeadlineMs = 250;
constexpr int kAnswerDeadlineMs = 2000;

int gListener = -1;
std::string gListenerPath;

bool FillAddress(const std::string& path, sockaddr_un* address) {
  if (path.empty() || path.size() >= sizeof address->sun_path) return false;
  std::memset(address, 0, sizeof *address);
  address->sun_family = AF_UNIX;
  std::memcpy(address->sun_path, path.c_str(), path.size() + 1);
  return true;
}

// Reads up to `capacity` bytes until the peer closes, the buffer is full or
// the deadline passes. The deadline holds for the whole message: a peer
// trickling bytes cannot hold the user interface longer.
size_t ReadWithDeadline(int fd, uint8_t* buffer, size_t capacity, int deadlineMs) {
  const uint32_t end = TimeMilliseconds() + uint32_t(deadlineMs);
  size_t got = 0;
  while (got < capacity) {
    const int32_t left = int32_t(end - TimeMilliseconds());
    if (left <= 0) break;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, left) <= 0) break;
    const ssize_t n = read(fd, buffer + got, capacity - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += size_t(n);
    // A whole message has its length in the header: stop once it is in.
    if (got >= kHeaderSize && got >= kHeaderSize + LoadField<uint32_t>(buffer, 2)) break;
  }
  return got;
}

bool WriteAll(int fd, const void* data, size_t count) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  while (count > 0) {
    const ssize_t n = send(fd, bytes, count, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    count -= size_t(n);
  }
  return true;
}

}  // namespace

std::string HandOverSocketPath() {
  std::string folder;
  if (const char* home = std::getenv("KESTEL_HOME"); home != nullptr && *home != '\0') {
    folder = home;
  } else if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && *runtime != '\0') {
    folder = runtime;
  } else {
    char path[kMaxNativePath];
    if (PlatformFolderPath(FolderKind::Temporary, path, sizeof path) != noErr) return {};
    folder = path;
  }
  std::string path = folder + "/kestel.sock";
  sockaddr_un address;
  return FillAddress(path, &address) ? path : std::string();
}

std::string BuildHandOverMessage(const std::string& line) {
  std::string message(kHeaderSize, '\0');
  StoreField<uint16_t>(&message[0], 0, kHandOverTag);
  StoreField<uint32_t>(&message[0], 2, uint32_t(line.size() + 1));
  message += line;
  message += '\0';
  return message;
}

bool ParseHandOverMessage(const uint8_t* bytes, size_t count, std::string* line) {
  if (count < kHeaderSize + 1 || LoadField<uint16_t>(bytes, 0) != kHandOverTag) return false;
  const uint32_t length = LoadField<uint32_t>(bytes, 2);
  if (length < 1 || length > kHandOverMaxLine + 1 || count != kHeaderSize + length) return false;
  const char* text = reinterpret_cast<const char*>(bytes + kHeaderSize);
  if (text[length - 1] != '\0' || std::memchr(text, '\0', length - 1) != nullptr) return false;
  line->assign(text, length - 1);
  return true;
}

bool SendCommandLineToInstance(const std::string& line) {
  if (line.empty() || line.size() > kHandOverMaxLine) return false;
  sockaddr_un address;
  if (!FillAddress(HandOverSocketPath(), &address)) return false;
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  bool delivered = false;
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
    const std::string message = BuildHandOverMessage(line);
    if (WriteAll(fd, message.data(), message.size())) {
      uint8_t answer[4] = {};
      delivered = ReadWithDeadline(fd, answer, 2, kAnswerDeadlineMs) == 2 && LoadField<uint16_t>(answer, 0) == kHandOverTag;
    }
  }
  close(fd);
  return delivered;
}

int16_t HandOverToRunningInstance(const std::string& commandLine) {
  std::string line = commandLine;
  if (!line.empty() && line[0] != '/' && line.find('"') == std::string::npos) {
    char folder[kMaxNativePath];
    if (getcwd(folder, sizeof folder) != nullptr) line = std::string(folder) + "/" + line;
  }
  return SendCommandLineToInstance(line) ? 1 : 0;
}

bool StartHandOverListener() {
  if (gListener >= 0) return true;
  sockaddr_un address;
  const std::string path = HandOverSocketPath();
  if (!FillAddress(path, &address)) return false;
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return false;
  if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    // A socket file is there: another instance listens on it, or it is
    // left over from one that died and can be replaced.
    const int probe = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const bool alive =
        probe >= 0 && connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    if (probe >= 0) close(probe);
    if (alive || errno == EACCES || unlink(path.c_str()) != 0 ||
        bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
      close(fd);
      return false;
    }
  }
  if (listen(fd, 8) != 0) {
    close(fd);
    unlink(path.c_str());
    return false;
  }
  gListener = fd;
  gListenerPath = path;
  return true;
}

void AcceptHandedOverLines(void (*take)(const std::string& line)) {
  if (gListener < 0) return;
  for (;;) {
    // Asked every pass: a look at the listener costs far less than an
    // accept, which makes a socket before it finds no one waiting.
    pollfd waiting{gListener, POLLIN, 0};
    if (poll(&waiting, 1, 0) <= 0 || (waiting.revents & POLLIN) == 0) return;
    const int client = accept4(gListener, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) return;
    uint8_t message[kMaxMessage + 1];
    const size_t got = ReadWithDeadline(client, message, sizeof message, kReadDeadlineMs);
    std::string line;
    if (ParseHandOverMessage(message, got, &line)) {
      uint8_t answer[2];
      StoreField<uint16_t>(answer, 0, kHandOverTag);
      WriteAll(client, answer, sizeof answer);
      close(client);
      take(line);
    } else {
      close(client);
    }
  }
}

void StopHandOverListener() {
  if (gListener < 0) return;
  close(gListener);
  unlink(gListenerPath.c_str());
  gListener = -1;
  gListenerPath.clear();
}
