// The applied colour scheme: the style record gStyle that every window's
// drawing reads, the scheme id kept in the preferences, and applying a
// scheme by id ('KSTL' record plus its colour table, patterns and icons,
// then the layouts that depend on it and a redraw of every window).
// A scheme that is missing or damaged never leaves the program without
// colours: the factory default is applied instead, without a word to the
// user, since there is nothing the user could do about it.
#pragma once
#include <cstdint>

#include "platform/types.h"
#include "ui/colour_hooks.h"

// The record in both of its stored sizes.
constexpr ResType kColorSchemeType = FourCC("KSTL");
constexpr int32_t kStyleRecordBytes = 1808;
constexpr int32_t kStyleRecordShortBytes = 768;

// Factory schemes and the scheme ids with a meaning of their own.
constexpr int16_t kSchemeLowTech = 131;
constexpr int16_t kSchemeTweed = 137;
constexpr int16_t kSchemeGolden = 138;
constexpr int16_t kSchemeGoldenVariant = 139;
constexpr int16_t kSchemeWide = 10918;
// Ids below this one, and kSchemeRetired, name no scheme.
constexpr int16_t kFirstSchemeId = 130;
constexpr int16_t kSchemeRetired = 133;
// Screens whose work area is at least this wide get kSchemeWide.
constexpr int16_t kWideScreenWidth = 1000;

// Style-record fields the schemes themselves act on (byte offsets).
constexpr uint16_t kStyleColorTableId = 2;
constexpr uint16_t kStyleBackdropPicture = 10;
constexpr uint16_t kStyleKeyboardIcon = 38;
constexpr uint16_t kStyleGoldenPicture = 48;
constexpr uint16_t kStyleBackdropRect = 224;
constexpr uint16_t kStyleGoldenHeight = 326;
constexpr uint16_t kStyleScratchRect = 384;
constexpr uint16_t kStyleTransportWidth = 620;
constexpr uint16_t kStyleTransportSecond = 622;
constexpr uint16_t kStyleDrawFlags = 640;
constexpr uint16_t kStyleIconSize = 641;
constexpr uint16_t kStyleFontName = 710;
constexpr uint16_t kStyleCounterStyle = 742;
constexpr uint16_t kStyleOptions = 743;
constexpr uint16_t kStylePlacements = 744;
constexpr int32_t kStylePlacementsBytes = 50;
constexpr uint16_t kStyleColumnEdges = 1032;
constexpr int32_t kStyleColumnEdgesBytes = 32;
constexpr uint16_t kStyleTrackRowHeight = 1064;
constexpr uint16_t kStyleTrackListTop = 1066;
constexpr uint16_t kStyleFontSize = 1096;
// The preferences' window record, which keeps the scheme id.
constexpr int16_t kWindowsRecordId = 193;
constexpr int32_t kWindowsRecordSchemeId = 576;
// Bits of kStyleDrawFlags and kStyleOptions.
constexpr uint8_t kDrawFlagGolden = 0x02;
// No Transport backdrop is painted; the meter is drawn as text.
constexpr uint8_t kDrawFlagNoBackdrop = 0x08;
constexpr uint8_t kDrawFlagLowTech = 0x10;
constexpr uint8_t kDrawFlagAltLayout = 0x40;
constexpr uint8_t kStyleOptionCustomScrollBars = 0x04;
constexpr uint8_t kStyleOptionTrackRowHeight = 0x10;

// The applied record (all zeros until a scheme is applied), native order.
extern uint8_t gStyle[kStyleRecordBytes];
// The applied 'KSTL' resource, kept loaded; 0 when none.
extern Handle gStyleResource;
// The stored size of the applied record (KstlRecordKind): 2 for the full
// record, 1 for the short one, 0 before any.
extern int16_t gStyleRecordKind;
extern int16_t gColorSchemeId;
// Copies kept with the preferences.
extern int16_t gFontSizeSetting;
extern int16_t gColorSchemeIdSetting;
// The windows' background colour of the preferences; a scheme sets it from
// its colour table while it is unset (all four bytes 0) or when asked to.
extern ColourSetting gWindowBackColorSetting;
extern int16_t gEditorHeaderHeight;
// The width of the style record's rectangle at 384, set when applying.
extern int16_t gStyleRect384Width;

// The signed 16-bit field or the byte at the offset of gStyle (0 past its end).
int16_t GetStyleWord(uint16_t offset);
uint8_t GetStyleByte(uint16_t offset);
// Stores the value (as a signed 16-bit field) at the offset of gStyle;
// nothing past its end.
void PutStyleWord(uint16_t offset, int32_t value);
// The rectangle (top, left, bottom, right) at the offset of gStyle, and
// storing one there.
Rect StyleRect(uint16_t offset);
void PutStyleRect(uint16_t offset, const Rect& r);
// The style's flag byte, read by the drawing of many windows.
inline uint8_t& gDrawFlags = gStyle[kStyleDrawFlags];

// kSchemeWide on a screen whose work area (gScreenRect) is at least
// kWideScreenWidth wide, else kSchemeGolden.
int16_t DefaultColorSchemeId();
// 2 for a record of kStyleRecordBytes, 1 for kStyleRecordShortBytes, 0
// for any other size.
int16_t KstlRecordKind(Handle record);
// Applies 'KSTL' id; false when there is no usable record of the id, which
// leaves the applied scheme as it was. toSettings lets the scheme's colours
// replace those of the preferences; atStartUp takes only the part of the
// record the windows need before they exist.
bool ApplyColorSchemeResource(int16_t id, bool toSettings, bool resetFonts, bool atStartUp);
// Applies gColorSchemeId (ids that name no scheme are taken as the
// default) when colour drawing is on; a scheme that cannot be applied, or
// that leaves no colour table, gives way to kSchemeGolden. Then the menus
// and every window are refreshed.
void ApplyColorSchemeById(bool resetFonts, bool toSettings);
// Before the windows exist: the scheme id stored in the preferences' window
// record (else the default) becomes gColorSchemeId and the start-up part of
// its record is applied. True when the preferences hold that record.
bool LoadColorSchemeAtStartUp();
// Releases the applied record, the colour table, the patterns and the icons
// (the program's end, and tests).
void DisposeColorScheme();
