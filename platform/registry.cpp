// The registry store over one small text file. What matters most: the file
// on disk is always either the old store or the new one (write to a
// temporary file, flush, rename over), and a damaged file is read line by
// line as far as each line is valid, never trusted blindly.
#include "platform/registry.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/files.h"

namespace {

constexpr const char* kStoreName = "registry.txt";
constexpr size_t kMaxKeyBytes = 4096;
constexpr size_t kMaxNameBytes = 16383;
constexpr size_t kMaxStringBytes = 200000;
// Long enough for the longest name and string, each byte escaped as \xHH.
constexpr size_t kMaxLineBytes = 1 << 20;
constexpr size_t kMaxFileBytes = size_t(64) << 20;

std::mutex gRegistryLock;
std::atomic<uint32_t> gTemporaryCounter{0};

struct Value {
  std::string name;
  bool isNumber = false;
  std::string text;
  uint32_t number = 0;
};

struct Key {
  std::string path;  // components joined by '\', case as first written
  std::vector<Value> values;
};

using KeyStore = std::vector<Key>;

char FoldCase(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

std::string Folded(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), FoldCase);
  return text;
}

bool SameName(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                             [](char x, char y) { return FoldCase(x) == FoldCase(y); });
}

bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

// Splits at '\' and drops empty components, so "software\asio\" names the
// same key as "software\asio". Control characters make a key invalid.
bool NormalKey(const char* begin, const char* end, std::string* out) {
  out->clear();
  std::string component;
  for (const char* p = begin;; ++p) {
    if (p == end || *p == '\\') {
      if (!component.empty()) {
        if (!out->empty()) out->push_back('\\');
        *out += component;
        component.clear();
      }
      if (p == end) break;
      continue;
    }
    if (IsControl(static_cast<unsigned char>(*p))) return false;
    component.push_back(*p);
  }
  return !out->empty() && out->size() <= kMaxKeyBytes;
}

bool NormalKey(const char* key, std::string* out) {
  return key != nullptr && NormalKey(key, key + std::strlen(key), out);
}

bool ValidName(const char* name) { return name != nullptr && std::strlen(name) <= kMaxNameBytes; }

std::string Escape(const std::string& text, bool isName) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '=' && isName) {
      out += "\\=";
    } else if (IsControl(byte)) {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", byte);
      out += hex;
    } else {
      out.push_back(c);
    }
  }
  return out;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = FoldCase(c);
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// False for an unknown or cut escape, a raw control byte (tab aside) or a NUL
// in the result: such a line is damage.
bool Unescape(const char* begin, const char* end, std::string* out) {
  out->clear();
  for (const char* p = begin; p < end; ++p) {
    auto byte = static_cast<unsigned char>(*p);
    if (*p != '\\') {
      if (IsControl(byte) && *p != '\t') return false;
      out->push_back(*p);
      continue;
    }
    if (++p == end) return false;
    switch (*p) {
      case '\\': out->push_back('\\'); break;
      case 'n': out->push_back('\n'); break;
      case 'r': out->push_back('\r'); break;
      case 't': out->push_back('\t'); break;
      case '=': out->push_back('='); break;
      case 'x': {
        if (end - p < 3) return false;
        int high = HexDigit(p[1]);
        int low = HexDigit(p[2]);
        if (high < 0 || low < 0 || (high == 0 && low == 0)) return false;
        out->push_back(char(high * 16 + low));
        p += 2;
        break;
      }
      default:
        return false;
    }
  }
  return true;
}

bool ParseNumber(const std::string& text, uint32_t* out) {
  if (text.empty() || text.size() > 10) return false;
  uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + uint64_t(c - '0');
  }
  if (value > 0xFFFFFFFFu) return false;
  *out = uint32_t(value);
  return true;
}

int32_t FindKeyIndex(const KeyStore& store, const std::string& path) {
  for (size_t i = 0; i < store.size(); ++i) {
    if (SameName(store[i].path, path)) return int32_t(i);
  }
  return -1;
}

Key& FindOrAddKey(KeyStore& store, const std::string& path) {
  int32_t index = FindKeyIndex(store, path);
  if (index >= 0) return store[size_t(index)];
  store.push_back(Key{path, {}});
  return store.back();
}

Value* FindValue(Key& key, const std::string& name) {
  for (Value& value : key.values) {
    if (SameName(value.name, name)) return &value;
  }
  return nullptr;
}

void PutValue(Key& key, Value value) {
  if (Value* existing = FindValue(key, value.name)) {
    value.name = existing->name;
    *existing = std::move(value);
  } else {
    key.values.push_back(std::move(value));
  }
}

// One value line "s name=text" or "n name=number" after its key line.
bool ParseValueLine(const char* begin, const char* end, Value* out) {
  if (end - begin < 3 || (begin[0] != 's' && begin[0] != 'n') || begin[1] != ' ') return false;
  const char* separator = nullptr;
  for (const char* p = begin + 2; p < end; ++p) {
    if (*p == '\\') {
      ++p;
    } else if (*p == '=') {
      separator = p;
      break;
    }
  }
  if (separator == nullptr) return false;
  if (!Unescape(begin + 2, separator, &out->name) || out->name.size() > kMaxNameBytes) return false;
  std::string text;
  if (!Unescape(separator + 1, end, &text)) return false;
  out->isNumber = begin[0] == 'n';
  if (out->isNumber) return ParseNumber(text, &out->number);
  if (text.size() > kMaxStringBytes) return false;
  out->text = std::move(text);
  return true;
}

void ParseStore(const std::string& bytes, KeyStore* store) {
  int32_t current = -1;  // the key that value lines belong to; -1 after a damaged key line
  size_t start = 0;
  while (start < bytes.size()) {
    size_t newline = bytes.find('\n', start);
    size_t stop = newline == std::string::npos ? bytes.size() : newline;
    const char* begin = bytes.data() + start;
    const char* end = bytes.data() + stop;
    start = stop + 1;
    if (size_t(end - begin) > kMaxLineBytes) {
      if (*begin == '[') current = -1;  // a damaged key line: its values are not trusted
      continue;
    }
    if (end > begin && end[-1] == '\r') --end;
    if (end == begin) continue;
    if (*begin == '[') {
      std::string path;
      if (end - begin >= 2 && end[-1] == ']' && NormalKey(begin + 1, end - 1, &path)) {
        FindOrAddKey(*store, path);
        current = FindKeyIndex(*store, path);
      } else {
        current = -1;
      }
      continue;
    }
    Value value;
    if (current >= 0 && ParseValueLine(begin, end, &value)) PutValue((*store)[size_t(current)], std::move(value));
  }
}

OSErr StorePath(std::string* out) {
  char folder[kMaxNativePath];
  OSErr status = SettingsFolderPath(folder, int32_t(sizeof folder));
  if (status != noErr) return status;
  *out = std::string(folder) + "/" + kStoreName;
  return noErr;
}

// A missing file is an empty store.
OSErr LoadStore(const std::string& path, KeyStore* store) {
  store->clear();
  int file = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (file < 0) return errno == ENOENT ? noErr : StatusFromErrno(errno);
  std::string bytes;
  char buffer[65536];
  for (;;) {
    ssize_t got = read(file, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    size_t room = kMaxFileBytes - bytes.size();
    bytes.append(buffer, std::min(size_t(got), room));
    if (bytes.size() >= kMaxFileBytes) break;
  }
  close(file);
  ParseStore(bytes, store);
  return noErr;
}

std::string FormatStore(const KeyStore& store) {
  std::string text;
  for (const Key& key : store) {
    if (!text.empty()) text += "\n";
    text += "[" + key.path + "]\n";
    for (const Value& value : key.values) {
      text += value.isNumber ? "n " : "s ";
      text += Escape(value.name, true);
      text += "=";
      text += value.isNumber ? std::to_string(value.number) : Escape(value.text, false);
      text += "\n";
    }
  }
  return text;
}

OSErr WriteAll(int file, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t wrote = write(file, text.data() + done, text.size() - done);
    if (wrote < 0) {
      if (errno == EINTR) continue;
      return StatusFromErrno(errno);
    }
    done += size_t(wrote);
  }
  return noErr;
}

OSErr SaveStore(const std::string& path, const KeyStore& store) {
  std::string temporary = path + ".tmp." + std::to_string(getpid()) + "." +
                          std::to_string(gTemporaryCounter.fetch_add(1));
  int file = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (file < 0) return StatusFromErrno(errno);
  OSErr status = WriteAll(file, FormatStore(store));
  if (status == noErr && fsync(file) != 0) status = StatusFromErrno(errno);
  if (close(file) != 0 && status == noErr) status = StatusFromErrno(errno);
  if (status == noErr && rename(temporary.c_str(), path.c_str()) != 0) status = StatusFromErrno(errno);
  if (status != noErr) {
    unlink(temporary.c_str());
    return status;
  }
  // The rename itself is durable only once the folder is flushed.
  std::string folder = path.substr(0, path.rfind('/'));
  int directory = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (directory >= 0) {
    fsync(directory);
    close(directory);
  }
  return noErr;
}

OSErr CopyValueOut(const std::string& text, char* out, int32_t size) {
  if (text.size() >= size_t(size)) {
    out[0] = '\0';
    return kErrParam;
  }
  std::memcpy(out, text.c_str(), text.size() + 1);
  return noErr;
}

// Loads the store, applies `change` (which answers whether it changed
// anything, or a status) and writes the store back when it did.
template <typename Change>
OSErr ChangeStore(Change change) {
  std::lock_guard<std::mutex> guard(gRegistryLock);
  std::string path;
  OSErr status = StorePath(&path);
  KeyStore store;
  if (status == noErr) status = LoadStore(path, &store);
  if (status != noErr) return status;
  status = change(store);
  if (status != noErr) return status;
  return SaveStore(path, store);
}

// Loads the store and finds a value; `found` is null when the answer is not 0.
OSErr ReadValue(const char* key, const char* valueName, Value* found) {
  std::string path;
  if (!NormalKey(key, &path) || !ValidName(valueName)) return kErrParam;
  std::string storePath;
  KeyStore store;
  OSErr status = StorePath(&storePath);
  if (status == noErr) status = LoadStore(storePath, &store);
  if (status != noErr) return status;
  int32_t index = FindKeyIndex(store, path);
  if (index < 0) return kErrFileNotFound;
  Value* value = FindValue(store[size_t(index)], valueName);
  if (value == nullptr) return kErrFileNotFound;
  *found = *value;
  return noErr;
}

}  // namespace

OSErr RegistryGetString(const char* key, const char* valueName, char* out, int32_t size) {
  if (out == nullptr || size <= 0) return kErrParam;
  out[0] = '\0';
  std::lock_guard<std::mutex> guard(gRegistryLock);
  Value value;
  OSErr status = ReadValue(key, valueName, &value);
  if (status != noErr) return status;
  if (value.isNumber) return kErrParam;
  return CopyValueOut(value.text, out, size);
}

OSErr RegistrySetString(const char* key, const char* valueName, const char* value) {
  std::string path;
  if (!NormalKey(key, &path) || !ValidName(valueName) || value == nullptr) return kErrParam;
  if (std::strlen(value) > kMaxStringBytes) return kErrParam;
  return ChangeStore([&](KeyStore& store) {
    Value entry;
    entry.name = valueName;
    entry.text = value;
    PutValue(FindOrAddKey(store, path), std::move(entry));
    return noErr;
  });
}

OSErr RegistryGetNumber(const char* key, const char* valueName, uint32_t* out) {
  if (out == nullptr) return kErrParam;
  std::lock_guard<std::mutex> guard(gRegistryLock);
  Value value;
  OSErr status = ReadValue(key, valueName, &value);
  if (status != noErr) return status;
  if (!value.isNumber) return kErrParam;
  *out = value.number;
  return noErr;
}

OSErr RegistrySetNumber(const char* key, const char* valueName, uint32_t number) {
  std::string path;
  if (!NormalKey(key, &path) || !ValidName(valueName)) return kErrParam;
  return ChangeStore([&](KeyStore& store) {
    Value entry;
    entry.name = valueName;
    entry.isNumber = true;
    entry.number = number;
    PutValue(FindOrAddKey(store, path), std::move(entry));
    return noErr;
  });
}

OSErr RegistryDeleteValue(const char* key, const char* valueName) {
  std::string path;
  if (!NormalKey(key, &path) || !ValidName(valueName)) return kErrParam;
  return ChangeStore([&](KeyStore& store) {
    int32_t index = FindKeyIndex(store, path);
    if (index < 0) return kErrFileNotFound;
    std::vector<Value>& values = store[size_t(index)].values;
    std::string name = valueName;
    auto found = std::find_if(values.begin(), values.end(),
                              [&](const Value& value) { return SameName(value.name, name); });
    if (found == values.end()) return kErrFileNotFound;
    values.erase(found);
    return noErr;
  });
}

OSErr RegistryEnumerateSubkeys(const char* key, int32_t index, char* out, int32_t size) {
  if (out == nullptr || size <= 0) return kErrParam;
  out[0] = '\0';
  std::string path;
  if (!NormalKey(key, &path) || index < 0) return kErrParam;
  std::lock_guard<std::mutex> guard(gRegistryLock);
  std::string storePath;
  KeyStore store;
  OSErr status = StorePath(&storePath);
  if (status == noErr) status = LoadStore(storePath, &store);
  if (status != noErr) return status;

  std::string prefix = Folded(path) + "\\";
  std::vector<std::string> children;
  for (const Key& stored : store) {
    if (stored.path.size() <= prefix.size() || Folded(stored.path.substr(0, prefix.size())) != prefix) continue;
    std::string child = stored.path.substr(prefix.size());
    child = child.substr(0, child.find('\\'));
    bool known = std::any_of(children.begin(), children.end(),
                             [&](const std::string& seen) { return SameName(seen, child); });
    if (!known) children.push_back(child);
  }
  std::sort(children.begin(), children.end(),
            [](const std::string& a, const std::string& b) { return Folded(a) < Folded(b); });
  if (size_t(index) >= children.size()) return kErrFileNotFound;
  return CopyValueOut(children[size_t(index)], out, size);
}
