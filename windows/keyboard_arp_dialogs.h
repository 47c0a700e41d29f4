// The arpeggiator panel's dialogs and the Keyboard window's title.
// User-interface thread only.
#pragma once
#include <cstdint>
#include <string>

#include "midi/arpeggiator/arpeggiator_record.h"

constexpr int16_t kRenameArpDialog = 29;
constexpr int16_t kAccompanimentDialog = 30;
constexpr int16_t kRenameArpNameItem = 3;
constexpr int16_t kAccompanimentFirstBox = 3;  // 3-14: the twelve sections
constexpr int16_t kAccompanimentBaseItem = 15;
// In accompaniment mode the page buttons stand for the sections of the
// current arpeggiator's list: up to twelve codes 1-12, ended by a 0 when
// shorter.
constexpr int32_t kAccompanimentSections = int32_t(kArpSectionListBytes);
constexpr uint8_t kDefaultAccompanimentBase = 38;

// A section code's name: "Intro", "Verse", "Chorus" or "Ending", then its
// number from the second round on ("Verse 2").
std::string AccompanimentSectionName(int32_t code);
// The section codes of the current arpeggiator's list, in order.
int32_t AccompanimentSectionList(uint8_t* codes);

// Options > "Rename...": the name goes into the current record.
void RenameCurrentArpeggiator();
// Options > "Accompaniment Settings...".
void RunAccompanimentSettings();
// The title: "Keyboard", with the current arpeggiator's number and name
// while the arpeggiators are on.
void UpdateKeyboardTitle();
