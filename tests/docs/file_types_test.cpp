// File types: the class of real files decided by their stored type, their
// extension and their contents, and the display names of types.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "docs/file_types.h"
#include "platform/files.h"
#include "tests/support/test_env.h"

namespace {

std::string Code(OSType type) {
  std::string s(4, ' ');
  for (int i = 0; i < 4; ++i) s[size_t(i)] = char(type >> (24 - 8 * i));
  return s;
}

struct ClassCase {
  const char* name;      // in the test folder
  const char* stored;    // the stored type, "" none
  const char* contents;
  const char* type;      // decided
  int16_t fileClass;
};

TEST(FileTypes, FilesAreClassifiedByStoredTypeExtensionAndContents) {
  const std::string folder = MakeTestFolder("file_types");
  const ClassCase cases[] = {
      {"song.MID", "TEXT", "MThd", "Midi", kFileClassMidiFile},      // the extension outranks TEXT
      {"karaoke.kar", "", "MThd", "Midi", kFileClassMidiFile},
      {"loop.caf", "", "caff", "AIFF", kFileClassAudioFile},
      {"take.flac", "WAVE", "fLaC....", "FLAC", kFileClassAudioFile},  // contents outrank both
      {"take2.flac", "WAVE", "RIFF....", "WAVE", kFileClassAudioFile},
      {"voice.wav", "", "RIFF", "WAVE", kFileClassAudioFile},
      {"notes.txt", "TEXT", "hello", "TEXT", kFileClassAudioFile},
      {"song.BYSQ", "", "", "BYSQ", kFileClassDocument},
      {"stationery.ksd", "", "", "BYSQ", kFileClassDocument},
      {"old", "BSEQ", "", "BSEQ", kFileClassDocument},
      {"pack.bndl", "", "", "BNDL", kFileClassBundle},
      {"pack2.BND", "", "", "BNDL", kFileClassBundle},
      {"rc", "KRC ", "", "KRC ", kFileClassPreset},
      {"list", "KJP ", "", "KJP ", kFileClassJukebox},
      {"dav", "KDAV", "", "KDAV", kFileClassNothing},
      {"film", "MooV", "", "MooV", kFileClassMovie},
      {"film.mp4", "", "", "MooV", kFileClassMovie},
      {"clip.MOV", "", "", "MooV", kFileClassMovie},
      {"clip.webm", "", "", "MooV", kFileClassMovie},
      {"anything", "", "", "\0\0\0\0", kFileClassMidiFile},
      {"clip.toolong", "WAVE", "", "WAVE", kFileClassAudioFile},  // past 5 characters: no extension
      {"take.aifc", "", "FORMxxxxAIFC", "AIFF", kFileClassAudioFile},
      // A name and a stored type that say nothing: the contents name the
      // program's own audio kinds.
      {"take-wave", "", "RIFFxxxxWAVE", "WAVE", kFileClassAudioFile},
      {"take-aiff", "", "FORMxxxxAIFF", "AIFF", kFileClassAudioFile},
      {"take-aifc", "", "FORMxxxxAIFC", "AIFF", kFileClassAudioFile},
      {"take-caf", "", "caff\x01\x02xxxxxx", "caff", kFileClassAudioFile},
      {"take-riff", "", "RIFFxxxxAVI ", "\0\0\0\0", kFileClassMidiFile},
      {"take-short", "", "RIFFxxxxWAV", "\0\0\0\0", kFileClassMidiFile},
      {"riff.mid", "", "RIFFxxxxWAVE", "Midi", kFileClassMidiFile},  // the name says what it is
      {"riffdoc", "BYSQ", "RIFFxxxxWAVE", "BYSQ", kFileClassDocument},  // and so does a stored type
  };
  for (const ClassCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder + "/" + c.name;
    WriteFileBytes(path, c.contents);
    if (c.stored[0] != 0) {
      const OSType stored = FourCC(uint8_t(c.stored[0]), uint8_t(c.stored[1]), uint8_t(c.stored[2]), uint8_t(c.stored[3]));
      ASSERT_EQ(FileSetTypeCreator(path.c_str(), stored, FourCC("KSle")), noErr);
    }
    const FileSpec spec = SpecOfPath(path);
    OSType type = 0x3F3F3F3F;
    EXPECT_EQ(ClassifyFile(&spec, &type), c.fileClass);
    EXPECT_EQ(Code(type), std::string(c.type, 4));
  }

  // A dotted folder lends its name to none of its files.
  const std::string dotted = folder + "/take.MID";
  std::filesystem::create_directories(dotted);
  WriteFileBytes(dotted + "/voice", "");
  FileSetTypeCreator((dotted + "/voice").c_str(), FourCC("WAVE"), FourCC("KSle"));
  const FileSpec inside = SpecOfPath(dotted + "/voice");
  EXPECT_EQ(ClassifyFile(&inside, nullptr), kFileClassAudioFile);

  // A pipe is classified without being waited on.
  const std::string pipe = folder + "/pipe";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  const FileSpec pipeSpec = SpecOfPath(pipe);
  EXPECT_EQ(ClassifyFile(&pipeSpec, nullptr), kFileClassMidiFile);

  const FileSpec missing = SpecOfPath(folder + "/missing.MID");
  EXPECT_EQ(ClassifyFile(&missing, nullptr), kErrFileNotFound);
}

TEST(FileTypes, TypesHaveTheirDisplayNames) {
  struct NameCase {
    OSType type;
    const char* name;
  };
  const NameCase cases[] = {
      {FourCC("AIFF"), "Audio Interchange File Format"},
      {FourCC("BYSQ"), "Kestel File"},
      {FourCC("caff"), "Core Audio File Format"},
      {FourCC("Midi"), "Kestel MIDI File"},
      {FourCC("mov "), "QuickTime Movie"},
      {FourCC("kPiP"), "Kestel EFX Preset"},
      {FourCC("OggV"), "Ogg Vorbis Audio File"},
  };
  for (const NameCase& c : cases) {
    char buffer[64] = {};
    EXPECT_EQ(GetFileTypeName(c.type, buffer), buffer);
    EXPECT_STREQ(buffer, c.name);
  }
  char untouched[64] = "before";
  EXPECT_EQ(GetFileTypeName(FourCC("TEXT"), untouched), nullptr);
  EXPECT_STREQ(untouched, "before");
}

}  // namespace
