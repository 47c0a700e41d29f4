# The Effects window's labels: the fader names and the empty rack's
# prompts, then the rack's own words.
resource 'STR#' 151 "EFX" {
  "Send", "Dry", "Wet", "Drag plug-in here.", "Select audio track then drag plug-in here."
}

resource 'STR#' 154 "Audio" {
  "Power", "Edit", "", "Save Preset As...", "", "", "", "", "", "",
  "", "", "", "", "", "", "", "", "Bypass", "",
  "", "", "", "Save Factory Slots as Bank...", "-- Factory Slots --", "-- Additional Banks and Programs --"
}

# A plug-in row's context menu: its title, then the commands.
resource 'STR#' 7502 "EContext" {
  "EContext", "Clear", "Clear All Automation", "MIDI Filter/Options...", "Get Info...", "Record MIDI",
  "Show In Plug-ins"
}
