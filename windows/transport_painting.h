// The Transport window's painting: the background picture with every
// control off, the "on" picture copied into the rectangles of the controls
// that are active, and over them the text fields (sync, count-off, MIDI
// thru), the doors, the loop switches, the cue lights and the counters.
// User-interface thread only.
#pragma once
#include <cstdint>

#include "platform/types.h"
#include "windows/transport_layout.h"

constexpr int16_t kTransportStrings = 136;  // the "TransportStrs" string list

// Style-record field: the mask of the state bits that have no "on" look
// (bit 2 stands for bit 6).
constexpr uint16_t kStyleTransportNoOnLook = 1126;

// The cue buttons light by bits 0 to 3 of gLocatorMask and the set-cue
// mode button by its bit 4; the loop switches by the record-loop and
// cue-cycling bits of gEngineEvents.
// The doors drawn open: bit 0 the tempo door, bit 1 the time-signature door.
extern uint8_t gTransportDoors;
constexpr uint8_t kTempoDoorOpen = 0x01, kMeterDoorOpen = 0x02;

// The popups' rectangles: 0 the sync popup, 1 the count-off popup.
Rect GetTransportPopupRect(int16_t popup);
// gScratchRect = the counter's rectangle: 0 bar:beat:clock, 1 time code.
void GetTransportCounterRect(int16_t counter);
// The union of the transport buttons' rectangles.
Rect GetTransportStatusRect(bool full);

// Redraws the Transport's sync field.
void RedrawTransportSyncField();

// The paint routine of the window kind: the whole window.
void PaintTransportWindow();
void DrawTransportWindow();
void DrawTransportBackground();
void DrawTransportStatusPart();
void DrawTransportPopups();
// The MIDI-thru field's text: "Multi" for several outputs, else the port's
// name, "-" and the channel (0-based; 16 and up "all"); the channel part
// alone goes to channelOut when given, the whole text to out.
void FormatThruFieldText(StringPtr out, ConstStringPtr portName, int16_t channel, bool multi, StringPtr channelOut);
void DrawThruField(int16_t height);
void DrawCueLights();
// Redraws the items of the mask: bits 0 to 3 the cue buttons, bit 4 the
// set-cue mode button.
void RedrawTransportLocators(uint8_t mask);
void DrawTransportDoor(int16_t door);
void RedrawTransportCounterArea();
// Redraws one item over its ground at once: the sync or count-off field
// with the mode's text, a loop switch (both are redrawn) or the punch
// switch in its state; any other item gets its ground back.
void RedrawTransportItem(int16_t item);
// Redraws the status area (the transport buttons) when the transport state
// changed since the last call, then leaves the window clipped with
// background colour 2.
void UpdateTransportStatus();
// The counters follow the song position: while the Transport shows, the
// ones whose values changed since they were drawn are drawn again. The
// service pass calls it, so that play, a relocation and a stop all show.
void RefreshTransportPart();
// Asks for the Record button to be redrawn (the beat indicator's flash).
void InvalidateTransportRecordButton();
// Asks for the MIDI-thru field to be redrawn; the port and gScratchRect
// stay.
void RedrawTransportKeepingRect();
// Entry mode + 1 of "TransportStrs" into out: the sync modes 0 to 7.
void TransportSyncText(int16_t mode, StringPtr out);
// The count-off modes: none, count off, wait for a note.
constexpr int16_t kCountOffModes = 3;
// The count-off texts of modes 0 to 2; an empty text from 3 on.
void TransportCountOffText(int16_t mode, StringPtr out);
