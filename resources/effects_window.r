# The Effects window's labels: the fader names and the empty rack's
# prompts, then the rack's own words.
resource 'STR#' 151 "EFX" {
  "Send", "Dry", "Wet", "Drag plug-in here.", "Select audio track then drag plug-in here."
}

# The audio texts: the rack's words, and from entry 5 on what an audio
# lane or a region shows in place of audio.
resource 'STR#' 154 "Audio" {
  "Power", "Edit", "", "Save Preset As...", "None. Region is silent", "None. Region is missing",
  "Building Audio Overview...", "(File is missing)", "", "",
  "", "", "", "", "", "", "", "", "Bypass", "",
  "", "", "", "Save Factory Slots as Bank...", "-- Factory Slots --", "-- Additional Banks and Programs --"
}

# A plug-in row's context menu: its title, then the commands.
resource 'STR#' 7502 "EContext" {
  "EContext", "Clear", "Clear All Automation", "MIDI Filter/Options...", "Get Info...", "Record MIDI",
  "Show In Plug-ins"
}

# What MIDI a rack's plug-in takes. The controllers' All and None are
# live only while Controllers pass, Map to presets while Program Changes
# do.
resource 'KDLG' 581 "EFX MIDI Filter and Options" {
  bounds 0 0 300 460
  title "EFX MIDI Filter and Options"
  item 40 static rect 12 16 30 200 "Pass these messages:"
  item 3 checkbox rect 36 24 56 200 "Notes"
  item 4 checkbox rect 60 24 80 200 "Poly Pressure"
  item 5 checkbox rect 84 24 104 140 "Controllers"
  item 11 button rect 84 144 104 184 "All"
  item 12 button rect 84 188 104 236 "None"
  item 6 checkbox rect 108 24 128 200 "Program Changes"
  item 7 checkbox rect 132 24 152 200 "Channel Aftertouch"
  item 8 checkbox rect 156 24 176 200 "Pitchbend"
  item 13 checkbox rect 180 24 200 200 "System Exclusive"
  item 14 checkbox rect 212 24 232 236 "Map to presets"
  item 41 static rect 12 252 30 440 "On channels:"
  item 18 checkbox rect 36 260 56 304 "1"
  item 19 checkbox rect 36 306 56 350 "2"
  item 20 checkbox rect 36 352 56 396 "3"
  item 21 checkbox rect 36 398 56 442 "4"
  item 22 checkbox rect 60 260 80 304 "5"
  item 23 checkbox rect 60 306 80 350 "6"
  item 24 checkbox rect 60 352 80 396 "7"
  item 25 checkbox rect 60 398 80 442 "8"
  item 26 checkbox rect 84 260 104 304 "9"
  item 27 checkbox rect 84 306 104 350 "10"
  item 28 checkbox rect 84 352 104 396 "11"
  item 29 checkbox rect 84 398 104 442 "12"
  item 30 checkbox rect 108 260 128 304 "13"
  item 31 checkbox rect 108 306 128 350 "14"
  item 32 checkbox rect 108 352 128 396 "15"
  item 33 checkbox rect 108 398 128 442 "16"
  item 15 button rect 140 260 160 340 "All"
  item 16 button rect 140 352 160 432 "None"
  item 2 button rect 264 292 288 372 "Cancel"
  item 1 button rect 264 380 288 444 "OK" default
}

# A rack plug-in's facts; the title is the plug-in's name.
resource 'KDLG' 802 "Info" {
  bounds 0 0 144 300
  title "Info"
  item 40 static rect 16 16 34 170 "Latency (samples):"
  item 3 static rect 16 176 34 284 ""
  item 41 static rect 40 16 58 170 "Instances:"
  item 4 static rect 40 176 58 284 ""
  item 42 static rect 64 16 82 170 "Unique ID:"
  item 5 static rect 64 176 82 284 ""
  item 1 button rect 104 204 128 284 "OK" default
}

# The Effects window's help tags: text n is item 2n + 1 (the header, power,
# a routing cell, its mono/stereo end, the lock, the three faders, the MIDI
# mark, clear, the input and output counts, bypass, preset, editor, the
# page arrows, the add button, a plug-in's name).
resource 'STR#' 192 "EFXHelpTags" {
  "Select Track", "",
  "Power On", "",
  "Specify output routing", "",
  "Select mono/stereo", "",
  "Lock or unlock wet and dry faders", "",
  "Send Fader", "",
  "Dry Fader", "",
  "Wet Fader", "",
  "Filter and more MIDI options. Also plug-in presets can be assigned to program changes here.", "",
  "Clear plug-in", "",
  "The number of audio inputs", "",
  "The number of audio outputs", "",
  "Toggle the bypass of this plugin", "",
  "Select or save a plug-in preset", "",
  "Open the plug-in’s built in editor", "",
  "Previous parameters", "",
  "Next parameters", "",
  "Select plug-in to add to plug-in chain", "",
  "Click to drag plug-in order, right-click for more options", ""
}
