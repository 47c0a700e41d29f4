// Signed 16-bit status codes shared by every layer of the program.
// 0 is success, negatives are the classic codes, 1..500 are the program's own
// messages (entry n+1 of the "Err" string list), above 500 an errno + 500.
#pragma once
#include <cstdint>

using OSErr = int16_t;

constexpr OSErr noErr = 0;
constexpr OSErr kErrUnimplemented = -4;
// A conversion (or a plug-in candidate) that must run once more: a song's
// plug-in reference reports it over "not found".
constexpr OSErr kErrRunAgain = -8;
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
constexpr OSErr kErrNoSaveName = -53;      // a save found no name to save under
constexpr OSErr kErrSoftwareLock = -54;    // the file is locked on disk
constexpr OSErr kErrPermission = -61;
constexpr OSErr kErrMemFull = -108;
constexpr OSErr kErrNilHandle = -109;
constexpr OSErr kErrMemWrongZone = -111;
constexpr OSErr kErrDragCancelled = -337;  // a mouse drag left its area: nothing changed
constexpr OSErr kErrUserCanceled = -128;
constexpr OSErr kErrResourceBadFormat = -185;  // a resource whose fields contradict its layout
constexpr OSErr kErrResNotFound = -192;
constexpr OSErr kErrResFileNotFound = -193;
constexpr OSErr kErrAddResFailed = -194;
constexpr OSErr kErrRemoveResFailed = -196;
constexpr OSErr kErrResAttr = -198;
constexpr OSErr kErrMapRead = -199;
constexpr OSErr kErrUnreadableSamples = -206;  // samples stored in a format the sample layer cannot read
constexpr OSErr kErrSpillCut = -207;  // a rate converter's output filled its spill before the input was used up
constexpr OSErr kErrAudioDataSize = -208;
constexpr OSErr kErrRateInputShort = -210;  // a rate converter's input ran out before its half was full
constexpr OSErr kErrRecordOverrun = -224;    // the disk did not write a record buffer before it was full again
constexpr OSErr kErrRecordInputBits = -225;  // an audio input of fewer than 8 bits per sample
constexpr OSErr kErrRecordBufferExists = -209;  // the input already has a record buffer  // a stored audio record of the wrong size
constexpr OSErr kErrNoFrameSize = -909;  // audio data without a frame size, rate or channel count
constexpr OSErr kErrProgressStopped = -2019;  // the user stopped a long operation
constexpr OSErr kErrFrameLimit = -1024;  // a rate converter took more input frames than its limit allows
constexpr OSErr kErrNoPortChannels = -2079;   // no free channel on the port
constexpr OSErr kErrNewMediaFolder = -2550;   // a media folder was just chosen: build the name again
constexpr OSErr kErrLayerNotStarted = -2095;
constexpr OSErr kErrPathTooLong = -2110;
constexpr OSErr kErrProbeCrashed = -2140;   // a plug-in library ended the process that probed it
constexpr OSErr kErrProbeTimedOut = -2141;  // a plug-in library did not answer within the probe's time limit
// System results a folder walk reports as they are, beside the classic codes.
constexpr OSErr kWin32PathNotFound = 3, kWin32TooManyOpenFiles = 4, kWin32AccessDenied = 5,
                kWin32NotEnoughMemory = 8, kWin32NoMoreFiles = 18, kWin32GeneralFailure = 31,
                kWin32InsufficientBuffer = 122, kWin32InvalidName = 123, kWin32NameTooLong = 206,
                kWin32CannotResolveName = 1921;
constexpr OSErr kErrAudioCompressed = -2114;  // audio data the sample layer cannot read as it is stored
constexpr OSErr kErrNotRegularFile = -2115;   // a pipe, device or socket where a file was to be read
constexpr OSErr kErrAudioRateRange = -2116;   // an audio file whose sample rate no part of the program plays
constexpr OSErr kErrAudioStreamDamaged = -2117;  // a compressed audio file whose stream does not decode or breaks off
constexpr OSErr kErrPluginOutputInvalid = -2118;  // a plug-in gave samples that are not finite numbers
constexpr OSErr kErrMovieConversionRaised = -2034;  // the movie services' conversion failed by an exception
// The movie services' media samples: a byte limit below one sample; a
// time past the media's last sample; a movie without the sound track asked for.
constexpr OSErr kErrMediaBufferTooSmall = -2027;
constexpr OSErr kErrMediaPastEnd = -2015;
constexpr OSErr kErrMovieNoSoundTrack = -2048;
// A movie reference file that is cut short, names no media file, or names
// streams its media file does not hold.
constexpr OSErr kErrMovieReferenceDamaged = -2176;
// The jukebox's files: an MP3 whose ID3 tag is of version 2.4, which id3lib
// would drop on writing; a playlist or a preset the program does not read.
constexpr OSErr kErrId3TagVersion = -2171;
constexpr OSErr kErrPlaylistUnreadable = -2172;
constexpr OSErr kErrPresetVersion = -2173;
constexpr OSErr kErrRecordTooShort = -5004;
constexpr OSErr kErrRecordBadSize = -5005;
constexpr OSErr kErrStoredRecordShort = -4940;
// An audio driver's device did not open as set up; the driver is usable.
constexpr OSErr kErrDriverDeviceNotOpen = -23456;
// A running engine whose device callback did not leave in time.
constexpr OSErr kErrEngineStopFailed = -227;
// The device could not be opened when its streams were.
constexpr OSErr kErrAudioDeviceInvalid = -200;
constexpr OSErr kErrNotHandled = -9874;  // nothing took the key or message; shows nothing
constexpr OSErr kErrNoInsertTarget = -1857;  // a drop landed where nothing takes it (no rack, nothing to move)

// A cancel in a dialog and a stop in the progress window both end an
// operation at the user's wish: neither is an error to report.
constexpr bool IsUserStop(OSErr code) { return code == kErrUserCanceled || code == kErrProgressStopped; }

// errno n maps to n + 500 where no classic code fits.
constexpr OSErr kErrnoBase = 500;

// The program's own messages: code n shows entry n+1 of the "Err" string
// list (ShowAppMessage, ShowErrorAlert). One name per message.
constexpr OSErr kMsgInputOverflowed = 0;          // "Input buffer overflowed during record! ..."
constexpr OSErr kMsgSysexOverflowed = 1;          // "Sysex buffer overflowed during record! ..."
constexpr OSErr kMsgChaseLogic1 = 3;              // "MIDI chasing logic error #1."
constexpr OSErr kMsgNothingSelected = 17;         // "Nothing Selected!"
constexpr OSErr kMsgUnsupportedInputFormat = 4;  // "Unsupported audio input format."
constexpr OSErr kMsgNoCue = 5;                    // "There is currently no cue."
constexpr OSErr kMsgNoRecordMemory = 6;           // "Not enough memory to record."
constexpr OSErr kMsgNoRecordTrack = 7;            // "No record track selected."
constexpr OSErr kMsgSubsectionNesting = 10;       // "Sorry, SubSection nesting not supported!"
constexpr OSErr kMsgParentSectionMissing = 38;    // "Parent Section is Missing!"
constexpr OSErr kMsgTooManyTracks = 12;         // "This song cannot be saved: a section holds more than 32 tracks ..."
constexpr OSErr kMsgDiskFull = 13;                // "Insufficient space to Save file!"
constexpr OSErr kMsgDocumentTooOld = 14;          // "This Data file is too old. ..."
constexpr OSErr kMsgDocumentTooNew = 15;          // "This Data file is too new or not supported ..."
constexpr OSErr kMsgChaseLogic2 = 19;             // "MIDI chasing logic error #2."
constexpr OSErr kMsgEventDataDamaged = 22;        // "MIDI data events corrupted. Data loss likely."
constexpr OSErr kMsgArchivedTrack = 56;           // "Cannot perform that operation on an archived track."
constexpr OSErr kMsgDuplicateAudioInputs = 57;    // "Warning: Duplicate audio input ports, cables and input selections ..."
constexpr OSErr kMsgLoopNeedsSelection = 109;     // "Please make a selection and try Loop Recording again."
constexpr OSErr kMsgSoftSynthTiming = 99;       // "Soft-Synth Implementation Error!"
constexpr OSErr kMsgRingBufferFull = 100;        // "Ring buffer memory allocation error."
constexpr OSErr kMsgNoSysexMemory = 36;           // "Out of memory. System exclusive recording Disabled!"
constexpr OSErr kMsgSysexInvalid = 37;            // "System exclusive message invalid!"
constexpr OSErr kMsgNothingToQuantizeTo = 34;     // "Nothing to Quantize to in specified groove."
constexpr OSErr kMsgNoQuantizeNoteTypes = 35;     // "No note types selected for quantize!"
constexpr OSErr kMsgTracksSkippedLocked = 39;     // "One or more tracks skipped because of locked outputs."
constexpr OSErr kMsgOnlyMidiSubsections = 101;    // "Only MIDI Tracks can accept subsections."
constexpr OSErr kMsgSubsectionLimit = 102;        // "Subsection limit reached."
constexpr OSErr kMsgNoSysexInFile = 40;         // "There is either no System Exclusive data in this file ..."
constexpr OSErr kMsgNotMidiFile = 43;             // "Not a MIDI File!"
constexpr OSErr kMsgTooSlowForPlayback = 47;      // "Hard Disk too slow for playback. ..."
constexpr OSErr kMsgPluginsTooSlow = 52;          // "Processor cannot process plug-ins quickly enough for playback. ..."
constexpr OSErr kMsgOfflineEffectBits = 53;       // "Offline effect processing does not support the bit depth ..."
constexpr OSErr kMsgPluginNotLoaded = 77;         // "Error: Unable to Load Plug-In."
constexpr OSErr kMsgPluginTooManyOutputs = 78;   // "Error: Too many outputs. Plug-in can not be loaded."
constexpr OSErr kMsgPluginNoAudioInputs = 103;    // a plug-in with no audio inputs in the middle of a chain
constexpr OSErr kMsgCompressedAudio = 48;         // "This compressed audio file is unsupported. ..."
constexpr OSErr kMsgAudioFormatMismatch = 49;     // "Cannot paste or record when source and destinations have differing sample rates, ..."
constexpr OSErr kMsgAudioHardwareMissing = 60;   // "Hardware input or output is not present or is not available."
constexpr OSErr kMsgThruFormatMismatch = 72;     // "Software audio thru requires the audio input format and sample size to match ..."
constexpr OSErr kMsgSeveralDevices = 70;         // "Warning! Multiple Audio Devices were in use. ..."
constexpr OSErr kMsgInputOutOfRange = 110;      // "A record enabled track has an input selection that is out of range. ..."
constexpr OSErr kMsgNoMaterial = 111;            // "No Data Error!"
constexpr OSErr kMsgRenderLogic = 69;            // "Rezadu logic error."
// A render that wrote nothing: the render commands show "Nothing Selected!"
// for it.
constexpr OSErr kRenderNothingRendered = 1;
constexpr OSErr kMsgTooManyNodes = 116;          // "Maximum number of audio tracks/outputs exceeded. ..."
constexpr OSErr kMsgAudioDeviceMissing = 121;    // "Audio is being routed to an audio device that does not exist ..."
constexpr OSErr kMsgReWireNotFound = 106;        // "ReWire Error Not Found." (shown when the section asks)
constexpr OSErr kMsgNoConverter = 105;            // "The component required to do the file conversion is not installed."
constexpr OSErr kMsgMixNotNative = 120;          // "The track has been mixed to disk but cannot be placed on a track ..."
constexpr OSErr kMsgMovieNothingUsable = 63;      // "Movie has no video or audio tracks that can be used ..."
constexpr OSErr kMsgAudioFileChanged = 113;       // "A referenced audio file has been changed. ..."
constexpr OSErr kMsgPlayProcedureOverflow = 125;  // "PushPlayProcedure Logic Error."
constexpr OSErr kMsgPlayProcedureUnderflow = 126; // "PopPlayProcedure Logic Error."
constexpr OSErr kMsgNoMidiDevices = 66;           // "MIDI Services was unable to find any MIDI Devices."
constexpr OSErr kMsgMidiFileError = 71;           // "MF Err"
constexpr OSErr kMsgTooManyNotesAtOnce = 127;     // "Too many notes sound at once: ..."
constexpr OSErr kMsgSectionFull = 128;            // "This section is full: it holds 32 tracks, ..."
constexpr OSErr kLastAppMessage = 500;            // above: an errno + kErrnoBase
