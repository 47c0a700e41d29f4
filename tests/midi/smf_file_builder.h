// Builds Standard MIDI Files for the import tests and the fuzz corpus: a
// header, track chunks of events with their delta times, meta events.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

using SmfBytes = std::vector<uint8_t>;

inline SmfBytes SmfVarLen(uint32_t value) {
  SmfBytes out = {uint8_t(value & 0x7F)};
  while (value >>= 7) out.insert(out.begin(), uint8_t(0x80 | (value & 0x7F)));
  return out;
}

inline void SmfAppend32(SmfBytes& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(v >> shift));
}

inline SmfBytes SmfChunk(const char* id, const SmfBytes& body) {
  SmfBytes out(id, id + 4);
  SmfAppend32(out, uint32_t(body.size()));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

inline SmfBytes SmfHeader(int format, int tracks, int division) {
  return SmfChunk("MThd", {0, uint8_t(format), uint8_t(tracks >> 8), uint8_t(tracks), uint8_t(division >> 8),
                           uint8_t(division)});
}

// The events of one track chunk.
class SmfTrack {
 public:
  // Raw bytes after a delta time (a status or running-status data).
  SmfTrack& Event(uint32_t delta, std::initializer_list<uint8_t> bytes) {
    Delta(delta);
    body_.insert(body_.end(), bytes);
    return *this;
  }
  SmfTrack& Meta(uint32_t delta, uint8_t type, const SmfBytes& data) {
    Delta(delta);
    body_.push_back(0xFF);
    body_.push_back(type);
    const SmfBytes length = SmfVarLen(uint32_t(data.size()));
    body_.insert(body_.end(), length.begin(), length.end());
    body_.insert(body_.end(), data.begin(), data.end());
    return *this;
  }
  SmfTrack& Text(uint32_t delta, uint8_t type, const std::string& text) {
    return Meta(delta, type, SmfBytes(text.begin(), text.end()));
  }
  // A SysEx packet: 0xF0 or 0xF7, its length, its bytes.
  SmfTrack& Sysex(uint32_t delta, uint8_t lead, const SmfBytes& data) {
    Delta(delta);
    body_.push_back(lead);
    const SmfBytes length = SmfVarLen(uint32_t(data.size()));
    body_.insert(body_.end(), length.begin(), length.end());
    body_.insert(body_.end(), data.begin(), data.end());
    return *this;
  }
  SmfBytes Chunk(uint32_t endDelta = 0) const {
    SmfTrack done = *this;
    done.Meta(endDelta, 0x2F, {});
    return SmfChunk("MTrk", done.body_);
  }
  SmfBytes ChunkWithoutEnd() const { return SmfChunk("MTrk", body_); }

 private:
  void Delta(uint32_t delta) {
    const SmfBytes d = SmfVarLen(delta);
    body_.insert(body_.end(), d.begin(), d.end());
  }
  SmfBytes body_;
};

inline SmfBytes SmfFileOf(int format, int division, const std::vector<SmfBytes>& chunks, int declared = -1) {
  SmfBytes out = SmfHeader(format, declared >= 0 ? declared : int(chunks.size()), division);
  for (const SmfBytes& c : chunks) out.insert(out.end(), c.begin(), c.end());
  return out;
}
