// What saving and emptying the document ask of parts of the program that do
// not exist yet: audio files and their overviews, the recent-files lists,
// the real-time arpeggiator and alerts. Until they exist, these answer as a
// song without audio files, menus, arpeggiator or alert windows would.
#pragma once
#include <cstdint>

#include "platform/types.h"

// Writes the overview files of the current section's audio tracks beside the
// document (and deletes stale ones).
void SaveOverviewFiles();
// Fills the document header's audio-links slot for the writer.
void BuildAudioLinks();

// The recent-files list of song documents.
constexpr int16_t kRecentDocuments = 0;
// Makes the file the first entry of the list.
void AddRecentFile(int16_t list, const FileSpec* spec, Handle fileReference);

// Alerts: the four texts that replace ^0..^3 in the next alert, and the
// alert itself (the pressed button, 1 to 3).
void SetAlertParams(ConstStringPtr p0, ConstStringPtr p1, ConstStringPtr p2, ConstStringPtr p3);
uint16_t ShowAlert(int16_t alertId, int16_t kind);

// Switches the keyboard window's real-time arpeggiator on (1) or off (0).
void SetRealTimeArpeggiatorOn(uint8_t on);
