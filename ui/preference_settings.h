// The settings that the Preferences dialog edits and that no lower module
// keeps: option bytes, buffer sizes, the jukebox and window-overview
// choices, the colours the preferences hand the editors, the plug-in and
// audio folders, the MP3 export settings record and the tag defaults. The
// subsystems that act on them read them here; start-up fills them from the
// preferences. User-interface thread only.
#pragma once
#include <cstdint>

#include "model/audiofiles_hooks.h"
#include "platform/types.h"
#include "ui/toolkit/colour_choice.h"
#include "ui/colour_hooks.h"

// The 'BMID' records of the preferences resource file that the dialog saves
// (the plug-in folder's, 146, is docs/plugin_folder_setting.h's).
constexpr int16_t kMp3SettingsRecordId = 145;
constexpr int16_t kWindowOverviewRecordId = 150;
constexpr int16_t kAltAudioPathRecordId = 153;
constexpr int16_t kTagDefaultsRecordId = 154;

// The thru-options byte; bit 5 keeps program changes out of MIDI thru.
extern uint8_t gThruOptions;
constexpr uint8_t kThruOptionNoPrograms = 0x20;
// Sets bit 2 of every input destination's thru options from bit 5 of
// gThruOptions, so that live input follows the setting.
void ApplyThruProgramOption();

// The display-options byte's colour choice: selection info in colour.
constexpr uint8_t kDisplaySelectionInColour = 0x04;
// The fields typed into in place take the shared field colours.
constexpr uint8_t kDisplayFieldColours = 0x80;

// The check-options byte: bit 0 set turns GlitchCheck off, bit 1 the new
// versions of the About box.
extern uint8_t gCheckOptions;
constexpr uint8_t kCheckNoGlitchCheck = 0x01, kCheckNoNewVersions = 0x02;

// The jukebox: first flags byte bits 0 to 3 (fast scan, automatic column
// sizes, reshuffle after the last song, remember the last folder) and bit 5
// (plain fonts); second byte bit 2 (sleep timer off) and bit 4 (play MP3
// through the system's media services); the sleep time in seconds.
extern uint8_t gJukeboxFlags[2];
constexpr uint8_t kJukeboxPlainFonts = 0x20;
constexpr uint8_t kJukeboxSleepOff = 0x04, kJukeboxSystemMp3 = 0x10;
// Second byte bit 3: a movie's sound is loaded whole before it plays,
// never decoded while it plays.
constexpr uint8_t kJukeboxMovieSoundLoaded = 0x08;
extern int32_t gSleepTimerSeconds;

// The playback allocation per mono track in bytes. The record buffers'
// settings belong to the recording (audiofiles/record_files.h).
extern int32_t gPlaybackAllocationBytes;
// The MIDI input buffer size, a power of two from kSmallestInputRing to
// kLargestInputRing (InputRingSizeFor).
extern int32_t gMidiInputBufferSize;
// Room for tempo events, and the program's real-time priority (0 normal to
// 3 real time).
extern int32_t gTempoEventSpace;
extern uint8_t gRealtimePriorityIndex;

// Colours of three bytes: the selection highlight (and the copy the editors
// draw with, refreshed when the dialog ends), the play bar and the
// continuous-data background.
extern Rgb8 gSelectionHighlightColour;
extern Rgb8 gEditorHighlightColour;
extern Rgb8 gPlayBarColour;
extern Rgb8 gContinuousDataColour;
// The colour a scheme stored for entry 96, 97 or 113 to 116 (zeros when
// none or for another entry).
ColourSetting GetSchemeColourSetting(int16_t entry);
// What applying a scheme hands the preferences: the two editor colours,
// and scheme colour entry n (its four bytes) where the preferences keep it
// (entries 96 and 97 the two further colour settings, 113 to 116 the
// jukebox colours).
void SetEditorColors(const TbRGBColor* first, const TbRGBColor* second);
void StoreSchemeColor(int16_t entry, const uint8_t bytes[4]);
// Opens the preferences resource file (gPrefsResFile) when it is not
// open; whether it is open afterwards.
bool OpenPreferencesResources();

// The window overview: the keys that open it (bits 0 to 7), the image
// scaling quality (0, 1, 3 or 4), its flags (bit 0 live update), and the
// horizontal-scroll simulation: the mouse button number - 2, negative
// while off.
extern uint8_t gOverviewKeys;
extern uint8_t gOverviewQuality;
extern uint16_t gOverviewFlags;
// The window-overview record: keys, quality, then the 16-bit flags.
constexpr int32_t kOverviewRecordBytes = 4;
constexpr uint16_t kOverviewLiveUpdate = 0x0001;
extern int16_t gHorizontalScrollButton;

// The alternate audio search folder, length-prefixed (the plug-in folder
// is docs/plugin_folder_setting.h's).
extern uint8_t gAltAudioPath[256];

// The MP3 export settings record of the audio files (its layout is
// model/audiofiles_hooks.h's), stored as 'BMID' 145.
extern Mp3EncoderSettings gMp3ExportSettings;
// The record, its encoder configuration set to the defaults first when it
// has none (its configuration kind is 0: never saved, or saved empty).
uint8_t* GetMp3EncoderSettings();
// The record opens with the folder (or path) of the MP3 encoder library,
// kEncoderPathBytes long and NUL-terminated: where the export looks for
// the library when the system's own search does not find it. Saved with the
// record, so a library chosen once is found at the next start. Its last
// byte is kept NUL, so a damaged record still reads as a bounded path.
char* Mp3EncoderPath();

// The tag-defaults string list ('BMID' 154 of the preferences resource
// file), loaded on first use; with makeCurrent the preferences resource
// file is made current while it is read. 0 when there is none.
Handle GetTagDefaults(bool makeCurrent);
// Its entries the MP3 export's tags come from: the title entry not empty
// asks for tags, the title being the exported file's name; an empty year
// entry stands for the current year.
constexpr int32_t kTagDefaultTitleEntry = 47, kTagDefaultArtistEntry = 58, kTagDefaultAlbumEntry = 29,
                  kTagDefaultYearEntry = 59;
// The year of the computer's local date.
int32_t CurrentYear();
// Lets the loaded list go, so that unsaved edits are dropped.
void ReleaseTagDefaults();

// Start-up: the records the Preferences dialog saves beside the stream (the
// MP3 export settings, the two folders and the window-overview options)
// come back into these settings. A missing record, or one whose size is not
// its own, leaves the setting as it is.
void LoadPreferenceRecords();
