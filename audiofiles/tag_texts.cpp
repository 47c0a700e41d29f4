// Tag texts: cut to what an entry holds without splitting a character.
#include "audiofiles/tag_texts.h"

#include <strings.h>

#include <algorithm>
#include <cstring>

namespace {

constexpr size_t kTagTextBytes = 63;
constexpr uint8_t kUtf8ContinuationMask = 0xC0, kUtf8Continuation = 0x80;
constexpr int32_t kMostYearDigits = 4;
constexpr int32_t kDecimal = 10;

// The comment's key has no terminator, so the lengths must match first; this also stops a longer
// key such as "TITLES" from passing as "TITLE".
bool KeyIs(const char* comment, size_t keyLength, const char* key) {
  return keyLength == std::strlen(key) && strncasecmp(comment, key, keyLength) == 0;
}

}  // namespace

// Writes the length byte and then the text, so `out` needs room for up to 64 bytes; bytes after
// the text are left untouched.
void StoreTagText(const char* text, size_t length, uint8_t* out) {
  // With 62 ASCII bytes and then a two-byte character, 63 falls on its second byte, so 62 are
  // kept.
  size_t kept = std::min(length, kTagTextBytes);
  // A cut inside a character drops the whole character.
  if (kept < length)
    while (kept > 0 && (uint8_t(text[kept]) & kUtf8ContinuationMask) == kUtf8Continuation) --kept;
  out[0] = uint8_t(kept);
  std::memcpy(out + 1, text, kept);
}

// "2004-05-01" gives 2004; stopping after four digits also keeps the sum from overflowing.
int32_t YearFromTagText(const char* text, size_t length) {
  int32_t year = 0;
  for (size_t i = 0; i < length && i < size_t(kMostYearDigits) && text[i] >= '0' && text[i] <= '9'; ++i)
    year = year * kDecimal + (text[i] - '0');
  return year;
}

void TakeVorbisComment(const char* comment, size_t length, AudioFileMetadata* tags) {
  // The first '=' ends the key, so the value may itself contain more.
  const char* equals = static_cast<const char*>(std::memchr(comment, '=', length));
  if (equals == nullptr) return;
  const size_t keyLength = size_t(equals - comment);
  const char* value = equals + 1;
  const size_t valueLength = length - keyLength - 1;
  const auto store = [&](uint8_t* field) {
    // A zero length byte means unfilled, so the tags must start out zeroed.
    if (field[0] == 0) StoreTagText(value, valueLength, field);
  };
  if (KeyIs(comment, keyLength, "TITLE")) {
    store(tags->title);
  } else if (KeyIs(comment, keyLength, "ARTIST")) {
    store(tags->artist);
  } else if (KeyIs(comment, keyLength, "ALBUM")) {
    store(tags->album);
  } else if ((KeyIs(comment, keyLength, "DATE") || KeyIs(comment, keyLength, "YEAR")) && tags->year == 0) {
    // A date without leading digits leaves 0, so a later DATE or YEAR can still fill it.
    tags->year = YearFromTagText(value, valueLength);
  }
}
