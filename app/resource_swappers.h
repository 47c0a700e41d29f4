// Byte-order procedures of the program's own resource types. Resources are
// big-endian in every resource file the program reads (its own fork, the
// preferences file, "AddOn.qtr"); the platform calls the procedure registered
// for a type after reading such a resource and before writing it, so the rest
// of the program only ever sees native records.
// Invariant: a procedure either converts the whole record or returns a status
// and leaves every byte as it was; no walk goes past the handle's size.
#pragma once
#include <cstdint>

#include "platform/bytes.h"
#include "platform/resources.h"
#include "platform/types.h"

// Direction byte handed to every procedure.
constexpr uint8_t kSwapFromFile = 0;  // big-endian file order to memory order
constexpr uint8_t kSwapToFile = 1;    // memory order to file order

// Id of the last resource asked for through the getters below; the 'SERR' and
// 'BMID' procedures read it to know which record they convert.
extern int16_t gLastResourceId;

// Registers every procedure below; the first failing registration ends the
// run and its status is returned (the 'styl' registration may fail quietly).
OSErr RegisterResourceSwappers();

Handle GetResourceRememberId(ResType type, int16_t id);
Handle GetResourceInCurrentRememberId(ResType type, int16_t id);
void AddResourceRememberId(Handle data, ResType type, int16_t id, ConstStringPtr name);

// The procedures, one per layout. Each returns noErr, kErrRecordTooShort or
// kErrRecordBadSize (the 'BMID' one passes on the stored-record status).
OSErr SwapColorSchemeResource(Handle resource, uint8_t direction);    // 'KSTL'
OSErr SwapFirstWordResource(Handle resource, uint8_t direction);      // 'aIsN' 'aOsN' 'DRUM'
OSErr SwapBitmapResource(Handle resource, uint8_t direction);         // 'BYBM'
OSErr SwapErrorTableResource(Handle resource, uint8_t direction);     // 'SERR'
OSErr SwapDrumSetResource(Handle resource, uint8_t direction);        // 'DSET' 'DSEt'
OSErr SwapStoredRecordResource(Handle resource, uint8_t direction);   // 'BMID'
OSErr SwapProgressionResource(Handle resource, uint8_t direction);    // 'KSG' + 0xA8
OSErr SwapInstrumentTableResource(Handle resource, uint8_t direction); // 'DIDS' 'DIDs'
OSErr SwapTextStyleResource(Handle resource, uint8_t direction);      // 'styl'
OSErr SwapScPnResource(Handle resource, uint8_t direction);           // 'ScPn'
OSErr SwapRsfdResource(Handle resource, uint8_t direction);           // 'RSFd'
OSErr SwapTrackEventsResource(Handle resource, uint8_t direction);    // 'TRKD'
OSErr SwapGrooveResource(Handle resource, uint8_t direction);         // 'GRVE' 'FRNK'
