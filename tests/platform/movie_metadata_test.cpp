// The items of a media file's metadata object (walked, read, added, their
// data type and locale), written back and read by ffprobe; and the names
// of sound formats beside those ffprobe gives the same streams.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstring>
#include <map>
#include <sstream>
#include <string>

#include "platform/compression_names.h"
#include "platform/media_reader.h"
#include "platform/movie_metadata.h"
#include "platform/status.h"
#include "tests/audiofiles/audio_tool_runs.h"
#include "tests/support/test_env.h"

namespace {

bool ToolsPresent() { return RunTool("command -v ffmpeg && command -v ffprobe").status == 0; }

std::string Probe(const std::string& path, const std::string& entries) {
  return Trimmed(
      RunTool("ffprobe -v error -show_entries " + entries + " -of default=noprint_wrappers=1:nokey=1 '" + path + "'")
          .text);
}

std::string ValueOf(const TbMovieMetadata* metadata, TbMetadataItem item) {
  int32_t size = -1;
  EXPECT_EQ(TbMetadataItemValueGet(metadata, item, nullptr, 0, &size), noErr);
  std::string value(size_t(size > 0 ? size : 0), '\0');
  EXPECT_EQ(TbMetadataItemValueGet(metadata, item, value.data(), size, &size), noErr);
  return value;
}

TEST(MovieMetadataItems, ItemsAreWalkedReadAddedAndWrittenBackAsTheirDataTypeSays) {
  if (!ToolsPresent()) GTEST_SKIP() << "ffmpeg or ffprobe missing";
  const std::string folder = MakeTestFolder("movie-metadata");
  const std::string path = folder + "/song.m4a";
  ASSERT_EQ(RunTool("ffmpeg -v error -y -f lavfi -i sine=frequency=440:duration=0.5 -c:a aac "
                    "-metadata title='First Title' -metadata artist=Someone '" + path + "'")
                .status,
            0);
  TbMovieMetadata* metadata = nullptr;
  ASSERT_EQ(TbMovieMetadataCopy(path.c_str(), &metadata), noErr);

  // The title: one item, UTF-8, no locale; none after it, and no album.
  TbMetadataItem title = kMetadataNoItem, after = kMetadataNoItem;
  ASSERT_EQ(TbMetadataItemNext(metadata, kMetadataKeyFormatCommon, kMetadataKeyTitle, kMetadataNoItem, &title), noErr);
  EXPECT_EQ(ValueOf(metadata, title), "First Title");
  EXPECT_EQ(TbMetadataItemNext(metadata, kMetadataKeyFormatCommon, kMetadataKeyTitle, title, &after), kErrResNotFound);
  TbMetadataItem album = kMetadataNoItem;
  EXPECT_EQ(TbMetadataItemNext(metadata, kMetadataKeyFormatCommon, kMetadataKeyAlbum, kMetadataNoItem, &album),
            kErrResNotFound);
  EXPECT_EQ(TbMetadataItemNext(metadata, FourCC("udta"), kMetadataKeyTitle, kMetadataNoItem, &after), kErrResNotFound);
  uint32_t dataType = 0;
  int32_t size = 0;
  ASSERT_EQ(TbMetadataItemPropertyGet(metadata, title, kMetadataItemPropertyClass, kMetadataItemDataType, &dataType,
                                      int32_t(sizeof dataType), &size),
            noErr);
  EXPECT_EQ(size, int32_t(sizeof dataType));
  EXPECT_EQ(dataType, kMetadataTypeUtf8);
  ASSERT_EQ(TbMetadataItemPropertyGet(metadata, title, kMetadataItemPropertyClass, kMetadataItemLocale, nullptr, 0,
                                      &size),
            noErr);
  EXPECT_EQ(size, 0);
  // A short buffer takes what fits and learns the whole size.
  char head[5] = {};
  ASSERT_EQ(TbMetadataItemValueGet(metadata, title, head, 5, &size), noErr);
  EXPECT_EQ(size, 11);
  EXPECT_EQ(std::string(head, 5), "First");

  // What is refused: items it does not hold, other storages, keys and
  // data types, a locale that is no language's letters.
  const char text[] = "x";
  TbMetadataItem refused = kMetadataNoItem;
  EXPECT_EQ(TbMetadataItemValueSet(metadata, 99, text, 1), kErrParam);
  EXPECT_EQ(TbMetadataItemValueGet(metadata, kMetadataNoItem, nullptr, 0, &size), kErrParam);
  EXPECT_EQ(TbMetadataItemAdd(metadata, FourCC("udta"), kMetadataKeyFormatCommon, kMetadataKeyAlbum, text, 1,
                              kMetadataTypeUtf8, &refused),
            kErrParam);
  EXPECT_EQ(TbMetadataItemAdd(metadata, kMetadataStorageCommon, kMetadataKeyFormatCommon, FourCC("cmmt"), text, 1,
                              kMetadataTypeUtf8, &refused),
            kErrParam);
  EXPECT_EQ(TbMetadataItemAdd(metadata, kMetadataStorageCommon, kMetadataKeyFormatCommon, kMetadataKeyAlbum, text, 1,
                              0, &refused),
            kErrParam);
  EXPECT_EQ(refused, kMetadataNoItem);
  EXPECT_EQ(TbMetadataItemPropertySet(metadata, title, kMetadataItemPropertyClass, kMetadataItemLocale, "e1", 2),
            kErrParam);
  const uint32_t binary = 0;
  EXPECT_EQ(TbMetadataItemPropertySet(metadata, title, kMetadataItemPropertyClass, kMetadataItemDataType, &binary,
                                      int32_t(sizeof binary)),
            kErrParam);
  EXPECT_EQ(TbMetadataItemPropertySet(metadata, title, FourCC("udta"), kMetadataItemLocale, "en", 2),
            kErrResNotFound);

  // An album added as text in the system's encoding (a Latin-1 byte that
  // is no UTF-8), with its locale; the title replaced.
  const char latin1Album[] = "Caf\xe9 Nights";
  ASSERT_EQ(TbMetadataItemAdd(metadata, kMetadataStorageCommon, kMetadataKeyFormatCommon, kMetadataKeyAlbum,
                              latin1Album, int32_t(std::strlen(latin1Album)), kMetadataTypeSystemText, &album),
            noErr);
  ASSERT_EQ(TbMetadataItemPropertySet(metadata, album, kMetadataItemPropertyClass, kMetadataItemLocale, "en", 2),
            noErr);
  char locale[16] = {};
  ASSERT_EQ(TbMetadataItemPropertyGet(metadata, album, kMetadataItemPropertyClass, kMetadataItemLocale, locale,
                                      int32_t(sizeof locale), &size),
            noErr);
  EXPECT_EQ(std::string(locale, size_t(size)), "en");
  TbMetadataItem found = kMetadataNoItem;
  ASSERT_EQ(TbMetadataItemNext(metadata, kMetadataKeyFormatCommon, kMetadataKeyAlbum, kMetadataNoItem, &found), noErr);
  EXPECT_EQ(found, album);
  const std::string newTitle = "Second Title";
  ASSERT_EQ(TbMetadataItemValueSet(metadata, title, newTitle.data(), int32_t(newTitle.size())), noErr);
  const std::string soundBefore = RunTool("ffmpeg -v error -i '" + path + "' -f s16le - | md5sum").text;
  ASSERT_EQ(TbMovieResourceUpdate(metadata), noErr);
  TbMetadataRelease(metadata);

  // One ffprobe run reads the three texts, each on a line of its own.
  std::map<std::string, std::string> texts;
  std::istringstream lines(Trimmed(RunTool("ffprobe -v error -show_entries format_tags=title,album,artist "
                                           "-of default=noprint_wrappers=1 '" + path + "'")
                                       .text));
  for (std::string line; std::getline(lines, line);) {
    const size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    // ffprobe matches the keys asked for without regard to case.
    std::string key = line.substr(0, equals);
    for (char& c : key) c = char(std::tolower(static_cast<unsigned char>(c)));
    std::string& text = texts[key];
    text += (text.empty() ? "" : "\n") + line.substr(equals + 1);
  }
  EXPECT_EQ(texts["tag:title"], "Second Title");
  EXPECT_EQ(texts["tag:album"], "Caf\xc3\xa9 Nights");
  EXPECT_EQ(texts["tag:artist"], "Someone");
  EXPECT_EQ(RunTool("ffmpeg -v error -i '" + path + "' -f s16le - | md5sum").text, soundBefore);
  // Read again, every text is UTF-8.
  ASSERT_EQ(TbMovieMetadataCopy(path.c_str(), &metadata), noErr);
  ASSERT_EQ(TbMetadataItemNext(metadata, kMetadataKeyFormatCommon, kMetadataKeyAlbum, kMetadataNoItem, &album), noErr);
  EXPECT_EQ(ValueOf(metadata, album), "Caf\xc3\xa9 Nights");
  TbMetadataRelease(metadata);
}

// Each stream's format is named as ffprobe names its codec; a code the
// sound services do not know has no name.
TEST(CompressionNames, EachSoundsFormatHasTheNameFfprobeGivesItsCodec) {
  if (!ToolsPresent()) GTEST_SKIP() << "ffmpeg or ffprobe missing";
  const std::string folder = MakeTestFolder("compression-names");
  struct Case {
    const char* file;
    const char* encode;
    OSType code;
  };
  const Case cases[] = {
      {"a.m4a", "-c:a aac", FourCC("aac ")},         {"b.mp3", "-c:a libmp3lame", FourCC(".mp3")},
      {"c.aif", "-c:a pcm_s16be", FourCC("twos")},   {"d.wav", "-c:a pcm_s24le", FourCC("42ni")},
      {"e.wav", "-c:a pcm_f32le", FourCC("23lf")},   {"f.caf", "-c:a pcm_f32be", FourCC("fl32")},
      {"g.mov", "-c:a alac", FourCC("alac")},        {"h.flac", "-c:a flac", FourCC("FLAC")},
      {"i.ogg", "-c:a libvorbis", FourCC("OggV")},   {"j.opus", "-c:a libopus", FourCC("opus")},
      {"k.wav", "-c:a pcm_mulaw", FourCC("ulaw")},   {"l.wav", "-c:a pcm_u8", FourCC("raw ")},
  };
  // One ffmpeg run writes every file (each output takes its own options):
  // ffmpeg spends most of a run loading its libraries.
  std::string encode = "ffmpeg -v error -y -f lavfi -i sine=frequency=440:duration=0.3";
  for (const Case& c : cases) encode += std::string(" -ar 48000 ") + c.encode + " '" + folder + "/" + c.file + "'";
  ASSERT_EQ(RunTool(encode).status, 0) << encode;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = folder + "/" + c.file;
    MediaSoundReader reader;
    ASSERT_EQ(reader.Open(path.c_str()), noErr);
    EXPECT_EQ(reader.FormatCode(), c.code);
    Str255 name = {};
    ASSERT_EQ(TbCompressionNameGet(reader.FormatCode(), name), noErr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(name + 1), name[0]),
              Probe(path, "stream=codec_long_name -select_streams a:0"));
  }
  Str255 name = {};
  name[0] = 3;
  EXPECT_EQ(TbCompressionNameGet(FourCC("zzzz"), name), kErrResNotFound);
  EXPECT_EQ(name[0], 0);
  EXPECT_EQ(SoundFormatCodeOfCodec(-1), 0u);
}

}  // namespace
