// The generator's preferences dialog: the working settings record edited on
// three tab pages (General, Lead Generator 1, Lead Generator 2). Each page
// stores its fields when another page is chosen and at OK; Cancel puts the
// record back as it was. User-interface thread only.
#pragma once
#include <cstdint>

#include "platform/win/manager/win_types.h"

constexpr int16_t kGeneratorPreferencesTemplate = 131;
constexpr int32_t kGeneratorPreferencesTabs = 51;
constexpr int32_t kGeneratorPreferencesPages = 3;
constexpr int16_t kGeneratorGeneralPage = 134, kGeneratorLead1Page = 133, kGeneratorLead2Page = 135;

// The pages' items, by their numbers in the page templates.
enum GeneratorPreferencesItem : int16_t {
  // General
  kGenPrefAllowedLengths = 3,  // "Try to use only:", a list of the note lengths
  kGenPrefDensityFrom = 4,
  kGenPrefDensityTo = 5,
  kGenPrefVariability = 6,  // slider 0..5: slots per part - 1
  kGenPrefUserPattern = 10,  // "User Pattern:", a note length
  kGenPrefDurationVariability = 16,
  kGenPrefChordProbability = 18,
  kGenPrefLayerRatio = 32,
  kGenPrefArticulation = 36,
  kGenPrefInsertLow = 37,
  kGenPrefInsertHigh = 38,
  kGenPrefVelocityLow = 74,
  kGenPrefVelocityHigh = 75,
  kGenPrefReduceAbove = 78,
  // Lead Generator 1
  kGenPrefLeadLevel1 = 40,        // five percentages of the lead generator
  kGenPrefLeadLevel2 = 42,
  kGenPrefLeadLevel3 = 91,
  kGenPrefLeadLevel4 = 43,
  kGenPrefLeadLevel5 = 44,
  kGenPrefLeadValue1 = 62,        // four numbers of the lead generator
  kGenPrefLeadValue2 = 67,
  kGenPrefLeadValue3 = 68,
  kGenPrefLeadValue4 = 98,
  kGenPrefUseScale = 61,          // "Use scale:", a key or "--" for none
  kGenPrefLengthList = 46,        // the note lengths whose weights the next two show
  kGenPrefLengthWeight = 48,
  kGenPrefLengthAllowed = 56,
  kGenPrefControllerAmount = 41,  // the controller page's percentage
  kGenPrefControllerLow = 58,
  kGenPrefControllerHigh = 59,
  kGenPrefModType = 70,           // the controller page's modulation type
  kGenPrefControllerPage = 71,    // which controller page the fields show
  kGenPrefPreferSevenths = 47,
  kGenPrefPredominantScales = 55,
  kGenPrefPreferRoot = 57,
  kGenPrefExtendIntoRests = 101,
  // Lead Generator 2
  kGenPrefLead2Level1 = 72,  // three percentages of the lead generator
  kGenPrefLead2Level2 = 77,
  kGenPrefLead2Level3 = 64,
  kGenPrefRepeat = 80,
  kGenPrefChordInsertLow = 81,
  kGenPrefChordInsertHigh = 82,
};

// Runs the dialog on the working settings. True when OK closed it with any
// byte of the record changed.
bool OpenGeneratorPreferences();
