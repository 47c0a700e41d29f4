// Signed 16-bit status codes shared by every layer of the program.
// 0 is success, negatives are the classic codes, 1..500 are the program's own
// messages (entry n+1 of the "Err" string list), above 500 an errno + 500.
#pragma once
#include <cstdint>

using OSErr = int16_t;

constexpr OSErr noErr = 0;
constexpr OSErr kErrDiskFull = -34;
constexpr OSErr kErrIo = -36;
constexpr OSErr kErrBadName = -37;
constexpr OSErr kErrEndOfFile = -39;
constexpr OSErr kErrPosition = -40;
constexpr OSErr kErrFileNotFound = -43;
constexpr OSErr kErrFileLocked = -45;
constexpr OSErr kErrDuplicateFile = -48;
constexpr OSErr kErrFileOpenWrite = -49;
constexpr OSErr kErrParam = -50;
constexpr OSErr kErrRefNum = -51;
constexpr OSErr kErrPermission = -61;
constexpr OSErr kErrMemFull = -108;
constexpr OSErr kErrNilHandle = -109;
constexpr OSErr kErrMemWrongZone = -111;
constexpr OSErr kErrUserCanceled = -128;
constexpr OSErr kErrResNotFound = -192;
constexpr OSErr kErrResFileNotFound = -193;
constexpr OSErr kErrAddResFailed = -194;
constexpr OSErr kErrRemoveResFailed = -196;
constexpr OSErr kErrResAttr = -198;
constexpr OSErr kErrMapRead = -199;
constexpr OSErr kErrLayerNotStarted = -2095;
constexpr OSErr kErrPathTooLong = -2110;
constexpr OSErr kErrRecordTooShort = -5004;
constexpr OSErr kErrRecordBadSize = -5005;
constexpr OSErr kErrStoredRecordShort = -4940;

// errno n maps to n + 500 where no classic code fits.
constexpr OSErr kErrnoBase = 500;
