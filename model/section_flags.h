// The flag bits of the section header and of the track record, as song
// documents store them: one name for each bit, whichever layer reads it.
#pragma once
#include <cstdint>

// Section flags (header byte 17).
constexpr uint8_t kSectionIsSubsection = 0x80;
constexpr uint8_t kSectionEditedWhilePlaying = 0x40;
constexpr uint8_t kSectionPlays = 0x01;
// Section play flags (header byte 48).
constexpr uint8_t kSectionConductorRepeats = 0x01;
// The same bit while the audio engine plays the section: its tracks may be
// heard.
constexpr uint8_t kSectionAudioPlaying = kSectionConductorRepeats;
constexpr uint8_t kSectionChanged = 0x04;  // shown as changed in the sections window
// The same bit while a song plays: the section is marked to play in the chain.
constexpr uint8_t kSectionMarkedForChain = kSectionChanged;
constexpr uint8_t kSectionLocatorMode = 0x08;

// Track play flags (track byte 13).
constexpr uint8_t kTrackSolo = 0x01;
constexpr uint8_t kTrackMute = 0x02;
constexpr uint8_t kTrackAudible = 0x04;
constexpr uint8_t kTrackSettingBit3 = 0x08;
// While the song plays, the same bit asks the scheduler to end the notes
// the track sounds (when it is not audible) at its next tick, and is
// cleared then: the record pass sets it as it mutes or unmutes the record
// track.
constexpr uint8_t kTrackFlushNotes = kTrackSettingBit3;
constexpr uint8_t kTrackNeverAudible = 0x10;  // an archived track
constexpr uint8_t kTrackMultiOutput = 0x20;
constexpr uint8_t kTrackLoops = 0x40;
// Track flags (track byte 16): bits a document keeps...
constexpr uint8_t kTrackFlagNew = 0x08;
constexpr uint8_t kTrackFlagKeep = 0x10;
constexpr uint8_t kTrackFlagEndLocked = 0x20;
// ...and the bits the scheduler and the edits of a playing track share.
// The clock reads bit 0 as "count ticks only" and bit 1 as "seek the
// position again"; an edit bracket sets the same bits to keep the clock off
// a list it is changing and to have the track sought again at its end, so
// the edit's names below are the scheduler's bits, not bits of their own.
constexpr uint8_t kPlayCountOnly = 0x01;
constexpr uint8_t kPlayReseek = 0x02;
constexpr uint8_t kPlayReseeked = 0x04;
constexpr uint8_t kPlayReseekFromPlayTick = 0x08;  // while playing: kTrackFlagNew's bit
constexpr uint8_t kPlayCountOnlyToo = 0x80;
constexpr uint8_t kTrackEditing = kPlayCountOnly;
constexpr uint8_t kTrackEditReseek = kPlayReseek;
constexpr uint8_t kTrackEditNoPlayList = 0x40;
constexpr uint8_t kTrackEditPlaying = kPlayCountOnlyToo;
// The run-time bits a track loses when play places it at its start.
constexpr uint8_t kTrackRunTimeFlags = kTrackEditing | kTrackEditReseek | kTrackEditNoPlayList | kTrackEditPlaying;
// Track state flags (track byte 59).
constexpr uint8_t kTrackStateLoopPlays = 0x01;
constexpr uint8_t kTrackStateHasDrumSet = 0x04;
constexpr uint8_t kTrackStateSettingBit3 = 0x08;
constexpr uint8_t kTrackStateArmed = 0x10;
constexpr uint8_t kTrackStateRecordsMix = 0x20;  // an armed track records the output mix
constexpr uint8_t kTrackStateDefaultBits = 0xC0;
// An audio track's input channel choice, the two bits new tracks take from
// the program's defaults: left, right, the pair, or no audio input.
constexpr int32_t kTrackInputChoiceShift = 6;
constexpr uint8_t kTrackInputLeft = 0, kTrackInputRight = 1, kTrackInputBoth = 2, kTrackInputNone = 3;
// Track audio flags (track byte 121).
constexpr uint8_t kTrackAudioMuteAtEnd = 0x01;
constexpr uint8_t kTrackAudioUnmuteOnActivate = 0x02;
constexpr uint8_t kTrackAudioSecondSlot = 0x08;
constexpr uint8_t kTrackAudioUsesTable = 0x10;
// Track kinds (track byte 120); any other value is a MIDI track too.
constexpr uint8_t kTrackKindMidi = 0;
constexpr uint8_t kTrackKindAudio = 1;
constexpr uint8_t kTrackKindNoOutput = 2;
constexpr uint8_t kTrackKindRoutedAudio = 3;
