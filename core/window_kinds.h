// The kinds of the program's windows, as each window's property carries
// them: the user interface sets them, and the lower layers ask the front
// window's kind through the user-interface record. The frame carries 25,
// like the Record Loop. No window of the program has kind 15 or 16; they
// are handled as the Movie window is.
#pragma once
#include <cstdint>

constexpr int16_t kKindNone = 0;  // no property: modal dialogs, menus, foreign windows
constexpr int16_t kKindSections = 2, kKindTransport = 3, kKindGraphicEditor = 4, kKindTracks = 5, kKindMixer = 6,
                  kKindEventEditor = 7, kKindSectionEventEditor = 8, kKindRemoteControl = 9, kKindNotePad = 10,
                  kKindMarkers = 11, kKindMovie = 12, kKindPlugins = 13, kKindEffects = 14, kKindUnused15 = 15,
                  kKindUnused16 = 16, kKindAbout = 17,
                  kKindProgressActivation = 18, kKindGenerator = 20, kKindUnused21 = 21, kKindJukebox = 22,
                  kKindKeyboard = 23, kKindArpeggiatorOptions = 24, kKindRecordLoop = 25, kKindFrame = 25,
                  kKindProgress = 150, kKindPluginEditor = 666, kKindPluginEditorTopLevel = 667,
                  kKindPopupMenu = 706;
