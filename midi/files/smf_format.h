// Numbers of the Standard MIDI File format that the reader and the writer
// share.
#pragma once
#include <cstdint>

// The status of a meta event, and the meta event types.
constexpr uint8_t kSmfMeta = 0xFF;
constexpr uint8_t kMetaText = 1;
constexpr uint8_t kMetaCopyright = 2;
constexpr uint8_t kMetaTrackName = 3;
constexpr uint8_t kMetaLyric = 5;
constexpr uint8_t kMetaMarker = 6;
constexpr uint8_t kMetaCuePoint = 7;
constexpr uint8_t kMetaEndOfTrack = 0x2F;
constexpr uint8_t kMetaTempo = 0x51;
constexpr uint8_t kMetaSmpteOffset = 0x54;
constexpr uint8_t kMetaTimeSignature = 0x58;
constexpr uint8_t kMetaKeySignature = 0x59;
// The header chunk's length.
constexpr int32_t kSmfHeaderLength = 6;
