# The program's own message texts. "Err" entry n+1 is the text of status
# code n (1..500): ShowAppMessage and ShowErrorAlert read it by that index.
# "Misc" holds the short words and titles that windows, menus and dialogs
# draw. Both keep their resource names: code finds them by name as well.

# Where to write for an update of the program (shown in the "too new" message).
const kSupportAddress = "support@tavreltechnology.example"

resource 'STR#' 505 "Err" {
  "Input buffer overflowed during record! Playback of data may produce unpredictable results.",  # 0
  "Sysex buffer overflowed during record! Playback of data may produce unpredictable results.",  # 1
  "Serious Internal Error!",  # 2
  "MIDI chasing logic error #1.",  # 3
  "Unsupported audio input format.",  # 4
  "There is currently no cue.",  # 5
  "Not enough memory to record.",  # 6
  "No record track selected.",  # 7
  "Can not copy section events.",  # 8
  "Can not copy Markers.",  # 9
  "Sorry, SubSection nesting not supported!",  # 10
  "Sorry, not enough memory to Undo.",  # 11
  "This song cannot be saved: a section holds more than 32 tracks, or a track without a number from 1 to 32. Remove the extra tracks and save again.",  # 12
  "Insufficient space to Save file!",  # 13
  "This Data file is too old. Try using the old version to Export, then Import.",  # 14
  "This Data file is too new or not supported in this version. Contact Tavrel Technology "
    kSupportAddress " for update information. ",  # 15
  "SubSections in export section were skipped!",  # 16
  "Nothing Selected!",  # 17
  "Can not create overlapping subsections or paste subsection across tracks.",  # 18
  "MIDI chasing logic error #2.",  # 19
  "Audio logic error (srcPtr == NULL) in ApplyFaderFloat",  # 20
  "Can’t load linked data file because its alias cannot be resolved.",  # 21
  "MIDI data events corrupted. Data loss likely.",  # 22
  "MIDI data error! Some data may be lost.",  # 23
  "There is not enough memory to use full color windows. Closing other programs should alleviate this problem.\r",  # 24
  "",  # 25
  "Can not create time signature events! Dangerously low Memory condition.",  # 26
  "Value out of range.",  # 27
  "Device not supported or Sysex is not a program dump. Please consult manual.",  # 28
  "Could not fully Extract Names.",  # 29
  "Could not Extract Names.",  # 30
  "Program Names Extracted Successfully.",  # 31
  "Harmony will only be generated for first selected track.",  # 32
  "Error Creating MIDI Port.",  # 33
  "Nothing to Quantize to in specified groove.",  # 34
  "No note types selected for quantize!",  # 35
  "Out of memory. System exclusive recording Disabled!",  # 36
  "System exclusive message invalid!",  # 37
  "Parent Section is Missing!",  # 38
  "One or more tracks skipped because of locked outputs.",  # 39
  "There is either no System Exclusive data in this file or not enough memory to insert it.",  # 40
  " needs your attention.",  # 41
  "Can’t connect to Zire™ II because it is not launched.\r",  # 42
  "Not a MIDI File!",  # 43
  "Can’t write this file because it already exists and is of a different type. Try a different file name.",  # 44
  "The 1 ms timer thread does not support the selected clock resolution. Reverting to 192 clocks per quarter note.",  # 45
  "The selected Adobe Premiere™ plugin is not usable on this computer.",  # 46
  "Hard Disk too slow for playback. Try:\r1. Reducing the number of tracks or parts per quarter note (PPQ). \r2. Exporting Audio Tracks (to different disks if possible).\r3. Changing Playback Buffer Size.\r4. Removing any CD from drive.\r",  # 47
  "This compressed audio file is unsupported. Decompress and try importing again.",  # 48
  "Cannot paste or record when source and destinations have differing sample rates, sizes or channels. Try selecting a new track.",  # 49
  "This track contains audio data. Assign an audio output to access it.",  # 50
  "This track contains MIDI data. Assign a MIDI output to access it.",  # 51
  "Processor cannot process plug-ins quickly enough for playback. Try reducing the number of effects/synths.",  # 52
  "Offline effect processing does not support the bit depth of selected audio. For example, 8 bit.",  # 53
  "Warning! Virtual Memory is on. This may severely degrade audio performance by producing hums and/or hiccups. ",  # 54
  "Cannot replace source track because destination is compressed.",  # 55
  "Cannot perform that operation on an archived track.",  # 56
  "Warning: Duplicate audio input ports, cables and input selections selected for record.",  # 57
  "No Audio Tracks Selected",  # 58
  "Computer too slow for playback. ",  # 59
  "Hardware input or output is not present or is not available. Choose a device in Setup ▸ Digital Audio.",  # 60
  "Some sample rate conversions of high bit rate and size not yet supported.  (e.g. 32 bit 96kHz to 24 bit 48kHz)",  # 61
  "Destination Movie File is the same name as the source Movie File. Try saving under a new name and then deleting source.",  # 62
  "Movie has no video or audio tracks that can be used in this version of Kestel.",  # 63
  "Compatible Adobe Premiere™ plugins do not support sample sizes greater than 16 bit.",  # 64
  "Some real time sample rate and/or file type conversions require the FFmpeg libraries to be installed.",  # 65
  "MIDI Services was unable to find any MIDI Devices.",  # 66
  "Input buffer size must be equal to the output buffer size for ‘Software Audio Thru’ to work. Try changing the output buffer size from recording options in the ‘Digital Audio’ dialog, accessed from the Setup menu.",  # 67
  "Core Audio buffer timing inconsistencies found.",  # 68
  "Rezadu logic error.",  # 69
  "Warning! Multiple Audio Devices were in use. This may have an adverse affect upon audio and/or MIDI synchronization.",  # 70
  "MF Err",  # 71
  "Software audio thru requires the audio input format and sample size to match the track’s format and sample size.",  # 72
  "There is a problem loading this Audio Unit!",  # 73
  "ReWire Error.",  # 74
  "Cannot quit. Please quit any connected Rewire panels  manually and try again.",  # 75
  "Error closing ReWire.",  # 76
  "Error: Unable to Load Plug-In.",  # 77
  "Error: Too many outputs. Plug-in can not be loaded.",  # 78
  "ReWire Library Error.",  # 79
  "ReWire Out of Memory Error.",  # 80
  "ReWire unable to open device error.",  # 81
  "ReWire Error Not Found.",  # 82
  "ReWire Error Busy",  # 83
  "ReWire Error Buffer Full",  # 84
  "ReWire Error Open Transport Not Installed",  # 85
  "ReWire Error OS Version Not Supported",  # 86
  "kReWireError_PortNotConnected",  # 87
  "ReWire Error Port Connected",  # 88
  "ReWire Error PortStale",  # 89
  "ReWire Read Error",  # 90
  "ReWire Error No More Messages",  # 91
  "ReWire Impl. Error: ReWire Not Open.",  # 92
  "ReWire Impl. Error: ReWire Already Open",  # 93
  "ReWire Impl. Error: Device Not Open",  # 94
  "ReWire Impl. Error: Device Already Open",  # 95
  "ReWire Impl. Error: Audio Info Invalid",  # 96
  "ReWire Implementation Error Invalid Parameter",  # 97
  "ReWire Impl. Error: Invalid Signature",  # 98
  "Soft-Synth Implementation Error!",  # 99
  "Ring buffer memory allocation error.",  # 100
  "Only MIDI Tracks can accept subsections.",  # 101
  "Subsection limit reached.",  # 102
  "A plug-in with no audio inputs is loaded in the middle of an effects chain. Audio will be mixed in the chain before reaching the output fader.",  # 103
  "No drums added to display yet.",  # 104
  "The component required to do the file conversion is not installed.",  # 105
  "The core audio driver returned either an invalid or null audio stream.",  # 106
  "Audio output error.",  # 107
  "The selected output is currently bypassed. To get output, go to the effects window, select the correct aux buss and click the bypass button.",  # 108
  "Please make a selection and try Loop Recording again.",  # 109
  "A record enabled track has an input selection that is out of range. This must be corrected from the track window before recording.",  # 110
  "No Data Error!",  # 111
  "No valid audio Kestel output available. Create an audio output from the special menu’s “Modify Outputs and Busses” dialog.",  # 112
  "A referenced audio file has been changed. This could lead to end-of file, erroneous audio overviews or other file errors. If possible undo recent file changes.",  # 113
  "ReWire Library not installed properly!",  # 114
  "Computer too slow for playback. Try increasing the audio packet size in Digital Audio Setup.\r",  # 115
  "Maximum number of audio tracks/outputs exceeded. This may be caused by excessive multi-outs that can be reconfigured in the effects window.",  # 116
  "The currently selected audio input (and/or output) device can not be found. Check available audio devices from the Digital Audio Setup dialog.",  # 117
  "Illegal operation on audio device attempted.",  # 118
  "Scales or chord names must not start with a minus (‘-’) sign.",  # 119
  "The track has been mixed to disk but cannot be placed on a track because it is not a native format (e.g. AIF).",  # 120
  "Audio is being routed to an audio device that does not exist or is disabled. Please use the setup menu’s ‘Change Ports’ dialog to fix this problem.",  # 121
  "No Harmonies selected!",  # 122
  "No hardware to record video. Track's record enable disabled.",  # 123
  "Cannot load LAME library. Check Path setting in preferences",  # 124
  "PushPlayProcedure Logic Error.",  # 125
  "PopPlayProcedure Logic Error.",  # 126
  "Too many notes sound at once: some notes of this song were not played.",  # 127
  "This section is full: it holds 32 tracks, the most a section can hold. Remove a track first.",  # 128
}

# "Misc": the comment after each text is its entry number (from 1); callers of
# GetMiscString pass that number less one.
resource 'STR#' 129 "Misc" {
  "closing",  # 1
  "reverting",  # 2
  "continuing",  # 3
  "creating a new document",  # 4
  "quitting",  # 5
  "Opening",  # 6
  "Importing",  # 7
  "Save a Copy as:",  # 8
  "Save Kestel Document as:",  # 9
  " SubSection",  # 10
  " SubSections",  # 11
  "Export MIDI File as:",  # 12
  "Export Track as:",  # 13
  "Save Bundle as:",  # 14
  "HrMinSecFr\xC2\xA0\xC2\xA0 \xC2\xA0Name",  # 15
  "Bar Beat Clock\xC2\xA0\xC2\xA0 \xC2\xA0Name",  # 16
  "Insert",  # 17
  "Filter",  # 18
  "Goto Bar",  # 19
  "[…Insert…]",  # 20
  "[…View Filter…]",  # 21
  "[…Show all but…]",  # 22
  "[…Filter all but…]",  # 23
  "None",  # 24
  "Default",  # 25
  "Edit Port...",  # 26
  "Port:",  # 27
  "Empty",  # 28
  "Sections",  # 29
  " Copy ",  # 30
  "Sub ",  # 31
  "Sect ",  # 32
  "Untitled",  # 33
  "Track",  # 34
  "Section",  # 35
  "Locked",  # 36
  "Unlocked",  # 37
  "New Track",  # 38
  "Tempo",  # 39
  "Master",  # 40
  "Aux",  # 41
  "Output",  # 42
  "Output Master Direct ",  # 43
  "Input",  # 44
  "Undefined",  # 45
  "Drums",  # 46
  "Enter Drum Set name for Save:",  # 47
  "Add New Drum... ",  # 48
  "New Set...",  # 49
  "Add All Drums",  # 50
  "Take",  # 51
  "Off",  # 52
  " has bad track data (unknown event types) in it. Some data may be unrecoverable.",  # 53
  "Each",  # 54
  "Each Remain",  # 55
  "Total Remain",  # 56
  "Data file",  # 57
  "Movie data file",  # 58
  "Movie file",  # 59
  "it has been moved",  # 60
  "it cannot be found",  # 61
  "Audio file",  # 62
  "Normalize",  # 63
  "Group Normalize",  # 64
  "Scale Amplitude",  # 65
  "Fade",  # 66
  "Create Gaps",  # 67
  "Define Silence",  # 68
  "Freeze",  # 69
  "Mix",  # 70
  "Render",  # 71
  "Out of memory",  # 72
  "Keyboard",  # 73
  "Fatal resource not found Error!",  # 74
  "Fatal out of memory Error!",  # 75
  "Bar",  # 76
  "Beat",  # 77
  "Clock",  # 78
  "Time",  # 79
  "L.AIF",  # 80
  "R.AIF",  # 81
  "Mix.AIF",  # 82
  "Bounce.AIF",  # 83
  "all",  # 84
  "Channel",  # 85
  "Velocity",  # 86
  "Pitch",  # 87
  "Duration",  # 88
  "Controller",  # 89
  "Program",  # 90
  "Bank",  # 91
  "Volume",  # 92
  "Finishing…",  # 93
  "(Default)",  # 94
  " Favorite Controllers",  # 95
  "Plug-Ins",  # 96
  "Presets",  # 97
  "Multi",  # 98
  "Mono",  # 99
  "Stereo",  # 100
  "New Output...",  # 101
  "Thru",  # 102
  "Off Line",  # 103
  "All",  # 104
  "Start",  # 105
  "End",  # 106
  "Length",  # 107
  "Loop",  # 108
  "Punch",  # 109
  "Mixer",  # 110
  "Bypass",  # 111
  "Solo",  # 112
  "Mute",  # 113
  "L.caf",  # 114
  "R.caf",  # 115
}

# String table entries the dialogs load by id.
resource 'KSTR' 440 { "F10" }
resource 'KSTR' 441 { "F11" }
resource 'KSTR' 442 { "F12" }
resource 'KSTR' 443 { "Middle Mouse Button" }
resource 'KSTR' 444 { "Mouse Button 4" }
resource 'KSTR' 445 { "Mouse Button 5" }

# The frame's window sizes (its empty area's context menu): width x height.
resource 'STR#' 401 "FrameSizes" {
  "640 x 480",
  "800 x 600",
  "1280 x 720 (HD)",
  "1920 x 1080 (HD)",
}

# The Transport window's texts: the sync modes (entries 1 to 8) and the
# count-off modes (entries 16 to 18).
resource 'STR#' 136 "TransportStrs" {
  "Internal Sync",    # 1
  "Clock Sync",       # 2
  "MTC Sync",         # 3
  "Zire Sync",        # 4
  "Machine Control",  # 5
  "Movie Sync",       # 6
  "Audio Sync",       # 7
  "ADAT Sync",        # 8
  "",                 # 9
  "",                 # 10
  "",                 # 11
  "",                 # 12
  "",                 # 13
  "",                 # 14
  "",                 # 15
  "No CountOff",      # 16
  "CountOff",         # 17
  "Wait",             # 18
}

# The plug-in kinds' names, by kind + 1 (the CLAP and shell-member kinds
# have literal names of their own).
resource 'STR#' 184 "PluginTypes" {
  "VST", "Premiere", "Cakewalk", "ASIO", "VST Instrument", "Audio Unit", "Music Device",
  "Audio Unit V2", "Music Device V2", "Music Effect V2", "VST OSX", "AU Format Converter",
  "AU Generator", "Invalid", "Bridged VST", "Bridged VSTi"
}

# The plug-in categories: a header entry, then the categories from index 0.
resource 'STR#' 211 "PICats" {
  "Cats",
  "(Other)", "Amp Simulator", "Chorus", "Compressor", "Delay", "Distortion", "Drum Machine",
  "Dynamics", "EQ", "Exciter", "Expander", "Filter", "Flanger", "Gate", "Instrument Model",
  "Limiter", "LoFi", "Maximizer", "MIDI", "Multi-effects", "Noise Reduction", "Overdrive", "Pan",
  "Phase", "Pitch", "Reverb", "Ring Modulator", "Sample Player", "Sampler", "Shell", "Slicer",
  "Speaker Sim.", "Synthesizer", "Surround", "Tester", "Tremolo", "Tuner", "Utility", "Vibrato",
  "Vocoder", "Workstation"
}

# The insert-plug-in menu's texts.
resource 'STR#' 215 "PIStrings" {
  "Select a Soft-Synth", "Edit", "Clear", "-", "", "", "Synths", "Plug-ins", "Select a Plug-In", "View",
  "Recently Instantiated", "By Category", "By Manufacturer", "All By Category", "All By Manufacturer",
  "Recently Discovered", "Most Instantiated"
}
