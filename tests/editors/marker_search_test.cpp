// The marker search by kind: the first marker after the tick whose kind is
// asked for, or the section's length, no marker and the count when none.
#include <gtest/gtest.h>

#include "core/pascal_strings.h"
#include "editors/marker_search.h"
#include "model/markers.h"
#include "tests/model/track_song_fixture.h"

namespace {

class MarkerSearch : public TrackSong {
 protected:
  void SetUp() override {
    MakeSong(1);
    if (HasFatalFailure()) return;
    // Index 0 a plain mark at 100, 1 a lyric at 200, 2 a plain mark at 300.
    ASSERT_EQ(AddMarker(PStringLiteral("A"), 100, kMarkerKindMarker, false, 0), noErr);
    ASSERT_EQ(AddMarker(PStringLiteral("la"), 200, kMarkerKindLyric, false, 0), noErr);
    ASSERT_EQ(AddMarker(PStringLiteral("B"), 300, kMarkerKindMarker, false, 0), noErr);
  }
};

TEST_F(MarkerSearch, FindsTheFirstMarkerOfTheKindsAfterTheTick) {
  constexpr uint32_t kPlain = 1u << kMarkerKindShort | 1u << kMarkerKindMarker;
  constexpr uint32_t kLyrics = 1u << kMarkerKindLyric;
  struct Case {
    int32_t tick;
    uint32_t kinds;
    int32_t time, index;
  };
  const int32_t length = gCurrentSection->sectionLength;
  for (const Case& c : {Case{1, kPlain, 100, 0}, Case{100, kPlain, 300, 2}, Case{99, kLyrics, 200, 1},
                        Case{200, kLyrics, length, 3}, Case{300, kPlain | kLyrics, length, 3}}) {
    Marker* found = reinterpret_cast<Marker*>(1);
    EXPECT_EQ(FindNextMarkerOfTypes(c.tick, &found, c.kinds), c.time) << c.tick;
    EXPECT_EQ(gFoundMarkerIndex, c.index) << c.tick;
    if (c.index < 3) {
      EXPECT_EQ(found, GetMarker(c.index)) << c.tick;
    } else {
      EXPECT_EQ(found, nullptr) << c.tick;
    }
  }
}

}  // namespace
